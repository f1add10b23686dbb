// The system menu: seven items (save, load, quick save, quick load,
// configuration, title, quit) over the game with a fade. Nothing in this game
// opens it and it has no pictures: it keeps its place in the routing and the
// frame, and what it does once its flag is up.
#pragma once

#include <cstdint>

namespace hs {

struct InputActions;

enum SystemMenuItem : int32_t {
    kSystemMenuSave = 1,
    kSystemMenuLoad = 2,
    kSystemMenuQuickSave = 3,
    kSystemMenuQuickLoad = 4,
    kSystemMenuConfig = 5,
    kSystemMenuTitle = 6,
    kSystemMenuQuit = 7,
};

// Every frame: moves the fade by this frame's 15 ms steps while the menu is
// open or fading.
void DrawSystemMenu(int32_t steps);
// The save/menu lock refuses items 1-4; the load screen wants a save, the
// quick load a quick save.
bool IsSystemMenuItemEnabled(int32_t item);
// The hovered item after a move back or on, refused items passed over; from
// nothing both go to the first item that can be chosen.
int32_t SystemMenuPrevItem();
int32_t SystemMenuNextItem();
// The item carried out; the menu closes first.
void RunSystemMenuItem(int32_t item);
// The fade out (unless effects are skipped), the clock running again and the
// game composed again without the menu's backdrop.
void CloseSystemMenu();

bool RouteSystemMenuKeys(const InputActions& in);
bool RouteSystemMenuHover(int32_t x, int32_t y);
bool RouteSystemMenuLeftClick(int32_t x, int32_t y);
bool RouteSystemMenuRightClick();

}  // namespace hs
