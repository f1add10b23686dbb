// The one 32-bit millisecond clock of the engine. Differences are taken
// unsigned, so a wrap after 49.7 days is harmless.
#pragma once

#include <cstdint>

namespace hs {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// The real clock: monotonic milliseconds since an arbitrary start.
Clock& SystemClock();

// The clock the engine reads: the one installed, the system clock when none is.
void SetClock(Clock* clock);
Clock& CurrentClock();

inline uint32_t NowMs() { return CurrentClock().NowMs(); }
inline void SleepMs(uint32_t ms) { CurrentClock().SleepMs(ms); }

// Milliseconds from `since` to `now`, correct across the 32-bit wrap.
inline uint32_t ElapsedMs(uint32_t now, uint32_t since) { return now - since; }

}  // namespace hs
