/*
 * Turns a launch command line into option flags and a launch name. JoinCommandLine rebuilds one
 * CP932 string from argv, and ParseCommandLine scans such a string for '/' tokens, writing
 * switches to the shared g_commandLine and the name to the caller's buffer. Flags are only ever
 * set while parsing, so ResetCommandLine has to run first if earlier ones must not carry over.
 */
#include "platform/command_line.h"

#include "host/cp932.h"

#include <cstring>

namespace hs {

CommandLineOptions g_commandLine;

namespace {

bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

bool IsDoubleByte(const uint8_t* p) {
    return p[0] && p[1] && IsCp932Pair(p[0], p[1]);
}

// Stops at a space, comma, control byte or unpaired high byte. A '/' does not end a token, so
// "/n/s" is one token and sets only OptionN.
size_t OptionTokenLength(const uint8_t* p) {
    size_t n = 0;
    while (p[n]) {
        if (IsDoubleByte(p + n)) n += 2;
        else if (IsPrintable(p[n]) && p[n] != ' ' && p[n] != ',') n += 1;
        else break;
    }
    return n;
}

size_t QuotedNameLength(const uint8_t* p) {
    size_t n = 0;
    while (p[n]) {
        if (IsDoubleByte(p + n)) n += 2;
        else if (IsPrintable(p[n]) && p[n] != '"') n += 1;
        else break;
    }
    return n;
}

void CopyName(char* launchName, const uint8_t* name, size_t length) {
    if (length > kLaunchNameSize - 1) length = kLaunchNameSize - 1;
    std::memcpy(launchName, name, length);
    // Terminated, so a later, shorter /l name never mixes with an earlier one.
    launchName[length] = '\0';
}

}  // namespace

int ParseCommandLine(const char* commandLine, char* launchName, int32_t& launchIsSave) {
    const auto* p = reinterpret_cast<const uint8_t*>(commandLine ? commandLine : "");
    size_t i = 0;
    while (p[i]) {
        if (p[i] != '/') {
            ++i;
            continue;
        }
        const uint8_t* token = p + i + 1;
        size_t length = OptionTokenLength(token);
        // Options already parsed stay applied on this failure, and the START default is skipped.
        if (length == 0) return -1;
        size_t next = i + 1 + length;
        switch (token[0]) {
        case 'l':
            if (length == 1) return -1;
            if (token[1] == '"') {
                const uint8_t* name = token + 2;
                size_t nameLength = QuotedNameLength(name);
                CopyName(launchName, name, nameLength);
                launchIsSave = 1;
                // The token length stops at a space inside the quotes: for /l"my save" it is 4, so
                // the resume point is recomputed from the quoted name.
                next = size_t(name - p) + nameLength;
                if (p[next] == '"') ++next;
            } else {
                CopyName(launchName, token + 1, length - 1);
                launchIsSave = 1;
            }
            break;
        case 'n': g_commandLine.OptionN = 1; break;
        case 's': g_commandLine.OptionShowDialog = 1; break;
        case 'w': g_commandLine.OptionNoWheel = 1; break;
        default: break;  // other options are accepted and ignored
        }
        i = next;
    }
    // Also reached after an empty /l"", which leaves launchIsSave at 1.
    if (launchName[0] == '\0') std::strcpy(launchName, "START");
    return 0;
}

void ResetCommandLine() { g_commandLine.Reset(); }

std::string JoinCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string arg = Utf8ToCp932(argv[i] ? argv[i] : "");
        // An argv entry arrives without its shell quotes; /lmy save becomes /l"my save", or the
        // parser would keep only "my".
        if (arg.size() > 2 && arg.compare(0, 2, "/l") == 0 && arg[2] != '"' &&
            arg.find_first_of(" ,") != std::string::npos)
            arg = "/l\"" + arg.substr(2) + "\"";
        if (!line.empty()) line += ' ';
        line += arg;
    }
    return line;
}

}  // namespace hs
