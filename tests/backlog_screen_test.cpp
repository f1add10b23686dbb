// The backlog screen as the player works it through real frames on the
// demo's pictures: it opens from the key, the wheel and the window's button
// on the lines said so far, scrolls back, and a click on a voiced line is
// heard again through the mixer; lines from a damaged save open it cleanly.
// And the demo's novel page with its reading and its keyword link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "platform/screen_geometry.h"
#include "platform/sound_manager.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/backlog_screen.h"
#include "screens/screen_pictures.h"
#include "script/saved_blocks.h"
#include "script/slot_save.h"
#include "state/backlog.h"
#include "state/backlog_view.h"
#include "state/message_state.h"
#include "state/message_window.h"
#include "state/novel_page.h"
#include "state/screen_modes.h"
#include "state/transition_state.h"
#include "state/script_variables.h"
#include "tests/support/frame_harness.h"
#include "tests/support/pointer_clicks.h"
#include "tests/support/line_shown.h"
#include "text/keyword_links.h"
#include "text/message_window.h"
#include "text/text_fade.h"

namespace hs::testing {
namespace {

// Six messages, three of them voiced, each voice a tone of its own pitch
// (va_001 392 Hz, vb_001 523 Hz, va_002 440 Hz).
const char* const kSixMessages = R"(
    PlayVoiceA 0, -1, 0, 0, 101, 0, "va_001"
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "一つめ、声のある行です。%K"
    PlayVoiceA 0, -1, 0, 0, 101, 0, "vb_001"
    ShowSpeakerMessage 2, 0, 0, 0, "案内", "二つめの声です。\n二行目が続きます。%K"
    ShowMessage 3, 0, 0, "声のない三つめ、{夜灯:よとう}の丘。%K"
    PlayVoiceA 0, -1, 0, 0, 101, 0, "va_002"
    ShowSpeakerMessage 4, 0, 0, 0, "灯子", "四つめは%TS001信号%TEの話。%K"
    ShowMessage 5, 0, 0, "五つめ。%K"
    ShowMessage 6, 0, 0, "六つめ、これが最後です。%K"
idle:
    YieldFrame
    Jump idle
)";

bool BacklogUp() { return g_backlog.screenOpen && !IsTransitionActive(); }

bool AnyVoicePlays() {
    for (int slot = 10; slot < 20; ++slot)
        if (g_soundManager && g_soundManager->IsSlotPlaying(slot)) return true;
    return false;
}

// The pitch of what was heard over [fromMs, toMs): both channels summed,
// sign changes counted.
double PitchHeard(const std::vector<int16_t>& heard, uint32_t fromMs, uint32_t toMs) {
    const size_t from = size_t(fromMs) * 441 / 10, to = std::min(size_t(toMs) * 441 / 10, heard.size() / 2);
    int crossings = 0;
    int previous = 0;
    for (size_t i = from; i < to; ++i) {
        const int v = heard[2 * i] + heard[2 * i + 1];
        const int sign = v > 0 ? 1 : v < 0 ? -1 : 0;
        if (sign != 0 && previous != 0 && sign != previous) ++crossings;
        if (sign != 0) previous = sign;
    }
    return to > from ? crossings / 2.0 / (double(to - from) / 44100.0) : 0.0;
}

class BacklogScreenFrames : public ::testing::Test {
protected:
    explicit BacklogScreenFrames(HarnessOptions options = WithStart(kSixMessages, {{"MsgSpeed", 2}})) : h(options) {}

    FrameHarness h;

