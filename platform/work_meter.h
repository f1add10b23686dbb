// What the costly operations of this thread have done, counted in bytes of
// memory work (read, decoded, allocated, drawn) or in what takes about as long
// (a file looked up and opened, a sound or a movie started, a message box the
// player must close). The interpreter bounds the work of one script step by
// the difference, so that a script looping over loads without yielding ends
// with its error within a frame or two instead of freezing the game.
#pragma once

#include <cstdint>

namespace hs {

inline constexpr uint64_t kFileOpenWork = uint64_t(64) << 10;     // a name looked up, a file opened
inline constexpr uint64_t kSoundStartWork = uint64_t(256) << 10;  // a stream made and its worker started
inline constexpr uint64_t kMovieOpenWork = uint64_t(8) << 20;     // a movie opened, its decoders made
inline constexpr uint64_t kMessageBoxWork = uint64_t(16) << 20;   // a box that waits for the player

void AddWork(uint64_t units);
// The running total of this thread (it only grows).
uint64_t WorkDone();

}  // namespace hs
