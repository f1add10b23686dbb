// The choice window through real frames: a menu offered by the script fades
// in, its highlight moves, an entry is picked, the others fade out while the
// picked one stays lit, and its action takes the script down its branch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "scene/transition.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/interpreter.h"
#include "script/message_decide.h"
#include "tests/support/frame_harness.h"
#include "text/choice_window.h"
#include "text/keyword_links.h"
#include "text/message_window.h"
#include "state/message_record.h"
#include "state/message_state.h"

namespace hs::testing {
namespace {

int16_t V(int i) { return g_scriptVariables.values[i]; }

// Frames until the script has opened its menu (in the frame that opens it).
void RunUntilMenu(FrameHarness& h) {
    for (int i = 0; i < 20 && !IsChoiceMenuOpen(); ++i) h.RunFrames(1);
    ASSERT_TRUE(IsChoiceMenuOpen());
}

// The script's message revealed whole and released by a decide, then its
// choices opened and faded in under it.
void RunToTheChoicesUnderTheMessage(FrameHarness& h) {
    for (int i = 0; i < 400 && !g_messageState.revealComplete; ++i) h.RunFrames(1);
    ASSERT_TRUE(g_messageState.revealComplete);
    ASSERT_TRUE(DecideMessage()) << "the decide releases the complete message";
    ASSERT_NO_FATAL_FAILURE(RunUntilMenu(h));
    h.RunFrames(25);
    ASSERT_FALSE(IsChoiceFadeRunning());
}

// A night sky (composed once by a move of nothing) and a three-way choice;
// each branch leaves its own mark.
const char* const kCrossing = R"(
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    SetLayerMove 0, 0, 0, 15, 0, 0, 0
    RunMoveTween 0, 0, 0, 0
    ShowChoices {20, "灯りの見える方へ", 1, set 1, v50, 0, 1} {21, "来た道を戻る", v51, set 1, v50, 0, 2} {22, "暗がりの奥へ", 1, jump dark}
    If v50 == 1 else top
    SetVariable 1, v60, 0, 1
top:
    Yield
    Jump top
dark:
    SetVariable 1, v60, 0, 3
    Jump top
)";

TEST(ChoiceWindow, FadesInMovesPicksAndFadesOut) {
    FrameHarness h(WithStart(kCrossing));
    ASSERT_TRUE(h.started());
    RunUntilMenu(h);
    EXPECT_EQ(g_choiceMenu.enabledCount, 2) << "v51 is 0: the second entry is not shown";
    EXPECT_TRUE(IsChoiceFadeRunning());
    // Half-way through the fade-in the pictures are half there, no text yet.
    h.RunFrames(10);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "choice_fade_in"));
    // The fade takes 21 steps; then the composed window with its texts.
    h.RunFrames(11);
    EXPECT_FALSE(IsChoiceFadeRunning());
    h.RunFrames(1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "choice_open"));

    // Down highlights the first shown entry, Down again the third.
    h.Tap(kKeyDown);
    EXPECT_EQ(HighlightedChoiceEntry(), 0);
    h.Tap(kKeyDown);
    EXPECT_EQ(HighlightedChoiceEntry(), 2);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "choice_highlight"));
    // The script is held while the menu is open.
    h.RunFrames(20);
    EXPECT_EQ(V(60), 0);

    // The pick: the chosen entry stays lit while the other fades out.
    EXPECT_EQ(PickChoiceEntry(HighlightedChoiceEntry()), 1);
    EXPECT_FALSE(IsChoiceMenuOpen());
    h.RunFrames(10);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "choice_fade_out"));
    EXPECT_EQ(V(60), 3) << "the jump took the script down the dark branch";
    h.RunFrames(12);
    EXPECT_FALSE(IsChoiceFadeRunning());
    h.RunFrames(1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "choice_closed"));
    ASSERT_EQ(g_backlog.count, 1);
    EXPECT_EQ(g_backlog.entries[0].pickedChoice, 2);
    h.Close();
}

// The pixel at `a`'s way to `b` by k twentieths, each channel within one level.
::testing::AssertionResult AtTwentieths(uint32_t got, uint32_t a, uint32_t b, int k) {
    for (int shift : {0, 8, 16}) {
        const int from = int(a >> shift & 0xFF), to = int(b >> shift & 0xFF), g = int(got >> shift & 0xFF);
        const double want = from + (to - from) * k / 20.0;
        if (std::abs(g - want) > 1.0)
            return ::testing::AssertionFailure() << std::hex << got << " is not " << std::dec << k
                                                 << "/20 of the way from " << std::hex << a << " to " << b;
    }
    return ::testing::AssertionSuccess();
}

