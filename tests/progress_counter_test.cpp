// The progress counter: delays, once-counters, loops and their ratios.
#include "state/progress_counter.h"

#include <gtest/gtest.h>

#include <vector>

namespace hs {
namespace {

struct CounterCase {
    const char* name;
    ProgressCounter start;
    std::vector<uint32_t> advances;
    ProgressCounter end;
    double ratio;
};

ProgressCounter Started(int32_t loops, uint32_t duration, uint32_t delay) {
    ProgressCounter c;
    StartProgressCounter(c, loops, duration, delay);
    return c;
}
ProgressCounter Words(int32_t loops, int32_t running, uint32_t position, uint32_t duration, int32_t delayDone,
                      uint32_t delay, uint32_t delayElapsed) {
    return ProgressCounter{loops, running, position, duration, delayDone, delay, delayElapsed};
}

class ProgressCounterTable : public ::testing::TestWithParam<CounterCase> {};

TEST_P(ProgressCounterTable, AdvancesToTheExpectedWords) {
    const CounterCase& c = GetParam();
    ProgressCounter p = c.start;
    for (uint32_t e : c.advances) AdvanceProgressCounter(p, e);
    EXPECT_EQ(p.loops, c.end.loops);
    EXPECT_EQ(p.running, c.end.running);
    EXPECT_EQ(p.position, c.end.position);
    EXPECT_EQ(p.duration, c.end.duration);
    EXPECT_EQ(p.delayDone, c.end.delayDone);
    EXPECT_EQ(p.delay, c.end.delay);
    EXPECT_EQ(p.delayElapsed, c.end.delayElapsed);
    EXPECT_DOUBLE_EQ(GetProgressRatio(p), c.ratio);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressCounterTable,
    ::testing::Values(
        CounterCase{"OnceTwoSteps", Started(0, 1000, 0), {400, 400}, Words(0, 1, 800, 1000, 1, 0, 0), 0.8},
        // Stops holding exactly its duration; the ratio of a stopped counter is 0.
        CounterCase{"OnceReachesEnd", Started(0, 1000, 0), {400, 400, 400}, Words(0, 0, 1000, 1000, 1, 0, 0), 0.0},
        // The time after the delay counts in the same call.
        CounterCase{"DelayPassesMidCall", Started(0, 1000, 300), {500}, Words(0, 1, 200, 1000, 1, 0, 500), 0.2},
        CounterCase{"DelayNotPassed", Started(0, 1000, 300), {100}, Words(0, 1, 0, 1000, 0, 300, 100), 0.0},
        CounterCase{"EndlessWrapsTwice", Started(-1, 500, 0), {1250}, Words(-1, 1, 250, 500, 1, 0, 0), 0.5},
        // Equality does not wrap; a count that runs out leaves the rest for later.
        CounterCase{"LoopsHoldOnEquality", Started(2, 100, 0), {100}, Words(2, 1, 100, 100, 1, 0, 0), 1.0},
        CounterCase{"LoopsRunOut", Started(2, 100, 0), {100, 250}, Words(0, 1, 150, 100, 1, 0, 0), 1.5},
        CounterCase{"LoopsThenStop", Started(2, 100, 0), {100, 250, 10}, Words(0, 0, 100, 100, 1, 0, 0), 0.0},
        CounterCase{"StoppedStaysPut", Words(0, 0, 5, 100, 0, 50, 7), {40}, Words(0, 0, 5, 100, 0, 50, 7), 0.0},
        CounterCase{"ZeroElapsed", Started(0, 100, 0), {0}, Words(0, 1, 0, 100, 1, 0, 0), 0.0},
        // A looping counter of no length cannot wrap down; it stops instead of spinning.
        CounterCase{"LoopingWithoutLength", Started(-1, 0, 0), {15}, Words(-1, 0, 15, 0, 1, 0, 0), 0.0}),
    [](const ::testing::TestParamInfo<CounterCase>& info) { return info.param.name; });

}  // namespace
}  // namespace hs
