// The novel page: messages written one under another with their names and
// links, the page rebuilt whole from the backlog exactly as it was drawn
// piece by piece, and the line positions of the messages on it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "platform/render_device.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "script/backlog.h"
#include "state/keyword_links.h"
#include "state/message_record.h"
#include "state/message_transitions.h"
#include "state/novel_page.h"
#include "state/system_planes.h"
#include "state/wait_flags.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_font.h"
#include "text/keyword_links.h"
#include "text/message_pipeline.h"
#include "text/novel_text.h"
#include "text/text_fade.h"
#include "text/text_render.h"
#include "text/typewriter.h"

namespace hs {
namespace {

// Fixture that plays the text instruction's part without the script interpreter. Show fills the
// global message record, lays it out and records it in the backlog; Reveal runs frames on a fake
// clock until the message is whole; Dismiss adds its lines to the page, which is what moves the
// next message down. The tests then read the page's text plane and the link hotspots. Since the
// state is global, SetUp and TearDown both reset it, and the calls must come in the order Show,
// Reveal, Dismiss.
class NovelPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_settings;
        g_settings.values[kMsgSpeed] = 0;
        g_settings.values[kFontEdge] = 0;
        g_settings.values[kEffectSkip] = 0;
        g_waitFlags.inputLock = 0;
        ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 0), 1);
        for (int32_t s : {slot::kScreenImage, slot::kWork5, slot::kNovelPage, slot::kWork7})
            ASSERT_EQ(CreateSlotSurface(s, 800, 600), 1);
        // Same size as the surfaces, and the size Plane() assumes when it copies 800 * 600 bytes.
        ASSERT_TRUE(MakeMaskPlane(800, 600, g_systemPlanes.novelPage));
        UseGlyphOutlines = 1;
        SetClock(&clock_);
        g_backlog.Reset();
        g_novelPage.Reset();
        // Set after Reset so that these values are the ones the test runs with.
        g_novelPage.displayMode = g_novelPage.novelMode = 2;
        g_typewriter.Reset();
        ClearTextFadeRegions();
        ClearLinkHotspots();
    }
    void TearDown() override {
        // The global clock points at a member of this fixture, so it must be let go before the
        // fixture is destroyed.
        SetClock(nullptr);
        g_systemPlanes.novelPage = MaskPlane();
        g_settings = saved_;
        g_messageRecord.Reset();
        g_typewriter.Reset();
        g_backlog.Reset();
        g_novelPage.Reset();
        ClearTextFadeRegions();
        ClearLinkHotspots();
        ReleaseRenderDevice();
    }
    // A message as the text instruction starts it in novel mode.
    void Show(const std::string& text, const std::string& speaker = "") {
        MessageState& m = g_messageRecord;
        if (g_novelPage.messagesOnPage == 0) m.clearRequest = 1;
        ResetMessageForNewText(m, 0, 15, 0);
        // The copy below brings no terminator; the zeroed buffer supplies it, as long as the text
        // is shorter than the field.
        std::memset(m.text, 0, sizeof m.text);
        std::memcpy(m.text, text.data(), text.size());
        std::memset(m.speaker, 0, sizeof m.speaker);
        std::memcpy(m.speaker, speaker.data(), speaker.size());
        m.hasSpeaker = speaker.empty() ? 0 : 1;
        RunTextPipeline(m);
        ResetMessageReveal();
        m.waitingForClick = m.messageActive = 1;
        // Counted only now, because the check at the top of Show takes a count of zero to mean the
        // first message of a page.
        ++g_novelPage.messagesOnPage;
        RecordBacklog(kBacklogMessage, nullptr, 0, 0, 0);
    }
    // Frames until the message is all there.
    void Reveal() {
        // The limit turns a reveal that never completes into a failure instead of a hang: 2000
        // frames of 15 ms are 30 seconds of fake time.
        for (int frames = 0; !g_messageState.revealComplete && frames < 2000; ++frames) {
            clock_.Advance(15);
            DrawNovelText(1, 0, 15);
        }
        ASSERT_TRUE(g_messageState.revealComplete);
    }
    // lineIndex counts from zero, hence the one added.
    void Dismiss() { g_novelPage.linesUsed += g_messageState.lineIndex + 1; }
    // Returns a copy, so a page kept from before a redraw is not changed by it.
    std::vector<uint8_t> Plane() const {
        const uint8_t* p = NovelTextPlane();
        return std::vector<uint8_t>(p, p + 800 * 600);
    }
    // Counts the rows from top up to but not including bottom that hold a nonzero byte; the break
    // lets a row count once however much ink it has.
    static int32_t RowsWithInk(const std::vector<uint8_t>& plane, int32_t top, int32_t bottom) {
        int32_t rows = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = 0; x < 800; ++x)
                if (plane[size_t(y) * 800 + size_t(x)]) {
                    ++rows;
                    break;
                }
        return rows;
    }

    GameSettings saved_;
    FakeClock clock_{1000};
    testing::FakeFontService fonts_;
    // Declared after fonts_, whose address it takes, so it is destroyed first.
    testing::ScopedFontService scope_{&fonts_};
};

