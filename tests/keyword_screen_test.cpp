// The keyword dictionary's screens as the player works them through real
// frames over the demo's dictionary: a link in the message opens its entry,
// the entry's links and page buttons lead on, the list is walked by keys,
// mouse and wheel, and damaged pictures or a damaged tips.dat open nothing
// and leave the game going.
#include <gtest/gtest.h>

#include "host/bytes.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "platform/screen_geometry.h"
#include "platform/small_data.h"
#include "platform/surface_slots.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/keyword_screen.h"
#include "screens/screen_frame.h"
#include "screens/screen_pictures.h"
#include "script/game.h"
#include "state/keyword_links.h"
#include "state/keyword_screens.h"
#include "state/keyword_states.h"
#include "state/message_state.h"
#include "state/screen_modes.h"
#include "tests/support/frame_harness.h"
#include "tests/support/pointer_clicks.h"
#include "tests/support/line_shown.h"
#include "tests/support/temp_home.h"
#include "text/keyword_dictionary.h"
#include "text/message_window.h"
#include "text/text_fade.h"
#include "tools/writers/archive_writer.h"
#include "tools/writers/small_data_writer.h"
#include "tools/writers/yip_writer.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hs::testing {
namespace {

// On the novel page, where links are drawn: a message with the demo's link
// to its keyword 1, another, then the script rests.
const char* const kLinkedLine = R"(
    SetNovelMode 1
    ShowMessage 1, 0, 0, "あ、%TS001流れ星%TEが見えた。%K"
    ShowMessage 2, 0, 0, "次の行です。%K"
idle:
    YieldFrame
    Jump idle
)";

bool EntryUp() { return g_screenModes.keywordEntryOpen && !IsTransitionActive(); }
bool ListUp() { return g_screenModes.keywordListOpen && !IsTransitionActive(); }
bool BackInGame() { return !IsSystemScreenOpen() && !g_compositor.ScreenReturning && !IsTransitionActive(); }

// The middle of the first drawn link to `keyword`.
bool LinkPoint(int32_t keyword, Point* at) {
    for (const LinkHotspot& h : g_linkHotspots.hotspots)
        if (h.keywordId == keyword) {
            *at = Point{(h.rect.left + h.rect.right) / 2, (h.rect.top + h.rect.bottom) / 2};
            return true;
        }
    return false;
}

// A 16 x 16 8-bit container: an id mask of the wrong size.
std::vector<uint8_t> SmallMask() {
    YipSourceFrame f;
    f.width = f.height = 16;
    f.planes.assign(256, 1);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(BuildYipContainer(kYipfTag, 8, {f}, &out, &error)) << error;
    return out;
}

class KeywordScreenFrames : public ::testing::Test {
protected:
    explicit KeywordScreenFrames(HarnessOptions options = WithStart(kLinkedLine, {{"MsgSpeed", 2}}))
        : h(std::move(options)) {}

    FrameHarness h;

    void MoveTo(Point p) { PointTo(h, WindowPoint(p)); }
    void Click(Point p, int button = 0) { ClickAt(h, WindowPoint(p), button); }
    void ClickItem(const std::function<int32_t(int32_t, int32_t)>& hit, int32_t id) {
        Point at;
        ASSERT_TRUE(FindMiddle(hit, id, at)) << "item " << id;
        Click(at);
    }
    // The first line's link clicked, its entry up.
    void OpenEntryFromTheMessage() {
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        Point link;
        ASSERT_TRUE(LinkPoint(1, &link)) << "the message's link is drawn";
        Click(link);
        ASSERT_TRUE(h.RunUntil(EntryUp, 60));
    }
};

