// Scripts starting screen transitions in the real program, frame by frame on
// the demo's pictures: a rule-image wipe mid-way and at its end, the rule
// ramp before it was ever built, the 3D transition with its hold limit
// ignored and the device lost under it, and the demo's own scene changes,
// its rule-image wipe laying one picture over the other without lighting up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/render_device.h"
#include "platform/slot_numbers.h"
#include "scene/chip_layer.h"
#include "scene/transition.h"
#include "scene/transition_3d.h"
#include "script/script_file.h"
#include "tests/support/frame_harness.h"
#include "tests/support/title_menu.h"
#include "script/message_decide.h"
#include "state/message_state.h"
#include "text/text_fade.h"

namespace hs::testing {
namespace {

// The room shown at once, then the sky coming in by `kind` over `ms`.
std::string RoomToSky(int kind, int ms, int hold = 0, const std::string& before = "") {
    return "LoadBackgroundScript 0, 0, 0, 0, \"room\"\n"
           "StartTransitionScript 0, 0, 0\n" +
           before +
           "LoadBackgroundScript 0, 100, 0, 0, \"sky\"\n"
           "StartTransitionScript " +
           std::to_string(kind) + ", " + std::to_string(ms) + ", " + std::to_string(hold) +
           "\n"
           "done:\nSetTimer 100\nWaitTimer 0\nJump done\n";
}

// Frames until the script's transition of `kind` has started; false if it never does.
bool RunUntilStarted(FrameHarness& h, int32_t kind) {
    for (int i = 0; i < 20; ++i) {
        h.RunFrames(1);
        if (IsTransitionActive() && g_transitionState.kind == kind) return true;
    }
    return false;
}

std::unique_ptr<Surface> Copy(const Surface& s) {
    auto c = CreateSurface(s.width, s.height, s.format);
    c->pixels = s.pixels;
    return c;
}

bool SamePicture(const Surface& a, const Surface& b) {
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            if ((a.GetPixel(x, y) & 0xFFFFFF) != (b.GetPixel(x, y) & 0xFFFFFF)) return false;
    return true;
}

// Pixels of `screen` with a channel beyond both pictures' (brighter or darker
// than the two), -1 while the screen still shows the old picture alone.
int64_t Brightened(const Surface& screen, const Surface& old, const Surface& next) {
    if (SamePicture(screen, old)) return -1;
    int64_t n = 0;
    for (int32_t y = 0; y < screen.height; ++y)
        for (int32_t x = 0; x < screen.width; ++x) {
            const uint32_t s = screen.GetPixel(x, y), a = old.GetPixel(x, y), b = next.GetPixel(x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t cs = (s >> shift) & 0xFF, ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
                if (cs > std::max(ca, cb) || cs < std::min(ca, cb)) {
                    ++n;
                    break;
                }
            }
        }
    return n;
}

TEST(TransitionFrames, ARuleImageWipeMidWayAndAtItsEnd) {
    FrameHarness h(WithStart(RoomToSky(42, 1000, 0, "LoadRuleImage \"wipe\"\n")));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(RunUntilStarted(h, 42));
    const auto room = Copy(*SlotSurface(OtherPage(g_transitionState.backPage)));
    const auto sky = Copy(*SlotSurface(g_transitionState.backPage));
    EXPECT_TRUE(SamePicture(h.Screen(), *room)) << "step 0 shows the old page";
    h.RunFrames(34);  // 510 ms: the clock hand half way round
    EXPECT_TRUE(IsTransitionActive());
    EXPECT_TRUE(MatchesGolden(h.Screen(), "transition_rule_wipe_mid"));
    h.RunFrames(33);  // 1005 ms: past the last step
    EXPECT_FALSE(IsTransitionActive());
    EXPECT_TRUE(SamePicture(h.Screen(), *sky));
    EXPECT_TRUE(MatchesGolden(h.Screen(), "transition_rule_wipe_end"));
    EXPECT_EQ(h.Close(), 0);
}

TEST(TransitionFrames, TheRampIsClearBeforeItsFirstBuild) {
    // No rule image loaded: the wipe blends through the ramp as start-up left it.
    FrameHarness h(WithStart(RoomToSky(44, 1000)));
    ASSERT_TRUE(RunUntilStarted(h, 44));
    const auto room = Copy(*SlotSurface(OtherPage(g_transitionState.backPage)));
    h.RunFrames(30);
    EXPECT_TRUE(IsTransitionActive());
    EXPECT_TRUE(SamePicture(h.Screen(), *room));
    EXPECT_EQ(h.Close(), 0);
}

TEST(TransitionFrames, TheThreeDTransitionIgnoresItsHoldLimitAndOutlivesADeviceLoss) {
    FrameHarness h(WithStart(RoomToSky(47, 1000, 100)));
    ASSERT_TRUE(RunUntilStarted(h, 47));
    ASSERT_TRUE(Is3DModeOn());
    const int32_t next = g_transitionState.backPage;
    h.RunFrames(34);  // 510 ms of 1000, the hold limit long past
    EXPECT_TRUE(IsTransitionActive());
    EXPECT_TRUE(MatchesGolden(h.Screen(), "transition_3d_mid", 1));

    // The device goes: the pages' chips cannot be made again, so the mesh
    // and the page under it are gone; the transition still ends on time.
    test::FakeRenderer* renderer = h.host.windows.renderer;
    ASSERT_NE(renderer, nullptr);
    renderer->LoseTextures();
    renderer->reset = true;
    SimulateDeviceLoss();
    h.RunFrames(3);
    EXPECT_TRUE(Is3DModeOn());
    const Surface& lost = h.Screen();
    EXPECT_EQ(lost.GetPixel(400, 300) & 0xFFFFFF, 0u);
    for (HostTextureId id : g_chipManager->chips[kChipNewPage]->textures)
        EXPECT_TRUE(renderer->IsTextureLost(id)) << "a page's chip is not made again";
    int frames = 0;
    while (Is3DModeOn() && frames < 100) {
        h.RunFrames(1);
        ++frames;
    }
    EXPECT_FALSE(Is3DModeOn());
    EXPECT_FALSE(IsTransitionActive());
    EXPECT_EQ(g_transitionState.shownPage, next) << "the pages swapped once";
    h.RunFrames(1);
    EXPECT_TRUE(SamePicture(h.Screen(), *SlotSurface(next)));
    EXPECT_EQ(h.Close(), 0);
}

TEST(TransitionFrames, TheDemoChangesItsScenes) {
    FrameHarness h;
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(StartNewGame(h));
    // The demo reaches its scene changes and passes through every kind it
    // uses. Frames 60 ms apart: every transition lasts a second or more.
    // Each message that waits for a click is moved on as the player would.
    std::vector<int32_t> kinds;
    int64_t brightened = -1;  // checked on the first frame drawn mid-wipe
    for (int frame = 0; frame < 1000 && kinds.size() < 4; ++frame) {
        h.RunFrames(1, 60);
        LeaveSaveScreen(h);
        const MessageState& m = g_messageState;
        if (m.messageActive && m.revealComplete && m.waitingForClick && m.clickWaitAtEnd && !IsTextFadeActive())
            DecideMessage();
        // The scene changes' own, not the wipes of the story's save screen.
        if (IsTransitionActive() && std::strcmp(g_scriptState.name, "scenes") == 0 &&
            (kinds.empty() || kinds.back() != g_transitionState.kind) && g_transitionState.kind != 0)
            kinds.push_back(g_transitionState.kind);
        // The wipe through the rule image lays the room over the sky: no
        // pixel lights up beyond both pictures, as an additive wipe would.
        if (IsTransitionActive() && kinds.size() == 3 && brightened < 0 &&
            std::strcmp(g_scriptState.name, "scenes") == 0)
            brightened = Brightened(h.Screen(), *SlotSurface(OtherPage(g_transitionState.backPage)),
                                    *SlotSurface(g_transitionState.backPage));
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{11, 25, 42, 47}));
    // The lamp's flame moves on under the wipe while both pages hold the
    // frame it had: its few pixels may stand outside both pictures. An
    // additive wipe would light up nearly the whole screen.
    EXPECT_GE(brightened, 0);
    EXPECT_LT(brightened, 800 * 600 / 100) << "pixels brighter than both the sky and the room";
    for (int frame = 0; frame < 100 && IsTransitionActive(); ++frame) h.RunFrames(1, 60);
    EXPECT_FALSE(Is3DModeOn());
    EXPECT_EQ(h.Close(), 0);
}

}  // namespace
}  // namespace hs::testing
