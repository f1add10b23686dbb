// The frame tick, the button latches, the cursor auto-hide and glide, and the
// launch save names of game start-up.
#include "platform/cursor.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "script/frame_tick.h"
#include "script/game.h"
#include "script/wait_flags.h"

#include <gtest/gtest.h>

using namespace hs;

namespace {

struct Message {
    int32_t pageFadeRequest = 0, clickWaitAtEnd = 1, waitingForClick = 1, revealAllRequest = 1, messageActive = 1,
            timedReveal = 0, revealComplete = 0;
};
Message g_msg;
bool g_voice = false;
bool g_minimized = false;
bool g_blocked = false;

class FrameTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetFrameTickLinks();
        FrameTickLinks& l = GetFrameTickLinks();
        l = FrameTickLinks{};
        l.voicePlaying = [] { return g_voice; };
        l.mainWindowMinimized = [] { return g_minimized; };
        l.autoModeBlocked = [] { return g_blocked; };
        l.message = {&g_msg.pageFadeRequest, &g_msg.clickWaitAtEnd, &g_msg.waitingForClick,
                     &g_msg.revealAllRequest, &g_msg.messageActive, &g_msg.timedReveal, &g_msg.revealComplete};
        g_msg = Message{};
        g_voice = g_minimized = g_blocked = false;
        ClearFrameTickState();
        ClearWaitFlags();
        g_settings = GameSettings{};
        g_settings.values[kAutoMsg] = 7;
    }
    void TearDown() override { GetFrameTickLinks() = saved_; }
    FrameTickLinks saved_;
};

struct AutoRow {
    const char* what;
    uint32_t now;
    bool voice, minimized, blocked;
    int32_t pageFade;
    int32_t waiting;  // waitingForClick after the tick
    int32_t active;   // messageActive after the tick
};

TEST_F(FrameTickTest, AutoModeReleasesAFinishedMessageAfterItsWait) {
    // AutoMsg 7 is 55 ms a byte: a 40-byte message waits 2200 ms.
    const AutoRow rows[] = {
        {"too early", 1000 + 2199, false, false, false, 0, 1, 1},
        {"on time", 1000 + 2200, false, false, false, 0, 0, 0},
        {"voice still plays", 1000 + 5000, true, false, false, 0, 1, 1},
        {"window minimised", 1000 + 5000, false, true, false, 0, 1, 1},
        {"a screen is open", 1000 + 5000, false, false, true, 0, 1, 1},
        {"page fade: only the click wait ends", 1000 + 2200, false, false, false, 1, 0, 1},
    };
    for (const AutoRow& r : rows) {
        SCOPED_TRACE(r.what);
        g_msg = Message{};
        g_msg.pageFadeRequest = r.pageFade;
        g_voice = r.voice;
        g_minimized = r.minimized;
        g_blocked = r.blocked;
        g_autoMode = {1, 1, 40, 1000};
        TickFrame(15, r.now);
        EXPECT_EQ(g_msg.waitingForClick, r.waiting);
        EXPECT_EQ(g_msg.messageActive, r.active);
    }
}

TEST_F(FrameTickTest, AutoPauseEndsAfterFiveBytesOrItsDuration) {
    g_autoMode = {1, 1, 40, 0};
    autoPause = 1;
    autoPauseDuration = 0;
    TickFrame(15, 274);
    EXPECT_EQ(autoPause, 1);
    EXPECT_EQ(g_msg.waitingForClick, 1);  // the pause holds the message
    TickFrame(15, 275);
    EXPECT_EQ(autoPause, 0);
    autoPause = 1;
    autoPauseDuration = 300;
    autoPauseStart = 0xFFFFFF00u;  // across the clock's wrap
    TickFrame(15, 0xFFFFFF00u + 299);
    EXPECT_EQ(autoPause, 1);
    TickFrame(15, 0xFFFFFF00u + 300);
    EXPECT_EQ(autoPause, 0);
}

