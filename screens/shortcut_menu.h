// The shortcut menu: eight items leading to the configuration pages, the
// save and load screens, back to the game, the title or quitting. Opened by
// F12 in the game and by the save/load and configuration screens' buttons,
// through the screens' open request.
#pragma once

#include <cstdint>

namespace hs {

struct InputActions;

// Item ids of the menu's id mask.
enum ShortcutItem : int32_t {
    kShortcutBack = 0,  // the chosen item "back to the game"
    kShortcutConfig1 = 1,
    kShortcutConfig2 = 2,
    kShortcutConfig3 = 3,
    kShortcutSave = 4,
    kShortcutLoad = 5,
    kShortcutGame = 6,
    kShortcutTitle = 7,
    kShortcutQuit = 8,
};

// 1 opened (with its wipe), 0 failed (nothing left of it, the clock runs).
int32_t OpenShortcutMenu();
// Frees the menu and clears its flag; the clock stays paused. Unless
// `noAction`: the close's sound first, and the chosen item carried out after.
void CloseShortcutMenu(int32_t noAction, int32_t cancelled);
// Releases the menu's pictures (nothing else of it changes).
void FreeShortcutMenu();
// Its pictures read into what the screens keep.
void KeepShortcutMenuPicturesAhead();
// Draws the menu into the back page.
void DrawShortcutMenu();
// -1 outside the screen, else the item under the point when it is enabled, else 0.
int32_t HitTestShortcutMenu(int32_t x, int32_t y);
// The title screen refuses the save screen and "back to the game"; the load
// screen wants a save.
bool IsShortcutItemEnabled(int32_t id);

// The cursor over the menu's grid; each returns the item it reaches.
int32_t ShortcutCursorFirst();
int32_t ShortcutCursorUp();
int32_t ShortcutCursorDown();
int32_t ShortcutCursorLeft();
int32_t ShortcutCursorRight();

// The menu's share of this frame's input; true when it took it.
bool RouteShortcutMenuKeys(const InputActions& in);
bool RouteShortcutMenuHover(int32_t x, int32_t y);
bool RouteShortcutMenuLeftClick(int32_t x, int32_t y);
bool RouteShortcutMenuRightClick();

}  // namespace hs