TEST(ChoiceWindow, EachFadeLastsItsStepsFrameByFrame) {
    FrameHarness h(WithStart(kCrossing));
    ASSERT_TRUE(h.started());
    RunUntilMenu(h);
    // A point of the first shown entry and one of the second, clear of their texts.
    const int32_t top = 108 + GetChoiceListOffset();
    const auto first = [&] { return h.Screen().GetPixel(40, top + 24) & 0xFFFFFF; };
    const auto second = [&] { return h.Screen().GetPixel(40, top + 54 + 24) & 0xFFFFFF; };
    const uint32_t scene = SlotSurface(g_transitionState.shownPage)->GetPixel(40, top + 24) & 0xFFFFFF;
    // The frame that opened the menu drew step 0: nothing of the entries yet.
    EXPECT_EQ(first(), scene);
    // Steps 1 to 20, one a frame: still running until step 20 is drawn, over after it.
    std::vector<uint32_t> in(21, scene);
    for (int k = 1; k <= 20; ++k) {
        ASSERT_TRUE(IsChoiceFadeRunning()) << "before step " << k;
        h.RunFrames(1);
        in[size_t(k)] = first();
    }
    EXPECT_FALSE(IsChoiceFadeRunning()) << "21 steps drawn";
    const uint32_t shown = in[20];
    EXPECT_NE(shown, scene);
    for (int k = 1; k < 20; ++k) EXPECT_TRUE(AtTwentieths(in[size_t(k)], scene, shown, k)) << "step " << k;
    h.RunFrames(1);
    EXPECT_TRUE(AtTwentieths(first(), scene, shown, 20)) << "the composed window, as the fade left it";

    // The pick of the second entry: the first fades out over steps 1 to 20
    // while the chosen one stays lit at full strength.
    EXPECT_EQ(PickChoiceEntry(2), 1);
    uint32_t lit = 0;
    for (int k = 1; k <= 20; ++k) {
        ASSERT_TRUE(IsChoiceFadeRunning()) << "before step " << k;
        h.RunFrames(1);
        EXPECT_TRUE(AtTwentieths(first(), scene, shown, 20 - k)) << "step " << k;
        if (k == 1) lit = second();
        EXPECT_EQ(second(), lit) << "step " << k;
    }
    EXPECT_FALSE(IsChoiceFadeRunning()) << "20 steps drawn";
    EXPECT_EQ(first(), scene) << "the last step draws nothing of it";
    h.RunFrames(1);
    EXPECT_NE(second(), lit) << "the menu is gone once the fade is over";
    h.Close();
}

TEST(ChoiceWindow, TheKeysMoveTheHighlightOneEntryAtATime) {
    FrameHarness h(WithStart(R"(
    ShowChoices {30, "一", 1, set 1, v50, 0, 1} {31, "二", 1, set 1, v50, 0, 2} {32, "三", 1, set 1, v50, 0, 3} {33, "四", 1, set 1, v50, 0, 4}
top:
    Yield
    Jump top
)"));
    ASSERT_TRUE(h.started());
    RunUntilMenu(h);
    h.RunFrames(25);
    ASSERT_EQ(HighlightedChoiceEntry(), 0) << "the pointer glided onto the first entry";
    for (int32_t want : {1, 2, 3, 3}) {
        h.Tap(kKeyDown);
        EXPECT_EQ(HighlightedChoiceEntry(), want) << "down";
    }
    for (int32_t want : {2, 1, 0, 0}) {
        h.Tap(kKeyUp);
        EXPECT_EQ(HighlightedChoiceEntry(), want) << "up";
    }
    h.Close();
}

TEST(ChoiceWindow, TheMouseHoversAndPicksTheFirstBranch) {
    FrameHarness h(WithStart(kCrossing));
    ASSERT_TRUE(h.started());
    RunUntilMenu(h);
    h.RunFrames(25);
    const int32_t top = 108 + GetChoiceListOffset();
    // The cursor glided onto the first entry: the routing's hover lit it.
    ASSERT_EQ(HighlightedChoiceEntry(), 0);
    EXPECT_FALSE(HoverChoiceEntries(100, top + 10)) << "already lit: no second sound";
    EXPECT_EQ(HitTestChoiceEntries(100, top + 10), 0);
    EXPECT_EQ(PickChoiceEntry(HitTestChoiceEntries(100, top + 10)), 1);
    h.RunFrames(2);
    EXPECT_EQ(V(50), 1);
    EXPECT_EQ(V(60), 1);
    h.Close();
}

TEST(ChoiceWindow, SkippedEffectsShowTheWindowAtOnce) {
    FrameHarness h(WithStart(kCrossing, {{"EffectSkip", 1}}));
    ASSERT_TRUE(h.started());
    h.RunFrames(1);
    g_messageRecord.skipMode = 1;
    RunUntilMenu(h);
    EXPECT_FALSE(IsChoiceFadeRunning());
    EXPECT_EQ(g_messageState.skipMode, 0) << "skipping stops at the menu";
    EXPECT_EQ(g_messageState.skipAfterChoice, 1) << "and resumes after it";
    h.RunFrames(1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "choice_open_skip_after")) << "the skip indicator tells skipping resumes";
    EXPECT_EQ(PickChoiceEntry(0), 1);
    EXPECT_FALSE(IsChoiceFadeRunning()) << "no fade-out either";
    EXPECT_EQ(g_messageState.skipMode, 1);
    h.Close();
}

