// What an answered question carries out, once a frame before the script
// runs: quitting, the return to the title, overwriting or loading a save,
// resetting the settings. The same step turns a close request of the main
// window into the quit question.
#pragma once

#include <cstdint>

namespace hs {

void RunConfirmedAction();

// The frame's tick with the confirmed action in its place: play time, the
// action, then the game's clocks.
void TickGameFrame(uint32_t elapsed, uint32_t now);

}  // namespace hs