TEST_F(KeywordScreenFrames, AClickOnALinkOpensItsEntryWhoseLinksAndPagesLeadOn) {
    ASSERT_NO_FATAL_FAILURE(OpenEntryFromTheMessage());
    EXPECT_TRUE(g_compositor.paused) << "the game clock stands under the entry";
    EXPECT_EQ(Text(), "あ、流れ星が見えた。") << "the click on the link did not move the message on";
    const KeywordEntryState& e = g_keywordEntry;
    EXPECT_EQ(e.keyword, 1);
    EXPECT_EQ(e.page, 0);
    EXPECT_EQ(e.pageCount, 2);
    EXPECT_EQ(e.fromList, 0);
    EXPECT_EQ(GetKeywordState(1), kKeywordRead);
    EXPECT_EQ(GetKeywordState(2), kKeywordMet) << "the page's link marks its keyword met";
    EXPECT_TRUE(SlotSurface(kScreenFrameSlotFirst + 12)) << "all 13 frames are loaded";
    EXPECT_TRUE(SlotSurface(kKeywordEntryTextSlot)) << "and the text layer above them";
    h.RunFrames(2);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "keyword_entry"));

    // One page before the first: only the next page's button answers.
    Point at;
    EXPECT_FALSE(FindMiddle(HitTestKeywordEntry, kEntryPreviousPage, at));
    ClickItem(HitTestKeywordEntry, kEntryNextPage);
    ASSERT_TRUE(h.RunUntil([] { return g_keywordEntry.page == 1 && !g_screenModes.screenRedraw; }, 10));
    EXPECT_FALSE(FindMiddle(HitTestKeywordEntry, kEntryNextPage, at)) << "the last page";
    EXPECT_TRUE(FindMiddle(HitTestKeywordEntry, kEntryPreviousPage, at));

    // The second page links keyword 3: its entry's first page shows.
    Point link;
    ASSERT_TRUE(LinkPoint(3, &link));
    Click(link);
    ASSERT_TRUE(h.RunUntil([] { return g_keywordEntry.keyword == 3 && !g_screenModes.screenRedraw; }, 10));
    EXPECT_EQ(e.page, 0);
    EXPECT_EQ(GetKeywordState(3), kKeywordRead);
    EXPECT_TRUE(g_screenModes.keywordEntryOpen) << "the same screen, without another wipe";
    EXPECT_FALSE(IsTransitionActive());

    // Back to the game from the entry's button: the return wipe, then the
    // clock runs again and the message is where it was.
    ClickItem(HitTestKeywordEntry, kEntryBack);
    ASSERT_TRUE(h.RunUntil(BackInGame, 60));
    EXPECT_FALSE(g_compositor.paused);
    EXPECT_FALSE(SlotSurface(kScreenFrameSlotFirst)) << "the entry's pictures are freed";
    EXPECT_FALSE(SlotSurface(kKeywordEntryTextSlot));
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    EXPECT_TRUE(LinkPoint(1, &link)) << "the message's link is drawn again";
    h.Tap(kKeyReturn);
    EXPECT_TRUE(h.RunUntil([] { return Text() == "次の行です。"; }));
}

TEST_F(KeywordScreenFrames, TheListIsWalkedByKeysMouseAndWheelAndLeadsBackToAnEntry) {
    ASSERT_NO_FATAL_FAILURE(OpenEntryFromTheMessage());
    // Cancel goes to the list at the keyword's own tab, its word first.
    h.Tap(kKeySpace);
    ASSERT_TRUE(h.RunUntil(ListUp, 60));
    const KeywordListState& l = g_keywordList;
    EXPECT_EQ(l.category, 0);
    EXPECT_EQ(l.firstRow, 1);
    EXPECT_TRUE(g_compositor.paused) << "going between the screens keeps the clock standing";
    ASSERT_TRUE(g_tipsData);
    EXPECT_EQ(Cp932ToUtf8(KeywordListRowText(*g_tipsData, 0, 1)), "流れ星");
    EXPECT_EQ(KeywordListRowText(*g_tipsData, 0, 4), "????????") << "a word not met: a '?' a byte";
    EXPECT_EQ(Cp932ToUtf8(KeywordListRowText(*g_tipsData, 0, 2)), "夜灯の丘") << "met through the entry's link";
    h.RunFrames(2);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "keyword_list"));

    // Rows hold words 1-4 of the tab: four rows answer, the fifth not.
    Point at;
    EXPECT_TRUE(FindMiddle(HitTestKeywordList, kListFirstRow + 3, at));
    EXPECT_FALSE(FindMiddle(HitTestKeywordList, kListFirstRow + 4, at));
    EXPECT_FALSE(FindMiddle(HitTestKeywordList, kListFirstTab, at)) << "the tab shown";
    EXPECT_TRUE(FindMiddle(HitTestKeywordList, kListScrollUp, at));

    // The keys move the cursor even though the mouse was used last.
    struct Step {
        KeyCode key;
        int32_t hovered;
    } steps[] = {
        {kKeyDown, kListFirstRow},          // nothing hovered: the first cell that answers
        {kKeyDown, kListFirstRow + 1},
        {kKeyRight, kListFirstRow + 2},     // nothing right of it: the rows below, from the right
        {kKeyUp, kListFirstRow + 1},
        {kKeyUp, kListFirstRow},
        {kKeyPageDown, kListScrollUp},      // Page Down as Right, along its row
        {kKeyPageUp, kListFirstRow},        // Page Up as Left
        {kKeyLeft, kListFirstRow},          // the tab shown is passed over: a dead end
    };
    for (const Step& s : steps) {
        h.Tap(s.key);
        EXPECT_EQ(l.hovered, s.hovered) << "key " << int(s.key);
    }

    // The wheel moves one row a turn, down to the tab's last word.
    for (int turn = 0; turn < 6; ++turn) RouteMouseHover(400, 300, -1);
    EXPECT_EQ(l.firstRow, 4) << "the last word is the first row";
    RouteMouseHover(400, 300, 1);
    EXPECT_EQ(l.firstRow, 3);
    h.RunFrames(1);

    // Another tab: its words from the first row.
    ClickItem(HitTestKeywordList, kListFirstTab + 1);
    EXPECT_EQ(l.category, 1);
    EXPECT_EQ(l.firstRow, 0);
    EXPECT_TRUE(FindMiddle(HitTestKeywordList, kListFirstRow + 1, at));
    EXPECT_FALSE(FindMiddle(HitTestKeywordList, kListFirstRow + 2, at)) << "tab 1 holds two words";

    // A met word opens its entry; Cancel there comes back to the same rows.
    ClickItem(HitTestKeywordList, kListFirstRow + 1);
    ASSERT_TRUE(h.RunUntil(EntryUp, 60));
    EXPECT_EQ(g_keywordEntry.keyword, 2);
    EXPECT_EQ(g_keywordEntry.fromList, 1);
    // The list comes back on the keyword's own tab (the first that lists
    // it), the rows as they were.
    h.Tap(kKeySpace);
    ASSERT_TRUE(h.RunUntil(ListUp, 60));
    EXPECT_EQ(l.category, 0);
    EXPECT_EQ(l.firstRow, 0);

    // The right button leaves the list for the game.
    MoveTo(Point{400, 10});
    h.MouseButton(1, true);
    h.RunFrames(1);
    h.MouseButton(1, false);
    ASSERT_TRUE(h.RunUntil(BackInGame, 60));
    EXPECT_FALSE(g_compositor.paused);
    EXPECT_FALSE(SlotSurface(kKeywordListTextSlot));
    EXPECT_TRUE(h.RunUntil(LineShownWhole));
}

