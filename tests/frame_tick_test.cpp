// The frame tick, the button latches, the cursor auto-hide and glide, and the
// launch save names of game start-up.
#include "platform/cursor.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/window.h"
#include "screens/confirmed_action.h"
#include "script/frame_tick.h"
#include "script/game.h"
#include "state/wait_flags.h"
#include "tests/support/fake_host.h"
#include "state/message_record.h"
#include "state/message_state.h"

#include <gtest/gtest.h>

using namespace hs;

namespace {

// The message's flags as the auto mode finds a finished message.
void FinishedMessage() {
    MessageState& m = g_messageRecord;
    // Clears what an earlier row or test left behind, such as a page fade request, before the four
    // flags are raised.
    m.Reset();
    m.clickWaitAtEnd = m.waitingForClick = m.revealAllRequest = m.messageActive = 1;
}

class FrameTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        FinishedMessage();
        g_frameTick.Reset();
        g_waitFlags.Reset();
        g_shell.Reset();
        g_settings = GameSettings{};
        g_settings.values[kAutoMsg] = 7;
        // The auto mode looks at whether the window is minimised, so the tick needs a real window
        // of the fake host. It is created after the shell's reset, which would otherwise drop it.
        g_shell.mainWindow = host_.windows.CreateWindow("t", 0, 0, 800, 600, false, false, 0);
    }
    void TearDown() override {
        // Members are destroyed after TearDown, so the shell is reset while the host that made its
        // window still exists.
        g_shell.Reset();
        g_messageRecord.Reset();
    }
    test::FakeHost host_;
};

struct AutoRow {
    const char* what;
    uint32_t now;
    bool minimized;
    int32_t pageFade;
    int32_t waiting;  // waitingForClick after the tick
    int32_t active;   // messageActive after the tick
};

// The wait counts from the time in autoMode, here 1000, so 3199 is a millisecond short and 3200
// releases. A minimised window holds the message however late it is, and a page fade request keeps
// messageActive set for the fade to deal with.
TEST_F(FrameTickTest, AutoModeReleasesAFinishedMessageAfterItsWait) {
    // AutoMsg 7 is 55 ms a byte: a 40-byte message waits 2200 ms.
    const AutoRow rows[] = {
        {"too early", 1000 + 2199, false, 0, 1, 1},
        {"on time", 1000 + 2200, false, 0, 0, 0},
        {"window minimised", 1000 + 5000, true, 0, 1, 1},
        {"page fade: only the click wait ends", 1000 + 2200, false, 1, 0, 1},
    };
    for (const AutoRow& r : rows) {
        SCOPED_TRACE(r.what);
        FinishedMessage();
        g_messageRecord.pageFadeRequest = r.pageFade;
        host_.windows.window->minimized = r.minimized;
        // On, 40 bytes, waiting since 1000. It is set anew for each row because a tick that
        // releases the message may change it.
        g_frameTick.autoMode = {1, 1, 40, 1000};
        TickFrame(15, r.now);
        EXPECT_EQ(g_messageState.waitingForClick, r.waiting);
        EXPECT_EQ(g_messageState.messageActive, r.active);
    }
}

TEST_F(FrameTickTest, AutoPauseEndsAfterFiveBytesOrItsDuration) {
    g_frameTick.autoMode = {1, 1, 40, 0};
    g_waitFlags.autoPause = 1;
    // A duration of 0 selects the time of five message bytes: 5 * 55 = 275 ms, so 274 still waits
    // and 275 ends it.
    g_waitFlags.autoPauseDuration = 0;
    TickFrame(15, 274);
    EXPECT_EQ(g_waitFlags.autoPause, 1);
    EXPECT_EQ(g_messageState.waitingForClick, 1);  // the pause holds the message
    TickFrame(15, 275);
    EXPECT_EQ(g_waitFlags.autoPause, 0);
    g_waitFlags.autoPause = 1;
    g_waitFlags.autoPauseDuration = 300;
    // The clock wraps 256 ms after this start, so the end at 300 ms is clock value 44. The elapsed
    // time comes out right only as an unsigned difference; comparing now with start + duration
    // could go wrong here.
    g_waitFlags.autoPauseStart = 0xFFFFFF00u;  // across the clock's wrap
    TickFrame(15, 0xFFFFFF00u + 299);
    EXPECT_EQ(g_waitFlags.autoPause, 1);
    TickFrame(15, 0xFFFFFF00u + 300);
    EXPECT_EQ(g_waitFlags.autoPause, 0);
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
        g_waitFlags.Reset();
        g_waitFlags.timerArmed = 1;
        g_waitFlags.timerEnd = r.end;
        // The script is held by this flag, so the tick that sets timerExpired has to clear it as
        // well or the script would never go on.
        g_waitFlags.clickWait = 1;
        TickFrame(15, r.now);
        EXPECT_EQ(g_waitFlags.timerArmed, r.armed);
        EXPECT_EQ(g_waitFlags.timerExpired, r.expired);
        EXPECT_EQ(g_waitFlags.clickWait, r.click);
    }
}

