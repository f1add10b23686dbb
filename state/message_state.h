// The message on screen: its processed Shift-JIS text and speaker, the
// attributes of every text byte, the ruby readings, the reveal and layout
// state, and the flags through which the script engine, the input routing,
// the message window and the novel page talk. Slot saves carry it whole.
// Its changes are named in state/message_transitions.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/cp932.h"
#include "host/record_sync.h"

namespace hs {

inline constexpr int32_t kMessageTextSize = 1024;  // text, speaker and every per-byte array
inline constexpr int32_t kMaxRubyRecords = 20;
inline constexpr int32_t kRubyReadingSize = 32;    // reading field; at most 30 bytes kept
inline constexpr int32_t kMaxRubyReadingBytes = 30;
// The palette entries a colour index may pick (the 16 colour codes of "%C").
inline constexpr int32_t kTextColorCount = 16;
// The line numbers a layout word keeps (three bits).
inline constexpr int32_t kMaxLayoutLine = 7;

// The packed layout word of a byte of the text: height of the byte's line,
// the glyph's offset below the line top, the line number and the size
// percent.
inline uint32_t PackLayoutWord(int32_t sizePercent, int32_t line, int32_t offset, int32_t height) {
    return uint32_t(sizePercent & 0x1FF) << 23 | uint32_t(line & kMaxLayoutLine) << 20 |
           uint32_t(offset & 0x1FF) << 11 | uint32_t(height & 0x1FF) << 2;
}
inline int32_t LayoutSize(uint32_t w) { return int32_t(w >> 23); }
inline int32_t LayoutLine(uint32_t w) { return int32_t((w >> 20) & kMaxLayoutLine); }
inline int32_t LayoutOffset(uint32_t w) { return int32_t((w >> 11) & 0x1FF); }
inline int32_t LayoutHeight(uint32_t w) { return int32_t((w >> 2) & 0x1FF); }

// A legal double-byte character starts at text[i] of a `length`-byte text.
inline bool IsPairAt(const char* text, int32_t length, int32_t i) {
    return i >= 0 && i + 1 < length && IsCp932Pair(uint8_t(text[i]), uint8_t(text[i + 1]));
}
// Bytes of the character at text[i]: 2 for a legal pair, else 1.
inline int32_t CharBytesAt(const char* text, int32_t length, int32_t i) { return IsPairAt(text, length, i) ? 2 : 1; }

// Whether a line break ("\\n" in the text, two bytes) starts at byte i, a
// character's start: the second byte of a pair may be a backslash (表, ソ),
// and a plain "n" after such a pair is a letter of its own, so a search for
// breaks steps through the text by CharBytesAt.
inline bool IsLineBreakAt(const char* t, int32_t len, int32_t i) {
    return i + 1 < len && t[i] == '\\' && t[i + 1] == 'n';
}

// One ruby reading over its base text.
struct RubyRecord {
    int32_t startByte = 0;     // base position in the processed text
    int32_t readingChars = 0;  // characters of the reading (a pair counts one)
    int32_t baseBytes = 0;
    char reading[kRubyReadingSize] = {};
};
static_assert(sizeof(RubyRecord) == 44, "ruby record as saved");


// The ruby record as the message state and the backlog store it; read back,
// its place and sizes are held to the text and the reading ends inside its
// field.
void Sync(RecordSync& io, RubyRecord& r);

enum LineAlign : int32_t { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

// The message mode of a continuation: it goes on the novel page after the
// message before it, and the backlog records no entry of its own for it.
inline constexpr int32_t kModeAppendToPage = 3;

// Wait values of a byte: none, slow typing from here, else a pause in ms.
inline constexpr int32_t kWaitNone = 0;
inline constexpr int32_t kWaitSlowTyping = 999;

struct MessageState {
    int32_t readFlagScript = 0;
    int32_t skipAfterChoice = 0;
    int32_t skipMode = 0;
    int32_t readSkip = 0;
    int32_t skipCancelled = 0;
    int32_t messageActive = 0;
    int32_t windowHidden = 0;
    int32_t waitingForClick = 0;
    int32_t hasSpeaker = 0;
    int32_t alreadyRead = 0;
    int32_t revealAllRequest = 0;
    int32_t revealComplete = 0;
    int32_t clearRequest = 0;
    int32_t clickWaitAtEnd = 0;    // "%K"
    int32_t noVisibleText = 0;
    int32_t pageFadeRequest = 0;   // "%O" / "%E"
    int32_t pageFadeRunning = 0;
    int32_t pageFadeStarted = 0;
    int32_t pageFadePending = 0;
    int32_t endsWithLineBreak = 0;
    int32_t specialFont = 0;
    int32_t lineColumn = 0;
    int32_t lineIndex = 0;
    int32_t sizePercent = 100;
    int32_t windowStyle = 0;
    int32_t messageMode = 0;       // 1 slower typing, 2 a click never completes, kModeAppendToPage
    int32_t revealedBytes = 0;
    int32_t nameColor = 0;
    int32_t textColor = 0;
    int32_t timedReveal = 0;
    int32_t timedDuration = 0;
    uint32_t timedStart = 0;
    int32_t showAllAtOnce = 0;     // "%FF"
    int32_t lineAlign[4] = {};
    int32_t lineBytes[4] = {};
    int32_t rubyCount = 0;
    RubyRecord ruby[kMaxRubyRecords] = {};
    // The per-byte arrays: index i describes byte i of the processed text,
    // and both bytes of a pair carry the same values. They stand apart in
    // the record.
    uint8_t colorIndex[kMessageTextSize] = {};
    int32_t tweenTriggerPos = 0;     // "%W" position; -1 none (set per message)
    int32_t linkCodeCount = 0;
    int32_t waitValue[kMessageTextSize] = {};
    uint8_t appearValue[kMessageTextSize] = {};
    uint32_t layoutWord[kMessageTextSize] = {};
    int16_t linkId[kMessageTextSize] = {};
    char speaker[kMessageTextSize] = {};
    char text[kMessageTextSize] = {};