TEST_F(FrameTickTest, TimedWaitEndsInTheFrameThatReachesItsEnd) {
    struct Row { uint32_t end, now; int32_t armed, expired, click; } rows[] = {
        {1300, 1299, 1, 0, 1},
        {1300, 1300, 0, 1, 0},
        {0x00000010u, 0xFFFFFFF0u, 1, 0, 1},  // the end lies past the wrap
        {0x00000010u, 0x00000010u, 0, 1, 0},
    };
    for (auto r : rows) {
        SCOPED_TRACE(r.now);
        ClearWaitFlags();
        timerArmed = 1;
        timerEnd = r.end;
        clickWait = 1;
        TickFrame(15, r.now);
        EXPECT_EQ(timerArmed, r.armed);
        EXPECT_EQ(timerExpired, r.expired);
        EXPECT_EQ(clickWait, r.click);
    }
}

TEST_F(FrameTickTest, PlayTimeCycleCounterAndTimedReveal) {
    uint32_t now = 0;
    int steps = 0;
    for (int i = 0; i < 10; ++i) {
        int before = CycleCounter;
        now += 15;
        TickFrame(15, now);
        steps += CycleCounter != before;
    }
    EXPECT_EQ(steps, 5);  // every second 15 ms frame
    EXPECT_EQ(PlayTimeTotal, 150u);
    EXPECT_EQ(PlayTimeGame, 150u);
    CycleCounter = 43;
    TickFrame(15, now + 100);
    EXPECT_EQ(CycleCounter, 0);
    GetFrameTickLinks().dialogOrSystemMenuOpen = [] { return true; };
    TickFrame(15, now + 1000);
    EXPECT_EQ(CycleCounter, 0);
    g_msg.timedReveal = g_msg.revealComplete = 1;
    TickFrame(0, now + 1000);
    EXPECT_EQ(g_msg.timedReveal, 0);
}

TEST_F(FrameTickTest, ConfirmedActionRunsFirst) {
    static uint32_t playAtAction;
    GetFrameTickLinks().runConfirmedAction = [] { playAtAction = PlayTimeTotal; };
    TickFrame(40, 100);
    EXPECT_EQ(playAtAction, 40u);
}

TEST_F(FrameTickTest, LatchesHoldFiveHundredMilliseconds) {
    ButtonState keys, pad;
    keys.pressed = 1u << 2;  // left
    pad.pressed = (1u << 9) | (1u << 13);
    LatchButtons(keys, pad, 1000);
    EXPECT_EQ(g_buttonLatch.slots[2].state, 1);
    EXPECT_EQ(g_buttonLatch.slots[13].state, 1);
    EXPECT_EQ(g_buttonLatch.slots[15].state, 1);
    TickFrame(0, 1500);
    EXPECT_EQ(g_buttonLatch.slots[2].state, 1);
    TickFrame(0, 1501);
    EXPECT_EQ(g_buttonLatch.slots[2].state, 0);
    EXPECT_EQ(g_buttonLatch.slots[2].time, 1501u);
    // A press and a release in the same frame leave the slot released.
    keys.pressed = keys.released = 1u << 0;
    pad = ButtonState{};
    LatchButtons(keys, pad, 2000);
    EXPECT_EQ(g_buttonLatch.slots[0].state, 0);
    EXPECT_EQ(g_buttonLatch.slots[0].time, 2000u);
}

// --- cursors --------------------------------------------------------------

std::vector<bool> g_shown;
int32_t g_warpX = -1, g_warpY = -1;
uint32_t g_now = 0;

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetCursorLinks();
        CursorLinks& l = GetCursorLinks();
        l = CursorLinks{};
        l.showSystemCursor = [](bool s) { g_shown.push_back(s); };
        l.warpCursor = [](int32_t x, int32_t y) { g_warpX = x, g_warpY = y; };
        l.now = [] { return g_now; };
        g_shown.clear();
        ResetCursorState();
        g_settings = GameSettings{};
        g_settings.values[kDialog] = 1;
        ClientWidth = 800;
        ClientHeight = 600;
    }
    void TearDown() override { GetCursorLinks() = saved_; }
    CursorLinks saved_;
};

