/*
 * Supplies the time from an installed clock, or from the steady clock when the pointer is null; an
 * installed clock is not owned and must stay alive while in use.
 */
#include "host/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace hs {
namespace {

class SteadyClock : public Clock {
public:
    uint32_t NowMs() override {
        auto d = std::chrono::steady_clock::now().time_since_epoch();
        // The cast keeps the low 32 bits, so 4294967296 ms reads as 0.
        return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    }
    void SleepMs(uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

void SetClock(Clock* clock) { g_clock.store(clock); }

Clock& CurrentClock() {
    Clock* c = g_clock.load();
    return c ? *c : SystemClock();
}

}  // namespace hs
