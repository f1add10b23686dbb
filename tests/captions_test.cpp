// Captions and the ticker on a memory device with a made-up font: the
// caption's reveal, hold and fade on the clock it is given, the clock text's
// bytes, the ticker's window, its once run, its soft ends, the rectangles it
// reports and its block of a slot save, damaged blocks included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/bytes.h"
#include "host/cp932.h"
#include "platform/render_device.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "tests/support/fake_font.h"
#include "text/captions.h"
#include "text/glyph_cache.h"

namespace hs::testing {
namespace {

constexpr uint32_t kGround = 0x00302010;  // fill colour: red 0x10, green 0x20, blue 0x30

class CaptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 0), 1);
        ASSERT_EQ(CreateSlotSurface(slot::kScreenImage, 800, 600), 1);
        g_captions.Reset();
        CreateTicker();
        Ground();
    }
    void TearDown() override {
        DestroyTicker();
        g_captions.Reset();
        DestroyGlyphCache();
        ReleaseRenderDevice();
    }

    void Ground() { FillSlot(slot::kScreenImage, kGround); }
    bool IsGround(int32_t x, int32_t y) {
        const Surface* s = SlotSurface(slot::kScreenImage);
        uint8_t r, g, b;
        PixelToRgb(s->format, s->GetPixel(x, y), r, g, b);
        return r == 0x10 && g == 0x20 && b == 0x30;
    }
    // Pixels of a rectangle of the screen that are not the ground.
    int Drawn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        int n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) n += !IsGround(x, y);
        return n;
    }

    FakeFontService fonts_;
    ScopedFontService scope_{&fonts_};
};

TEST_F(CaptionTest, SixWideCharactersWaitRevealHoldFadeAndGo) {
    Caption& c = g_captions.captions[kCaptionChapter];
    const std::string text = Utf8ToCp932("第一章夜の丘");
    ASSERT_EQ(text.size(), 12u);
    SetCaption(c, 32, 16, 2011, text);
    ASSERT_EQ(c.active, 1);
    EXPECT_EQ(c.visible, 1);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetSlotSize(2011, &w, &h));
    EXPECT_EQ(w, 15 * 12 + 8);
    EXPECT_EQ(h, 38);
    constexpr uint32_t kStep = 10;
    uint32_t firstShown = 0, allShown = 0, fadeSeen = 0, gone = 0;
    for (uint32_t t = 0; t < 8000 && c.active; t += kStep) {
        Ground();
        DrawCaption(c, kStep);
        if (!firstShown && c.shownBytes > 0) firstShown = t;
        if (!allShown && c.shownBytes == 12) allShown = t;
        if (!fadeSeen && c.fadeOut.running && c.fadeOut.delayDone && GetProgressRatio(c.fadeOut) > 0) fadeSeen = t;
        // Before the delay has passed only the cursor blinks in the first cell.
        if (t < 1500) {
            ASSERT_EQ(Drawn(28, 12, 32, 50) + Drawn(47, 12, 28 + 188, 50), 0) << t;
        }
        if (!c.active) gone = t;
    }
    // The first character at a sixth of the 600 ms reveal, all by its end,
    // the hold of 2,000 ms, then 1,000 ms of fading.
    EXPECT_NEAR(double(firstShown), 1600, 2 * kStep);
    EXPECT_NEAR(double(allShown), 2100, 2 * kStep);
    EXPECT_NEAR(double(fadeSeen), 4100, 2 * kStep);
    EXPECT_NEAR(double(gone), 5100, 2 * kStep);
}

