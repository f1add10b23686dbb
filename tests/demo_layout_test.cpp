// Where the demo puts things, as the player sees them: the mark of the door
// pointed at stands over that door, and nothing else looks like one; Toko's
// face beside the window stands whole on the screen and leaves her lines
// uncovered; the screen below the doors holds still; the dictionary's words
// are all in inks that read on its dark page.
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/small_data.h"
#include "platform/surface_slots.h"
#include "scene/transition.h"
#include "script/image_map.h"
#include "script/message_decide.h"
#include "script/script_file.h"
#include "tests/support/frame_harness.h"
#include "tests/support/temp_home.h"
#include "tests/support/title_menu.h"
#include "state/keyword_states.h"
#include "state/message_state.h"
#include "text/keyword_dictionary.h"
#include "text/message_text_draw.h"
#include "text/message_window.h"
#include "text/text_colors.h"
#include "text/text_fade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hs::testing {
namespace {

// The mark's own colour, drawn through its mask as it is.
constexpr uint32_t kMarkColour = 0xFFE65A;

struct Box {
    int32_t left = 800, top = 600, right = -1, bottom = -1;  // right, bottom inclusive
    bool empty() const { return right < left; }
};

// Where the screen shows the mark's colour.
Box MarkOnScreen(const Surface& screen) {
    Box b;
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x)
            if ((screen.GetPixel(x, y) & 0xFFFFFF) == kMarkColour) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// The door's region in the image map's mask.
Box DoorRegion(int32_t id) {
    Box b;
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x)
            if (HitTestImageMap(x, y) == id) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// The doors called as START calls them: the two characters stand where
// their walk-in ends, the first with the greeting's mark beside her head,
// and the lantern flickers.
const char* const kToTheDoors =
    "    LoadBackgroundScript 0, 100, 0, 0, \"sky\"\n"
    "    LoadPictureLayerScript 0, 140, 240, 0, 0, 0, \"chara_a\"\n"
    "    LoadPictureLayerScript 1, 480, 240, 0, 0, 0, \"chara_b\"\n"
    "    ShowSpriteOverlay 0, 150, -20, \"mark\"\n"
    "    LoadLayerAnimationScript 4, 340, 420, 0, \"lamp\"\n"
    "    StartAnimationSequence 4, 0, 0\n"
    "    StartTransitionScript 25, 100, 0\n"
    "    CallScript \"doors\"\n"
    "stay:\n"
    "    Yield\n"
    "    Jump stay\n";

TEST(DemoLayout, TheMarkOfTheDoorPointedAtStandsOverThatDoor) {
    FrameHarness h(WithStart(kToTheDoors));
    ASSERT_TRUE(h.started());
    for (int frame = 0; frame < 600 && !(g_imageMap.loaded && !IsTransitionActive()); ++frame) ASSERT_TRUE(h.RunFrames(1));
    ASSERT_TRUE(g_imageMap.loaded) << "the doors never opened for choosing";
    EXPECT_TRUE(MarkOnScreen(h.Screen()).empty()) << "no door pointed at yet, and the greeting's mark put away";
    // The cursor keys walk the doors left to right.
    Box before;
    for (int32_t door = 1; door <= 3; ++door) {
        h.Tap(kKeyRight);
        // The scene is drawn again with the lantern's next flame.
        Box mark = MarkOnScreen(h.Screen());
        for (int frame = 0; frame < 60 && (mark.empty() || mark.left == before.left); ++frame) {
            ASSERT_TRUE(h.RunFrames(1));
            mark = MarkOnScreen(h.Screen());
        }
        before = mark;
        ASSERT_EQ(g_imageMap.hoveredId, door);
        ASSERT_FALSE(mark.empty()) << "door " << door << " shows no mark";
        const Box region = DoorRegion(door);
        ASSERT_FALSE(region.empty());
        const int32_t markMiddle = (mark.left + mark.right) / 2, doorMiddle = (region.left + region.right) / 2;
        EXPECT_LE(std::abs(markMiddle - doorMiddle), 4) << "door " << door << ": the mark stands over its middle";
        EXPECT_LT(mark.bottom, region.top) << "door " << door << ": the mark stands above it";
        EXPECT_GE(mark.top, 0);
        EXPECT_LT(mark.right - mark.left, 60) << "door " << door << ": one mark only";
    }
    h.Close();
}

// The doors' picture is the whole screen: while the lantern flickers and the
// scene is drawn again into one page and then the other, the band below the
// doors and above the window holds still.
TEST(DemoLayout, TheScreenBelowTheDoorsHoldsStill) {
    FrameHarness h(WithStart(kToTheDoors));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return g_imageMap.loaded && !IsTransitionActive(); }, 600));
    const auto band = [&] {
        std::vector<uint32_t> px;
        for (int32_t y = 360; y < 378; ++y)
            for (int32_t x = 0; x < 800; ++x) px.push_back(h.Screen().GetPixel(x, y) & 0xFFFFFF);
        return px;
    };
    const std::vector<uint32_t> first = band();
    int changed = 0;
    for (int frame = 0; frame < 120; ++frame) {
        ASSERT_TRUE(h.RunFrames(1));
        if (band() != first) ++changed;
    }
    EXPECT_EQ(changed, 0) << "frames in 120 whose band below the doors differs from the first";
    h.Close();
}

