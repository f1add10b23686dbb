// The one 32-bit millisecond clock of the engine. Differences are taken
// unsigned, so a wrap after 49.7 days is harmless. Tests swap in a fake.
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

// Installs a clock for the whole engine (nullptr restores the system clock).
void SetClock(Clock* clock);
Clock& CurrentClock();

inline uint32_t NowMs() { return CurrentClock().NowMs(); }
inline void SleepMs(uint32_t ms) { CurrentClock().SleepMs(ms); }

// Milliseconds from `since` to `now`, correct across the 32-bit wrap.
inline uint32_t ElapsedMs(uint32_t now, uint32_t since) { return now - since; }

// A clock that moves only when told; SleepMs advances it.
class FakeClock : public Clock {
public:
    explicit FakeClock(uint32_t start = 0) : now_(start) {}
    uint32_t NowMs() override { return now_; }
    void SleepMs(uint32_t ms) override { now_ += ms; slept_ += ms; }
    void Advance(uint32_t ms) { now_ += ms; }
    void Set(uint32_t ms) { now_ = ms; }
    uint64_t slept() const { return slept_; }

private:
    uint32_t now_;
    uint64_t slept_ = 0;
};

}  // namespace hs