    // Through all six messages to the last, shown whole.
    void ReadAll() {
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        for (int i = 1; i < 6; ++i) {
            const std::string before = g_messageState.text;
            h.Tap(kKeyReturn);
            ASSERT_TRUE(h.RunUntil([&] { return g_messageState.text != before && LineShownWhole(); }))
                << "message " << i + 1;
        }
        ASSERT_EQ(Cp932ToUtf8(g_messageState.text), "六つめ、これが最後です。");
    }
    // The pointer onto game point (x, y), and a frame for the hover.
    void PointAt(int32_t x, int32_t y) { PointTo(h, WindowPoint(Point{x, y})); }
    void Click(int button = 0) { PressAndRelease(h, button); }
    void Wheel(int32_t notches) { h.host.input.Apply({HostInputEvent::kMouseWheel, 0, notches, 0}); }
    // A point of the message window's backlog button; x -1 when none.
    static Point BacklogButton() {
        for (int32_t y = 0; y < 600; y += 2)
            for (int32_t x = 0; x < 800; x += 2)
                if (HitTestMessageWindow(x, y) == kButtonBacklog) return Point{x + 1, y + 1};
        return Point{-1, -1};
    }
    // The middle of line k of the page.
    static Point Row(int32_t k) { return Point{300, 32 + 33 * k + 16}; }
    static std::string RowText(int32_t k) {
        return Cp932ToUtf8(g_backlogView.lines[size_t(g_backlogView.first + k)].text);
    }
};

TEST_F(BacklogScreenFrames, OpensFromTheKeyTheWheelAndTheWindowsButtonOnTheLastPage) {
    ASSERT_NO_FATAL_FAILURE(ReadAll());
    struct Opener {
        const char* what;
        int how;
    } openers[] = {{"the backlog key", 0}, {"the wheel away", 1}, {"the window's button", 2}};
    for (const Opener& o : openers) {
        SCOPED_TRACE(o.what);
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        if (o.how == 0) {
            h.Tap(kKeyPageUp);
        } else if (o.how == 1) {
            Wheel(1);
            h.RunFrames(1);
        } else {
            const Point b = BacklogButton();
            ASSERT_GE(b.x, 0) << "the window shows a backlog button";
            PointAt(b.x, b.y);
            Click();
        }
        ASSERT_TRUE(h.RunUntil(BacklogUp, 60));
        // Six entries: six lines each but the first's gap, the last page shown.
        EXPECT_EQ(BacklogLineCount(), 35);
        EXPECT_EQ(g_backlogView.first, 19);
        EXPECT_EQ(RowText(12), "六つめ、これが最後です。");
        EXPECT_EQ(RowText(15), "") << "each entry padded to five lines";
        EXPECT_EQ(RowText(0), "四つめは信号の話。");
        EXPECT_EQ(g_backlogView.lines[19].colorIndex, 13) << "a voiced line is marked";
        EXPECT_EQ(g_backlogView.lines[25].colorIndex, 15) << "an unvoiced one is not";
        // The right button goes back to the game.
        PointAt(760, 300);
        Click(1);
        ASSERT_TRUE(h.RunUntil([] { return !g_backlog.screenOpen && !g_compositor.ScreenReturning; }, 60));
        EXPECT_FALSE(IsSystemScreenOpen());
        EXPECT_FALSE(SlotSurface(kScreenFrameSlotFirst)) << "its pictures are freed";
    }
}

TEST_F(BacklogScreenFrames, ScrolledBackThreeEntriesAClickOnAVoicedLineIsHeardAgain) {
    ASSERT_NO_FATAL_FAILURE(ReadAll());
    h.Tap(kKeyPageUp);
    ASSERT_TRUE(h.RunUntil(BacklogUp, 60));
    h.RunFrames(2);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "backlog_last_page"));

    // Three entries of six lines each, a line a press.
    for (int i = 0; i < 18; ++i) h.Tap(kKeyUp);
    ASSERT_EQ(g_backlogView.first, 1);
    EXPECT_EQ(RowText(0), "一つめ、声のある行です。");
    EXPECT_EQ(RowText(6), "二つめの声です。");
    ASSERT_TRUE(h.RunUntil([] { return !AnyVoicePlays(); }, 300)) << "the last voice has ended";

    // Hovering the first message's line frames it.
    PointAt(Row(0).x, Row(0).y);
    ASSERT_EQ(g_backlogView.hovered, kBacklogFirstLine + 0);
    h.RunFrames(1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "backlog_hovered_voice"));

    h.RecordSound(true);
    Click();
    h.RunFrames(30);
    EXPECT_EQ(g_backlogView.voiceReplayed, 1);
    EXPECT_NEAR(PitchHeard(h.heard, 60, 420), 392.0, 12.0) << "the first message's voice, va_001";

    // The second message's voice from its second line; the first stops.
    PointAt(Row(7).x, Row(7).y);
    h.RecordSound(true);
    Click();
    h.RunFrames(30);
    EXPECT_NEAR(PitchHeard(h.heard, 60, 420), 523.0, 14.0) << "the second message's voice, vb_001";

    // A line without voice plays nothing.
    ASSERT_TRUE(h.RunUntil([] { return !AnyVoicePlays(); }, 300));
    PointAt(Row(12).x, Row(12).y);
    Click();
    h.RunFrames(3);
    EXPECT_FALSE(AnyVoicePlays()) << "the third message has no voice";

    // Closing stops a replayed voice long before its end.
    PointAt(Row(7).x, Row(7).y);
    Click();
    h.RunFrames(3);
    ASSERT_TRUE(AnyVoicePlays());
    h.Tap(kKeySpace);
    ASSERT_TRUE(h.RunUntil([] { return !g_backlog.screenOpen; }, 10));
    EXPECT_TRUE(h.RunUntil([] { return !AnyVoicePlays(); }, 12)) << "closing stops a replayed voice";
}

