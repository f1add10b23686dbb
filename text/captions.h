// The two captions the script shows over the scene (the chapter title and a
// clock), the two spare ones, and the scrolling ticker: what the script sets
// in them. Each caption types its text, holds it and fades it out; the ticker
// scrolls a line through a window with soft edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/bytes.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "state/captions.h"

namespace hs {

// Characters of a Shift-JIS text (a legal pair counts one) and the byte
// offset of its n-th character.
int32_t CountChars(const char* text, int32_t bytes);
int32_t GetCharByteOffset(const char* text, int32_t bytes, int32_t n);

// Sets a caption up and starts it: cell 15 x 30, colour 15, shown after a
// 1500 ms delay at 100 ms a character, the cursor blinking at 500 ms.
void SetCaption(Caption& c, int32_t x, int32_t y, int32_t slot, const std::string& text);
void ClearCaption(Caption& c);
// The fade-out starts at once: one run of 1000 ms.
void ResetCaptionTimer(Caption& c);
// Draws an active caption onto the screen image and advances its reveal, its
// cursor and its fade-out by `elapsedMs`.
void DrawCaption(Caption& c, uint32_t elapsedMs);
// Caption n (0 the chapter title, 1 the clock, 2 and 3 the spare pair); in
// novel mode or while skipping an active caption ends instead.
void DrawCaption(int32_t n, uint32_t elapsedMs);
// The chapter and clock captions go (a new background picture).
void ClearTypedCaptions();
// After the display device came back, every active caption and the running
// ticker render their strips again.
void MarkCaptionsForRedraw();

// The clock text "AM07:05" / "PM01:05" with the letters and digits full width
// and an ordinary colon, in Shift-JIS.
std::string ClockCaptionText(int32_t hour, int32_t minute);
// Half-width ASCII letters and digits as their Shift-JIS full-width pairs.
std::string ToFullWidth(const std::string& ascii);

// The ticker starts over with this text (at most 255 bytes kept): 1.
// 0 when the strip cannot be made (its surface or plane); the ticker is then
// stopped.
int32_t StartTicker(const std::string& text, int32_t cellWidth, int32_t cellHeight, int32_t colorIndex,
                    int32_t specialFont, int32_t speed, int32_t once, int32_t windowWidth);
// Frees the strip's surface and plane; the ticker stands still.
void StopTicker();

// The ticker object lives from game start-up to shutdown; outside that span
// nothing of it is drawn.
void CreateTicker();
void DestroyTicker();
bool TickerExists();
// The scroll moves on by speed x steps (the frame driver, once a frame).
void AdvanceTicker(int32_t steps);
// Lays the visible part of the strip onto the screen image, the 32 pixels at
// each end of the window fading. Bit 0, 1 or 2 set when the window touches
// areas[0], [1] or [2].
int32_t DrawTicker(const Rect (&areas)[3]);
// The ticker's 296 bytes of a slot save. Loading stops the ticker and, when
// the saved one was active, starts it again entering from the right; its
// place, text, cells, colour, speed and window width are held to what the
// instruction can give.
void SaveTickerState(ByteWriter& out);
bool LoadTickerState(ByteReader& in);

}  // namespace hs
