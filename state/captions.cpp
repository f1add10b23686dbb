#include "state/captions.h"

namespace hs {

CaptionState g_captions;

}  // namespace hs