TEST_F(BacklogScreenFrames, DamagedEntriesFromASaveOpenTheScreenCleanly) {
    ASSERT_NO_FATAL_FAILURE(ReadAll());
    ASSERT_EQ(SaveGame(4, 0), 1);
    {
        std::fstream f(SlotSavePath(4, 0), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f);
        const size_t entries = BlockOffset(kBlockBacklog) + 12;  // past the ring's three words
        auto put = [&](int32_t entry, size_t offset, int32_t value) {
            f.seekp(std::streamoff(entries + size_t(entry) * SyncedSize<BacklogEntry>() + offset));
            f.write(reinterpret_cast<const char*>(&value), 4);
        };
        const size_t ruby = offsetof(BacklogEntry, ruby);
        // Entry 0: wild line, append and ruby counts, a ruby past every line.
        put(0, offsetof(BacklogEntry, lineCount), 0x7FFFFFFF);
        put(0, offsetof(BacklogEntry, appendedCount), 1000);
        put(0, offsetof(BacklogEntry, appended), -7);
        put(0, offsetof(BacklogEntry, rubyCount), -3);
        // Entry 2: its ruby wild in place and size.
        put(2, offsetof(BacklogEntry, rubyCount), 1);
        put(2, ruby + offsetof(RubyRecord, startByte), 0x7FFFFFF0);
        put(2, ruby + offsetof(RubyRecord, readingChars), 0x7FFFFFFF);
        put(2, ruby + offsetof(RubyRecord, baseBytes), 0x7FFFFFF0);
        // Entry 3: link ids past the dictionary, and a ruby before the text.
        for (int b = 0; b < 16; b += 2)
            put(3, offsetof(BacklogEntry, linkId) + size_t(b) * 2, int32_t(0x7FFF7FFF - b));
        put(3, offsetof(BacklogEntry, rubyCount), 2);
        put(3, ruby + offsetof(RubyRecord, startByte), -100);
        put(3, ruby + offsetof(RubyRecord, baseBytes), 104);
        put(3, ruby + sizeof(RubyRecord) + offsetof(RubyRecord, startByte), 4);
        put(3, ruby + sizeof(RubyRecord) + offsetof(RubyRecord, baseBytes), -8);
        // Entry 4 turned into a choice list of wild counts.
        put(4, offsetof(BacklogEntry, isChoice), 1);
        put(4, offsetof(BacklogEntry, choiceCount), -1);
        put(4, offsetof(BacklogEntry, lineCount), 99);
        put(4, offsetof(BacklogEntry, pickedChoice), 77);
        put(4, offsetof(BacklogEntry, hasVoiceA), 1);
        for (int i = 0; i < 4; ++i) put(4, offsetof(BacklogEntry, choiceEnabled) + size_t(i) * 4, 1);
        // Entry 5: a voice part starting past its text, a speaker without end.
        put(5, offsetof(BacklogEntry, hasVoiceA), 1);
        put(5, offsetof(BacklogEntry, appendedCount), 2);
        put(5, offsetof(BacklogEntry, appended), 0x7FFFFFFF);
        put(5, offsetof(BacklogEntry, appended) + sizeof(AppendedPart), -0x7FFFFFFF);
        put(5, offsetof(BacklogEntry, hasSpeaker), 1);
        for (int b = 0; b < kBacklogSpeakerSize; b += 4)
            put(5, offsetof(BacklogEntry, speaker) + size_t(b), 0x41824182);
        ASSERT_TRUE(f);
    }
    ASSERT_EQ(LoadGame(4, 0), 1);
    // The readings' places and sizes come back held to the text's.
    for (int32_t e : {2, 3})
        for (const RubyRecord& rr : g_backlog.entries[e].ruby) {
            EXPECT_GE(rr.startByte, 0) << e;
            EXPECT_LE(rr.startByte, kMessageTextSize) << e;
            EXPECT_GE(rr.baseBytes, 0) << e;
            EXPECT_LE(rr.baseBytes, kMessageTextSize) << e;
            EXPECT_LE(rr.readingChars, kRubyReadingSize) << e;
        }
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.Tap(kKeyPageUp);
    ASSERT_TRUE(h.RunUntil(BacklogUp, 60));
    EXPECT_GE(BacklogLineCount(), 16);
    // Every line of every page hovered, replayed and tabbed through.
    for (int page = 0; page < 4; ++page) {
        for (int32_t k = 0; k < kBacklogPageLines; ++k) {
            PointAt(Row(k).x, Row(k).y);
            Click();
            h.RunFrames(1);
        }
        h.Tap(kKeyTab);
        h.Tap(kKeyTab);
        h.Tap(kKeyReturn);
        PointAt(760, 300);
        Wheel(1);
        h.RunFrames(1);
        Wheel(1);
        h.RunFrames(1);
        ASSERT_TRUE(g_backlog.screenOpen) << "the wheel up never closes it";
        h.RunFrames(1);
    }
    h.Tap(kKeyEnd);
    h.Tap(kKeyHome);
    EXPECT_EQ(g_backlogView.first, 0);
    h.Tap(kKeySpace);
    ASSERT_TRUE(h.RunUntil([] { return !g_backlog.screenOpen && !g_compositor.ScreenReturning; }, 60));
    EXPECT_TRUE(h.RunUntil(LineShownWhole)) << "the game goes on";
}

