#include "state/config_screen.h"

namespace hs {

ConfigScreenState g_configScreen;

}  // namespace hs
