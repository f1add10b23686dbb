// The yes/no question: which picture set each question shows, the button
// under the pointer, its fade in and out, the pictures it refuses, and the
// one action that waits for its answer (none after a question that could
// not be asked; at once with the Dialog setting off).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/slot_numbers.h"
#include "screens/confirmed_action.h"
#include "script/confirm_dialog.h"
#include "state/script_variables.h"
#include "state/system_planes.h"
#include "state/wait_flags.h"
#include "tests/scene_fixture.h"
#include "tests/support/fake_host.h"

namespace hs::testing {
namespace {

constexpr Colour kBackground{40, 60, 200};
constexpr Colour kYes{10, 200, 10};
constexpr Colour kNo{200, 10, 10};
constexpr Colour kYesLit{250, 250, 0};
constexpr Colour kNoLit{250, 0, 250};
constexpr Colour kGame{0, 0, 0};
// Where the buttons lie inside the dialog.
constexpr int32_t kButtonY = 60, kYesX = 20, kNoX = 120, kButtonW = 60, kButtonH = 30;

class ConfirmDialogTest : public SceneTest {
protected:
    void SetUp() override {
        host_ = std::make_unique<test::FakeHost>();
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        g_settings.values[kDialog] = 1;
        g_settings.values[kEffectSkip] = 0;
        g_waitFlags.Reset();
        g_confirmDialog.Reset();
        g_shell.quitRequested = 0;
        g_shell.closeRequested = 0;
        Fill(slot::kScreenImage, kGame);
    }
    void TearDown() override {
        g_systemPlanes.filter = MaskPlane{};
        FreeConfirmDialog();
        g_confirmDialog.Reset();
        g_shell.quitRequested = 0;
        g_shell.closeRequested = 0;
        SceneTest::TearDown();
        host_.reset();
    }

    // Picture set `type`: a 200 x 100 background and four 60 x 30 buttons,
    // each with a flat mask of `maskValue`; `frames` of them.
    void AddQuestion(int type, int frames = 5, uint8_t maskValue = 255, int maskWidth = kButtonW) {
        std::vector<YipSourceFrame> pictures, masks;
        const Colour colours[5] = {kBackground, kYes, kNo, kYesLit, kNoLit};
        for (int k = 0; k < frames; ++k) {
            if (k == 0) {
                pictures.push_back(SolidFrame(200, 100, colours[0]));
                masks.push_back(FlatMask(200, 100, maskValue));
                continue;
            }
            const int i = k < 5 ? k : 1;
            const int32_t x = (i == 1 || i == 3) ? kYesX : kNoX;
            pictures.push_back(SolidFrame(kButtonW, kButtonH, colours[i], x, kButtonY));
            masks.push_back(FlatMask(k == 2 ? maskWidth : kButtonW, kButtonH, maskValue));
        }
        Add("CHIP.ARC", "yesno" + std::to_string(type) + ".yip", Picture24(pictures));
        Add("CHIP.ARC", "yesno" + std::to_string(type) + ".msk", Mask8(masks));
    }
    // 200 x 100: the yes button's area holds 1, the no button's 2, the rest 0.
    void AddHitMask() {
        Add("CHIP.ARC", "yesnoip.msk", Mask8({MaskFrame(200, 100, [](int32_t x, int32_t y) -> uint8_t {
                if (y < kButtonY || y >= kButtonY + kButtonH) return 0;
                if (x >= kYesX && x < kYesX + kButtonW) return 1;
                if (x >= kNoX && x < kNoX + kButtonW) return 2;
                return 0;
            })}));
    }
    void AddAllQuestions() {
        for (int type = 1; type <= 7; ++type) AddQuestion(type);
        AddHitMask();
    }

    Colour Screen(int32_t x, int32_t y) { return At(slot::kScreenImage, x, y); }
    bool AnyDialogSlot() {
        for (int32_t s = kQuestionFirstSlot; s < kQuestionFirstSlot + 12; ++s)
            if (SlotSurface(s)) return true;
        return false;
    }
    void Answer(int32_t selection) {
        SetConfirmDialogSelection(selection);
        CloseConfirmDialog();
    }

