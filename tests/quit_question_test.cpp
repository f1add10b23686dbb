// The quit question through real frames: the window's close button asks it
// over the game; "no" by the keys gives the game back as it was, "yes" by
// the mouse ends the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/window.h"
#include "platform/shell_state.h"
#include "scene/transition.h"
#include "state/confirm_dialog.h"
#include "tests/support/frame_harness.h"

namespace hs::testing {
namespace {

// A night sky, composed once by a move of nothing, and a script that waits.
const char* const kSky = R"(
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    SetLayerMove 0, 0, 0, 15, 0, 0, 0
    RunMoveTween 0, 0, 0, 0
top:
    Yield
    Jump top
)";

bool QuestionShown() { return g_confirmDialog.open && !g_confirmDialog.fading && !IsTransitionActive(); }

TEST(QuitQuestion, TheWindowCloseAsksNoKeepsTheGameAndYesEndsIt) {
    FrameHarness h(WithStart(kSky));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return !IsTransitionActive(); }));
    h.RunFrames(3);
    const std::vector<uint32_t> game = Pixels(h.Screen());

    h.Post({WindowMessageKind::kClose, 0, 0});
    ASSERT_TRUE(h.RunUntil(QuestionShown, 100));
    EXPECT_EQ(g_confirmDialog.type, kQuestionQuit);
    EXPECT_EQ(g_confirmDialog.selection, kAnswerNone);
    h.RunFrames(1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "quit_question"));

    // Down lights "yes", Down again "no"; Return answers.
    h.Tap(kKeyDown);
    EXPECT_EQ(g_confirmDialog.selection, kAnswerYes);
    h.Tap(kKeyDown);
    EXPECT_EQ(g_confirmDialog.selection, kAnswerNo);
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return !g_confirmDialog.loaded && !g_confirmDialog.answered; }, 100));
    h.RunFrames(2);
    EXPECT_FALSE(h.ended());
    EXPECT_EQ(g_shell.quitRequested, 0);
    EXPECT_TRUE(Pixels(h.Screen()) == game) << "the game is back as it was";

    // Asked again, and answered "yes" with a click on the button.
    h.Post({WindowMessageKind::kClose, 0, 0});
    ASSERT_TRUE(h.RunUntil(QuestionShown, 100));
    h.MouseTo(kQuestionX + 37 + 75, kQuestionY + 170 + 28);
    ASSERT_TRUE(h.RunUntil([] { return g_confirmDialog.selection == kAnswerYes; }, 20));
    h.MouseButton(0, true);
    h.RunFrames(1);
    h.MouseButton(0, false);
    EXPECT_TRUE(h.RunUntil([&] { return h.ended(); }, 20));
}

}  // namespace
}  // namespace hs::testing
