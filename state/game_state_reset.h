// The one ordered clear of the running game's records.
#pragma once

namespace hs {

// Every record of the running game back to its start-up state, in the order
// game start-up clears them: the script variables, the clocks, the records
// the system file fills, then the game's own (waits, message, script, call
// stack, scene, sounds). Start-up reads the system file after it. The
// settings, the shell and the long-lived objects are not game state and
// stay; what the pictures hold outside the records (the ticker's strip, the
// effect animations' pictures, the question's pictures) is freed by their
// owners just before this clear.
void ResetGameState();

}  // namespace hs
