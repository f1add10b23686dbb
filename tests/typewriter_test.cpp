// The typewriter: reveal timing at every text speed under frame steps, the
// pauses, skipping, the timed reveal, completion; and the drawing of the
// revealed text into the message window's planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/cp932.h"
#include "platform/render_device.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "script/frame_tick.h"
#include "script/game.h"
#include "state/message_record.h"
#include "state/message_transitions.h"
#include "state/wait_flags.h"
#include "state/keyword_links.h"
#include "tests/support/fake_font.h"
#include "tests/support/fake_clock.h"
#include "text/keyword_links.h"
#include "text/line_layout.h"
#include "text/message_pipeline.h"
#include "text/message_text_draw.h"
#include "text/text_colors.h"
#include "text/text_render.h"
#include "text/typewriter.h"

namespace hs {
namespace {

std::string Sj(const char* utf8) { return Utf8ToCp932(utf8); }

class TypewriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_settings;
        g_settings.values[kMsgSpeed] = 0;
        g_settings.values[kFontEdge] = 0;
        g_settings.values[kEffectSkip] = 0;
        g_waitFlags.inputLock = 0;
        g_typewriter.Reset();
        g_frameTick.autoMode = AutoMode();
        UseGlyphOutlines = 1;
        SetClock(&clock_);
    }
    void TearDown() override {
        SetClock(nullptr);
        g_settings = saved_;
        g_messageRecord.Reset();
        g_typewriter.Reset();
        ClearLinkHotspots();
    }

    MessageState& Start(const std::string& text, int32_t mode = 0) {
        MessageState& m = g_messageRecord;
        m.Reset();
        ResetMessageForNewText(m, mode, 15, 0);
        std::memcpy(m.text, text.data(), std::min<size_t>(text.size(), 1023));
        RunTextPipeline(m);
        ResetMessageReveal();
        return m;
    }
    // One frame of `steps` 15 ms steps.
    void Frame(int32_t steps = 1) {
        clock_.Advance(uint32_t(15 * steps));
        StepTypewriter(steps, uint32_t(15 * steps), false);
        StepMessageCompletion(uint32_t(15 * steps));
    }
    int32_t FramesToComplete(int32_t steps = 1) {
        int32_t frames = 0;
        while (!g_messageState.revealComplete && frames < 10000) {
            Frame(steps);
            ++frames;
        }
        return frames;
    }

    GameSettings saved_;
    FakeClock clock_{1000};
    testing::FakeFontService fonts_;
    testing::ScopedFontService scope_{&fonts_};
};

TEST_F(TypewriterTest, FramesPerCharacterAtEachSpeed) {
    struct Case { int32_t speed, frames; } cases[] = {{0, 1 + 9 * 7}, {1, 1 + 9 * 5}, {2, 1 + 9 * 3}, {3, 10}, {4, 1}};
    for (auto c : cases) {
        g_settings.values[kMsgSpeed] = c.speed;
        Start(Sj("あいうえおかきくけこ"));
        EXPECT_EQ(FramesToComplete(), c.frames) << "speed " << c.speed;
        EXPECT_EQ(g_messageState.revealedBytes, 20);
    }
    // While the script's input lock is on the speed is 2.
    g_settings.values[kMsgSpeed] = 0;
    g_waitFlags.inputLock = 1;
    Start("abcdefghij");
    EXPECT_EQ(FramesToComplete(), 1 + 9 * 3);
}

TEST_F(TypewriterTest, LongFramesRevealTheirStepsUpToTheSpeedsCount) {
    // The second frame of two steps at speed 2 is still short of its three.
    struct Case { int32_t speed, steps, first, second; } cases[] = {
        {1, 8, 5, 5}, {0, 8, 7, 7}, {2, 2, 2, 0}, {3, 8, 1, 1}, {0, 0, 1, 0}};
    for (auto c : cases) {
        g_settings.values[kMsgSpeed] = c.speed;
        Start(std::string(40, 'a'));
        Frame(c.steps);
        const int32_t first = g_messageState.revealedBytes;
        EXPECT_EQ(first, c.first) << c.speed;
        Frame(c.steps);
        EXPECT_EQ(g_messageState.revealedBytes - first, c.second) << c.speed;
    }
}

TEST_F(TypewriterTest, SlowTyping) {
    g_settings.values[kMsgSpeed] = 3;
    Start("abcde", 1);  // mode 1: six frames a character
    EXPECT_EQ(FramesToComplete(), 1 + 4 * 6);
    Start("ab%WS999cde");
    EXPECT_EQ(FramesToComplete(), 2 + 3 * 6);
}

