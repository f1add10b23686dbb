#include "state/typewriter.h"

namespace hs {

TypewriterState g_typewriter;

}  // namespace hs
