// The mouse routers: hover and wheel, the left click with the message
// window's ten buttons, and the right click. Each hands the input to the
// first that is open of the confirmation dialog, a skippable script, the
// input lock and the input method's field, the system screens, and at last
// the game. Points are game coordinates (800 x 600).
#pragma once

#include "host/window.h"
#include "text/message_window.h"

#include <cstdint>

namespace hs {

void RouteMouseHover(int32_t x, int32_t y, int32_t wheel);
void RouteLeftClick(HostWindow* window, int32_t x, int32_t y);
void RouteRightClick(HostWindow* window);

// A left click on window button `button` (1..10): does what it stands for
// when its condition holds; a button whose condition fails does nothing.
void RunWindowButton(int32_t button, uint32_t now);

// The hand cursor over a keyword link under game point (x, y), while the
// window shows and nothing covers it; the arrow otherwise.
void UpdateLinkCursor(int32_t gameX, int32_t gameY);

}  // namespace hs