TEST_F(CaptionTest, TheStripIsLaidAsFarAsItIsShownAndTheCursorFollows) {
    Caption& c = g_captions.captions[kCaptionClock];
    SetCaption(c, 482, 48, 2010, ClockCaptionText(13, 5));
    // 1,500 ms of delay and three of the seven characters (0.45 of 700 ms).
    for (uint32_t t = 0; t <= 1800; t += 15) DrawCaption(c, 15);
    // A frame draws what the last one counted, then counts on: a frame of no
    // time draws the three.
    Ground();
    DrawCaption(c, 0);
    ASSERT_EQ(c.shownBytes, 6);
    EXPECT_GT(Drawn(478, 44, 482 + 90, 48 + 30), 0);
    // Past the shown part only the cursor block, one cell wide.
    EXPECT_GT(Drawn(482 + 91, 48, 482 + 105, 48 + 30), 0);
    EXPECT_EQ(Drawn(482 + 105, 40, 800, 90), 0);
    ClearCaption(c);
    EXPECT_EQ(c.active, 0);
    Ground();
    DrawCaption(c, 15);
    EXPECT_EQ(Drawn(0, 0, 800, 600), 0);
}

TEST_F(CaptionTest, AnEmptyCaptionStaysInvisibleAndStopsItsCursor) {
    Caption& c = g_captions.captions[kCaptionSpareA];
    SetCaption(c, 100, 100, 2011, "");
    EXPECT_EQ(c.visible, 0);
    for (uint32_t t = 0; t < 3000; t += 15) DrawCaption(c, 15);
    EXPECT_EQ(c.cursor.running, 0);
    EXPECT_EQ(c.fadeOut.running, 0);
    // The restart's fade-out takes it away within its 1,000 ms.
    ResetCaptionTimer(c);
    for (uint32_t t = 0; t < 1015 && c.active; t += 15) DrawCaption(c, 15);
    EXPECT_EQ(c.active, 0);
}

TEST_F(CaptionTest, ClockTextIsFullWidthWithAnOrdinaryColon) {
    EXPECT_EQ(ClockCaptionText(13, 5), "\x82\x6F\x82\x6C\x82\x4F\x82\x50:\x82\x4F\x82\x54");
    EXPECT_EQ(ClockCaptionText(0, 0), "\x82\x60\x82\x6C\x82\x4F\x82\x4F:\x82\x4F\x82\x4F");
    EXPECT_EQ(ClockCaptionText(12, 30), "\x82\x6F\x82\x6C\x82\x4F\x82\x4F:\x82\x52\x82\x4F");
    EXPECT_EQ(ClockCaptionText(23, 59), "\x82\x6F\x82\x6C\x82\x50\x82\x50:\x82\x54\x82\x58");
    EXPECT_EQ(ToFullWidth("az"), "\x82\x81\x82\x9A");
}

TEST_F(CaptionTest, CharacterCountsTakeLegalPairsAsOne) {
    const std::string text = "a" + Utf8ToCp932("字") + "b\x81";  // a lead byte at the end stands alone
    EXPECT_EQ(CountChars(text.data(), int32_t(text.size())), 4);
    EXPECT_EQ(GetCharByteOffset(text.data(), int32_t(text.size()), 2), 3);
    EXPECT_EQ(GetCharByteOffset(text.data(), int32_t(text.size()), 9), int32_t(text.size()));
}

TEST_F(CaptionTest, ANarrowTickerWindowIsWidenedTo65) {
    ASSERT_EQ(StartTicker("abc", 10, 20, 15, 0, 5, 0, 10), 1);
    EXPECT_EQ(g_captions.ticker.windowWidth, 65);
    EXPECT_EQ(g_captions.ticker.rawWindowWidth, 10);
    ASSERT_EQ(StartTicker("abc", 10, 20, 15, 0, 5, 0, 64), 1);
    EXPECT_EQ(g_captions.ticker.windowWidth, 65);
    ASSERT_EQ(StartTicker("abc", 10, 20, 15, 0, 5, 0, 66), 1);
    EXPECT_EQ(g_captions.ticker.windowWidth, 66);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetSlotSize(kTickerSlot, &w, &h));
    EXPECT_EQ(w, 10 * 3 + 4);
    EXPECT_EQ(h, 24);
}