TEST(KeywordScreenDamage, DamagedPicturesOpenNothingAndTheGameGoesOn) {
    struct Damage {
        const char* name;
        std::vector<uint8_t> bytes;
        bool entryOpens;  // the list's picture is damaged: the entry opens, the list not
    } damages[] = {
        {"key_d.yip", {'Y', 'I', 'P', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}, false},
        {"key_d.msk", std::vector<uint8_t>(64, 0xA5), false},
        {"key_di.msk", {'Y', 'I', 'P', 'F', 0, 0}, false},
        // An 8-bit picture of another size than the entry's background.
        {"key_di.msk", SmallMask(), false},
        {"key_w.yip", {'Y', 'I', 'P', 'F', 1, 0, 0, 0}, true},
        {"key_w.msk", std::vector<uint8_t>(64, 0xA5), true},
        {"key_wi.msk", SmallMask(), true},
    };
    for (Damage& d : damages) {
        FrameHarness h(WithStart(kLinkedLine));
        ASSERT_TRUE(WriteArchive(h.data.Path("CHIP+.ARC"), {{d.name, d.bytes}}, nullptr)) << d.name;
        // Read whole at the start: let go, so that the opening reads the damaged files.
        ForgetKeptScreenPictures();
        ASSERT_TRUE(h.RunUntil(LineShownWhole)) << d.name;
        Point link;
        ASSERT_TRUE(LinkPoint(1, &link)) << d.name;
        ClickAt(h, WindowPoint(link));
        h.RunFrames(2);
        if (d.entryOpens) {
            ASSERT_TRUE(h.RunUntil(EntryUp, 60)) << d.name;
            h.Tap(kKeySpace);
        }
        ASSERT_TRUE(h.RunUntil(BackInGame, 60)) << d.name;
        EXPECT_FALSE(g_screenModes.keywordEntryOpen) << d.name;
        EXPECT_FALSE(g_screenModes.keywordListOpen) << d.name;
        EXPECT_FALSE(g_compositor.paused) << d.name;
        int32_t w = 0, ht = 0;
        for (int32_t s = kScreenFrameSlotFirst; s <= kScreenFrameSlotLast; ++s)
            EXPECT_EQ(GetSlotSize(s, &w, &ht), 0) << d.name << " slot " << s;
        if (!d.entryOpens) {
            EXPECT_EQ(GetSlotSize(kScreenSnapshotSlot, &w, &ht), 0) << d.name;
        }
        // The game goes on: the message moves on.
        ASSERT_TRUE(h.RunUntil(LineShownWhole)) << d.name;
        h.Tap(kKeyReturn);
        EXPECT_TRUE(h.RunUntil([] { return Text() == "次の行です。"; })) << d.name;
        h.Close();
    }
}

