// Skipping and the auto mode through real frames, as the player works them:
// the held Ctrl key, F7 and read skip carry the story past several click
// waits without a decide input, read skip stops at the first unread line,
// and the auto mode holds while the player has hidden the window.
#include <gtest/gtest.h>

#include "script/frame_tick.h"
#include "script/interpreter.h"
#include "tests/support/frame_harness.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/text_fade.h"

namespace hs::testing {
namespace {

int16_t V(int i) { return g_scriptVariables.values[i]; }

// Four lines, each waiting for a click at its end; v200 counts the lines let
// go. With v201 set the lines are told again (now read), then an unread one.
const char* const kFourLines = R"(
again:
    ShowMessage 1, 0, 0, "一つめの行です%K"
    SetVariable 2, v200, 0, 1
    ShowMessage 2, 0, 0, "二つめの行です%K"
    SetVariable 2, v200, 0, 1
    ShowMessage 3, 0, 0, "三つめの行です%K"
    SetVariable 2, v200, 0, 1
    ShowMessage 4, 0, 0, "四つめの行です%K"
    SetVariable 2, v200, 0, 1
    If v201 == 1 else rest
    SetVariable 1, v201, 0, 2
    Jump again
rest:
    If v201 == 2 else idle
    ShowMessage 9, 0, 0, "まだ読んでいない行です%K"
    SetVariable 1, v202, 0, 1
idle:
    YieldFrame
    Jump idle
)";

// A line shown whole, its characters faded in, in an open window.
bool LineShownWhole() {
    const MessageState& m = g_messageState;
    return m.messageActive && m.waitingForClick && m.revealComplete && !IsTextFadeActive() && !IsWindowAnimating();
}

// Frames until the first line is shown whole and waits.
void UntilFirstLineWaits(FrameHarness& h) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    ASSERT_EQ(V(200), 0);
}

TEST(SkipThroughClickWaits, TheHeldCtrlKeyCarriesTheStoryPastEveryClickWait) {
    FrameHarness h(WithStart(kFourLines, {{"SkipType", 0}, {"MsgSpeed", 2}}));
    UntilFirstLineWaits(h);
    h.KeyDown(kKeyLeftCtrl);
    EXPECT_TRUE(h.RunUntil([] { return V(200) == 4; })) << "stopped after " << V(200) << " lines";
    EXPECT_EQ(g_messageState.skipMode, 1);
    h.KeyUp(kKeyLeftCtrl);
    h.RunFrames(1);
    EXPECT_EQ(g_messageState.skipMode, 0) << "letting go of Ctrl ends the skip";
    h.Close();
}

TEST(SkipThroughClickWaits, FSevenSkipsUntilItIsPressedAgain) {
    FrameHarness h(WithStart(kFourLines, {{"SkipType", 0}, {"MsgSpeed", 2}}));
    UntilFirstLineWaits(h);
    h.Tap(kKeyF7);
    EXPECT_EQ(g_messageState.skipMode, 1);
    EXPECT_TRUE(h.RunUntil([] { return V(200) == 4; })) << "stopped after " << V(200) << " lines";
    EXPECT_EQ(g_messageState.skipMode, 1);
    h.Tap(kKeyF7);
    EXPECT_EQ(g_messageState.skipMode, 0);
    h.Close();
}

TEST(SkipThroughClickWaits, ReadSkipPassesReadLinesAndStopsAtTheFirstUnreadOne) {
    FrameHarness h(WithStart(kFourLines, {{"AutoSkip", 1}, {"MsgSpeed", 2}}));
    UntilFirstLineWaits(h);
    // The first telling is unread: each line waits for the player.
    g_scriptVariables.values[201] = 1;
    for (int line = 1; line <= 4; ++line) {
        EXPECT_EQ(g_messageState.readSkip, 0);
        h.RunFrames(30);
        ASSERT_EQ(V(200), line - 1) << "an unread line went on by itself";
        ASSERT_TRUE(h.RunUntil([&] {
            if (V(200) >= line) return true;
            h.Tap(kKeyReturn);
            return false;
        }));
    }
    // The second telling is read: no input, and every click wait passes.
    EXPECT_TRUE(h.RunUntil([] { return V(200) == 8; })) << "stopped after " << V(200) << " lines";
    // The unread line after them stops the read skip and waits.
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    EXPECT_EQ(g_messageState.readSkip, 0);
    h.RunFrames(100);
    EXPECT_EQ(V(202), 0) << "the unread line went on without the player";
    EXPECT_EQ(g_messageState.waitingForClick, 1);
    h.Close();
}

// The auto mode lets a line go once its wait has run, but not while the
// player keeps the window hidden; shown again, the line goes.
TEST(AutoModeFrames, HoldsWhileThePlayerHasHiddenTheWindow) {
    // 75 ms a byte: the first line (16 bytes) waits 1.2 s.
    FrameHarness h(WithStart(kFourLines, {{"AutoMsg", 11}, {"MsgSpeed", 2}}));
    UntilFirstLineWaits(h);
    h.Tap(kKeyF6);
    ASSERT_EQ(g_frameTick.autoMode.autoOn, 1);
    ASSERT_EQ(g_frameTick.autoMode.autoTimerRunning, 1);
    h.Tap(kKeySpace);
    ASSERT_EQ(g_messageState.windowHidden, 1);
    h.RunFrames(200);
    EXPECT_EQ(V(200), 0) << "the auto mode went on behind the hidden window";
    EXPECT_EQ(g_messageState.messageActive, 1);
    h.Tap(kKeySpace);
    EXPECT_EQ(g_messageState.windowHidden, 0);
    EXPECT_TRUE(h.RunUntil([] { return V(200) >= 1; }));
    EXPECT_EQ(g_frameTick.autoMode.autoOn, 1);
    h.Close();
}

}  // namespace
}  // namespace hs::testing