TEST_F(CaptionTest, AOnceTickerEntersFromTheRightAndStopsWhenItHasPassed) {
    Ticker& t = g_captions.ticker;
    t.x = 100;
    t.y = 300;
    // A strip of 12 x 8 + 4 = 100 pixels through a window of 200.
    ASSERT_EQ(StartTicker("abcdefgh", 12, 20, 15, 0, 10, 1, 200), 1);
    ASSERT_EQ(t.stripWidth, 100);
    const Rect areas[3] = {Rect{0, 0, 50, 50}, Rect{250, 310, 260, 320}, Rect{299, 323, 400, 400}};
    EXPECT_EQ(DrawTicker(areas), 6);
    EXPECT_EQ(Drawn(0, 0, 800, 600), 0);  // nothing has come in yet
    for (int step = 1; step < 30; ++step) {
        AdvanceTicker(1);
        Ground();
        DrawTicker(areas);
        ASSERT_EQ(t.active, 1) << step;
        // Entering, it shows only the offset's width at the window's right.
        if (t.offset < 200) {
            EXPECT_EQ(Drawn(100, 300, 300 - t.offset, 324), 0) << t.offset;
            EXPECT_EQ(t.entering, 1);
        }
        EXPECT_EQ(Drawn(0, 0, 100, 600) + Drawn(300, 0, 800, 600), 0) << t.offset;
    }
    EXPECT_EQ(t.entering, 0);
    EXPECT_EQ(t.offset, 290);
    AdvanceTicker(1);
    Ground();
    EXPECT_EQ(DrawTicker(areas), 0);
    EXPECT_EQ(t.active, 0);
    EXPECT_EQ(SlotSurface(kTickerSlot), nullptr);
    EXPECT_EQ(Drawn(0, 0, 800, 600), 0);
}

// The offset moves by the speed for every step a frame is given, at each
// speed and however many steps come at once; what is drawn follows it: while
// entering, the strip shows in the window's last `offset` pixels only.
TEST_F(CaptionTest, TheTickerMovesItsSpeedForEveryStepAtEachSpeed) {
    Ticker& t = g_captions.ticker;
    const struct {
        int32_t speed, steps, frames;
    } cases[] = {
        {1, 8, 10}, {3, 2, 20}, {3, 3, 7}, {7, 3, 9}, {10, 5, 7}, {2, 7, 4}, {255, 1, 2},
    };
    const Rect none[3] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + ", " + std::to_string(c.steps) + " steps a frame");
        t.x = 0;
        t.y = 200;
        // A strip of 12 x 8 + 4 = 100 pixels through the whole width, once.
        ASSERT_EQ(StartTicker("abcdefgh", 12, 20, 15, 0, c.speed, 1, 800), 1);
        for (int f = 1; f <= c.frames; ++f) {
            AdvanceTicker(c.steps);
            ASSERT_EQ(t.offset, c.speed * c.steps * f) << "frame " << f;
        }
        Ground();
        DrawTicker(none);
        const int32_t in = std::min(t.offset, 800);
        EXPECT_EQ(Drawn(0, 200, 800 - in, 224), 0) << "offset " << t.offset;
        EXPECT_GT(Drawn(800 - in, 200, 800, 224), 0) << "offset " << t.offset;
    }
    // A once-ticker stops at the frame whose steps take it past the window
    // and its strip (200 + 100 here): 36 pixels a frame, the ninth frame.
    t.x = 100;
    ASSERT_EQ(StartTicker("abcdefgh", 12, 20, 15, 0, 9, 1, 200), 1);
    for (int f = 1; f <= 8; ++f) {
        AdvanceTicker(4);
        DrawTicker(none);
        ASSERT_EQ(t.active, 1) << "frame " << f << ", offset " << t.offset;
    }
    EXPECT_EQ(t.offset, 288);
    AdvanceTicker(4);
    DrawTicker(none);
    EXPECT_EQ(t.active, 0);
}

