// The demo's storm as the player sees it, called as the story calls it: the bars
// close in, the signal lamp glides in under the crosshair's closing ring,
// lightning flashes while the screen shakes, a haze rises, and all of it
// goes again; never a frame of nothing. The shortcut menu and the backlog
// opened during the storm stand over the lamp.
#include "host/input.h"
#include "scene/frame_overlays.h"
#include "scene/screen_effects.h"
#include "scene/transition.h"
#include "script/interpreter.h"
#include "script/message_decide.h"
#include "script/script_file.h"
#include "state/backlog.h"
#include "state/compositor_state.h"
#include "state/screen_modes.h"
#include "tests/support/frame_harness.h"
#include "state/message_state.h"
#include "text/message_window.h"
#include "text/text_fade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace hs::testing {
namespace {

const char* const kToTheStorm =
    "    LoadBackgroundScript 0, 100, 0, 0, \"sky\"\n"
    "    LoadPictureLayerScript 0, 140, 240, 0, 0, 0, \"chara_a\"\n"
    "    LoadPictureLayerScript 1, 480, 240, 0, 0, 0, \"chara_b\"\n"
    "    StartTransitionScript 25, 100, 0\n"
    "    CallScript \"storm\"\n"
    "    SetVariable 1, v5, 0, 1\n"
    "stay:\n"
    "    Yield\n"
    "    Jump stay\n";

int16_t V(int i) { return g_scriptVariables.values[i]; }

uint32_t Pixel(const Surface& s, int32_t x, int32_t y) { return s.GetPixel(x, y) & 0xFFFFFF; }

bool AllBlack(const Surface& s) {
    for (int32_t y = 0; y < 600; y += 5)
        for (int32_t x = 0; x < 800; x += 5)
            if (Pixel(s, x, y) != 0) return false;
    return true;
}

// The line now waiting for its click, shown whole.
bool LineWaiting() {
    const MessageState& m = g_messageState;
    return m.messageActive && m.waitingForClick && m.revealComplete && !IsTextFadeActive() && !m.windowHidden &&
           !IsWindowAnimating() && !IsTransitionActive();
}

TEST(DemoStorm, BarsLampCrosshairLightningShakeAndHazeComeAndGo) {
    FrameHarness h(WithStart(kToTheStorm));
    ASSERT_TRUE(h.started());
    int blackFrames = 0;
    const auto frame = [&] {
        if (!h.RunFrames(1)) return false;
        if (std::string(g_scriptState.name) == "storm" && AllBlack(h.Screen())) ++blackFrames;
        return true;
    };
    const auto until = [&](auto done, int frames) {
        for (int i = 0; i < frames && !done(); ++i)
            if (!frame()) return false;
        return done();
    };

    // The first line: the bars stand, the lamp has glided in, the ring closed.
    ASSERT_TRUE(until(LineWaiting, 600));
    ASSERT_TRUE(until([] { return !g_screenEffects.overlay.moving; }, 200));
    h.RunFrames(2);
    EXPECT_EQ(g_frameOverlays.overlay.current, kFrameOverlayLetterbox);
    EXPECT_EQ(Pixel(h.Screen(), 400, 40), 0u) << "the top bar";
    EXPECT_TRUE(IsOverlayPictureShown());
    EXPECT_EQ(g_screenEffects.overlay.x, 660);
    EXPECT_EQ(Pixel(h.Screen(), 696, 100) & 0x00FF00, 0x00E100u) << "the crosshair's vertical line over the lamp";
    EXPECT_EQ(g_frameOverlays.crosshairs.items[0].ringOn, 1);

    // Lightning and a shake; the script waits for the shake, then the next line.
    DecideMessage();
    ASSERT_TRUE(until([] { return IsScreenEffectRunning(); }, 100));
    EXPECT_EQ(g_screenEffects.effect.type, 6);
    EXPECT_EQ(g_screenEffects.flash.active, 1);
    int flashPeak = 0;
    ASSERT_TRUE(until(
        [&] {
            flashPeak = std::max(flashPeak, g_screenEffects.flash.alpha);
            return !IsScreenEffectRunning();
        },
        200));
    EXPECT_GT(flashPeak, 150) << "the flash pulsed";
    ASSERT_TRUE(until(LineWaiting, 300));

    // The flash and the crosshair go; the haze rises for the third line.
    DecideMessage();
    ASSERT_TRUE(until([] { return IsScreenEffectRunning() && g_screenEffects.effect.type == 8; }, 100));
    EXPECT_EQ(g_screenEffects.flash.active, 0);
    EXPECT_EQ(g_frameOverlays.crosshairs.items[0].enabled, 0);
    ASSERT_TRUE(until(LineWaiting, 300));
    EXPECT_GT(g_screenEffects.effect.amplitude, 0);

    // Everything goes, the bars fade out with the last cross-fade.
    DecideMessage();
    ASSERT_TRUE(until([] { return V(5) == 1; }, 300)) << "the storm returned";
    ASSERT_TRUE(until([] { return !IsTransitionActive(); }, 200));
    h.RunFrames(2);
    EXPECT_FALSE(IsScreenEffectRunning());
    EXPECT_FALSE(IsOverlayPictureShown());
    EXPECT_EQ(g_frameOverlays.overlay.current, kFrameOverlayNone);
    EXPECT_NE(Pixel(h.Screen(), 400, 40), 0u) << "the sky again where the top bar stood";
    EXPECT_EQ(blackFrames, 0);
    h.Close();
}

// The storm's lamp over a still sky and a line, or the same without it.
std::string LampLine(bool lamp) {
    return std::string("    LoadBackgroundScript 0, 0, 0, 0, \"sky\"\n"
                       "    StartTransitionScript 25, 100, 0\n") +
           (lamp ? "    ShowOverlayPictureScript 0, 660, 210, \"signal\"\n" : "") +
           "    ShowMessage 1, 0, 0, \"遠くで、古い信号機が瞬いています。%K\"\n"
           "stay:\n"
           "    YieldFrame\n"
           "    Jump stay\n";
}

// The lamp's place on the screen, as the player sees it: in the game, and
// with the screen opened by `key` standing over the game.
struct LampPlace {
    std::vector<uint32_t> game, screen;
};

bool ScreenStands() {
    return (g_screenModes.shortcutOpen || g_backlog.screenOpen) && !IsTransitionActive() &&
           !g_compositor.ScreenReturning;
}

std::vector<uint32_t> Pixels(const Surface& s, const Rect& r) {
    std::vector<uint32_t> out;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) out.push_back(Pixel(s, x, y));
    return out;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n;
}