    std::unique_ptr<test::FakeHost> host_;
};

TEST(QuestionPictureSetTest, LoadAndTitleQuestionsPickTheirSets) {
    struct Case {
        int32_t type, loadSlot, var995, set;
    } cases[] = {
        {kQuestionLoad, 5, 0, 5},     {kQuestionLoad, 100, 0, 5},   {kQuestionLoad, 101, 0, 6},
        {kQuestionLoad, 103, 0, 6},   {kQuestionLoad, 199, 0, 6},   {kQuestionLoad, 202, 0, 5},
        {kQuestionLoad, 0, 0, 5},     {kQuestionLoad, -5, 0, 5},    {kQuestionTitle, 0, 0, 2},
        {kQuestionTitle, 0, 1, 4},    {kQuestionTitle, 103, 0, 2},  {kQuestionQuit, 103, 1, 3},
        {kQuestionOverwrite, 0, 1, 1}, {kQuestionReset, 0, 1, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuestionPictureSet(c.type, c.loadSlot, c.var995), c.set)
            << "type " << c.type << " slot " << c.loadSlot << " var995 " << c.var995;
}

// The set shown is the one read: only yesno6 exists, so the load question of
// a quick save opens and the one of an autosave cannot.
TEST_F(ConfirmDialogTest, TheLoadQuestionReadsTheSetOfItsSlot) {
    AddQuestion(6);
    AddQuestion(4);
    AddHitMask();
    Flush();
    EXPECT_EQ(AskToLoad(202, 0), 0);
    EXPECT_EQ(g_confirmDialog.action, ConfirmedAction::kNone);
    ASSERT_EQ(AskToLoad(103, 0), 1);
    EXPECT_EQ(g_confirmDialog.type, kQuestionQuickLoad);
    EXPECT_EQ(g_confirmDialog.pendingLoadSlot, 103);
    Answer(kAnswerNo);
    RunConfirmedAction();
    FreeConfirmDialog();

    g_scriptVariables.values[kVarReadAsUnread] = 1;
    ASSERT_EQ(AskConfirmation(ConfirmedAction::kTitle, 0, kQuestionTitle), 1);
    EXPECT_EQ(g_confirmDialog.type, kQuestionTitleAlt);
}

TEST_F(ConfirmDialogTest, TheHitMaskGivesTheButtonUnderThePointer) {
    AddAllQuestions();
    Flush();
    EXPECT_EQ(HitTestConfirmDialog(kQuestionX + kYesX, kQuestionY + kButtonY), kAnswerNone) << "nothing loaded";
    ASSERT_EQ(OpenConfirmDialog(kAnswerNone, kQuestionQuit), 1);
    struct Case {
        int32_t x, y, button;
    } cases[] = {
        {197, 200, kAnswerNone},                                        // left of the dialog
        {kQuestionX - 1, kQuestionY + kButtonY, kAnswerNone},
        {kQuestionX + kYesX, kQuestionY + kButtonY, kAnswerYes},
        {kQuestionX + kYesX + kButtonW - 1, kQuestionY + kButtonY + kButtonH - 1, kAnswerYes},
        {kQuestionX + kNoX, kQuestionY + kButtonY + 5, kAnswerNo},     // a pixel of value 2
        {kQuestionX + 100, kQuestionY + kButtonY, kAnswerNone},         // between the buttons: 0
        {kQuestionX + kYesX, kQuestionY + 10, kAnswerNone},
        {kQuestionX + 200, kQuestionY + kButtonY, kAnswerNone},         // just past its width
        {kQuestionX + kNoX, kQuestionY + 100, kAnswerNone},             // just past its height
        {-5, -5, kAnswerNone},
    };
    for (const Case& c : cases) EXPECT_EQ(HitTestConfirmDialog(c.x, c.y), c.button) << c.x << "," << c.y;
}

TEST_F(ConfirmDialogTest, ItDrawsTheHighlightedButtonAndFadesInAndOut) {
    AddAllQuestions();
    Flush();
    g_settings.values[kEffectSkip] = 1;  // no fade
    ASSERT_EQ(AskConfirmation(ConfirmedAction::kQuit, kAnswerNo, kQuestionQuit), 1);
    DrawConfirmDialog(1);
    EXPECT_EQ(Screen(kQuestionX + 5, kQuestionY + 5), kBackground);
    EXPECT_EQ(Screen(kQuestionX + kYesX + 1, kQuestionY + kButtonY + 1), kYes);
    EXPECT_EQ(Screen(kQuestionX + kNoX + 1, kQuestionY + kButtonY + 1), kNoLit);
    EXPECT_EQ(Screen(kQuestionX - 1, kQuestionY), kGame);
    SetConfirmDialogSelection(kAnswerYes);
    DrawConfirmDialog(1);
    EXPECT_EQ(Screen(kQuestionX + kYesX + 1, kQuestionY + kButtonY + 1), kYesLit);
    EXPECT_EQ(Screen(kQuestionX + kNoX + 1, kQuestionY + kButtonY + 1), kNo);
    // Closed with effects skipped: gone at once.
    CloseConfirmDialog();
    EXPECT_FALSE(AnyDialogSlot());
    RunConfirmedAction();
    EXPECT_EQ(g_shell.quitRequested, 1);

    // With the fade: step 1 of 10 lays the mask at a tenth (255 -> 25).
    g_shell.quitRequested = 0;
    g_settings.values[kEffectSkip] = 0;
    ASSERT_EQ(AskConfirmation(ConfirmedAction::kQuit, kAnswerNone, kQuestionQuit), 1);
    Fill(slot::kScreenImage, kGame);
    DrawConfirmDialog(4);
    EXPECT_EQ(Screen(kQuestionX + 5, kQuestionY + 5), BlendColour(kGame, kBackground, 26));
    EXPECT_EQ(g_confirmDialog.fadeStep, 5);
    Fill(slot::kScreenImage, kGame);
    DrawConfirmDialog(4);  // step 5: half
    EXPECT_EQ(Screen(kQuestionX + 5, kQuestionY + 5), BlendColour(kGame, kBackground, 128));
    DrawConfirmDialog(4);  // step 9, then past 10: the fade ends
    EXPECT_EQ(g_confirmDialog.fading, 0);
    Fill(slot::kScreenImage, kGame);
    DrawConfirmDialog(4);
    EXPECT_EQ(Screen(kQuestionX + 5, kQuestionY + 5), kBackground);

    // "No": the fade out takes three frames of four steps, then frees it all.
    Answer(kAnswerNo);
    EXPECT_EQ(g_confirmDialog.open, 0);
    EXPECT_EQ(g_confirmDialog.answered, 1);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(AnyDialogSlot()) << frame;
        DrawConfirmDialog(4);
    }
    EXPECT_FALSE(AnyDialogSlot());
    EXPECT_EQ(HitTestConfirmDialog(kQuestionX + kYesX, kQuestionY + kButtonY), kAnswerNone);
    RunConfirmedAction();
    EXPECT_EQ(g_shell.quitRequested, 0);
    EXPECT_EQ(g_confirmDialog.action, ConfirmedAction::kNone);
}

// The step's factor is taken as written: 1 - 7 * 0.1 lays a mask value of
// 10 as 2, where (10 - 7) / 10 would give 3.
TEST_F(ConfirmDialogTest, TheFadeOutFactorIsTruncatedFromItsDouble) {
    AddQuestion(1, 5, 10);
    AddHitMask();
    Flush();
    g_settings.values[kEffectSkip] = 1;
    ASSERT_EQ(OpenConfirmDialog(kAnswerNo, kQuestionOverwrite), 1);
    g_settings.values[kEffectSkip] = 0;
    Answer(kAnswerNo);
    g_confirmDialog.fadeStep = 7;
    DrawConfirmDialog(1);
    EXPECT_EQ(Screen(kQuestionX + 5, kQuestionY + 5), BlendColour(kGame, kBackground, 3));
}

TEST_F(ConfirmDialogTest, DamagedPicturesFailTheOpenAndLeaveNothing) {
    struct Case {
        const char* what;
        int frames;
        int maskWidth;
        bool hitMask;
    } cases[] = {
        {"three frames", 3, kButtonW, true},
        {"a button mask of another size", 5, kButtonW + 2, true},
        {"no hit mask", 5, kButtonW, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddQuestion(1, c.frames, 255, c.maskWidth);
        if (c.hitMask)
            AddHitMask();
        else
            Add("CHIP.ARC", "yesnoip.msk", Picture24({SolidFrame(4, 4, kGame)}));  // not a mask
        Flush();
        EXPECT_EQ(AskToOverwrite(2, 3, 0), 0);
        EXPECT_EQ(g_confirmDialog.open, 0);
        EXPECT_EQ(g_confirmDialog.loaded, 0);
        EXPECT_EQ(g_confirmDialog.action, ConfirmedAction::kNone);
        EXPECT_FALSE(AnyDialogSlot());
        EXPECT_EQ(HitTestConfirmDialog(kQuestionX + kYesX, kQuestionY + kButtonY), kAnswerNone);
        DrawConfirmDialog(1);
        EXPECT_EQ(Screen(kQuestionX + 5, kQuestionY + 5), kGame);
    }
    // A set with more frames than the dialog has slots fills only its own.
    AddQuestion(1, 9);
    AddHitMask();
    Flush();
    ASSERT_EQ(AskToOverwrite(2, 3, 0), 1);
    for (int32_t s = kQuestionFirstSlot; s < kQuestionFirstSlot + kQuestionFrames; ++s) EXPECT_NE(SlotSurface(s), nullptr);
    for (int32_t s = kQuestionFirstSlot + kQuestionFrames; s < kQuestionFirstSlot + 9; ++s)
        EXPECT_EQ(SlotSurface(s), nullptr) << s;
}

// A question that could not be asked leaves no action behind: the "yes" to
// the next question carries out only that one.
TEST_F(ConfirmDialogTest, AFailedOpenLeavesNoActionForALaterYes) {
    AddQuestion(3);
    AddHitMask();
    Flush();
    EXPECT_EQ(AskToLoad(4, 0), 0);  // no yesno5
    EXPECT_EQ(g_confirmDialog.action, ConfirmedAction::kNone);
    EXPECT_EQ(AskToOverwrite(1, 2, 0), 0);  // no yesno1
    EXPECT_EQ(g_confirmDialog.action, ConfirmedAction::kNone);

    ASSERT_EQ(AskConfirmation(ConfirmedAction::kQuit, kAnswerNone, kQuestionQuit), 1);
    // While it stands, another question is refused and changes nothing.
    EXPECT_EQ(AskToLoad(4, 0), 0);
    EXPECT_EQ(g_confirmDialog.action, ConfirmedAction::kQuit);
    EXPECT_EQ(g_confirmDialog.type, kQuestionQuit);
    Answer(kAnswerYes);
    EXPECT_FALSE(AnyDialogSlot()) << "yes to quitting frees the question at once";
    RunConfirmedAction();
    EXPECT_EQ(g_shell.quitRequested, 1);
    EXPECT_EQ(g_confirmDialog.action, ConfirmedAction::kNone);
    EXPECT_TRUE(host_->boxes.records.empty()) << "no load was tried";
}

// With the Dialog setting off nothing is shown and the answer is "yes" at once.
TEST_F(ConfirmDialogTest, DialogOffAnswersYesAtOnce) {
    g_settings.values[kDialog] = 0;
    EXPECT_EQ(AskConfirmation(ConfirmedAction::kQuit, kAnswerNone, kQuestionQuit), 0);
    EXPECT_EQ(g_confirmDialog.open, 0);
    EXPECT_EQ(g_confirmDialog.answered, 1);
    EXPECT_EQ(g_confirmDialog.selection, kAnswerYes);
    EXPECT_FALSE(AnyDialogSlot());
    EXPECT_EQ(g_shell.quitRequested, 0);
    RunConfirmedAction();
    EXPECT_EQ(g_shell.quitRequested, 1);
    EXPECT_EQ(g_confirmDialog.answered, 0);
}

// The window's close asks the quit question; with none to show, the close
// is done rather than lost, and the game is not left paused.
TEST_F(ConfirmDialogTest, TheCloseRequestAsksTheQuitQuestion) {
    AddAllQuestions();
    Flush();
    ASSERT_TRUE(MakeMaskPlane(800, 600, g_systemPlanes.filter));  // the backdrop's dimming
    g_shell.closeRequested = 1;
    RunConfirmedAction();
    EXPECT_EQ(g_shell.closeRequested, 0);
    EXPECT_EQ(g_compositor.paused, 1);
    EXPECT_EQ(g_confirmDialog.open, 1);
    EXPECT_EQ(g_confirmDialog.action, ConfirmedAction::kQuit);
    EXPECT_EQ(g_confirmDialog.selection, kAnswerNone);
    EXPECT_EQ(g_compositor.backdropValid, 1);
    // No close is taken while a transition runs.
    g_shell.closeRequested = 1;
    RunConfirmedAction();
    EXPECT_EQ(g_shell.closeRequested, 1);
    // A second close while the question stands asks nothing more.
    g_transitionState.Reset();
    RunConfirmedAction();
    EXPECT_EQ(g_shell.closeRequested, 0);
    EXPECT_EQ(g_confirmDialog.open, 1);
    Answer(kAnswerNo);
    EXPECT_EQ(g_compositor.backdropValid, 0) << "the game came back";
    EXPECT_EQ(g_compositor.paused, 0);
    RunConfirmedAction();
    EXPECT_EQ(g_shell.quitRequested, 0);

    FreeConfirmDialog();
    g_transitionState.Reset();
    Add("CHIP.ARC", "yesno3.yip", Picture24({SolidFrame(4, 4, kGame)}));
    Flush();
    g_shell.closeRequested = 1;
    RunConfirmedAction();
    EXPECT_EQ(g_confirmDialog.open, 0);
    EXPECT_EQ(g_compositor.backdropValid, 0);
    EXPECT_EQ(g_compositor.paused, 0);
    EXPECT_EQ(g_shell.quitRequested, 1);
}

}  // namespace
}  // namespace hs::testing
