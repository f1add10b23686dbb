// What the player sees of the scene, through real frames of the program on
// the demo's pictures: scroll clamping, cross-fades, the screen zoom and
// colour effects, the thumbnail's censor, zoom and rotation, cels on the
// clock, a tween across a pause and tweens finished by skipping.
#include "scene/compositor.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/interpreter.h"
#include "tests/support/frame_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace hs::testing {
namespace {

// A script that sets a scene up, then forces one composition with a move of
// the background by nothing, and waits for ever.
std::string Scene(const std::string& setup) {
    // Each line of `setup` must end in a newline, since the move is appended straight after it.
    // The move has no distance and lasts 15 ms, one frame of the harness, so it is over well
    // before the tests that run four frames compare the screen. The YieldFrame loop keeps the
    // script alive while they look.
    return setup +
           "    SetLayerMove 0, 0, 0, 15, 0, 0, 0\n"
           "    RunMoveTween 0, 0, 0, 0\n"
           "rest:\n"
           "    YieldFrame\n"
           "    Jump rest\n";
}

TEST(SceneGolden, BackgroundScrolledPastItsPictureShowsBlackAndKeepsTheClamp) {
    FrameHarness h(WithStart(Scene("    LoadBackgroundScript -100, 250, 0, 0, \"sky\"\n")));
    ASSERT_TRUE(h.started());
    h.RunFrames(4);
    // The view is 800 x 600 from (-100, 250). Its first 100 columns lie left of the picture, so
    // the source starts at 0 and is drawn from x 100. Its bottom would be 250 + 600 = 850, but the
    // source stops at 800, so 50 rows are lost and the drawing ends at 550.
    const LayerRecord& bg = Layer(0);
    EXPECT_EQ(bg.srcRect.left, 0);
    EXPECT_EQ(bg.srcRect.bottom, 800);
    EXPECT_EQ(bg.dstRect.left, 100);
    EXPECT_EQ(bg.dstRect.bottom, 550);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "scene_scroll_clamp"));
    h.Close();
}

// SetLayerMove counts the background as 0, so picture layers 1 and 2 are moved as layers 2 and 3,
// while the animation layer is loaded and moved under the same number. The single RunMoveTween
// follows all the setups, so the three moves share one start time.
TEST(SceneGolden, CrossFadeAtHalfTimeMixesTheOldAndNewLayers) {
    FrameHarness h(WithStart(
                                 "    LoadBackgroundScript 200, 100, 0, 0, \"sky\"\n"
                                 "    LoadPictureLayerScript 1, 200, 150, 0, 0, 0, \"chara_a\"\n"
                                 "    LoadPictureLayerScript 2, 260, 150, 0, 0, 0, \"chara_b\"\n"
                                 "    LoadLayerAnimationScript 4, 560, 300, 0, \"lamp\"\n"
                                 "    SetLayerMove 2, 0, 0, 1000, 1, 600, 0\n"    // chara_a fades in
                                 "    SetLayerMove 3, 0, 0, 1000, -1, 600, 0\n"   // chara_b fades out
                                 "    SetLayerMove 4, 120, 0, 600, 0, 0, 0\n"     // the lantern only moves
                                 "    RunMoveTween 1, 0, 0, 0\n"
                                 "rest:\n    YieldFrame\n    Jump rest\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(20);  // 300 of the 600 ms
    EXPECT_TRUE(MatchesGolden(h.Screen(), "scene_cross_fade_half"));
    h.Close();
}

// The point (400, 300) is the middle of the 800 x 600 screen. The variables are set before the
// forced composition that Scene appends, so that composition already sees them.
TEST(SceneGolden, Variable984MagnifiesAboutVariables985And986) {
    FrameHarness h(WithStart(Scene("    LoadBackgroundScript 0, 0, 0, 0, \"sky\"\n"
                                                "    LoadPictureLayerScript 0, 300, 200, 0, 0, 0, \"chara_a\"\n"
                                                "    SetVariable 1, v984, 0, 2000\n"
                                                "    SetVariable 1, v985, 0, 400\n"
                                                "    SetVariable 1, v986, 0, 300\n")));
    ASSERT_TRUE(h.started());
    h.RunFrames(4);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "scene_zoom_984"));
    h.Close();
}

TEST(SceneGolden, Variable999ColourEffects) {
    for (int effect = 1; effect <= 6; ++effect) {
        // A harness per effect keeps one effect's screen and variables out of the next. Variables
        // 980 to 982 are set on every pass, though only effect 5 needs them, so one script serves
        // all six.
        FrameHarness h(WithStart(Scene("    LoadBackgroundScript 100, 100, 0, 0, \"sky\"\n"
                                                    "    LoadPictureLayerScript 0, 300, 200, 0, 0, 0, \"chara_b\"\n"
                                                    "    SetVariable 1, v980, 0, 6\n"  // effect 5: opacity and colour
                                                    "    SetVariable 1, v981, 0, 15\n"
                                                    "    SetVariable 1, v982, 0, 4\n"
                                                    "    SetVariable 1, v999, 0, " +
                                                    std::to_string(effect) + "\n")));
        ASSERT_TRUE(h.started());
        h.RunFrames(4);
        // A mismatch is only an EXPECT, so the remaining effects are still compared, and the
        // effect number is printed with it.
        EXPECT_TRUE(MatchesGolden(h.Screen(), "scene_effect_999_" + std::to_string(effect))) << effect;
        h.Close();
    }
}