void SeeLampPlace(bool lamp, KeyCode key, const Rect& place, LampPlace& seen) {
    FrameHarness h(WithStart(LampLine(lamp), {{"MsgSpeed", 4}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineWaiting, 600));
    h.RunFrames(2);
    seen.game = Pixels(h.Screen(), place);
    h.Tap(key);
    ASSERT_TRUE(h.RunUntil(ScreenStands, 100));
    h.RunFrames(2);
    seen.screen = Pixels(h.Screen(), place);
    h.Close();
}

// The shortcut menu and the backlog stand over the game and everything
// drawn over it, the overlay picture too: what they show where the lamp
// stands is what they show with no lamp at all.
TEST(DemoStorm, TheShortcutMenuAndTheBacklogStandOverTheLamp) {
    const Rect place{660, 210, 660 + 72, 210 + 150};
    for (KeyCode key : {kKeyF12, kKeyPageUp}) {
        SCOPED_TRACE(key == kKeyF12 ? "shortcut menu" : "backlog");
        LampPlace with, without;
        ASSERT_NO_FATAL_FAILURE(SeeLampPlace(true, key, place, with));
        ASSERT_NO_FATAL_FAILURE(SeeLampPlace(false, key, place, without));
        EXPECT_GT(Differing(with.game, without.game), 1000) << "the lamp shows in the game";
        EXPECT_EQ(Differing(with.screen, without.screen), 0) << "pixels of the lamp over the screen";
    }
}

}  // namespace
}  // namespace hs::testing
