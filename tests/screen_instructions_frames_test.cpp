// The script's roads to the system screens, its novel pages, redraws and
// captions, run by the whole program frame by frame: the screen a script
// opens comes up, holds the script, and gives it back once the player
// closes it; what a page or a caption instruction changes shows on screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "scene/transition.h"
#include "state/backlog.h"
#include "state/backlog_view.h"
#include "state/captions.h"
#include "state/compositor_state.h"
#include "state/message_state.h"
#include "state/novel_page.h"
#include "script/choice_menu.h"
#include "text/choice_window.h"
#include "state/screen_modes.h"
#include "state/script_variables.h"
#include "tests/support/frame_harness.h"
#include "text/captions.h"
#include "text/message_window.h"
#include "text/text_fade.h"

namespace hs::testing {
namespace {

int16_t V(int i) { return g_scriptVariables.values[i]; }

std::vector<uint32_t> Pixels(const Surface& s) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) out.push_back(s.GetPixel(x, y) & 0xFFFFFF);
    return out;
}

bool Settled() { return !IsTransitionActive() && !g_compositor.ScreenReturning; }

TEST(ScreenInstructionsFrames, AScreenTheScriptOpensHoldsItUntilThePlayerClosesIt) {
    struct Row {
        const char* instruction;
        const char* before;  // what the script does before the line
        std::function<bool()> up;
        std::function<void()> check;  // while the screen is up
    } rows[] = {
        {"    OpenSaveScreen", "", [] { return g_screenModes.saveScreenOpen != 0; },
         [] { EXPECT_EQ(g_screenModes.modeLocked, 1) << "it may not turn into the load screen"; }},
        {"    OpenLoadScreen", "", [] { return g_screenModes.loadScreenOpen != 0; },
         [] { EXPECT_EQ(g_screenModes.modeLocked, 1); }},
        {"    OpenConfigScript", "", [] { return g_screenModes.configOpen != 0; }, [] {}},
        // The script's backlog shows the novel page's lines.
        {"    OpenBacklogScript", "    SetNovelMode 1\n", [] { return g_backlog.screenOpen != 0; },
         [] { EXPECT_EQ(g_backlogView.source, kBacklogFromPage); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.instruction);
        // A line read first, so that the backlog has something to show.
        FrameHarness h(WithStart(std::string(r.before) + "    ShowMessage 1, 0, 0, \"一行めです%K\"\n" +
                                     r.instruction + "\n    SetVariable 1, v21, 0, 1\nidle:\n    Yield\n    Jump idle\n",
                                 {{"MsgSpeed", 2}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil([] {
            const MessageState& m = g_messageState;
            return m.messageActive && m.waitingForClick && m.revealComplete && !IsTextFadeActive() &&
                   !IsWindowAnimating();
        }));
        h.Tap(kKeyReturn);
        ASSERT_TRUE(h.RunUntil([&] { return r.up() && Settled(); }, 100));
        r.check();
        h.RunFrames(10);
        EXPECT_EQ(V(21), 0) << "the script waits under the screen";
        h.MouseTo(400, 590);
        h.RunFrames(1);
        h.MouseButton(1, true);
        h.RunFrames(1);
        h.MouseButton(1, false);
        ASSERT_TRUE(h.RunUntil([&] { return !r.up() && Settled(); }, 100));
        EXPECT_TRUE(h.RunUntil([] { return V(21) == 1; }, 20)) << "and goes on once it closed";
        EXPECT_FALSE(IsSystemScreenOpen());
        h.Close();
    }
}

// Two lines on a novel page, a new page, and a third line.
const char* const kPages = R"(
    LoadBackgroundScript 0, 0, 0, 0, "sky"
    SetNovelMode 1
    ShowMessage 1, 0, 15, "一つめの行です。%K"
    ShowMessage 2, 0, 15, "二つめの行です。%K"
    PAGE
    ShowMessage 3, 0, 15, "三つめの行です。%K"
    SetVariable 1, v21, 0, 1
idle:
    Yield
    Jump idle
)";

bool LineShownWhole() {
    const MessageState& m = g_messageState;
    return m.messageActive && m.waitingForClick && m.revealComplete && !IsTextFadeActive() && !IsWindowAnimating() &&
           Settled();
}

bool ThirdShown() {
    return LineShownWhole() && Cp932ToUtf8(g_messageState.text).find("三つめ") != std::string::npos;
}

// The screen with the third line shown whole, with `page` between the
// second and third lines.
std::vector<uint32_t> ThirdLine(const std::string& page, int32_t* linesUsed) {
    std::string source = kPages;
    source.replace(source.find("PAGE"), 4, page);
    FrameHarness h(WithStart(source, {{"MsgSpeed", 2}}));
    EXPECT_TRUE(h.started());
    for (int line = 1; line <= 2; ++line) {
        EXPECT_TRUE(h.RunUntil(LineShownWhole)) << line;
        h.Tap(kKeyReturn);
        h.RunFrames(1);
    }
    EXPECT_TRUE(h.RunUntil([] { return ThirdShown(); }));
    h.RunFrames(3);
    *linesUsed = g_novelPage.linesUsed;
    std::vector<uint32_t> out = Pixels(h.Screen());
    h.Close();
    return out;
}

TEST(ScreenInstructionsFrames, ANewNovelPageStartsTheNextLineAtTheTopOfAClearedPage) {
    int32_t usedOnOnePage = 0, usedOnNewPage = 0, usedFirst = 0;
    const std::vector<uint32_t> onePage = ThirdLine("    Nop", &usedOnOnePage);
    const std::vector<uint32_t> newPage = ThirdLine("    NewNovelPage", &usedOnNewPage);
    // The third line alone on its page, as the first line of a story.
    std::string first = kPages;
    first.replace(first.find("    ShowMessage 1"), first.find("    PAGE") - first.find("    ShowMessage 1") + 9, "");
    FrameHarness h(WithStart(first, {{"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return ThirdShown(); }));
    h.RunFrames(3);
    usedFirst = g_novelPage.linesUsed;
    const std::vector<uint32_t> alone = Pixels(h.Screen());
    h.Close();
    EXPECT_GT(usedOnOnePage, usedOnNewPage);
    EXPECT_EQ(usedOnNewPage, usedFirst);
    EXPECT_TRUE(newPage == alone) << "the new page shows the third line alone, at the top";
    EXPECT_FALSE(onePage == alone) << "without it the page keeps the earlier lines";
}

// A novel page over the sky; once v20 is set the page is asked to draw
// again.
const char* const kRedraw = R"(
    LoadBackgroundScript 0, 0, 0, 0, "sky"
    SetNovelMode 1
    ShowMessage 1, 0, 15, "一つめの行です。"
w1: If v20 < 1 else s2
    Yield
    Jump w1
s2: REDRAW
    SetVariable 1, v21, 0, 1
idle:
    Yield
    Jump idle
)";

// The page taken down and built again from the screen and the message's
// bytes shows what it showed: the line, its dimmed scene, nothing doubled.
TEST(ScreenInstructionsFrames, ARedrawBuildsTheNovelPageAgainAsItStood) {
    for (const char* redraw : {"    RedrawText", "    RedrawTextNamed \"灯子\""}) {
        SCOPED_TRACE(redraw);
        std::string source = kRedraw;
        source.replace(source.find("REDRAW"), 6, redraw);
        FrameHarness h(WithStart(source, {{"MsgSpeed", 2}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil([] {
            const MessageState& m = g_messageState;
            return m.messageActive && m.revealComplete && !IsTextFadeActive() && !IsWindowAnimating() && Settled();
        }));
        h.RunFrames(3);
        const std::vector<uint32_t> before = Pixels(h.Screen());
        g_scriptVariables.values[20] = 1;
        ASSERT_TRUE(h.RunUntil([] { return V(21) == 1; }, 10));
        EXPECT_EQ(g_messageState.clearRequest, 0) << "the page was built again";
        h.RunFrames(5);
        EXPECT_TRUE(Pixels(h.Screen()) == before);
        EXPECT_EQ(g_messageState.messageActive, 1);
        h.Close();
    }
}

TEST(ScreenInstructionsFrames, TheClockCaptionShowsTheTimeTheScriptGives) {
    const char* const source = R"(
    LoadBackgroundScript 0, 0, 0, 0, "sky"
    ShowClockCaption HOUR, 5
    RestartCaptions
idle:
    Yield
    Jump idle
)";
    std::vector<uint32_t> shots[2];
    const int hours[2] = {9, 21};
    for (int i = 0; i < 2; ++i) {
        std::string s = source;
        s.replace(s.find("HOUR"), 4, std::to_string(hours[i]));
        FrameHarness h(WithStart(s));
        ASSERT_TRUE(h.started());
        const Caption& clock = g_captions.captions[kCaptionClock];
        ASSERT_TRUE(h.RunUntil([&] { return clock.active != 0; }, 50));
        EXPECT_EQ(clock.text, ClockCaptionText(hours[i], 5));
        EXPECT_EQ(Cp932ToUtf8(clock.text), hours[i] < 12 ? "ＡＭ０９:０５" : "ＰＭ０９:０５");
        // Revealed whole, and left shown by the restart of the spare captions.
        h.RunFrames(200);
        EXPECT_EQ(clock.active, 1);
        EXPECT_EQ(clock.shownBytes, int32_t(clock.text.size()));
        EXPECT_EQ(g_captions.captions[kCaptionSpareA].active, 0);
        shots[i] = Pixels(h.Screen());
        h.Close();
    }
    EXPECT_FALSE(shots[0] == shots[1]) << "AM and PM read apart on screen";
    int differing = 0;
    for (size_t i = 0; i < shots[0].size(); ++i) differing += shots[0][i] != shots[1][i];
    EXPECT_LT(differing, 800 * 100) << "only the caption differs";
}

// A chapter's caption types over its scene and goes with it. Each road is run
// twice, the second time without the caption: what comes after the scene is
// then the same picture, pixel for pixel. A quick reader meets the novel page
// while the caption would still be typing (over the page's first lines); a
// player holding the skip key runs through the scene into a choice.
TEST(ScreenInstructionsFrames, AChapterCaptionGoesWithItsSceneBeforeTheNovelPageOrASkippedChoice) {
    const std::string scene = R"(
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    SetChapterTitle "第二章　星のはじける丘"
CAPTION
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "あ、星がはじけた！%K"
)";
    const std::string page = R"(
    SetNovelMode 1
    ShowSpeakerMessage 2, 0, 13, 15, "灯子", "丘の上の廃駅には、古い無線機が残されている。%K"
    ShowMessage 3, 0, 15, "意味を持たない数字の列。%K"
idle:
    Yield
    Jump idle
)";
    const std::string choice = R"(
    ShowMessage 2, 0, 0, "流れ星が見えます。%K"
    ShowChoices {1, "灯りの見える方へ", 1, jump idle} {2, "暗がりの奥へ", 1, jump idle}
idle:
    Yield
    Jump idle
)";
    const auto pageLineWhole = [](int32_t messages) {
        return [messages] {
            const MessageState& m = g_messageState;
            return g_novelPage.novelMode && g_novelPage.messagesOnPage == messages && m.messageActive &&
                   m.revealComplete && !IsTextFadeActive() && !IsWindowAnimating();
        };
    };
    const Caption& caption = g_captions.captions[kCaptionChapter];
    struct Road {
        const char* name;
        std::string after;
        // Plays the road; the screens to compare, the first of them taken
        // while the scene stands.
        std::function<std::vector<std::vector<uint32_t>>(FrameHarness&)> play;
    } roads[] = {
        {"read quickly into the novel page", page,
         [&](FrameHarness& h) {
             std::vector<std::vector<uint32_t>> shots;
             h.RunFrames(120);  // 1.8 s: the caption types
             shots.push_back(Pixels(h.Screen()));
             h.Tap(kKeyReturn);
             EXPECT_TRUE(h.RunUntil(pageLineWhole(1), 200));
             shots.push_back(Pixels(h.Screen()));
             h.Tap(kKeyReturn);
             EXPECT_TRUE(h.RunUntil(pageLineWhole(2), 200));
             shots.push_back(Pixels(h.Screen()));
             return shots;
         }},
        {"skipped into a choice", choice,
         [&](FrameHarness& h) {
             std::vector<std::vector<uint32_t>> shots;
             h.KeyDown(kKeyLeftCtrl);
             h.RunFrames(1);
             shots.push_back(Pixels(h.Screen()));
             EXPECT_TRUE(h.RunUntil([] { return IsChoiceMenuOpen() && !IsChoiceFadeRunning() && Settled(); }, 300));
             h.RunFrames(2);
             shots.push_back(Pixels(h.Screen()));
             return shots;
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        std::vector<std::vector<uint32_t>> shots[2];
        for (int withCaption = 0; withCaption < 2; ++withCaption) {
            std::string source = scene + road.after;
            source.replace(source.find("CAPTION"), 7, withCaption ? "    ShowChapterCaption" : "");
            FrameHarness h(WithStart(source, {{"MsgSpeed", 4}}));
            ASSERT_TRUE(h.started());
            shots[withCaption] = road.play(h);
            if (withCaption) {
                EXPECT_EQ(caption.active, 0) << "the caption outlived its scene";
            }
            h.Close();
        }
        ASSERT_EQ(shots[0].size(), shots[1].size());
        EXPECT_FALSE(shots[0][0] == shots[1][0]) << "the caption shows over its scene";
        for (size_t i = 1; i < shots[0].size(); ++i) EXPECT_TRUE(shots[0][i] == shots[1][i]) << "shot " << i;
    }
}

}  // namespace
}  // namespace hs::testing
