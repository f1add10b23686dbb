// The program's string table: 17 CP932 texts (font faces and the start-up and
// script error messages), loaded once on the first request.
#pragma once

namespace hs {

inline constexpr int kStringTableCount = 17;

// Entry numbers of the string table, by use.
enum ResourceText : int {
    kTextFallbackFont = 1,     // message and screen font face
    kTextDirectXLevel = 5,     // system check failed at start-up
    kTextGraphicsInit = 7,     // = InitDevices code 1 + 6
    kTextSoundInit = 8,        // = code 2 + 6
    kTextInputInit = 9,        // = code 3 + 6
    kTextAppInit = 10,         // locale or game start-up failed
    kTextRegistry = 11,        // settings key cannot be opened
    kTextSuspend = 12,
    kTextUnknownError = 13,    // script error
    kTextOutOfMemory = 14,     // script error
    kTextFileOpen = 15,        // "...[%s]...": a file named by a script is missing
    kTextMovie = 16,
    kTextScriptErrorCaption = 17,
};

// Text of entry n (1..17), CP932, valid for the program's life. Any other n
// gives an empty text, as a missing entry would.
const char* GetResourceText(int n);

}  // namespace hs