TEST_F(FrameTickTest, PlayTimeCycleCounterAndTimedReveal) {
    uint32_t now = 0;
    int steps = 0;
    for (int i = 0; i < 10; ++i) {
        int before = g_frameTick.CycleCounter;
        now += 15;
        TickFrame(15, now);
        // Counts changes and not the final value, so the check holds wherever the counter started.
        // One 15 ms frame is too short for a step and two are enough, giving 5 steps in 10 frames.
        steps += g_frameTick.CycleCounter != before;
    }
    EXPECT_EQ(steps, 5);  // every second 15 ms frame
    EXPECT_EQ(g_frameTick.PlayTimeTotal, 150u);
    EXPECT_EQ(g_frameTick.PlayTimeGame, 150u);
    // 43 is the last value of the cycle; the next step goes back to 0.
    g_frameTick.CycleCounter = 43;
    TickFrame(15, now + 100);
    EXPECT_EQ(g_frameTick.CycleCounter, 0);
    g_messageRecord.timedReveal = g_messageRecord.revealComplete = 1;
    TickFrame(0, now + 1000);
    EXPECT_EQ(g_messageState.timedReveal, 0);
}

TEST_F(FrameTickTest, WithTheDialogOffACloseRequestEndsTheGameInTheNextTick) {
    // The quit question is answered yes at once, and carried out by the
    // tick that follows.
    g_settings.values[kDialog] = 0;
    g_shell.closeRequested = 1;
    TickGameFrame(40, 100);
    // The first tick only settles the answer. A quit already requested here would mean it was
    // carried out a tick early.
    EXPECT_EQ(g_shell.quitRequested, 0);
    TickGameFrame(40, 140);
    EXPECT_EQ(g_shell.closeRequested, 0);
    EXPECT_EQ(g_shell.quitRequested, 1);
    EXPECT_TRUE(host_.log.Called("PostClose"));
}

TEST_F(FrameTickTest, LatchesHoldFiveHundredMilliseconds) {
    ButtonState keys, pad;
    keys.pressed = 1u << 2;  // left
    // Pad bits are not slot numbers: bits 9 and 13 end up in slots 13 and 15, while the key bit 2
    // above does go to slot 2.
    pad.pressed = (1u << 9) | (1u << 13);
    LatchButtons(ReadInputActions(keys, pad), 1000);
    EXPECT_EQ(g_frameTick.buttonLatch.slots[2].state, 1);
    EXPECT_EQ(g_frameTick.buttonLatch.slots[13].state, 1);
    EXPECT_EQ(g_frameTick.buttonLatch.slots[15].state, 1);
    // Exactly 500 ms after the press the latch still holds; it lets go only when more than 500
    // have passed. The slot's time then becomes the moment of release, 1501, and no longer that of
    // the press.
    TickFrame(0, 1500);
    EXPECT_EQ(g_frameTick.buttonLatch.slots[2].state, 1);
    TickFrame(0, 1501);
    EXPECT_EQ(g_frameTick.buttonLatch.slots[2].state, 0);
    EXPECT_EQ(g_frameTick.buttonLatch.slots[2].time, 1501u);
    // A press and a release in the same frame leave the slot released.
    keys.pressed = keys.released = 1u << 0;
    pad = ButtonState{};
    LatchButtons(ReadInputActions(keys, pad), 2000);
    EXPECT_EQ(g_frameTick.buttonLatch.slots[0].state, 0);
    EXPECT_EQ(g_frameTick.buttonLatch.slots[0].time, 2000u);
}

// --- cursors --------------------------------------------------------------

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_cursor.Reset();
        g_shell.Reset();
        g_settings = GameSettings{};
        g_settings.values[kDialog] = 1;
        g_shell.ClientWidth = 800;
        g_shell.ClientHeight = 600;
        g_shell.mainWindow = host_.windows.CreateWindow("t", 0, 0, 800, 600, false, false, 0);
    }
    void TearDown() override { g_shell.Reset(); }
    // The shows and hides the desktop was asked for.
    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (const auto& c : host_.log.calls)
            if (c == "ShowCursor" || c == "HideCursor") out.push_back(c == "ShowCursor");
        return out;
    }
    // Where the program last put the desktop's mouse, as opposed to the position it keeps in
    // g_cursor.
    int WarpX() const { return host_.windows.window->mouseX; }
    test::FakeHost host_{0};
};

TEST_F(CursorTest, IdleCursorHidesByTheSetting) {
    // The idle time must exceed the limit, so steps of 1 ms hide the cursor on call 5001 or 30001.
    // Mode 2 never hides it, marked by 0, and the loop then runs out at 40000.
    struct Row { int32_t mode; uint32_t hidesAt; } rows[] = {{0, 5001}, {1, 30001}, {2, 0}};
    for (auto r : rows) {
        SCOPED_TRACE(r.mode);
        g_cursor.Reset();
        host_.log.calls.clear();
        g_settings.values[kCursorHide] = r.mode;
        // Equal current and last positions make the first update count as idle. A difference would
        // be taken for a move and shift the result by one call.
        g_cursor.CursorClientX = g_cursor.CursorLastX = 10;
        g_cursor.CursorClientY = g_cursor.CursorLastY = 10;
        uint32_t t = 0;
        while (t < 40000 && g_cursor.CursorShown) {
            UpdateCursorAutoHide(1, 0);
            ++t;
        }
        if (r.hidesAt) {
            EXPECT_EQ(t, r.hidesAt);
            EXPECT_EQ(Shown(), std::vector<bool>{false});
        } else {
            EXPECT_EQ(g_cursor.CursorShown, 1);
        }
    }
}

