// The program's command line: /l name (a save file to load at start), /n, /s
// (show the start-up dialog), /w (ignore the mouse wheel).
#pragma once

#include <cstdint>
#include <string>

namespace hs {

inline constexpr size_t kLaunchNameSize = 260;

// What the command line said; all 0 at start.
struct CommandLineOptions {
    char LaunchName[kLaunchNameSize] = {};  // CP932: first script or save path
    int32_t LaunchIsSave = 0;
    int32_t OptionN = 0;           // read by nothing
    int32_t OptionShowDialog = 0;  // /s
    int32_t OptionNoWheel = 0;     // /w
    void Reset() { *this = CommandLineOptions{}; }
};
extern CommandLineOptions g_commandLine;

// Parses CP932 command-line bytes into launchName (zero-filled by the caller)
// and launchIsSave and sets the option flags. 0, or -1 for a malformed option.
int ParseCommandLine(const char* commandLine, char* launchName, int32_t& launchIsSave);

// Clears the results and the flags (start-up step 1; tests).
void ResetCommandLine();

// The command line as the program received it: the arguments converted to
// CP932 and joined with spaces; an /l argument whose name holds a space or a
// comma gets its quotes back.
std::string JoinCommandLine(int argc, const char* const* argv);

}  // namespace hs