// ---- A damaged dictionary ----------------------------------------------------------

// The dictionary behind the message's link: keyword 1 with a page linking 2.
std::vector<uint8_t> SmallTips(const std::string& page = "夜の%TS002丘%TEから見える。") {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(TipsFromText("entry 1\ntitle 流れ星\npage " + page + "\nentry 2\ntitle 丘\npage 丘。\ntab 0: 1 2\n",
                             &out, &error))
        << error;
    return out;
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (at + 4 <= b.size()) StoreU32(b.data() + at, v);
}

// Where the file's fields lie: the blob's length last, before it the page
// counts, before those the entry offsets; the tab tables after the blob.
size_t PageCountAt(const std::vector<uint8_t>& b, int32_t keyword) {
    return b.size() - 4 - 4 * size_t(kTipsEntryCount) + 4 * size_t(keyword);
}
size_t OffsetAt(const std::vector<uint8_t>& b, int32_t keyword) {
    return b.size() - 4 - 8 * size_t(kTipsEntryCount) + 4 * size_t(keyword);
}
size_t BlobSize(const std::vector<uint8_t>& b) { return LoadU32(b.data() + b.size() - 4); }

TEST(KeywordScreenDamage, ADamagedDictionaryOpensNothingOrWhatItHoldsAndTheGameGoesOn) {
    std::string wide;
    for (int i = 0; i < 700; ++i) wide += "⑩";  // each narrowed to three spaces
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool opens;
    } cases[] = {
        {"a sound dictionary", [](std::vector<uint8_t>&) {}, true},
        {"four bytes short of anything", [](std::vector<uint8_t>& b) { b.resize(3); }, false},
        {"a blob past the file", [](std::vector<uint8_t>& b) { PutU32(b, b.size() - 4, 0xFFFFFF00u); }, false},
        {"a tab count past the file",
         [](std::vector<uint8_t>& b) { PutU32(b, BlobSize(b), 0x40000000u); }, false},
        {"a table naming a keyword outside the dictionary",
         [](std::vector<uint8_t>& b) { PutU32(b, BlobSize(b) + 4, 9999); }, false},
        {"a wild page count", [](std::vector<uint8_t>& b) { PutU32(b, PageCountAt(b, 1), 0xFFFFFFFFu); }, true},
        {"an entry offset past the blob", [](std::vector<uint8_t>& b) { PutU32(b, OffsetAt(b, 1), 0x7FFFFFF0u); },
         true},
        {"a page that narrows past its buffer",
         [wide](std::vector<uint8_t>& b) { b = SmallTips(wide + "%TS002丘%TE"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data{"hs_keyword_data"};
        for (const auto& e : std::filesystem::directory_iterator(DemoDataDir()))
            if (e.path().filename() != "tips.dat")
                std::filesystem::create_symlink(e.path(), std::filesystem::path(data.str()) / e.path().filename());
        std::vector<uint8_t> tips = SmallTips();
        c.damage(tips);
        ASSERT_TRUE(WriteFileAtomic(data.Path("tips.dat"), tips.data(), tips.size()));
        HarnessOptions o = WithStart(kLinkedLine);
        o.dataDir = data.str();
        FrameHarness h(std::move(o));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        Point link;
        ASSERT_TRUE(LinkPoint(1, &link));
        ClickAt(h, WindowPoint(link));
        h.RunFrames(2);
        EXPECT_EQ(h.RunUntil(EntryUp, 60), c.opens);
        if (c.opens) {
            // Every page button and the list, then back to the game.
            h.Tap(kKeyDown);
            h.Tap(kKeyReturn);
            h.RunFrames(2);
            EXPECT_LE(g_keywordEntry.page, 1);
            h.Tap(kKeySpace);
            ASSERT_TRUE(h.RunUntil(ListUp, 60));
            h.Tap(kKeySpace);
        }
        ASSERT_TRUE(h.RunUntil(BackInGame, 60));
        EXPECT_FALSE(g_compositor.paused);
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        h.Tap(kKeyReturn);
        EXPECT_TRUE(h.RunUntil([] { return Text() == "次の行です。"; }));
        h.Close();
    }
}

}  // namespace
}  // namespace hs::testing
