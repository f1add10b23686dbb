// The real program, frame by frame, through the frame harness: start-up on
// the demo, the skip key on its way to the script, the game kept running
// while away, the auto mode's wait across a pause, a timed wait over a
// stalled frame.
#include "platform/ime.h"
#include "platform/shell_state.h"
#include "script/frame_tick.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "state/wait_flags.h"
#include "tests/support/frame_harness.h"
#include "tests/support/title_menu.h"
#include "state/message_record.h"
#include "state/message_state.h"

#include <gtest/gtest.h>

namespace hs::testing {
namespace {

int16_t V(int i) { return g_scriptVariables.values[i]; }

TEST(Harness, TheDemoStartsOnItsTitleAndANewGameRunsTheStory) {
    FrameHarness h;
    ASSERT_TRUE(h.started());
    EXPECT_STREQ(g_scriptState.name, "START");
    // The input method's field is made and at once detached.
    ASSERT_NE(g_imeTextField, nullptr);
    EXPECT_FALSE(ImeFieldActive());
    // START goes to the title, which offers its ways on in title-screen mode.
    ASSERT_TRUE(h.RunUntil(TitleOfferShown, 200));
    EXPECT_EQ(V(994), 1) << "title-screen mode";
    EXPECT_EQ(V(1000), 1) << "one visit to the title";
    h.RunFrames(2);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "demo_title"));
    ASSERT_TRUE(StartNewGame(h));
    EXPECT_EQ(V(994), 0) << "the story is no title";
    // The story sets its scene going, greets the player in the message window
    // (which stays while the count runs), then counts to five at half a second a
    // step: each wait of 500 ms ends in the first frame at or past it, 510
    // ms (34 frames) on.
    int frame = 0;
    std::vector<int> countedAt;
    while (frame < 2000 && V(100) < 5) {
        const int16_t before = V(100);
        h.RunFrames(1);
        ++frame;
        if (V(100) != before) countedAt.push_back(frame);
    }
    ASSERT_EQ(countedAt.size(), 5u);
    for (size_t i = 1; i < countedAt.size(); ++i) EXPECT_EQ(countedAt[i] - countedAt[i - 1], 34) << i;
    EXPECT_EQ(V(0), 0);
    EXPECT_EQ(V(101), 0) << "not round once yet";
    EXPECT_TRUE(MatchesGolden(h.Screen(), "demo_start"));
    EXPECT_EQ(h.Close(), 0);
    EXPECT_TRUE(h.ended());
}

// A handler for an instruction the game does not use yet, that notes the
// skip flag each step hands the script.
std::vector<int32_t> g_skipSeen;
StepResult NoteForceSkip(const DecodedInstruction&, ScriptContext& ctx) {
    g_skipSeen.push_back(ctx.forceSkip);
    return StepResult::kYield;
}

TEST(Harness, TheSkipKeyReachesTheScriptStepAsForceSkip) {
    FrameHarness h(WithStart("top:\nStartFlash 0, 0, 0, 0\nJump top\n"));
    ASSERT_TRUE(h.started());
    const InstructionHandler saved = GetInstructionHandler(0x78);
    SetInstructionHandler(0x78, NoteForceSkip);
    g_skipSeen.clear();
    h.RunFrames(1);
    h.KeyDown(kKeyLeftCtrl);
    h.RunFrames(2);
    h.KeyUp(kKeyLeftCtrl);
    h.RunFrames(1);
    h.KeyDown(kKeyRightCtrl);
    h.RunFrames(1);
    h.KeyUp(kKeyRightCtrl);
    h.RunFrames(1);
    EXPECT_EQ(g_skipSeen, (std::vector<int32_t>{0, 1, 1, 0, 1, 0}));
    h.Close();
    SetInstructionHandler(0x78, saved);
}

// A script that counts its frames in variable 100.
const char* const kCounter = "top:\nSetVariable 2, v100, 0, 1\nYield\nJump top\n";

TEST(Harness, AwayTheGameRunsOnOnlyWhileSkipOrAutoRunsWithDeactivePlay) {
    struct Row {
        const char* what;
        int32_t deactivePlay;
        bool autoOn, skipOn;
        bool runsOn;
    } rows[] = {
        {"nothing runs", 1, false, false, false},
        {"auto mode, DeactivePlay", 1, true, false, true},
        {"skip mode, DeactivePlay", 1, false, true, true},
        {"auto mode without DeactivePlay", 0, true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FrameHarness h(WithStart(kCounter, {{"DeactivePlay", r.deactivePlay}}));
        ASSERT_TRUE(h.started());
        h.RunFrames(3);
        g_frameTick.autoMode.autoOn = r.autoOn ? 1 : 0;
        g_messageRecord.skipMode = r.skipOn ? 1 : 0;
        h.Post({WindowMessageKind::kActivate, 0, 0});
        h.RunFrames(1);
        const int16_t away = V(100);
        h.RunFrames(10);
        EXPECT_EQ(V(100) - away, r.runsOn ? 10 : 0);
        h.Post({WindowMessageKind::kActivate, 1, 0});
        h.RunFrames(2);
        EXPECT_GT(V(100), away) << "it runs again once back";
    }
}

TEST(Harness, APauseDoesNotRunDownTheAutoModesWait) {
    // AutoMsg 7 waits 55 ms a byte: a finished 40-byte message waits 2.2 s.
    FrameHarness h(WithStart("top:\nYield\nJump top\n", {{"AutoMsg", 7}, {"DeactivePlay", 0}}));
    ASSERT_TRUE(h.started());
    h.RunFrames(2);
    MessageState& m = g_messageRecord;
    m.clickWaitAtEnd = m.waitingForClick = m.messageActive = 1;
    g_frameTick.autoMode = {1, 1, 40, h.now()};
    h.RunFrames(66);  // 990 ms
    EXPECT_EQ(m.waitingForClick, 1);
    // Ten seconds away: nothing of the wait may pass meanwhile.
    h.Post({WindowMessageKind::kActivate, 0, 0});
    h.RunFrames(1);
    h.host.clock.Advance(10000);
    h.Post({WindowMessageKind::kActivate, 1, 0});
    h.RunFrames(2);
    EXPECT_EQ(m.waitingForClick, 1) << "released by the time spent away";
    h.RunFrames(60);  // 1.9 s of the 2.2 s have passed in play
    EXPECT_EQ(m.waitingForClick, 1);
    h.RunFrames(20);
    EXPECT_EQ(m.waitingForClick, 0);
    EXPECT_EQ(m.messageActive, 0);
}

TEST(Harness, ATimedWaitEndsInTheFrameAStallCarriesPastIt) {
    FrameHarness h(WithStart("SetTimer 10\nWaitTimer 0\nGetTimerResult v1\nSetVariable 1, v2, 0, 1\nYield\n"
                             "top:\nYield\nJump top\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(10);  // 150 ms of the second
    EXPECT_EQ(g_waitFlags.clickWait, 1);
    EXPECT_EQ(V(2), 0);
    // One frame that took five seconds: the tick ends the wait first, the
    // script goes on in the same frame.
    h.RunFrameAfter(5000);
    EXPECT_EQ(g_waitFlags.clickWait, 0);
    EXPECT_EQ(V(1), 1) << "the time ran out";
    EXPECT_EQ(V(2), 1);
}

}  // namespace
}  // namespace hs::testing
