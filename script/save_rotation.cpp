#include "script/save_rotation.h"

namespace hs {

SaveFacts g_saveFacts;

}  // namespace hs
