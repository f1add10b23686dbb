// The small timer record of everything that runs for a span and is drawn at a
// fraction of it: advanced by its owner once a frame by the time that passed,
// so a counter whose owner is paused simply stands still.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hs {

struct ProgressCounter {
    int32_t loops = 0;          // 0 once; above 0 wraps still allowed; below 0 for ever
    int32_t running = 0;
    uint32_t position = 0;      // ms into the current cycle
    uint32_t duration = 0;      // ms of one cycle
    int32_t delayDone = 0;
    uint32_t delay = 0;         // ms still to pass before the counter moves
    uint32_t delayElapsed = 0;  // ms counted against the delay
};
inline constexpr size_t kProgressCounterSize = 28;  // seven 32-bit words where owners store it

// Starts the counter in the one pattern every owner uses.
void StartProgressCounter(ProgressCounter& counter, int32_t loops, uint32_t duration, uint32_t delay);
ProgressCounter& AdvanceProgressCounter(ProgressCounter& counter, uint32_t elapsedMs);
// position / duration while running, else 0.0.
double GetProgressRatio(const ProgressCounter& counter);

}  // namespace hs
