// Steps of the game whose owners are not built yet. Each stands where the
// owner will be called and does what the game does without it: nothing, or
// "nothing of it runs". When an owner lands, its entries go from here and the
// callers call the owner directly; wiring_test fails while a function of the
// same name is defined anywhere else in the engine.
#pragma once

#include "host/bytes.h"
#include "platform/surface_slots.h"
#include "platform/input.h"

#include <cstdint>

namespace hs::pending {

// ---- Message window, novel page, choices, captions, ticker ----
// The window buttons are drawn again after the display device came back.
inline void MarkTextLayersForRedraw() {}


// --- Game start-up and shutdown, in their order ---------------------------------

// --- The input routing ---------------------------------------------------------
// Voices and the script's sound effects.
// The mode operand of the blocking movie the script started.

}  // namespace hs::pending