TEST_F(CaptionTest, ALoopingTickerRepeatsItsStripAndFadesAtBothEnds) {
    Ticker& t = g_captions.ticker;
    t.x = 0;
    t.y = 0;
    // One wide block glyph per byte: 40 bytes of cells 10 x 20, a strip of 404.
    const std::string text(40, 'W');
    ASSERT_EQ(StartTicker(text, 10, 20, 15, 0, 7, 0, 300), 1);
    const Rect none[3] = {};
    for (int i = 0; i < 400; ++i) AdvanceTicker(1);
    // The offset stays within one period past the entry, however long it runs.
    EXPECT_LE(t.offset, 300 + 404);
    EXPECT_EQ(t.active, 1);
    Ground();
    DrawTicker(none);
    // The middle of the window shows the text; at its ends it fades.
    const Surface* s = SlotSurface(slot::kScreenImage);
    auto red = [&](int32_t x) {
        uint8_t r, g, b;
        int best = 0;
        for (int32_t y = 2; y < 22; ++y) {
            PixelToRgb(s->format, s->GetPixel(x, y), r, g, b);
            best = std::max<int>(best, std::abs(int(r) - 0x10) + std::abs(int(g) - 0x20) + std::abs(int(b) - 0x30));
        }
        return best;
    };
    int middle = 0, edgeL = 0, edgeR = 0;
    for (int32_t x = 140; x < 160; ++x) middle = std::max(middle, red(x));
    for (int32_t x = 0; x < 3; ++x) edgeL = std::max(edgeL, red(x));
    for (int32_t x = 297; x < 300; ++x) edgeR = std::max(edgeR, red(x));
    EXPECT_GT(middle, 0);
    EXPECT_LT(edgeL, middle / 4);
    EXPECT_LT(edgeR, middle / 4);
    EXPECT_EQ(Drawn(300, 0, 800, 600), 0);
}

TEST_F(CaptionTest, TheTickerBlockRoundTripsAndALoadedTickerEntersAgain) {
    Ticker& t = g_captions.ticker;
    t.x = 40;
    t.y = 500;
    ASSERT_EQ(StartTicker("news", 14, 28, 3, 1, 4, 1, 20), 1);
    for (int i = 0; i < 50; ++i) AdvanceTicker(1);
    ByteWriter w;
    SaveTickerState(w);
    ASSERT_EQ(w.size(), SyncedSize<Ticker>());
    StopTicker();
    t = Ticker();
    ByteReader r(w.buffer());
    ASSERT_TRUE(LoadTickerState(r));
    EXPECT_EQ(r.pos(), SyncedSize<Ticker>());
    EXPECT_EQ(t.active, 1);
    EXPECT_EQ(t.entering, 1);
    EXPECT_EQ(t.offset, 0);
    EXPECT_EQ(t.x, 40);
    EXPECT_EQ(t.y, 500);
    EXPECT_STREQ(t.text, "news");
    EXPECT_EQ(t.cellWidth, 14);
    EXPECT_EQ(t.cellHeight, 28);
    EXPECT_EQ(t.colorIndex, 3);
    EXPECT_EQ(t.specialFont, 1);
    EXPECT_EQ(t.speed, 4);
    EXPECT_EQ(t.once, 1);
    EXPECT_EQ(t.rawWindowWidth, 20);
    EXPECT_EQ(t.windowWidth, 65);
    ByteWriter again;
    SaveTickerState(again);
    EXPECT_EQ(again.buffer(), w.buffer());
    // A stopped ticker comes back stopped.
    StopTicker();
    ByteWriter stopped;
    SaveTickerState(stopped);
    ByteReader rs(stopped.buffer());
    ASSERT_TRUE(LoadTickerState(rs));
    EXPECT_EQ(t.active, 0);
    EXPECT_EQ(SlotSurface(kTickerSlot), nullptr);
}