TEST_F(CursorTest, IdleCursorHidesByTheSetting) {
    struct Row { int32_t mode; uint32_t hidesAt; } rows[] = {{0, 5001}, {1, 30001}, {2, 0}};
    for (auto r : rows) {
        SCOPED_TRACE(r.mode);
        ResetCursorState();
        g_shown.clear();
        g_settings.values[kCursorHide] = r.mode;
        CursorClientX = CursorLastX = 10;
        CursorClientY = CursorLastY = 10;
        uint32_t t = 0;
        while (t < 40000 && CursorShown) {
            UpdateCursorAutoHide(1, 0);
            ++t;
        }
        if (r.hidesAt) {
            EXPECT_EQ(t, r.hidesAt);
            EXPECT_EQ(g_shown, std::vector<bool>{false});
        } else {
            EXPECT_EQ(CursorShown, 1);
        }
    }
}

TEST_F(CursorTest, MovedOutsideOrForcedCursorStaysShown) {
    CursorClientX = 800;  // outside the client area
    for (int i = 0; i < 10; ++i) UpdateCursorAutoHide(1000, 0);
    EXPECT_EQ(CursorShown, 1);
    CursorClientX = 10;
    UpdateCursorAutoHide(6000, 0);  // moved: idle time starts again
    UpdateCursorAutoHide(5000, 0);
    EXPECT_EQ(CursorShown, 1);
    UpdateCursorAutoHide(1, 0);
    EXPECT_EQ(CursorShown, 0);
    UpdateCursorAutoHide(1, 1);  // the mouse is in use
    EXPECT_EQ(CursorShown, 1);
    EXPECT_EQ(g_shown, (std::vector<bool>{false, true}));
}

TEST_F(CursorTest, GlideTruncatesTowardZeroAndEndsOnTarget) {
    CursorClientX = CursorClientY = 100;
    g_now = 0xFFFFFFF0u;
    CursorShown = 0;
    StartCursorGlide(0, 0, 300);
    EXPECT_EQ(CursorShown, 1);
    EXPECT_EQ(g_shown, std::vector<bool>{true});  // hidden cursors come back
    StepCursorGlide(0xFFFFFFF0u + 100);
    EXPECT_EQ(CursorClientX, 67);  // 100 - trunc(33.3)
    EXPECT_EQ(g_warpX, 67);
    StepCursorGlide(0xFFFFFFF0u + 300);
    EXPECT_EQ(CursorClientX, 0);
    EXPECT_EQ(g_cursorGlide.running, 0);
    StartCursorGlideBack();  // to where the previous glide began
    EXPECT_EQ(g_cursorGlide.targetX, 100);
    EXPECT_EQ(g_cursorGlide.duration, 250u);
    StepCursorGlide(g_now + 250);
    EXPECT_EQ(CursorClientY, 100);
}

TEST_F(CursorTest, GlideIsOffWithoutDialogsOrWhenDisabled) {
    for (int row = 0; row < 2; ++row) {
        ResetCursorState();
        g_settings.values[kDialog] = row == 0 ? 0 : 1;
        g_settings.values[kDisableCursor] = row == 1 ? 1 : 0;
        StartCursorGlide(50, 50, 100);
        EXPECT_EQ(g_cursorGlide.running, 0);
    }
}

TEST(LaunchSaveName, TitleTable) {
    struct Row { const char* path; bool ok; int32_t number, autosave; } rows[] = {
        {"C:\\g\\save012.dat", true, 12, 0}, {"ASAVE3", true, 3, 1}, {"dir/Save7.a.b", true, 7, 0},
        {"save12.x", true, 12, 0},           {"foo", false, 0, 0},   {"save", false, 0, 0},
        {"asaveX.dat", false, 0, 0},         {"", false, 0, 0},
    };
    for (auto r : rows) {
        SCOPED_TRACE(r.path);
        int32_t n = -1, a = -1;
        EXPECT_EQ(ParseLaunchSaveName(r.path, n, a), r.ok);
        if (r.ok) {
            EXPECT_EQ(n, r.number);
            EXPECT_EQ(a, r.autosave);
        }
    }
}

}  // namespace
