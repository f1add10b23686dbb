// Whether what runs now may hurry: the one reading of the skip modes and the
// effect skip that every instruction, transition, effect and window shares.
#pragma once

#include "state/message_state.h"

namespace hs {

// Skip mode or read-skip is on: the story runs past its waits.
inline bool IsSkipping(const MessageState& m) { return m.skipMode || m.readSkip; }

// Skipping, or the player's EffectSkip while the input is not locked: an
// instruction or an effect then ends at once or runs shortened.
bool IsHurried();

}  // namespace hs