TEST_F(CursorTest, MovedOutsideOrForcedCursorStaysShown) {
    // The client area is 800 wide, so 0 to 799 are inside and 800 is the first column out. Ten
    // idle seconds there do not hide the cursor.
    g_cursor.CursorClientX = 800;  // outside the client area
    for (int i = 0; i < 10; ++i) UpdateCursorAutoHide(1000, 0);
    EXPECT_EQ(g_cursor.CursorShown, 1);
    g_cursor.CursorClientX = 10;
    // The 6000 ms of the update that sees the move are not counted. The next 5000 only reach the
    // limit, and one more millisecond passes it.
    UpdateCursorAutoHide(6000, 0);  // moved: idle time starts again
    UpdateCursorAutoHide(5000, 0);
    EXPECT_EQ(g_cursor.CursorShown, 1);
    UpdateCursorAutoHide(1, 0);
    EXPECT_EQ(g_cursor.CursorShown, 0);
    UpdateCursorAutoHide(1, 1);  // the mouse is in use
    EXPECT_EQ(g_cursor.CursorShown, 1);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true}));
}

TEST_F(CursorTest, GlideTruncatesTowardZeroAndEndsOnTarget) {
    g_cursor.CursorClientX = g_cursor.CursorClientY = 100;
    // The glide starts 16 ms before the clock wraps, so each step below is measured across the
    // wrap.
    host_.clock.Set(0xFFFFFFF0u);
    g_cursor.CursorShown = 0;
    StartCursorGlide(0, 0, 300);
    EXPECT_EQ(g_cursor.CursorShown, 1);
    EXPECT_EQ(Shown(), std::vector<bool>{true});  // hidden cursors come back
    StepCursorGlide(0xFFFFFFF0u + 100);
    // The way left is negative, -33.3 after a third of the time. Cut toward zero it gives 67;
    // rounding down would give 66.
    EXPECT_EQ(g_cursor.CursorClientX, 67);  // 100 - trunc(33.3)
    EXPECT_EQ(WarpX(), 67);
    StepCursorGlide(0xFFFFFFF0u + 300);
    EXPECT_EQ(g_cursor.CursorClientX, 0);
    EXPECT_EQ(g_cursor.glide.running, 0);
    StartCursorGlideBack();  // to where the previous glide began
    EXPECT_EQ(g_cursor.glide.targetX, 100);
    EXPECT_EQ(g_cursor.glide.duration, 250u);
    // The host's clock was never advanced, as the steps above were handed their times directly.
    // The way back therefore started at the clock's set value and ends 250 ms after it.
    StepCursorGlide(host_.clock.NowMs() + 250);
    EXPECT_EQ(g_cursor.CursorClientY, 100);
}

TEST_F(CursorTest, GlideIsOffWithoutDialogsOrWhenDisabled) {
    for (int row = 0; row < 2; ++row) {
        g_cursor.Reset();
        // Row 0 turns only the dialogs off and row 1 only disables the cursor, so each setting has
        // to stop the glide by itself.
        g_settings.values[kDialog] = row == 0 ? 0 : 1;
        g_settings.values[kDisableCursor] = row == 1 ? 1 : 0;
        StartCursorGlide(50, 50, 100);
        EXPECT_EQ(g_cursor.glide.running, 0);
    }
}

TEST(LaunchSaveName, TitleTable) {
    // Case does not matter, either slash ends the folder, and all from the first dot is ignored.
    // The number is decimal despite leading zeros, so 012 is 12, and a name without digits is
    // refused.
    struct Row { const char* path; bool ok; int32_t number, autosave; } rows[] = {
        {"C:\\g\\save012.dat", true, 12, 0}, {"ASAVE3", true, 3, 1}, {"dir/Save7.a.b", true, 7, 0},
        {"save12.x", true, 12, 0},           {"foo", false, 0, 0},   {"save", false, 0, 0},
        {"asaveX.dat", false, 0, 0},         {"", false, 0, 0},
    };
    for (auto r : rows) {
        SCOPED_TRACE(r.path);
        // -1 is no value of the table, so a successful parse that forgot to fill in an output
        // would fail below.
        int32_t n = -1, a = -1;
        EXPECT_EQ(ParseLaunchSaveName(r.path, n, a), r.ok);
        if (r.ok) {
            EXPECT_EQ(n, r.number);
            EXPECT_EQ(a, r.autosave);
        }
    }
}

}  // namespace
