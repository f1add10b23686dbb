// Nothing of a mode that has ended is drawn after it, seen through real
// frames: the title's entries once the story has begun, the message window
// over the title that follows the story's last choice, and the window or a
// picked choice over a movie that covers the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/movie.h"
#include "platform/surface_slots.h"
#include "scene/transition.h"
#include "script/choice_menu.h"
#include "state/script_state.h"
#include "state/script_variables.h"
#include "state/transition_state.h"
#include "tests/support/frame_harness.h"
#include "tests/support/line_shown.h"
#include "tests/support/title_menu.h"
#include "text/choice_window.h"

namespace hs::testing {
namespace {

uint32_t Pixel(const Surface& s, int32_t x, int32_t y) { return s.GetPixel(x, y) & 0xFFFFFF; }

// Pixels of `area` where the screen image differs from the shown page: what
// was drawn over the composed scene there.
int DrawnOverScene(const FrameHarness& h, const Rect& area) {
    const Surface* page = SlotSurface(g_transitionState.shownPage);
    if (!page) return -1;
    const Surface& screen = h.Screen();
    int n = 0;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x) n += Pixel(screen, x, y) != Pixel(*page, x, y);
    return n;
}

bool InScript(const char* name) { return std::strcmp(g_scriptState.name, name) == 0; }

// A new game picked on the title: the story's opening moves its scene for
// seconds (the characters walk in, the sky zooms), and none of its frames
// shows the title's entries fading out over it.
TEST(ModeChangeFrames, TheTitlesEntriesAreNotDrawnOverTheStory) {
    FrameHarness h;
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(PickOnTitle(h, kTitleNewGame));
    int framesOfStory = 0, worst = 0;
    // Until the count has begun under the greeting, the tweens long over.
    ASSERT_TRUE(h.RunUntil(
        [&] {
            if (InScript("story") && !IsTransitionActive()) {
                ++framesOfStory;
                worst = std::max(worst, DrawnOverScene(h, kChoiceArea));
            }
            return g_scriptVariables.values[100] >= 2;
        },
        900));
    EXPECT_GT(framesOfStory, 250) << "the story's opening was watched";
    EXPECT_EQ(worst, 0) << "pixels drawn over the story's scene where the title's entries stood";
    EXPECT_FALSE(IsChoiceFadeRunning());
}

// The story's last choice goes to the title, which offers its own entries:
// once its wipe is over, the title shows no message window (the newest
// record of the backlog is the choice just made, no line to show again).
TEST(ModeChangeFrames, TheTitleAfterTheStorysLastChoiceShowsNoWindow) {
    FrameHarness h(WithStart(R"(
    LoadBackgroundScript 0, 0, 0, 0, "sky"
    StartTransitionScript 25, 300, 0
    ShowMessage 1, 0, 0, "これでおしまい。%K"
    ShowChoices {11, "タイトルへ", 1, goto "title"}
)",
                             {{"MsgSpeed", 4}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole, 600));
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return IsChoiceMenuOpen() && !IsChoiceFadeRunning(); }, 120));
    h.Tap(kKeyDown);
    h.Tap(kKeyReturn);
    const Rect belowChoices{0, kChoiceArea.bottom, 800, 600};
    int framesOfTitle = 0, worst = 0;
    ASSERT_TRUE(h.RunUntil(
        [&] {
            if (InScript("title") && !IsTransitionActive()) {
                ++framesOfTitle;
                worst = std::max(worst, DrawnOverScene(h, belowChoices));
            }
            return TitleOfferShown();
        },
        300));
    h.RunFrames(30);
    worst = std::max(worst, DrawnOverScene(h, belowChoices));
    EXPECT_GT(framesOfTitle, 10);
    EXPECT_EQ(worst, 0) << "pixels of a message window over the title";
}

// A movie that covers the screen, played after a line or after a pick: each
// of its frames is the movie's one colour, with neither the line's window
// closing nor the picked choice fading out over it.
TEST(ModeChangeFrames, AMovieOverTheScreenShowsNothingOfWhatCameBefore) {
    struct Case {
        const char* name;
        bool pick;  // the movie follows a choice, not a line's click
        const char* script;
    };
    const Case cases[] = {
        {"after a line", false, R"(
    LoadBackgroundScript 0, 0, 0, 0, "sky"
    StartTransitionScript 25, 300, 0
    ShowMessage 1, 0, 0, "映像が始まります。%K"
    PlayMovie 1, "demo.mpg"
idle:
    YieldFrame
    Jump idle
)"},
        {"after a pick", true, R"(
    LoadBackgroundScript 0, 0, 0, 0, "sky"
    StartTransitionScript 25, 300, 0
    ShowMessage 1, 0, 0, "映像を見ますか。"
    ShowChoices {1, "見る", 1, jump movie} {2, "見る", 1, jump movie}
movie:
    PlayMovie 1, "demo.mpg"
idle:
    YieldFrame
    Jump idle
)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameHarness h(WithStart(c.script, {{"MsgSpeed", 4}}));
        ASSERT_TRUE(h.started());
        if (c.pick) {
            ASSERT_TRUE(h.RunUntil([] { return IsChoiceMenuOpen() && !IsChoiceFadeRunning(); }, 600));
            h.Tap(kKeyDown);  // the first entry lit
        } else {
            ASSERT_TRUE(h.RunUntil(LineShownWhole, 600));
        }
        h.Tap(kKeyReturn);
        int framesOfMovie = 0, worst = 0;
        ASSERT_TRUE(h.RunUntil(
            [&] {
                if (g_movie.playMode == 2) {
                    ++framesOfMovie;
                    const Surface& s = h.Screen();
                    const uint32_t colour = Pixel(s, 400, 60);
                    int off = 0;
                    for (int32_t y = 0; y < 600; y += 2)
                        for (int32_t x = 0; x < 800; x += 2) off += Pixel(s, x, y) != colour;
                    worst = std::max(worst, off);
                }
                return framesOfMovie >= 30;
            },
            300));
        EXPECT_EQ(worst, 0) << "pixels of another colour than the movie's";
        h.Close();
    }
}

}  // namespace
}  // namespace hs::testing