TEST_F(CaptionTest, ADamagedTickerBlockIsHeldToWhatTheInstructionCanGive) {
    std::vector<uint8_t> block(SyncedSize<Ticker>(), 0);
    auto put32 = [&](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) block[at + i] = uint8_t(uint32_t(v) >> (8 * i));
    };
    put32(8, 1);          // active
    put32(12, -40);       // speed
    put32(16, 7);         // once
    std::memset(&block[20], 'x', 256);  // text without its end
    put32(276, 100000);   // cell width
    put32(280, -3);       // cell height
    put32(284, 99);       // colour index
    put32(288, 5);        // special font
    put32(292, INT32_MIN);
    ByteReader r(block);
    ASSERT_TRUE(LoadTickerState(r));
    Ticker& t = g_captions.ticker;
    // 255 bytes in cells of 255 make a strip wider than any surface: the
    // ticker stays stopped, as the instruction's would.
    EXPECT_EQ(t.active, 0);
    EXPECT_EQ(std::strlen(t.text), 255u);
    EXPECT_EQ(t.cellWidth, 255);
    EXPECT_EQ(t.cellHeight, 0);
    EXPECT_EQ(t.colorIndex, 15);
    EXPECT_EQ(t.speed, 0);
    EXPECT_EQ(t.once, 1);
    EXPECT_EQ(t.specialFont, 1);
    EXPECT_EQ(t.windowWidth, 65);
    // In cells of 3, the same text runs, its cells no higher than nothing;
    // its place and window are held to the instruction's 16 bits.
    put32(276, 3);
    put32(0, INT32_MAX);
    put32(4, INT32_MIN);
    put32(292, INT32_MAX);
    ByteReader small(block);
    ASSERT_TRUE(LoadTickerState(small));
    EXPECT_EQ(t.active, 1);
    EXPECT_EQ(t.stripWidth, 3 * 255 + 4);
    EXPECT_EQ(t.cellHeight, 0);
    EXPECT_EQ(t.x, INT16_MAX);
    EXPECT_EQ(t.y, INT16_MIN);
    EXPECT_EQ(t.windowWidth, INT16_MAX);
    const Rect none[3] = {};
    for (int i = 0; i < 5; ++i) {
        AdvanceTicker(100);
        DrawTicker(none);
    }
    // A block cut short is refused.
    ByteReader cut(block.data(), block.size() - 1);
    EXPECT_FALSE(LoadTickerState(cut));
}

TEST_F(CaptionTest, AfterTheDeviceCameBackActiveStripsAreRenderedAgain) {
    Caption& c = g_captions.captions[kCaptionChapter];
    SetCaption(c, 32, 16, 2011, "abc");
    ASSERT_EQ(StartTicker("abc", 10, 20, 15, 0, 5, 0, 300), 1);
    const Rect none[3] = {};
    DrawCaption(c, 15);
    DrawTicker(none);
    ASSERT_EQ(c.dirty, 0);
    ASSERT_EQ(g_captions.ticker.dirty, 0);
    MarkCaptionsForRedraw();
    EXPECT_EQ(c.dirty, 1);
    EXPECT_EQ(g_captions.ticker.dirty, 1);
    EXPECT_EQ(g_captions.captions[kCaptionClock].dirty, 0);  // not shown
}

TEST_F(CaptionTest, WithoutTheTickerObjectNothingIsDrawn) {
    ASSERT_EQ(StartTicker("abc", 10, 20, 15, 0, 5, 0, 300), 1);
    DestroyTicker();
    EXPECT_FALSE(TickerExists());
    const Rect all[3] = {Rect{0, 0, 800, 600}, Rect{}, Rect{}};
    EXPECT_EQ(DrawTicker(all), 0);
    EXPECT_EQ(Drawn(0, 0, 800, 600), 0);
}

}  // namespace
}  // namespace hs::testing