TEST_F(TypewriterTest, PauseCountsFrameTimeOnly) {
    g_settings.values[kMsgSpeed] = 3;
    MessageState& m = Start("a%WS500bc");
    Frame();
    EXPECT_EQ(m.revealedBytes, 1);
    uint32_t frameTime = 0;
    while (m.revealedBytes == 1) {
        clock_.Advance(100000);  // the wall clock runs away; only frame time counts
        Frame();
        frameTime += 15;
        ASSERT_LT(frameTime, 2000u);
    }
    EXPECT_GE(frameTime, 500u);
    EXPECT_LE(frameTime, 500u + 3 * 15);
    EXPECT_EQ(m.waitValue[1], 0);  // the pause is used up
    EXPECT_EQ(m.waitValue[2], 500);
}

TEST_F(TypewriterTest, SkippingShowsTheWholeTextInTheFirstFrame) {
    for (int which = 0; which < 4; ++which) {
        MessageState& m = Start(which == 3 ? "abcdef%FF" : "abcdef");
        if (which == 0) m.skipMode = 1;
        if (which == 1) m.readSkip = 1;
        if (which == 2) m.revealAllRequest = 1;
        Frame();
        EXPECT_EQ(m.revealedBytes, 6) << which;
        EXPECT_EQ(m.revealComplete, 1);
        EXPECT_EQ(m.revealAllRequest, 0);
    }
}

TEST_F(TypewriterTest, TimedReveal) {
    MessageState& m = Start("abcdefghij");
    m.timedReveal = 1;
    m.timedDuration = 2000;
    m.timedStart = clock_.NowMs();
    clock_.Advance(1000 - 15);
    Frame();
    EXPECT_EQ(m.revealedBytes, 6);  // half the characters, plus one
    clock_.Advance(5000);
    Frame();
    EXPECT_EQ(m.revealedBytes, 10);
    m = Start("abc");
    m.timedReveal = 1;
    m.timedDuration = 0;
    Frame();
    EXPECT_EQ(m.revealedBytes, 3);
}

TEST_F(TypewriterTest, CompletionAndGoingOn) {
    g_settings.values[kMsgSpeed] = 4;
    MessageState& m = Start("ab");
    Frame();
    EXPECT_EQ(m.revealComplete, 1);
    EXPECT_EQ(m.waitingForClick, 1);  // goes on only from the next frame
    EXPECT_EQ(g_frameTick.autoMode.autoTimerRunning, 1);
    EXPECT_EQ(g_frameTick.autoMode.autoStart, clock_.NowMs());
    Frame();
    EXPECT_EQ(m.waitingForClick, 0);
    EXPECT_EQ(m.messageActive, 1);

    Start("ab%K");  // "%K" waits for a click even at speed 4
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(g_messageState.waitingForClick, 1);
    EXPECT_EQ(g_messageState.revealComplete, 1);

    Start("%K");  // an empty message goes on by itself
    Frame();
    Frame();
    EXPECT_EQ(g_messageState.waitingForClick, 0);
}

TEST_F(TypewriterTest, PauseAtTheVeryEndEndsTheMessage) {
    g_settings.values[kMsgSpeed] = 4;
    MessageState& m = Start("ab%T300");
    EXPECT_EQ(m.waitValue[2], 300);
    int32_t frames = 0;
    while (m.messageActive && frames < 100) {
        Frame();
        ++frames;
        if (m.messageActive) {
            EXPECT_EQ(m.waitingForClick, 1) << frames;
        }
    }
    EXPECT_EQ(m.messageActive, 0);
    EXPECT_EQ(m.revealComplete, 0);
    EXPECT_GE(frames * 15, 300);
    EXPECT_LE(frames * 15, 300 + 4 * 15);
}

TEST_F(TypewriterTest, TweenTriggerFiresOnce) {
    g_settings.values[kMsgSpeed] = 3;
    MessageState& m = Start("ab%Wcd");
    EXPECT_EQ(m.tweenTriggerPos, 2);
    Frame();
    EXPECT_EQ(m.tweenTriggerPos, 2);
    Frame();
    EXPECT_EQ(m.tweenTriggerPos, -1);
}

