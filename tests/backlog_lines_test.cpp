// The backlog screen's line table from hand-made rings: the padding that
// ends a short ring at the bottom of the first page, names, choices, voices
// and links, a full ring, and counts from a save the table cannot hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host/bytes.h"
#include "host/cp932.h"
#include "state/backlog.h"
#include "state/backlog_view.h"
#include "state/novel_page.h"
#include "text/backlog_lines.h"

namespace hs::testing {
namespace {

// The table holds CP932 bytes, so expected text is converted from this source's UTF-8. A
// full-width character takes two bytes, which the byte counts below rely on.
std::string Sj(const std::string& utf8) { return Utf8ToCp932(utf8); }

class BacklogLinesTest : public ::testing::Test {
protected:
    void SetUp() override { ring_->Reset(); view_.Reset(); }
    // Appends a message entry as the recorder leaves it.
    BacklogEntry& Message(const std::string& text, int32_t lines, const std::string& speaker = "", bool voiced = false) {
        // Tests change the returned reference after the append, for fields the parameters do not
        // cover. It names a slot of the ring, so enough later messages wrap round and overwrite
        // it.
        BacklogEntry& e = ring_->entries[ring_->writeIndex];
        e = BacklogEntry();
        std::memcpy(e.text, text.data(), std::min(text.size(), sizeof e.text - 1));
        std::memcpy(e.speaker, speaker.data(), std::min(speaker.size(), sizeof e.speaker - 1));
        e.hasSpeaker = speaker.empty() ? 0 : 1;
        // Taken as given, never counted from the text, so a test can store a count that disagrees
        // with its line breaks.
        e.lineCount = lines;
        e.hasVoiceA = voiced ? 1 : 0;
        // No link is -1, because 0 is a valid keyword entry.
        for (int16_t& l : e.linkId) l = -1;
        ring_->writeIndex = (ring_->writeIndex + 1) % kBacklogEntryCount;
        ring_->count = std::min(ring_->count + 1, kBacklogEntryCount);
        return e;
    }
    static std::string Text(const BacklogLine& l) { return l.text; }
    std::unique_ptr<BacklogRing> ring_ = std::make_unique<BacklogRing>();
    BacklogView view_;
};

TEST_F(BacklogLinesTest, OneMessageEndsAtTheBottomOfTheFirstPage) {
    Message("first\\nsecond", 2, "Aki", true);
    ASSERT_TRUE(BuildBacklogLinesFromRing(*ring_, view_));
    ASSERT_EQ(view_.lines.size(), 16u);
    // One entry takes five lines, so 16 - 5 = 11 empty ones come before it.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Text(view_.lines[size_t(i)]), "") << i;
    EXPECT_EQ(Text(view_.lines[11]), Sj("】") + "Aki" + Sj("【"));
    EXPECT_EQ(view_.lines[11].kind, kBacklogNameLine);
    // A name line belongs to no message, so hovering it finds nothing to replay.
    EXPECT_EQ(view_.lines[11].entry, -1);
    EXPECT_EQ(Text(view_.lines[12]), "first");
    EXPECT_EQ(Text(view_.lines[13]), "second");
    EXPECT_EQ(view_.lines[13].colorIndex, 13) << "a voiced line";
    EXPECT_EQ(view_.lines[13].entry, 0);
    EXPECT_EQ(view_.lines[13].line, 1);
    // Offsets count bytes of the stored text, where the break is a backslash and an n: 5 + 2 = 7,
    // and "second" ends at 7 + 6 = 13.
    EXPECT_EQ(view_.lines[13].start, 7);
    EXPECT_EQ(view_.lines[13].end, 13);
    EXPECT_EQ(Text(view_.lines[15]), "") << "padded to five lines";
}

TEST_F(BacklogLinesTest, CountsGrowBySixLinesAnEntry) {
    for (int n = 1; n <= 4; ++n) {
        Message("m", 1);
        ASSERT_TRUE(BuildBacklogLinesFromRing(*ring_, view_));
        // Five lines an entry and a gap between entries: 5, 11, 17, 23 for one to four, with the
        // first two raised to a page of 16. The view is not reset between rounds, so each build
        // must replace the old lines.
        EXPECT_EQ(view_.lines.size(), size_t(std::max(16, 6 * n - 1))) << n;
    }
    // The second entry starts after an empty line.
    EXPECT_EQ(Text(view_.lines[view_.lines.size() - 6]), "");
    EXPECT_EQ(Text(view_.lines[view_.lines.size() - 5]), Sj("】【")) << "no speaker: an empty name";
    view_.Reset();
    ring_->Reset();
    EXPECT_FALSE(BuildBacklogLinesFromRing(*ring_, view_));
}

TEST_F(BacklogLinesTest, AFullRingShowsItsNewest255) {
    for (int n = 0; n < 300; ++n) Message("m" + std::to_string(n), 1);
    ASSERT_TRUE(BuildBacklogLinesFromRing(*ring_, view_));
    EXPECT_EQ(view_.lines.size(), 6u * 255 - 1);
    EXPECT_EQ(Text(view_.lines[1]), "m45");
    EXPECT_EQ(Text(view_.lines.back()), "") << "the last entry's padding";
    EXPECT_EQ(Text(view_.lines[view_.lines.size() - 4]), "m299");
}

TEST_F(BacklogLinesTest, ChoicesShowEnabledEntriesAndThePickedOne) {
    BacklogEntry& e = Message("", 0);
    e.isChoice = 1;
    e.choiceCount = 3;
    e.pickedChoice = 2;
    e.choiceEnabled[0] = e.choiceEnabled[2] = 1;
    // A choice entry uses its text as fixed slots of kBacklogChoiceTextSize bytes, one for each
    // choice.
    std::memcpy(e.text, "go left", 7);
    // A full 60-byte choice: "3." and it pass the line's 58 bytes.
    std::memset(e.text + 2 * kBacklogChoiceTextSize, 'z', 60);
    ASSERT_TRUE(BuildBacklogLinesFromRing(*ring_, view_));
    EXPECT_EQ(Text(view_.lines[11]), Sj("】選択【"));
    EXPECT_EQ(Text(view_.lines[12]), "1.go left");
    EXPECT_EQ(view_.lines[12].colorIndex, 15);
    // The disabled second choice takes no line, yet the third keeps its number. The pick counts
    // from 0, so 2 is this one and gets its own colour.
    EXPECT_EQ(Text(view_.lines[13]), "3." + std::string(56, 'z'));
    EXPECT_EQ(view_.lines[13].colorIndex, 12);
    EXPECT_EQ(view_.lines[13].entry, -1);
}

TEST_F(BacklogLinesTest, LinesCarryTheirLinksAndWildCountsAreHeld) {
    BacklogEntry& e = Message(std::string(57, 'a') + Sj("あ") + "bc\\nd\\ne\\nf\\ng\\nh", 9, "Aki");
    // Links are stored per byte of the whole text. Both bytes of the pair carry the id, and since
    // the second line starts at byte 57 they become its links 0 and 1.
    e.linkId[57] = e.linkId[58] = 4;
    e.linkId[59] = 900;  // a save's link to no keyword
    e.choiceCount = 1000;
    ASSERT_TRUE(BuildBacklogLinesFromRing(*ring_, view_));
    ASSERT_EQ(view_.lines.size(), 16u);
    // The two-byte character would fill bytes 57 and 58, one past the 58-byte line, and is moved
    // whole rather than split.
    EXPECT_EQ(Text(view_.lines[12]), std::string(57, 'a')) << "the pair goes to the next line";
    EXPECT_EQ(Text(view_.lines[13]), Sj("あ") + "bc");
    EXPECT_EQ(view_.lines[13].links[0], 4);
    EXPECT_EQ(view_.lines[13].links[1], 4);
    EXPECT_EQ(view_.lines[13].links[2], -1);
    EXPECT_EQ(Text(view_.lines[15]), "e") << "a name and four lines fill the entry";

    // Counts from a save: negative, huge, and a write index past the ring.
    e.lineCount = -5;
    ring_->writeIndex = 1000;
    ring_->count = 7000;
    ASSERT_TRUE(BuildBacklogLinesFromRing(*ring_, view_));
    EXPECT_EQ(view_.lines.size(), 6u * 255 - 1);
}

TEST_F(BacklogLinesTest, HoveredLineNamesItsMessage) {
    Message("one", 1);
    Message("two\\nthree", 2, "", true);
    ASSERT_TRUE(BuildBacklogLinesFromRing(*ring_, view_));
    // The hover lookup takes no view and reads the global one, so the table is copied there.
    g_backlogView = view_;
    g_backlogView.first = 0;
    int32_t entry = -1, line = -1;
    // Rows 0 to 4 are padding, 5 to 9 the first entry, 10 the gap, 11 the empty name, 12 "two" and
    // 13 "three".
    g_backlogView.hovered = kBacklogFirstLine + 13;  // "three"
    ASSERT_TRUE(BacklogLineUnderCursor(&entry, &line));
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(line, 1);
    g_backlogView.hovered = kBacklogFirstLine + 10;  // the empty line between them
    EXPECT_FALSE(BacklogLineUnderCursor(&entry, &line));
    g_backlogView.hovered = kBacklogPageUp;
    EXPECT_FALSE(BacklogLineUnderCursor(&entry, &line));
    EXPECT_FALSE(CanScrollBacklogDown());
    g_backlogView.Reset();
}

TEST_F(BacklogLinesTest, PageViewListsTheMessagesOnThePage) {
    Message("old", 1);
    Message(Sj("はい、") + "ok", 1, "Aki");
    Message("last", 1);
    NovelPage page;
    page.messagesOnPage = 2;
    ASSERT_TRUE(BuildBacklogLinesFromPage(*ring_, page, view_));
    ASSERT_EQ(view_.lines.size(), 16u);
    // Unlike the ring's table, the page's starts at the top, has no gaps, turns the name's
    // brackets the usual way and gives a message without speaker no name line.
    EXPECT_EQ(Text(view_.lines[0]), Sj("【") + "Aki" + Sj("】"));
    // The full-width comma comes out as the one-byte half-width comma, 0xA4 in CP932.
    EXPECT_EQ(Text(view_.lines[1]), Sj("はい") + "\xA4" + "ok");
    EXPECT_EQ(Text(view_.lines[2]), "last");
    page.messagesOnPage = 99;  // more than the ring holds
    ASSERT_TRUE(BuildBacklogLinesFromPage(*ring_, page, view_));
    EXPECT_EQ(Text(view_.lines[0]), "old");
    page.messagesOnPage = 0;
    EXPECT_FALSE(BuildBacklogLinesFromPage(*ring_, page, view_));
}

// A speaker with an empty name takes no line on the page, and none in the
// page's view either.
TEST_F(BacklogLinesTest, PageViewGivesAnEmptyNameNoLine) {
    // Message() clears the flag for an empty name, so it is set by hand.
    Message("said", 1).hasSpeaker = 1;
    NovelPage page;
    page.messagesOnPage = 1;
    ASSERT_TRUE(BuildBacklogLinesFromPage(*ring_, page, view_));
    ASSERT_EQ(view_.lines.size(), 16u);
    EXPECT_EQ(Text(view_.lines[0]), "said");
    EXPECT_EQ(Text(view_.lines[1]), "");
}

}  // namespace
}  // namespace hs::testing
