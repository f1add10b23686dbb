// The script's sound, voice and movie instructions: music on two tracks with a
// balance, voices in slots A and B with their pan and lip movement, the five
// sound-effect channels with their waits, and movies in four modes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/script_operands.h"
#include "state/script_sound.h"

namespace hs {

void AddSoundInstructionHandlers(InstructionHandler* table);

// A script level 0..10 of a settings group: trunc(level x Volume[group] x 0.1).
int32_t ScriptVolume(int32_t level, int group);

// A blocking movie the player may end (script mode 1), and ending it: its
// last frame onto the shown page, then no movie.
bool IsMovieSkippable();
void SkipMovie();

// The file a movie name plays from, a script's or a save's alike: the name
// below the game's folder. The name is one IsSafeDataPath takes: a movie may
// stand in a folder of its own ("mv\op.mpg"), never outside the game's.
std::string MoviePath(std::string_view name);

}  // namespace hs
