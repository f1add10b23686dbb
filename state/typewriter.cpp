/*
 * Holds the typewriter's state and restarts its pause with a fresh counter.
 */
#include "state/typewriter.h"

namespace hs {

TypewriterState g_typewriter;

void ResetTypewriterPause() { g_typewriter.pause = ProgressCounter(); }

}  // namespace hs
