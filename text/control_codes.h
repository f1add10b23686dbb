// The text control codes of messages (and of the keyword dictionary's
// markup): matched by prefix in table order at every character start, the
// first match winning, each with a fixed-length argument.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/message_state.h"

namespace hs {

enum ControlCode : int32_t {
    kCodeLineBreak = 0,      // "\n", stays in the text
    kCodeAlignCentre = 1,    // "%LC"
    kCodeColor = 2,          // "%C" + 4 characters
    kCodeLinkStart = 3,      // "%TS" + 3 digits
    kCodeLinkEnd = 4,        // "%TE"
    kCodeAppearStart = 5,    // "%AS" + 2 digits
    kCodeAppearEnd = 6,      // "%AE"
    kCodeWaitStart = 7,      // "%WS" + 3 digits
    kCodeWaitEnd = 8,        // "%WE"
    kCodeAlignRight = 9,     // "%LR"
    kCodeAlignLeft = 10,     // "%LL"
    kCodeClickWait = 11,     // "%K"
    kCodePause = 12,         // "%P", no effect here
    kCodePauseLower = 13,    // "%p", no effect here
    kCodeNewLine = 14,       // "%N", becomes "\n"
    kCodePageFadeO = 15,     // "%O"
    kCodeFadeEnd = 16,       // "%FE", no effect here
    kCodeFadeStart = 17,     // "%FS", no effect here
    kCodeAlignLeftF = 18,    // "%LF"
    kCodePageFadeE = 19,     // "%E"
    kCodeVoiceLength = 20,   // "%V"
    kCodeTweenTrigger = 21,  // "%W"
    kCodeNextWait = 22,      // "%T" + 3 digits
    kCodeSizeStart = 23,     // "%XS" + 2 digits, in 24ths
    kCodeSizeEnd = 24,       // "%XE"
    kCodeSizeOther = 25,     // "%X" + 3 characters, no effect
    kCodeAppearLower = 26,   // "%as" + 2 digits
    kCodeShowAll = 27,       // "%FF"
    kCodeSizePercent = 28,   // "%" + 3 digits
    kControlCodeCount = 29,
};

struct ControlCodeEntry {
    std::string_view code;
    int32_t argumentBytes;
};
extern const ControlCodeEntry ControlCodeTable[kControlCodeCount];

// The 16 colour codes of "%C" (kTextColorCount); the index selects the palette entry.
extern const char TextColorCodes[kTextColorCount][5];
// The index of a four-byte colour code, -1 when it is none of them.
int32_t FindTextColorCode(std::string_view code);

// A code found at a text position: which one, and its argument (empty when
// fewer bytes are left than it needs: the code is then taken alone).
struct ControlCodeMatch {
    int32_t code = -1;
    int32_t length = 0;  // code plus argument, in bytes
    std::string_view argument;
};
// `rest` is the text from the position to its end; -1 in `code` when no code
// starts there. Never looks past `rest`.
ControlCodeMatch MatchControlCode(std::string_view rest);

// Bytes of the control code (with its argument) starting at the front of
// `rest`; 0 when none does, and for "\n", which stays in the text.
int32_t GetControlCodeLength(std::string_view rest);

// The value of an argument made of decimal digits only; -1 when it is empty
// or holds anything else (a bad number).
int32_t ParseCodeNumber(std::string_view digits);

}  // namespace hs
