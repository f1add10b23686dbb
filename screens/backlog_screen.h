// The backlog screen: earlier messages and choices as a scrolling list of
// lines, 16 to a page, with their names, ruby, colours and keyword links; a
// click on a voiced line plays its voices again, a click on a link opens the
// keyword's entry.
#pragma once

#include <cstdint>

#include "state/input_actions.h"

namespace hs {

inline constexpr int32_t kBacklogTextSlot = 939;
inline constexpr int32_t kBacklogHoverSlot = 940;

// 1 opened, 0 failed (nothing left loaded, the game goes on).
int32_t OpenBacklogScreen(int32_t source);
void CloseBacklogScreen();
void FreeBacklogScreen();
// Its pictures read into what the screens keep.
void KeepBacklogPicturesAhead();
// Draws into the back page when a redraw is due; true when it drew.
bool DrawBacklogScreen();
// Carries out an item (a scroll button, or line k at 5 + k); `byMouse` a
// click at (x, y).
void HandleBacklogInput(int32_t item, bool byMouse, int32_t x, int32_t y);

// Its part of the routing while it is open; true when it took the input.
bool RouteBacklogKeys(const InputActions& in);
bool RouteBacklogHover(int32_t x, int32_t y, int32_t wheel);
bool RouteBacklogLeftClick(int32_t x, int32_t y);
bool RouteBacklogRightClick();

}  // namespace hs
