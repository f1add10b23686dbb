// Drawing of the message text into the message window's text plane (the
// 800 x 222 coverage plane and surface slot 3 for the colours) as the
// typewriter reveals it, and the rebuild of the whole plane after a load, a
// restored display or a settings change.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "state/message_state.h"

namespace hs {

inline constexpr int32_t kMessageTextSlot = 3;     // colours of the message text
inline constexpr int32_t kMessageWindowSlot = 2;   // the composed window image
inline constexpr int32_t kMessageBackdropSlot = slot::kUnderMessageWindow;  // the window without its text

// The message window's coverage plane (800 x 222); null before start-up.
uint8_t* MessageTextPlane();

struct DrawnText {
    int32_t height = 0;
    Rect rect;  // union of what was drawn; empty when nothing
};

// Draws a piece of one line: runs of equal link id, each in stretches of
// equal cell size, at x plus the widths before it and y plus the stretch's
// offset. A link run is drawn in its link colour, underlined, and registered
// as a link of the message window.
DrawnText DrawSizedTextRun(std::string_view piece, const int16_t* linkIds, const uint32_t* layoutWords, int32_t x,
                           int32_t y, int32_t colorIndex, uint8_t* plane, const uint8_t* byteColors,
                           int32_t specialFont, int32_t slot = kMessageTextSlot);

// The speaker name at its place in the plane; returns what it covers (one
// pixel larger on every side with FontEdge on).
Rect DrawSpeakerName(const MessageState& m, uint8_t* plane);

// Lays a rectangle of the text colours through the plane into the window image.
void LayTextIntoWindow(const Rect& rect);

// The bytes [from, to) of the message, line piece by line piece, with their
// ruby; `line` and `column` are where the drawing stands and move on. With
// `queueFades`, each piece becomes a fade-in region (`skipAtStart`: the
// message was being shown whole when the frame began).
void DrawMessageBytes(const MessageState& m, int32_t from, int32_t to, int32_t& line, int32_t& column, bool queueFades,
                      bool skipAtStart);

// One frame of the message window's text: the reveal, the new bytes, a
// pending refresh of the whole area, the fades, and the completion rules.
void DrawMessageText(int32_t steps, uint32_t elapsedMs);

// Rebuilds the text plane (or, with `markOnly`, only marks it to be laid in
// again whole in the next frame).
void RedrawMessageText(int32_t markOnly);

}  // namespace hs