// Each notch of the wheel moves the top line by one, and by two on the frames
// right after a frame that had the wheel too; up it stops at the first line,
// down at the last page, past which it closes the screen.
TEST_F(BacklogScreenFrames, TheWheelMovesTheTopLineANotchAtATimeToItsEnds) {
    ASSERT_NO_FATAL_FAILURE(ReadAll());
    const auto open = [&] {
        h.Tap(kKeyPageUp);
        ASSERT_TRUE(h.RunUntil(BacklogUp, 60));
        PointAt(760, 300);  // beside the lines
    };
    const auto notch = [&](int32_t n) {
        Wheel(n);
        h.RunFrames(1);
        return g_backlogView.first;
    };
    ASSERT_NO_FATAL_FAILURE(open());
    const int32_t last = BacklogLineCount() - kBacklogPageLines;
    ASSERT_EQ(g_backlogView.first, last);

    // A notch, then a still frame: one line each.
    for (int32_t want = last - 1; want >= -1; --want) {
        EXPECT_EQ(notch(1), std::max(want, 0));
        h.RunFrames(1);
    }
    for (int32_t want = 1; want <= last; ++want) {
        EXPECT_EQ(notch(-1), want);
        h.RunFrames(1);
    }
    // Notches on every frame: one line, then two a frame.
    int32_t want = last;
    for (int i = 0; want > 0; ++i) {
        want = std::max(0, want - (i == 0 ? 1 : 2));
        EXPECT_EQ(notch(1), want) << "up " << i;
    }
    h.RunFrames(1);
    for (int i = 0; want < last; ++i) {
        want = std::min(last, want + (i == 0 ? 1 : 2));
        EXPECT_EQ(notch(-1), want) << "down " << i;
    }
    ASSERT_TRUE(g_backlog.screenOpen);
    h.RunFrames(1);
    notch(-1);
    EXPECT_FALSE(g_backlog.screenOpen) << "down past the last page closes it";
    ASSERT_TRUE(h.RunUntil([] { return !g_compositor.ScreenReturning && LineShownWhole(); }, 60));
}