TEST(ChoiceWindow, TheLastMessageStaysUnderTheChoices) {
    FrameHarness h(WithStart(R"(
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    SetLayerMove 0, 0, 0, 15, 0, 0, 0
    RunMoveTween 0, 0, 0, 0
    ShowSpeakerMessage 1, 0, 0, 0, "案内", "道が二つに分かれています。\nどちらへ行きますか。"
    ShowChoices {20, "灯りの見える方へ", 1, set 1, v50, 0, 1} {22, "暗がりの奥へ", 1, set 1, v50, 0, 2}
top:
    Yield
    Jump top
)"));
    ASSERT_TRUE(h.started());
    ASSERT_NO_FATAL_FAILURE(RunToTheChoicesUnderTheMessage(h));
    ASSERT_EQ(g_backlog.count, 1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "choice_under_message"));
    // A redraw asked for by the frame draws the same picture again.
    RequestChoiceRedraw();
    h.RunFrames(1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "choice_under_message"));
    h.Close();
}

// The last message under the choices holds a keyword link. Each time the
// window is drawn again while the choice stands, the window's links are
// forgotten and registered again as drawn: the list holds the same links
// however often, and the link still answers where it is drawn.
TEST(ChoiceWindow, TheMessageUnderTheChoicesKeepsItsLinkOnceAcrossRedraws) {
    FrameHarness h(WithStart(R"(
    ShowMessage 1, 0, 0, "見て、%TS001流れ星%TEが光った。"
    ShowChoices {20, "追いかける", 1, set 1, v50, 0, 1} {22, "見送る", 1, set 1, v50, 0, 2}
top:
    Yield
    Jump top
)"));
    ASSERT_TRUE(h.started());
    ASSERT_NO_FATAL_FAILURE(RunToTheChoicesUnderTheMessage(h));
    const std::vector<LinkHotspot> drawn = g_linkHotspots.hotspots;
    ASSERT_EQ(drawn.size(), 1u) << "the message's one link, drawn whole under the choices";
    EXPECT_EQ(drawn[0].keywordId, 1);
    EXPECT_EQ(drawn[0].inMessageWindow, 1);
    for (int i = 0; i < 3; ++i) {
        RequestChoiceRedraw();
        h.RunFrames(1);
        ASSERT_EQ(g_linkHotspots.hotspots.size(), 1u) << "after redraw " << i;
        const Rect& again = g_linkHotspots.hotspots[0].rect;
        EXPECT_TRUE(again.left == drawn[0].rect.left && again.top == drawn[0].rect.top &&
                    again.right == drawn[0].rect.right && again.bottom == drawn[0].rect.bottom);
    }
    Point window;
    GetMessageWindowPos(window.x, window.y);
    const Rect& r = drawn[0].rect;
    EXPECT_EQ(HitTestKeywordLinks(Point{window.x + (r.left + r.right) / 2, window.y + (r.top + r.bottom) / 2}), 1);
    h.Close();
}

// The picture in a slot, pixel by pixel.
std::vector<uint32_t> SlotPixels(int32_t slot) {
    std::vector<uint32_t> out;
    const Surface* s = SlotSurface(slot);
    if (!s) return out;
    for (int32_t y = 0; y < s->height; ++y)
        for (int32_t x = 0; x < s->width; ++x) out.push_back(s->GetPixel(x, y) & 0xFFFFFF);
    return out;
}

// The entry pictures belong to the window skin: the skin the script asks for
// (variable 978) brings its own, and the highlighted entry shows its cursor
// picture.
TEST(ChoiceWindow, TheScriptsWindowSkinBringsItsOwnEntryPictures) {
    FrameHarness h(WithStart(std::string("    SetVariable 1, v978, 0, 10\n") + kCrossing));
    ASSERT_TRUE(h.started());
    const std::vector<uint32_t> startCursor = SlotPixels(kChoicePictureCursor);
    ASSERT_FALSE(startCursor.empty());
    RunUntilMenu(h);
    EXPECT_EQ(g_windowSkin.style, 10);
    h.RunFrames(22);
    ASSERT_FALSE(IsChoiceFadeRunning());
    h.Tap(kKeyDown);
    ASSERT_EQ(HighlightedChoiceEntry(), 0);
    EXPECT_TRUE(SlotPixels(kChoicePictureCursor) != startCursor) << "the cursor picture of the start-up skin stayed";
    EXPECT_TRUE(MatchesGolden(h.Screen(), "choice_highlight_skin_10"));
    h.Close();
}

}  // namespace
}  // namespace hs::testing
