// Line breaking and layout of a processed message: kinsoku line breaks, the
// packed layout word of every byte, and the measures and placement of lines
// in the message window.
#pragma once

#include <cstdint>

#include "state/message_state.h"

namespace hs {

// Cell of a byte at a size percent; a double-byte character takes two cells.
inline int32_t CellWidthAt(int32_t sizePercent) { return 12 * sizePercent / 100; }
inline int32_t CellHeightAt(int32_t sizePercent) { return 24 * sizePercent / 100; }

inline constexpr int32_t kLineWidthPixels = 696;  // 58 cells at 100 %

// Byte budget of a line at a size percent: 58 at 100 %, else 1392 over the
// cell height (a height of 0 counts as 1).
int32_t GetCharsPerLine(int32_t sizePercent);

// Kinsoku tables (CP932): characters that may not end a line, and characters
// that may not begin one. A pair is given as lead * 256 + trail.
bool IsLineEndForbidden(uint16_t code, bool doubleByte);
bool IsLineStartForbidden(uint16_t code, bool doubleByte);

// Removes characters from the end of the line (mode 0: the run that may not
// end it; mode 1: the run that may not begin the next, plus the character
// before it), appends "\n" and returns the bytes removed. -1, with the line
// untouched, when every character would move. `line` must hold `length` bytes
// plus room for the two-byte break.
int32_t PullBackLineEnd(char* line, int32_t length, int32_t mode);

// Opens a two-byte gap at output position (sourcePos - moved + inserted) in
// every per-byte array and moves the ruby bases after it along.
void ShiftTextAttributes(MessageState& m, int32_t sourcePos, int32_t moved, int32_t inserted);

// Inserts the kinsoku line breaks. 1, or 0 when a line could not be pulled
// back: the message is then left exactly as it was before the pass.
int32_t BreakMessageLines(MessageState& m);

// Packs the layout word of every byte of the text.
void LayoutMixedSizeText(MessageState& m);

// One laid-out line: its bytes (line breaks that open it included), pixel
// width (the sum of its bytes' cells) and height.
struct LineMeasure {
    int32_t bytes = 0;
    int32_t width = 0;
    int32_t height = 0;
};
LineMeasure MeasureTextLine(const char* text, int32_t length, int32_t line, const uint32_t* layoutWords);
// Pixel width of the first n bytes of the line that have a size.
int32_t GetLineOffsetX(const char* text, int32_t length, int32_t line, int32_t n, const uint32_t* layoutWords);

// Placement in the message window's 800 x 222 text plane.
inline constexpr int32_t kTextPlaneWidth = 800;
inline constexpr int32_t kTextPlaneHeight = 222;
inline constexpr int32_t kFirstLineY = 56;
inline constexpr int32_t kLineGap = 9;
inline constexpr int32_t kRubyAboveLine = 8;  // ruby stands this far above its line
// x of a line of `width` pixels by its alignment; never left of 18.
int32_t GetLineX(int32_t align, int32_t width);
// Sum of height + 9 over the lines before `line`; the line is drawn at 56
// plus this, and not at all once it reaches 222.
int32_t GetLineYOffset(const MessageState& m, int32_t line);
inline constexpr int32_t kSpeakerY = 11;
// x of a speaker name of `bytes` bytes.
inline int32_t GetSpeakerX(int32_t bytes) { return bytes < 20 ? 20 + 6 * (20 - bytes) : 20; }

}  // namespace hs
