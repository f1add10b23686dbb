// What the player sees of the effect animations, the chapter caption and the
// ticker, through real frames of the program on the demo's data: the demo's
// spark over the sky at known times, the caption half typed and the ticker
// entering, and each gone when its time is up.
#include "scene/effect_anim.h"
#include "tests/support/frame_harness.h"
#include "text/captions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace hs::testing {
namespace {

const char kScene[] =
    "    LoadBackgroundScript 0, 100, 0, 0, \"sky\"\n"
    "    SetLayerMove 0, 0, 0, 15, 0, 0, 0\n"  // the scene is composed once
    "    RunMoveTween 0, 0, 0, 0\n"
    "    SetChapterTitle \"第二章　星のはじける丘\"\n"
    "    ShowChapterCaption\n"
    "    LoadEffectAnimation 0, \"spark\"\n"
    "    PlayEffectAnimation 0, 0, 230, 150, 0, 1\n"
    "    PlayEffectAnimation 0, 1, 520, 90, 400, 1\n"
    "    StartTickerText 0, 96, 12, 24, 15, 3, 1, 800, \"夜灯の丘より　今夜は流れ星がよく見えます\"\n"
    "rest:\n"
    "    YieldFrame\n"
    "    Jump rest\n";

TEST(EffectAnimGolden, SparksCaptionAndTickerAtKnownTimes) {
    FrameHarness h(WithStart(kScene));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return g_effectAnimPlayer && g_effectAnimPlayer->state.instances[0].active; }, 20));
    const uint32_t start = h.now();
    // 180 ms in: the first spark's second frame, the second still waiting,
    // the ticker a little way in from the right, the caption not yet typing.
    ASSERT_TRUE(h.RunUntil([&] { return h.now() - start >= 180; }, 40));
    EXPECT_EQ(g_effectAnimPlayer->state.instances[0].frame, 1);
    EXPECT_EQ(g_effectAnimPlayer->state.instances[1].delayPending, 1);
    EXPECT_EQ(g_captions.captions[kCaptionChapter].shownBytes, 0);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "effects_spark_180"));
    // 1,950 ms in: both sparks, the caption partly typed, the ticker further on.
    ASSERT_TRUE(h.RunUntil([&] { return h.now() - start >= 1950; }, 200));
    EXPECT_GT(g_captions.captions[kCaptionChapter].shownBytes, 0);
    EXPECT_LT(g_captions.captions[kCaptionChapter].shownBytes, 22);
    EXPECT_EQ(g_effectAnimPlayer->state.instances[1].active, 1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "effects_caption_1950"));
    // The caption holds, fades and goes; the once-ticker runs out.
    ASSERT_TRUE(h.RunUntil([] { return !g_captions.captions[kCaptionChapter].active && !g_captions.ticker.active; },
                           1200));
    h.Close();
}

TEST(EffectAnimGolden, AStoppedSparkFadesOutOverItsTime) {
    FrameHarness h(WithStart(std::string("    LoadBackgroundScript 0, 100, 0, 0, \"sky\"\n"
                                         "    SetLayerMove 0, 0, 0, 15, 0, 0, 0\n"
                                         "    RunMoveTween 0, 0, 0, 0\n"
                                         "    LoadEffectAnimation 0, \"spark\"\n"
                                         "    PlayEffectAnimation 0, 0, 360, 260, 0, 1\n"
                                         "    SetTimer 3\n"
                                         "    WaitTimer 0\n"
                                         "    StopEffectAnimation 0, 1, 600\n"
                                         "rest:\n"
                                         "    YieldFrame\n"
                                         "    Jump rest\n")));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return g_effectAnimPlayer && g_effectAnimPlayer->state.instances[0].fadingOut; }, 60));
    const uint32_t stop = h.now();
    ASSERT_TRUE(h.RunUntil([&] { return h.now() - stop >= 300; }, 40));
    EXPECT_NEAR(g_effectAnimPlayer->state.instances[0].alpha, 0.5, 0.05);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "effects_spark_fading"));
    ASSERT_TRUE(h.RunUntil([] { return !g_effectAnimPlayer->state.instances[0].active; }, 40));
    EXPECT_LE(h.now() - stop, 615u);
    h.Close();
}

// The ticker through real frames of several lengths, at two speeds: each
// frame moves it by its speed for every 15 ms step the frame took, at most
// eight steps however long the frame.
TEST(TickerFrames, EachFrameMovesTheTickerItsSpeedForEveryStep) {
    for (int32_t speed : {1, 4}) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        FrameHarness h(WithStart("    LoadBackgroundScript 0, 100, 0, 0, \"sky\"\n"
                                 "    StartTickerText 0, 96, 12, 24, 15, " + std::to_string(speed) +
                                 ", 1, 800, \"夜灯の丘より\"\n"
                                 "rest:\n"
                                 "    YieldFrame\n"
                                 "    Jump rest\n"));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil([] { return g_captions.ticker.active != 0; }, 20));
        for (uint32_t frameMs : {15u, 30u, 45u, 100u, 120u, 200u}) {
            // A frame's steps are the time since the frame before began.
            h.RunFrames(1, frameMs);
            const int32_t before = g_captions.ticker.offset;
            h.RunFrames(1, frameMs);
            const int32_t steps = std::min<int32_t>(int32_t(frameMs / 15), 8);
            EXPECT_EQ(g_captions.ticker.offset - before, speed * steps) << frameMs << " ms a frame";
        }
        h.Close();
    }
}

}  // namespace
}  // namespace hs::testing
