// What the running game's pictures hold outside its records, freed before
// the records are cleared.
#pragma once

#include "state/game_state_reset.h"

namespace hs {

// The ticker's strip, the effect animations' loaded pictures and the
// question's pictures (with its 3D box) go back. Every caller of
// ResetGameState calls this first: the question's pictures are found through
// its record, which the clear empties.
void FreeGameSurfaces();

}  // namespace hs
