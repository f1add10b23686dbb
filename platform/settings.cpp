#include "platform/settings.h"

namespace hs {

GameSettings g_settings;

}  // namespace hs
