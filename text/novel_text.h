// The novel page: messages written one after another onto a full-screen page
// of up to 15 lines, with their names, ruby and keyword links, revealed by
// the typewriter, and the page rebuilt whole from the backlog after a load
// or a restored display.
#pragma once

#include <cstdint>

#include "platform/surface_slots.h"
#include "state/backlog.h"
#include "state/message_state.h"
#include "state/novel_page.h"

namespace hs {

inline constexpr int32_t kNovelFirstLineY = 36;
inline constexpr int32_t kNovelLeft = 18;
inline constexpr int32_t kNovelDimmingSlot = 2014;  // "novel.yip"

// The page's coverage plane (800 x 600); null before start-up.
uint8_t* NovelTextPlane();

// y of the current message's first line (its name line when it has one).
int32_t GetNextNovelLineY();
// Whether the message a text instruction has just made, placed below the
// page's messages before the ring records it, would reach below the screen:
// its name's line and its text lines stand one below another at its own
// size, as the page draws them, the last as tall as the size's cell. A
// message with nothing to show takes no room, and one at the page's top
// never passes: a new page gives it no more room. Text at the normal size
// never does either, its fifteen lines ending well above the bottom.
bool NewNovelMessagePassesTheScreen();
// Where the click-wait icon stands on the page: right after the message's
// last character, on that character's line.
Point GetNovelClickIconPos();
// x of a line of `bytes` bytes at cell width w by alignment, B bytes a line.
int32_t NovelLineX(int32_t align, int32_t bytes, int32_t cellWidth, int32_t budget);

// The page stands whole over the scene: neither hidden by the player nor on
// its way out or back.
bool NovelPageStandsWhole();
// One frame of the page: the background taken when a page starts, the
// newly revealed text, its fades, and the page laid onto the screen image.
void DrawNovelText(int32_t steps, int32_t redraw, uint32_t elapsedMs);
// Draws the page again from the backlog entries it counts and the message
// being shown.
void RedrawNovelPage();

}  // namespace hs