    // The start-up state: all clear, size 100 %, window style 0.
    void Reset() { *this = MessageState(); }
};

// Every field sits where the saved record has it, so the layout can be
// checked here; reading and writing still go field by field.
static_assert(offsetof(MessageState, specialFont) == 80);
static_assert(offsetof(MessageState, timedStart) == 124);
static_assert(offsetof(MessageState, lineAlign) == 132);
static_assert(offsetof(MessageState, rubyCount) == 164);
static_assert(offsetof(MessageState, ruby) == 168);
static_assert(offsetof(MessageState, colorIndex) == 1048);
static_assert(offsetof(MessageState, tweenTriggerPos) == 2072);
static_assert(offsetof(MessageState, waitValue) == 2080);
static_assert(offsetof(MessageState, appearValue) == 6176);
static_assert(offsetof(MessageState, layoutWord) == 7200);
static_assert(offsetof(MessageState, linkId) == 11296);
static_assert(offsetof(MessageState, speaker) == 13344);
static_assert(offsetof(MessageState, text) == 14368);

// The message being shown, read-only. It changes through its transitions
// (state/message_transitions.h); only the record's own units and the text
// processing that builds and reveals it in place hold it writable
// (state/message_record.h).
extern const MessageState& g_messageState;

// The start-up state of the message being shown.
void ResetMessageState();

// Byte length of the text (it always ends inside its field).
int32_t MessageTextLength(const MessageState& m);

// The record as a slot save stores it, 15,392 bytes little-endian. Read
// back, what would index past an array (ruby count, size percent, texts
// without their terminator, colour indexes) and the line positions (line,
// column, line lengths and alignments) are brought into range.
void Sync(RecordSync& io, MessageState& m);

}  // namespace hs
