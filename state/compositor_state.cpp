/*
 * Holds the compositor's record and resets it to its defaults.
 */
#include "state/compositor_state.h"

namespace hs {

CompositorState g_compositor;

void CompositorState::Reset() { *this = CompositorState{}; }

}  // namespace hs
