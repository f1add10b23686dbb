// A clock that moves only when told; SleepMs advances it.
#pragma once

#include "host/clock.h"

#include <cstdint>
#include <vector>

namespace hs {

class FakeClock : public Clock {
public:
    explicit FakeClock(uint32_t start = 0) : now_(start) {}
    uint32_t NowMs() override { return now_; }
    void SleepMs(uint32_t ms) override {
        now_ += ms;
        slept_ += ms;
        sleeps.push_back(ms);
    }
    void Advance(uint32_t ms) { now_ += ms; }
    void Set(uint32_t ms) { now_ = ms; }
    uint64_t slept() const { return slept_; }
    std::vector<uint32_t> sleeps;

private:
    uint32_t now_;
    uint64_t slept_ = 0;
};

// Installs a fake clock for its lifetime.
class ScopedFakeClock : public FakeClock {
public:
    explicit ScopedFakeClock(uint32_t start = 0) : FakeClock(start) { SetClock(this); }
    ~ScopedFakeClock() override { SetClock(nullptr); }
};

}  // namespace hs
