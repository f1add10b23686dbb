#include "state/progress_counter.h"

namespace hs {

void StartProgressCounter(ProgressCounter& c, int32_t loops, uint32_t duration, uint32_t delay) {
    c.loops = loops;
    c.position = 0;
    c.duration = duration;
    c.delay = delay;
    c.delayElapsed = 0;
    c.delayDone = delay == 0 ? 1 : 0;
    c.running = 1;
}

ProgressCounter& AdvanceProgressCounter(ProgressCounter& c, uint32_t e) {
    if (!c.running) return c;
    if (c.delay != 0) {
        c.delayElapsed += e;
        if (c.delayElapsed >= c.delay) {
            c.delayDone = 1;
            e = c.delayElapsed - c.delay;
            c.delay = 0;
        }
    }
    if (c.delay != 0 || e == 0) return c;
    c.position += e;
    if (c.loops == 0) {
        if (c.position > c.duration) c.position = c.duration;
        if (c.position == c.duration) c.running = 0;
        return c;
    }
    // A looping counter of no length could never wrap down: it counts as stopped.
    if (c.duration == 0) {
        c.running = 0;
        return c;
    }
    // A count that runs out leaves the rest of the cycle for the next advance,
    // which then stops the counter as a once-counter.
    while (c.position > c.duration && c.loops != 0) {
        c.position -= c.duration;
        if (c.loops > 0) --c.loops;
    }
    return c;
}

double GetProgressRatio(const ProgressCounter& c) {
    if (!c.running || c.duration == 0) return 0.0;
    return double(c.position) / double(c.duration);
}

}  // namespace hs