// Two screens may stand at once when one opens on a request while the other
// is up. Each frame the first one up in the drawing order draws, and the
// backlog draws after it, last, for it clears the redraw flag that the others
// read: over the configuration screen, whose page is swapped in when its own
// draw changed it, a scroll of the backlog is drawn and shown, and a change
// of the configuration page alone is still swapped in.
TEST_F(BacklogScreenFrames, OverTheScreenUpFirstTheBacklogDrawsAfterIt) {
    ASSERT_NO_FATAL_FAILURE(ReadAll());
    h.Tap(kKeyPageUp);
    ASSERT_TRUE(h.RunUntil(BacklogUp, 60));
    RequestConfigScreen();
    ASSERT_TRUE(h.RunUntil([] { return g_screenModes.configOpen && !IsTransitionActive(); }, 60));
    h.RunFrames(2);
    ASSERT_TRUE(g_backlog.screenOpen);
    ASSERT_EQ(g_screenModes.screenRedraw, 0);

    int32_t shown = g_transitionState.shownPage;
    HandleBacklogInput(kBacklogPageUp, false, 0, 0);
    ASSERT_EQ(g_screenModes.screenRedraw, 1);
    h.RunFrames(1);
    EXPECT_EQ(g_screenModes.screenRedraw, 0) << "the backlog was drawn after the configuration screen";
    EXPECT_EQ(g_screenModes.contentRedraw, 0) << "with its lines";
    EXPECT_NE(g_transitionState.shownPage, shown) << "and the page it was drawn on is shown";

    shown = g_transitionState.shownPage;
    g_screenModes.configRedraw = 1;
    h.RunFrames(1);
    EXPECT_NE(g_transitionState.shownPage, shown) << "the configuration page drawn again is swapped in";
    shown = g_transitionState.shownPage;
    h.RunFrames(2);
    EXPECT_EQ(g_transitionState.shownPage, shown) << "and nothing is swapped while nothing changes";
}

// The keys and the pad on a pad with the second key assignment.
class BacklogKeysAndPad : public BacklogScreenFrames {
protected:
    static HarnessOptions Options() {
        HarnessOptions o = WithStart(kSixMessages, {{"MsgSpeed", 2}});
        o.joyPad = 2;
        return o;
    }
    BacklogKeysAndPad() : BacklogScreenFrames(Options()) {}
};

// Held arrows and the pad's page buttons scroll on as held keys do: one move
// at the press, the next once the half second of the latch has passed, then
// on every frame until let go. The keyboard's page keys move once a press;
// the pad's left and right do nothing here.
TEST_F(BacklogKeysAndPad, HeldArrowsAndThePadsPageButtonsScrollOn) {
    ASSERT_NO_FATAL_FAILURE(ReadAll());
    h.Tap(kKeyPageUp);
    ASSERT_TRUE(h.RunUntil(BacklogUp, 60));
    const int32_t last = BacklogLineCount() - kBacklogPageLines;
    ASSERT_EQ(last, 19);
    const auto key = [&](KeyCode k) { return [&h = h, k](bool down) { down ? h.KeyDown(k) : h.KeyUp(k); }; };
    const auto button = [&](int b) { return [&h = h, b](bool down) { h.PadButton(b, down); }; };
    const auto hat = [&](int32_t mask) { return [&h = h, mask](bool down) { h.PadHat(down ? mask : 0); }; };
    struct Hold {
        const char* what;
        std::function<void(bool)> hold;
        bool fromTop;
        int32_t afterPress;  // the top line after the press
        int32_t afterHeld;   // and after a second held; -1: at most 12, 99: at least 7
    };
    const Hold holds[] = {
        {"Up", key(kKeyUp), false, 18, -1},
        {"Down", key(kKeyDown), true, 1, 99},
        {"Left", key(kKeyLeft), false, 3, 0},
        {"Right", key(kKeyRight), true, 16, 19},
        {"the pad's up", hat(kHatUp), false, 18, -1},
        {"the pad's down", hat(kHatDown), true, 1, 99},
        {"the pad's button 10", button(10), false, 3, 0},
        {"the pad's button 11", button(11), true, 16, 19},
        {"Page Up", key(kKeyPageUp), false, 3, 3},
        {"Page Down", key(kKeyPageDown), true, 16, 16},
        {"the pad's left", hat(kHatLeft), false, 19, 19},
        {"the pad's right", hat(kHatRight), true, 0, 0},
    };
    for (const Hold& c : holds) {
        SCOPED_TRACE(c.what);
        h.Tap(c.fromTop ? kKeyHome : kKeyEnd);
        ASSERT_EQ(g_backlogView.first, c.fromTop ? 0 : last);
        c.hold(true);
        h.RunFrames(1);
        EXPECT_EQ(g_backlogView.first, c.afterPress);
        h.RunFrames(29);  // 450 ms: the latch holds
        EXPECT_EQ(g_backlogView.first, c.afterPress);
        h.RunFrames(37);  // a second in all
        const int32_t held = g_backlogView.first;
        if (c.afterHeld == -1) {
            EXPECT_LE(held, 12);
        } else if (c.afterHeld == 99) {
            EXPECT_GE(held, 7);
        } else {
            EXPECT_EQ(held, c.afterHeld);
        }
        c.hold(false);
        h.RunFrames(1);
        const int32_t let = g_backlogView.first;
        h.RunFrames(40);
        EXPECT_EQ(g_backlogView.first, let) << "let go, it stops";
        ASSERT_TRUE(g_backlog.screenOpen);
    }

    // The pad's buttons 1 and 3 both cancel.
    for (const int b : {1, 3}) {
        SCOPED_TRACE(b);
        ASSERT_TRUE(g_backlog.screenOpen);
        h.PadButton(b, true);
        h.RunFrames(1);
        h.PadButton(b, false);
        h.RunFrames(1);
        EXPECT_FALSE(g_backlog.screenOpen);
        ASSERT_TRUE(h.RunUntil([] { return !g_compositor.ScreenReturning && LineShownWhole(); }, 60));
        if (b == 1) {
            h.Tap(kKeyPageUp);
            ASSERT_TRUE(h.RunUntil(BacklogUp, 60));
        }
    }
}