TEST(SceneGolden, ThumbnailWhitensTheCensoredPartThenTheNextPassIsClean) {
    FrameHarness h(WithStart(Scene("    LoadBackgroundScript 500, 0, 0, 0, \"sky\"\n"
                                                "    ZoomBackgroundNow 150, 150, 400, 200\n")));
    ASSERT_TRUE(h.started());
    h.RunFrames(4);
    // The test composes directly and runs no frame between the two calls, so both pictures show
    // the same scene at the same clock time. The second one proves that the whitening does not
    // stay behind in the layers.
    ComposeScreen(1, 1);  // as the save thumbnail does
    EXPECT_TRUE(MatchesGolden(h.Screen(), "scene_thumbnail_censored"));
    ComposeScreen(0, 1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "scene_thumbnail_clean"));
    h.Close();
}

// One layer is only scaled and the other only turned, on opposite sides of the screen, so a
// mismatch shows which of the two went wrong.
TEST(SceneGolden, PictureLayersRotateAndZoom) {
    FrameHarness h(WithStart(Scene("    LoadBackgroundScript 0, 200, 0, 0, \"sky\"\n"
                                                "    LoadPictureLayerScript 0, 100, 150, 0, 0, 0, \"chara_a\"\n"
                                                "    LoadPictureLayerScript 1, 500, 150, 0, 0, 0, \"chara_b\"\n"
                                                "    ZoomLayerNow 0, 150, 150, 0\n"
                                                "    ZoomLayerNow 1, 100, 100, 300\n")));
    ASSERT_TRUE(h.started());
    h.RunFrames(4);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "scene_rotate_zoom"));
    h.Close();
}

TEST(SceneGolden, AnimationCelsFollowTheClock) {
    FrameHarness h(WithStart(
                                 "    LoadBackgroundScript 0, 200, 0, 0, \"sky\"\n"
                                 "    LoadLayerAnimationScript 1, 340, 200, 0, \"lamp\"\n"
                                 "    StartAnimationSequence 1, 0, 1\n"
                                 "rest:\n    YieldFrame\n    Jump rest\n"));
    ASSERT_TRUE(h.started());
    // Steps of 120, 90, 140 and 80 ms from the frame that started it (each
    // step lasts up to and including its end); frame n runs 15 (n - 1) ms on.
    const struct {
        // Frames to run since the point before, not since the start. The steps end at 120, 210,
        // 350 and 430 ms. The totals are 10, 16, 25 and 30 frames, which is 135, 225, 360 and 435
        // ms: each the first frame past an end, the last one wrapping round to step 0.
        int frames;
        int32_t step;
    } points[] = {{9, 1}, {6, 2}, {9, 3}, {5, 0}};
    h.RunFrames(1);  // started in this frame: its first cel shows from the next change on
    EXPECT_EQ(Animation(1).states[0].step, 0);
    for (const auto& p : points) {
        h.RunFrames(p.frames);
        EXPECT_EQ(Animation(1).states[0].step, p.step);
        EXPECT_TRUE(MatchesGolden(h.Screen(), "scene_cel_" + std::to_string(p.step)));
    }
    h.Close();
}

TEST(SceneGolden, ATweenPausedAndResumedGoesOnWhereItStood) {
    FrameHarness h(WithStart(
                                 "    LoadBackgroundScript 0, 200, 0, 0, \"sky\"\n"
                                 "    LoadPictureLayerScript 0, 0, 150, 0, 0, 0, \"chara_a\"\n"
                                 "    SetLayerMove 1, 400, 0, 1500, 0, 0, 0\n"
                                 "    RunMoveTween 1, 0, 0, 0\n"
                                 "rest:\n    YieldFrame\n    Jump rest\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(51);  // the commit's frame, then 750 of 1500 ms
    const int32_t halfway = PictureLayer(0).dstRect.left;
    // 400 pixels * 750 / 1500 ms = 200.
    EXPECT_EQ(halfway, 200);
    PauseGameClock();
    // The clock jumps by far more than the tween's whole length. If the pause counted as tween
    // time, the layer would stand at its end, 400, on the next frame.
    h.host.clock.Advance(10000);
    ResumeGameClock(0);
    h.RunFrames(1);
    // One more frame makes 765 ms: 400 * 765 / 1500 = 204, four pixels on from the halfway point.
    EXPECT_EQ(PictureLayer(0).dstRect.left, 204);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "scene_tween_resumed"));
    h.Close();
}

// The move alone is set to 5000 ms, so it cannot end by itself within this test. With EffectSkip
// on, hurry mode 2 brings it to its end within 100 ms, and the eighth frame is 7 * 15 = 105 ms
// after the first.
TEST(SceneGolden, SkippingFinishesTweensAtOnce) {
    FrameHarness h(WithStart("    LoadBackgroundScript 0, 200, 0, 0, \"sky\"\n"
                                 "    LoadPictureLayerScript 0, 0, 150, 0, 0, 0, \"chara_a\"\n"
                                 "    SetLayerMove 1, 400, 0, 5000, 0, 0, 2000\n"
                                 "    RunMoveTween 0, 0, 2, 3000\n"   // hurry mode 2: within 100 ms
                                 "rest:\n    YieldFrame\n    Jump rest\n",
                             {{"EffectSkip", 1}}));
    ASSERT_TRUE(h.started());
    h.RunFrames(8);
    // Both checks are needed: a tween that was merely dropped would be inactive too, but would
    // leave the layer short of 400.
    EXPECT_EQ(g_sceneTweens.move.active, 0);
    EXPECT_EQ(PictureLayer(0).dstRect.left, 400);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "scene_skip_finished"));
    h.Close();
}

}  // namespace
}  // namespace hs::testing