TEST_F(NovelPageTest, MessagesStandOneUnderAnotherAndTheRedrawMatches) {
    Show("one %TS003link%TE two", "Aki");
    EXPECT_EQ(GetNextNovelLineY(), 36);
    Reveal();
    // The name line at 36, the text one line (24 + 9) below it.
    // Each piece of the link the typewriter reveals is registered as it is drawn.
    ASSERT_FALSE(g_linkHotspots.hotspots.empty());
    for (const LinkHotspot& h : g_linkHotspots.hotspots) EXPECT_EQ(h.keywordId, 3);
    EXPECT_EQ(g_linkHotspots.hotspots[0].rect.top, 69);
    // "one " is four characters of 12 pixels, so the link starts at 18 + 48 = 66.
    EXPECT_EQ(g_linkHotspots.hotspots[0].rect.left, 18 + 12 * 4);
    EXPECT_EQ(HitTestKeywordLinks(Point{18 + 12 * 4 + 1, 70}), 3);
    Dismiss();

    Show("second\\nthird");
    // 36 + 66 = 102, the top of the first row range checked below; the second line follows 33
    // lower, at 135.
    EXPECT_EQ(GetNextNovelLineY(), 36 + 2 * 33) << "below the first message's name and line";
    Reveal();
    const std::vector<uint8_t> drawn = Plane();
    EXPECT_GT(RowsWithInk(drawn, 102, 126), 0);
    EXPECT_GT(RowsWithInk(drawn, 135, 159), 0) << "the second line of the message";
    EXPECT_EQ(RowsWithInk(drawn, 170, 600), 0);

    RedrawNovelPage();
    EXPECT_EQ(Plane(), drawn) << "the page rebuilt from the backlog is the page drawn piece by piece";
    // The pieces registered during the reveal are replaced by a single span, from 66 to 18 + 96 =
    // 114, the end of the eight characters of "one link".
    ASSERT_EQ(g_linkHotspots.hotspots.size(), 1u) << "the redraw registers the link once";
    EXPECT_EQ(g_linkHotspots.hotspots[0].rect.right, 18 + 12 * 8);

    // The screen shows the page.
    const Surface* screen = SlotSurface(slot::kScreenImage);
    const Surface* page = SlotSurface(slot::kWork5);
    DrawNovelText(1, 0, 15);
    EXPECT_EQ(std::memcmp(screen->pixels.data(), page->pixels.data(), screen->pixels.size()), 0);
}

TEST_F(NovelPageTest, SavedLinkIdsAndCountsStayInsideTheirTables) {
    Show("abc", "");
    Reveal();
    // A save's backlog with a link to no keyword and more messages on the page than the ring holds.
    g_backlog.entries[0].linkId[0] = 30000;
    g_backlog.entries[0].linkId[1] = -7;
    g_novelPage.messagesOnPage = 900;
    g_novelPage.linesUsed = 15;
    // Show left the message active; cleared, so the redraw runs with no message in progress.
    g_messageRecord.messageActive = 0;
    RedrawNovelPage();
    EXPECT_TRUE(g_linkHotspots.hotspots.empty());
    EXPECT_GE(GetNextNovelLineY(), 36);
}

}  // namespace
}  // namespace hs
