// What the player sees of the effects laid over the screen, through real
// frames of the program on the demo's pictures: each full-screen effect, the
// colour flash at its peak, the overlay picture half way through its glide,
// the frame overlays (the bars half faded in with a cross-fade, the two
// framing pictures) and the crosshairs gliding and at rest, each at a known
// time of the fake clock.
#include "scene/frame_overlays.h"
#include "scene/screen_effects.h"
#include "tests/support/frame_harness.h"
#include "state/message_state.h"

#include <gtest/gtest.h>

#include <string>

namespace hs::testing {
namespace {

// The night sky with both characters, composed once by a move of the
// background by nothing, then `effect`, then a rest for ever.
std::string Scene(const std::string& effect) {
    return "    LoadBackgroundScript 0, 100, 0, 0, \"sky\"\n"
           "    LoadPictureLayerScript 0, 120, 150, 0, 0, 0, \"chara_a\"\n"
           "    LoadPictureLayerScript 1, 480, 150, 0, 0, 0, \"chara_b\"\n"
           "    SetLayerMove 0, 0, 0, 15, 0, 0, 0\n"
           "    RunMoveTween 0, 0, 0, 0\n" +
           effect +
           "rest:\n"
           "    YieldFrame\n"
           "    Jump rest\n";
}

struct Shot {
    const char* golden;
    const char* effect;
    int frames;  // frames of 15 ms after the one that started it
};

// Each effect endless (or long enough), seen at a frame of its own.
const Shot kEffectShots[] = {
    // Speeds (3, 0) and periods (800, 600): the copy drifts left, 3 px a step.
    {"effect_double_image", "    StartScreenEffect 1, -1, 3, 0, 0, 800, 600\n", 40},
    // Row waves grown to 24, column waves to 32.
    {"effect_row_waves", "    StartScreenEffect 2, -1, 24, 0, 0, 0, 0\n", 12},
    {"effect_column_waves", "    StartScreenEffect 3, -1, 32, 0, 0, 0, 0\n", 12},
    // The endless flash inverts every other four steps.
    {"effect_inverted", "    StartScreenEffect 4, -1, 0, 0, 0, 0, 0\n", 2},
    // A jitter table of density 256: some strength on every step.
    {"effect_row_jitter", "    StartScreenEffect 5, -1, 256, 0, 0, 0, 0\n", 9},
    // The shake at strengths (3, 5).
    {"effect_shake", "    StartScreenEffect 6, -1, 0, 0, 0, 3, 5\n", 5},
    // The haze grown past its strengths of (30, 20).
    {"effect_haze", "    StartScreenEffect 8, -1, 30, 20, 0, 0, 0\n", 30},
    // A red flash of one second, blended at its peak of 200 half way through.
    {"effect_flash_peak", "    StartFlash 10, 200, 0, 0x0000FF\n", 35},
    // The same added.
    {"effect_flash_added", "    StartFlash 10, 160, 1, 0x804020\n", 35},
};

TEST(EffectsGolden, EachFullScreenEffectAtAKnownTime) {
    for (const Shot& shot : kEffectShots) {
        FrameHarness h(WithStart(Scene(shot.effect)));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil([] { return IsScreenEffectRunning() || g_screenEffects.flash.active; }))
            << shot.golden;
        h.RunFrames(shot.frames);
        EXPECT_TRUE(MatchesGolden(h.Screen(), shot.golden)) << shot.golden;
        h.Close();
    }
}

TEST(EffectsGolden, TheWindowShakesOverTheScene) {
    FrameHarness h(WithStart(Scene("    StartScreenEffect 7, -1, 0, 0, 0, 0, 0\n"
                                   "    ShowSpeakerMessage 1, 0, 0, 0, \"灯子\", \"揺れてる！\"\n")));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return IsScreenEffectRunning() && g_messageState.revealComplete; }));
    h.RunFrames(3);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "effect_window_shake"));
    h.Close();
}

TEST(EffectsGolden, TheOverlayPictureHalfWayThroughItsGlide) {
    // From (100, 100) to (500, 300) over 600 ms: at 300 ms it stands at (300, 200).
    FrameHarness h(WithStart(Scene("    ShowOverlayPictureScript 0, 100, 100, \"signal\"\n"
                                   "    MoveOverlayPicture 500, 300, 600\n")));
    ASSERT_TRUE(h.started());
    const OverlayPicture& o = g_screenEffects.overlay;
    // Frames come 15 ms apart, so one of them stands at 300 ms exactly.
    ASSERT_TRUE(h.RunUntil([&] { return o.moving != 0 && o.x >= 300; }));
    EXPECT_EQ(o.x, 300);
    EXPECT_EQ(o.y, 200);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "overlay_picture_glide"));
    h.RunFrames(40);
    EXPECT_EQ(o.moving, 0);
    EXPECT_EQ(o.x, 500);
    h.Close();
}

TEST(EffectsGolden, TheBarsHalfFadedInWithACrossFade) {
    FrameHarness h(WithStart(Scene("    SetVariable 1, v991, 0, 1\n"
                                   "    StartTransitionScript 25, 600, 0\n")));
    ASSERT_TRUE(h.started());
    const ProgressCounter& fade = g_frameOverlays.overlay.fadeCounter;
    ASSERT_TRUE(h.RunUntil([&] { return fade.running && fade.position >= 300; }));
    EXPECT_EQ(fade.position, 300u) << "300 of the 600 ms";
    EXPECT_EQ(g_frameOverlays.overlay.fading, 1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "frame_overlay_bars_half"));
    h.Close();
}

TEST(EffectsGolden, TheFramingPicturesWhole) {
    for (int kind : {2, 3}) {
        FrameHarness h(WithStart(Scene("    SetVariable 1, v991, 0, " + std::to_string(kind) + "\n")));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil([&] { return g_frameOverlays.overlay.current == kind; }));
        h.RunFrames(2);
        EXPECT_TRUE(MatchesGolden(h.Screen(), kind == 2 ? "frame_overlay_sepfrm" : "frame_overlay_tvfrm")) << kind;
        h.Close();
    }
}

TEST(EffectsGolden, CrosshairsGlidingWithTheirRingAndAtRest) {
    FrameHarness h(WithStart(Scene("    ShowCrosshair 0, 200, 150\n"
                                   "    ShowCrosshair 1, 600, 450\n"
                                   "    MoveCrosshairRing 0, 400, 300\n"
                                   "    MoveCrosshairRing 1, 650, 420\n")));
    ASSERT_TRUE(h.started());
    const ProgressCounter& glide = g_frameOverlays.crosshairs.items[0].moveCounter;
    ASSERT_TRUE(h.RunUntil([&] { return glide.running && glide.position >= 90; }));
    EXPECT_EQ(glide.position, 90u) << "90 of the 200 ms";
    EXPECT_TRUE(MatchesGolden(h.Screen(), "crosshair_gliding", 0, 0.0));
    h.RunFrames(20);
    EXPECT_EQ(glide.running, 0);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "crosshair_at_rest"));
    h.Close();
}

}  // namespace
}  // namespace hs::testing
