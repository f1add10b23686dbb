// The shortcut menu's record: the item under the pointer or the keys' cursor,
// the cursor's cell, and the item its close carries out. Its open flag is the
// screens' (state/screen_modes.h); its pictures are loaded only while it is up.
#pragma once

#include <cstdint>

namespace hs {

struct ShortcutMenuState {
    int32_t hovered = 0;  // 0 none; -1 once the pointer left the screen
    int32_t cursorRow = 0;
    int32_t cursorColumn = 0;
    // 0 back to the game, 1-3 a configuration page, 4 the save screen, 5 the
    // load screen.
    int32_t chosen = 0;
    void Reset() { *this = ShortcutMenuState{}; }
};
extern ShortcutMenuState g_shortcutMenu;

}  // namespace hs
