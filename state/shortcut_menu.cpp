#include "state/shortcut_menu.h"

namespace hs {

ShortcutMenuState g_shortcutMenu;

}  // namespace hs