TEST_F(TypewriterTest, CountBytesForChars) {
    const std::string text = "a\\n" + Sj("あ") + "b\x82";
    struct Case { int32_t n, bytes; } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 5}, {4, 6}, {5, 7}, {9, 7}};
    for (auto c : cases) EXPECT_EQ(CountBytesForChars(text, c.n), c.bytes) << c.n;
}

// ---- Drawing into the window's planes --------------------------------------

class MessageDrawTest : public TypewriterTest {
protected:
    void SetUp() override {
        TypewriterTest::SetUp();
        ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 0), 1);
        ASSERT_EQ(CreateSlotSurface(kMessageWindowSlot, 800, 222), 1);
        ASSERT_EQ(CreateSlotSurface(kMessageTextSlot, 800, 222), 1);
        ASSERT_EQ(CreateSlotSurface(kMessageBackdropSlot, 800, 222), 1);
        ASSERT_TRUE(MakeMaskPlane(800, 222, g_systemPlanes.messageWindow));
    }
    void TearDown() override {
        g_systemPlanes.messageWindow = MaskPlane();
        ReleaseRenderDevice();
        TypewriterTest::TearDown();
    }
    uint8_t P(int32_t x, int32_t y) const { return MessageTextPlane()[size_t(y) * 800 + x]; }
    std::vector<uint8_t> Plane() const { return std::vector<uint8_t>(MessageTextPlane(), MessageTextPlane() + 800 * 222); }
    uint32_t Window(int32_t x, int32_t y) const {
        const Surface* s = SlotSurface(kMessageWindowSlot);
        uint8_t r, g, b;
        PixelToRgb(s->format, s->GetPixel(x, y), r, g, b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    void DrawFrames(int32_t n, int32_t steps = 1) {
        for (int32_t i = 0; i < n; ++i) {
            clock_.Advance(uint32_t(15 * steps));
            DrawMessageText(steps, uint32_t(15 * steps));
        }
    }
};

// The fake font's glyphs fill their cells one pixel in from the left, from
// the cell top to the baseline (20 of 24 rows at 100 %).
TEST_F(MessageDrawTest, LinesStandWhereTheLayoutPutsThem) {
    g_settings.values[kMsgSpeed] = 4;
    Start("ab\\ncd");
    DrawFrames(1);
    EXPECT_EQ(P(19, 56), 255);  // "a" at (18, 56)
    EXPECT_EQ(P(18, 56), 0);
    EXPECT_EQ(P(19, 55), 0);
    EXPECT_EQ(P(31, 56), 255);  // "b" one cell on
    EXPECT_EQ(P(19, 89), 255);  // line 1 at y 89
    EXPECT_EQ(Window(19, 89), GetTextColor(15).top);  // laid into the window image
    // An alignment code aligns every line: centred at 366 - 24 / 2.
    Start("ab\\n%LCcd");
    DrawFrames(1);
    EXPECT_EQ(P(355, 56), 255);
    EXPECT_EQ(P(355, 89), 255);
    EXPECT_EQ(P(19, 89), 0);
}

TEST_F(MessageDrawTest, RevealedPiecesGiveTheSamePlaneAsOneDrawing) {
    const std::string text = "a" + Sj("漢字") + "%TS003link%TEtail" + "\\n{" + Sj("字:じ") + "}z";
    g_settings.values[kMsgSpeed] = 4;
    Start(text);
    DrawFrames(2);
    const std::vector<uint8_t> whole = Plane();
    g_settings.values[kMsgSpeed] = 3;
    Start(text);
    DrawFrames(40);
    EXPECT_EQ(g_messageState.waitingForClick, 0);
    EXPECT_EQ(Plane(), whole) << "text after a link stands where it stands when drawn at once";
    // The link is drawn in its own cells, underlined, and registered there.
    const int32_t linkX = 18 + 12 * 5;
    EXPECT_EQ(P(linkX + 1, 60), 255);
    EXPECT_EQ(P(linkX + 48 + 1, 60), 255);  // "tail" after it
    int32_t left = 1000, right = 0;
    for (const LinkHotspot& h : g_linkHotspots.hotspots) {
        EXPECT_EQ(h.keywordId, 3);
        EXPECT_EQ(h.inMessageWindow, 1);
        left = std::min(left, h.rect.left);
        right = std::max(right, h.rect.right);
    }
    EXPECT_EQ(left, linkX);
    EXPECT_EQ(right, linkX + 48);
    // And a redraw rebuilds the same plane, the link registered once.
    RedrawMessageText(0);
    EXPECT_EQ(Plane(), whole);
    ASSERT_EQ(g_linkHotspots.hotspots.size(), 1u);
    EXPECT_EQ(g_linkHotspots.hotspots[0].rect.left, linkX);
    EXPECT_EQ(g_linkHotspots.hotspots[0].rect.right, linkX + 48);
}

TEST_F(MessageDrawTest, RubyStandsEightPixelsAboveItsBase) {
    g_settings.values[kMsgSpeed] = 4;
    Start("{" + Sj("漢字:かんじ") + "}");
    DrawFrames(1);
    // Base "漢字": 48 pixels at x 18; reading "かんじ" 24 pixels wide: spread
    // with gaps of (48 - 24) / 4 = 6, in 4 x 8 cells from y 48.
    int32_t inked = 0;
    for (int32_t y = 48; y < 56; ++y)
        for (int32_t x = 0; x < 800; ++x) inked += P(x, y) != 0;
    EXPECT_GT(inked, 0);
    EXPECT_EQ(P(18 + 6 + 1, 48), 255);
    EXPECT_EQ(P(18 + 6 - 1, 48), 0);
    EXPECT_EQ(fonts_.RenderCount(0x82A9, 4, 8), 1);  // か
}

TEST_F(MessageDrawTest, EdgedTextIsLaidInOnePixelWider) {
    g_settings.values[kFontEdge] = 1;
    g_settings.values[kMsgSpeed] = 4;
    Start("a");
    DrawFrames(1);
    // The glyph box starts at (19, 56); its edge above it is laid in too.
    EXPECT_EQ(P(19, 55), 255);
    EXPECT_EQ(Window(19, 55), GetTextColor(15).outline);
}

TEST_F(MessageDrawTest, SpeakerNewMessageAndMarkOnlyRedraw) {
    g_settings.values[kMsgSpeed] = 4;
    MessageState& m = Start("ab");
    std::strcpy(m.speaker, "Name");
    m.hasSpeaker = 1;
    m.nameColor = 4;
    DrawFrames(1);
    RedrawMessageText(0);
    EXPECT_EQ(P(GetSpeakerX(4) + 1, kSpeakerY), 255);
    EXPECT_EQ(P(19, 56), 255);

    // A new message clears the plane in its first frame.
    Start("z");
    g_messageRecord.revealAllRequest = 0;
    DrawFrames(1);
    EXPECT_EQ(P(GetSpeakerX(4) + 1, kSpeakerY), 0);
    EXPECT_EQ(P(19, 56), 255);

    // Mark only: the plane stays, and the next frame lays the whole area in.
    FillSlot(kMessageWindowSlot, 0);
    const std::vector<uint8_t> before = Plane();
    RedrawMessageText(1);
    EXPECT_EQ(Plane(), before);
    EXPECT_EQ(Window(19, 56), 0u);
    DrawFrames(1);
    EXPECT_EQ(Window(19, 56), GetTextColor(15).top);
}

TEST_F(MessageDrawTest, LinesPastTheWindowAreNotDrawn) {
    g_settings.values[kMsgSpeed] = 4;
    std::string text;
    for (int i = 0; i < 9; ++i) text += std::string(58, char('a' + i));
    Start(text);
    DrawFrames(1);
    EXPECT_EQ(P(19, 56 + 5 * 33), 255);  // line 5
    EXPECT_EQ(fonts_.RenderCount('h', 12, 24), 0);  // line 7 at offset 231
}

TEST_F(MessageDrawTest, BadTextDrawsSafely) {
    g_settings.values[kMsgSpeed] = 4;
    g_settings.values[kFontEdge] = 1;
    std::string ruby;
    while (ruby.size() + 10 <= 1023) ruby += "{" + Sj("字:じ") + "}";
    for (const std::string& text :
         {ruby, std::string(1022, 'a') + "\x82", std::string(1023, '%'), "%000abc%999" + std::string(500, 'x'),
          std::string("\x85\x40\x82\x20\xFD\xFF")}) {
        Start(text);
        g_messageRecord.textColor = 200;
        DrawFrames(2);
        RedrawMessageText(0);
    }
    // A saved record with positions past its text.
    MessageState& m = Start("abc");
    m.revealedBytes = 5000;
    m.rubyCount = 3;
    m.ruby[0] = RubyRecord{2000, 3, 900, "x"};
    m.ruby[1] = RubyRecord{-50, 1, 2, "y"};
    RedrawMessageText(0);
    DrawFrames(1);
}

}  // namespace
}  // namespace hs