// Text under the face: a pixel of the message text (its coverage plane, in
// the window's coordinates) where the face, standing at window x - 47,
// y + 8, shows (its mask).
bool TextUnderTheFace() {
    const MaskPlane& face = g_messageWindow.faceMask;
    const uint8_t* text = MessageTextPlane();
    if (!face.plane || !text) return false;
    for (int32_t fy = 0; fy < face.height; ++fy)
        for (int32_t fx = 0; fx < face.width; ++fx) {
            const int32_t x = fx - 47, y = fy + 8;
            if (x < 0 || x >= 800 || y < 0 || y >= 222) continue;
            if (face.plane[size_t(fy) * size_t(face.width) + size_t(fx)] != 0 && text[size_t(y) * 800 + size_t(x)] != 0)
                return true;
        }
    return false;
}

// Pixels of the face (its mask) that the screen's edges cut off, the face
// standing at window x - 47, y + 8 with the window where the game puts it.
int32_t FaceOffTheScreen() {
    const MaskPlane& face = g_messageWindow.faceMask;
    int32_t wx = 0, wy = 0;
    GetMessageWindowPos(wx, wy);
    int32_t cut = 0;
    for (int32_t fy = 0; fy < face.height; ++fy)
        for (int32_t fx = 0; fx < face.width; ++fx) {
            const int32_t x = wx - 47 + fx, y = wy + 8 + fy;
            if (face.plane[size_t(fy) * size_t(face.width) + size_t(fx)] != 0 && (x < 0 || x >= 800 || y < 0 || y >= 600))
                ++cut;
        }
    return cut;
}

TEST(DemoLayout, TokosFaceLeavesHerLinesUncovered) {
    FrameHarness h;
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(StartNewGame(h));
    int linesBesideTheFace = 0;
    std::string last;
    for (int frame = 0; frame < 3000 && g_scriptState.name != std::string("greet"); ++frame) {
        ASSERT_TRUE(h.RunFrames(1));
        LeaveSaveScreen(h);
        const MessageState& m = g_messageState;
        if (!m.messageActive || !m.revealComplete || IsTextFadeActive()) continue;
        if (g_messageWindow.face.loaded && last != m.text) {
            last = m.text;
            ++linesBesideTheFace;
            EXPECT_FALSE(TextUnderTheFace()) << "line " << linesBesideTheFace << " begins under her face";
            EXPECT_EQ(FaceOffTheScreen(), 0) << "line " << linesBesideTheFace << ": pixels of her face off the screen";
        }
        if (m.waitingForClick && m.clickWaitAtEnd) DecideMessage();
    }
    EXPECT_EQ(linesBesideTheFace, 3) << "her two lines and the one that grows";
    h.Close();
}

// The dictionary's page is dark: a word in one of the message window's dark
// inks (the brightest channel of its fill under 0xA0: colour 0, the window's
// own, and 1 and 14) shows only its outline. Every character of every page
// of the demo's dictionary is in a light ink.
TEST(DemoLayout, EveryWordOfTheDictionaryReadsOnItsPage) {
    std::ifstream in(DemoDataDir() + "/tips.dat", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TipsData tips;
    ASSERT_TRUE(ParseTipsData(bytes.data(), bytes.size(), tips));
    const auto light = [](int32_t colour) {
        const uint32_t top = TextColorPalette[colour & 15].top;
        return std::max({top & 0xFF, top >> 8 & 0xFF, top >> 16 & 0xFF}) >= 0xA0;
    };
    int32_t pages = 0;
    for (int32_t keyword = 0; keyword < kKeywordCount; ++keyword) {
        KeywordEntryPage p;
        for (int32_t page = 0; LoadKeywordEntryPage(tips, keyword, page, &p) && page < p.pageCount; ++page) {
            ++pages;
            for (size_t i = 0; i < p.body.text.size(); ++i)
                EXPECT_TRUE(light(p.body.colors[i])) << "keyword " << keyword << " page " << page << " byte " << i
                                                     << " in colour " << int(p.body.colors[i]);
        }
    }
    EXPECT_GE(pages, 7) << "the demo's dictionary read whole";
    g_keywordStates.Reset();
}

}  // namespace
}  // namespace hs::testing
