// The mouse routers' parts below the system screens: hover and wheel, the
// left click with the message window's ten buttons, and the right click.
// Each input goes first to the confirmation dialog, a skippable script, the
// input lock and the input method's field ("before the screens"), then to
// the first open system screen, and at last to the game. The whole routers,
// with the screens in their place, are screens/screen_frame.h. Points are
// game coordinates (800 x 600).
#pragma once

#include "host/window.h"
#include "text/message_window.h"

#include <cstdint>

namespace hs {

// True when the dialog or a lock took the input: the screens and the game
// get none of it.
bool RouteHoverBeforeScreens(int32_t x, int32_t y);
bool RouteLeftClickBeforeScreens();
bool RouteRightClickBeforeScreens();
// What the game does with the input no screen took.
void RouteGameHover(int32_t x, int32_t y, int32_t wheel);
void RouteGameLeftClick(int32_t x, int32_t y);
void RouteGameRightClick(HostWindow* window);
// What a covering dialog, lock or screen takes away from the game's hover.
void ClearGameHover();

// A left click on window button `button` (1..10): does what it stands for
// when its condition holds; a button whose condition fails does nothing.
void RunWindowButton(int32_t button, uint32_t now);

// The hand cursor over a keyword link under game point (x, y), while the
// window shows and nothing covers it; the arrow otherwise.
void UpdateLinkCursor(int32_t gameX, int32_t gameY);

}  // namespace hs
