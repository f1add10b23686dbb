// The configuration screen through real frames of the program on the demo
// data, driven by the mouse and keys as a player would: opened from the
// message window's button, a page and a text speed chosen, closed with the
// right button; the next message reveals at the new speed and the setting is
// in the settings file after the program closed. Damaged screen pictures
// make the open fail and leave the game as it was.
#include "platform/settings.h"
#include "platform/surface_slots.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/config_screen.h"
#include "state/config_screen.h"
#include "state/message_state.h"
#include "state/screen_modes.h"
#include "tests/support/frame_harness.h"
#include "text/message_window.h"
#include "tools/writers/archive_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace hs::testing {
namespace {

// Two messages, each waiting for a click, then the script rests.
std::string TwoMessages() {
    return "    ShowSpeakerMessage 1, 0, 0, 0, \"案内\", \"あいうえおかきくけこ%K\"\n"
           "    ShowSpeakerMessage 1, 0, 0, 0, \"案内\", \"さしすせそたちつてと%K\"\n"
           "rest:\n    YieldFrame\n    Jump rest\n";
}

// A point of the screen where `hit` gives `id`, scanning every 4 pixels.
bool FindPoint(const std::function<int32_t(int32_t, int32_t)>& hit, int32_t id, int32_t* x, int32_t* y) {
    for (int32_t py = 2; py < 600; py += 4)
        for (int32_t px = 2; px < 800; px += 4)
            if (hit(px, py) == id) {
                *x = px;
                *y = py;
                return true;
            }
    return false;
}

// The pointer onto (x, y), a frame to see it there, then a left click.
void ClickAt(FrameHarness& h, int32_t x, int32_t y) {
    h.MouseTo(x, y);
    h.RunFrames(1);
    h.MouseButton(0, true);
    h.RunFrames(1);
    h.MouseButton(0, false);
    h.RunFrames(1);
}

bool Settled() { return !IsTransitionActive() && !g_compositor.ScreenReturning; }

// The screen control `id` under the mouse and clicked.
void ClickControl(FrameHarness& h, int32_t id) {
    int32_t x = 0, y = 0;
    ASSERT_TRUE(FindPoint(HitTestConfigScreen, id, &x, &y)) << "control " << id;
    ClickAt(h, x, y);
}

// The first message fully shown and waiting for its click.
void UntilFirstMessageWaits(FrameHarness& h) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return g_messageState.messageActive && !IsWindowAnimating(); }));
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return g_messageState.revealComplete == 1; }));
}

void OpenFromTheWindowButton(FrameHarness& h) {
    int32_t x = 0, y = 0;
    ASSERT_TRUE(FindPoint(HitTestMessageWindow, kButtonConfig, &x, &y));
    ClickAt(h, x, y);
    ASSERT_TRUE(h.RunUntil([] { return g_screenModes.configOpen && Settled(); }));
}

TEST(ConfigScreenFrames, ASpeedChosenOnTheScreenRevealsTheNextMessageAndIsKept) {
    FrameHarness h(WithStart(TwoMessages(), {{"MsgSpeed", 2}}));
    UntilFirstMessageWaits(h);
    OpenFromTheWindowButton(h);
    EXPECT_TRUE(g_compositor.paused) << "the game stands still under the screen";

    // The text page, then its fourth speed (one character each frame).
    ClickControl(h, 102);
    ASSERT_TRUE(h.RunUntil([] { return g_configScreen.page == 1 && Settled(); }));
    ClickControl(h, 4);
    EXPECT_EQ(g_settings.values[kMsgSpeed], 3);
    h.RunFrames(1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "config_text_page", 0, 0.0));

    // The right button closes the screen; the return wipe ends in the game.
    h.MouseButton(1, true);
    h.RunFrames(1);
    h.MouseButton(1, false);
    ASSERT_TRUE(h.RunUntil([] { return !g_screenModes.configOpen && Settled(); }));
    EXPECT_FALSE(g_compositor.paused);
    h.RunFrames(3);
    EXPECT_FALSE(g_messageState.windowHidden) << "the click that closed the screen stays out of the game";

    // The next message: one character (two bytes) a frame.
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return g_messageState.revealedBytes > 0; }));
    std::vector<int32_t> revealed{g_messageState.revealedBytes};
    for (int i = 0; i < 3; ++i) {
        h.RunFrames(1);
        revealed.push_back(g_messageState.revealedBytes);
    }
    EXPECT_EQ(revealed[1] - revealed[0], 2);
    EXPECT_EQ(revealed[2] - revealed[1], 2);
    EXPECT_EQ(revealed[3] - revealed[2], 2);

    // The settings file has it once the program closed.
    h.Close();
    g_settings = GameSettings{};
    ASSERT_EQ(LoadSettings(0, 0), 1);
    EXPECT_EQ(g_settings.values[kMsgSpeed], 3);
}

TEST(ConfigScreenFrames, DamagedPicturesFailTheOpenAndTheGameGoesOn) {
    // The first patch damages nothing: the screen opens over it.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> damages = {
        {"unused.msk", std::vector<uint8_t>(64, 0xA5)},
        {"cfgbg.msk", std::vector<uint8_t>(64, 0xA5)},
        {"cfgbg.yip", {'Y', 'I', 'P', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}},
        {"cfg_p1m.msk", {'Y', 'I', 'P', 'F', 0, 0}},
    };
    for (const auto& [name, bytes] : damages) {
        FrameHarness h(WithStart(TwoMessages()));
        ASSERT_TRUE(WriteArchive(h.data.Path("CHIP+.ARC"), {{name, bytes}}, nullptr));
        UntilFirstMessageWaits(h);
        int32_t x = 0, y = 0;
        ASSERT_TRUE(FindPoint(HitTestMessageWindow, kButtonConfig, &x, &y));
        ClickAt(h, x, y);
        h.RunFrames(3);
        if (std::string(name) == "unused.msk") {
            EXPECT_TRUE(g_screenModes.configOpen);
            h.Close();
            continue;
        }
        EXPECT_FALSE(g_screenModes.configOpen) << name;
        EXPECT_FALSE(g_compositor.paused) << name;
        int32_t w = 0, ht = 0;
        for (int32_t s = 923; s <= 1023; ++s) EXPECT_EQ(GetSlotSize(s, &w, &ht), 0) << name << " slot " << s;
        EXPECT_EQ(GetSlotSize(2040, &w, &ht), 0) << name;
        // The game goes on: the click moves the message on.
        h.Tap(kKeyReturn);
        EXPECT_TRUE(h.RunUntil([] { return g_messageState.revealedBytes < 20 || !g_messageState.revealComplete; }))
            << name;
        h.Close();
    }
}

}  // namespace
}  // namespace hs::testing