// ---- The demo's novel page ------------------------------------------------------

TEST(DemoNovelPage, ThePageShowsItsReadingAndItsLinkOverTheDimmedSceneAndTurnsWhenFull) {
    FrameHarness h(WithStart("    LoadBackgroundScript 0, 100, 0, 0, \"sky\"\n"
                             "    StartTransitionScript 25, 300, 0\n"
                             "    CallScript \"novel\"\n"
                             "    SetVariable 1, v200, 0, 1\n"
                             "idle:\n    YieldFrame\n    Jump idle\n",
                             {{"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    ASSERT_TRUE(g_novelPage.novelMode) << "told on the page";
    for (int i = 1; i < 3; ++i) {
        const std::string before = g_messageState.text;
        h.Tap(kKeyReturn);
        ASSERT_TRUE(h.RunUntil([&] { return g_messageState.text != before && LineShownWhole(); }))
            << "message " << i + 1;
    }
    h.RunFrames(2);
    EXPECT_EQ(g_novelPage.messagesOnPage, 3);
    // The link to entry 0 lies where the second message wrote its name.
    int32_t found = -1;
    for (int32_t y = 0; y < 600 && found < 0; y += 3)
        for (int32_t x = 0; x < 800 && found < 0; x += 3)
            if (HitTestKeywordLinks(Point{x, y}) >= 0) found = HitTestKeywordLinks(Point{x, y});
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "demo_novel_page"));

    // The talk that follows fills the page, each line under its speaker's
    // name: the seventh message would pass the page's last line, and starts
    // the next page.
    const auto readOn = [&](int message) {
        const std::string before = g_messageState.text;
        h.Tap(kKeyReturn);
        ASSERT_TRUE(h.RunUntil([&] { return g_messageState.text != before && LineShownWhole(); }))
            << "message " << message;
        h.RunFrames(2);
    };
    for (int i = 4; i <= 6; ++i) ASSERT_NO_FATAL_FAILURE(readOn(i));
    EXPECT_EQ(g_novelPage.messagesOnPage, 6);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "demo_novel_page_full"));
    ASSERT_NO_FATAL_FAILURE(readOn(7));
    EXPECT_EQ(g_novelPage.messagesOnPage, 1) << "the seventh message starts a new page";
    ASSERT_NO_FATAL_FAILURE(readOn(8));
    EXPECT_EQ(g_novelPage.messagesOnPage, 2);

    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return g_scriptVariables.values[200] == 1; }));
    EXPECT_FALSE(g_novelPage.novelMode) << "the page is put away before the story goes on";
    h.Close();
}

}  // namespace
}  // namespace hs::testing
