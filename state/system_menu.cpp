#include "state/system_menu.h"

namespace hs {

SystemMenuState g_systemMenu;

}  // namespace hs
