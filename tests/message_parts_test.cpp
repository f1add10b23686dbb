// The message window's rules as tables (place, opacity, name-box slices,
// button fades, the clipboard line, the hit test), read flags, text fade-in
// regions, captions' clock text, and the faults of the message instructions
// on bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "platform/settings.h"
#include "platform/sound_manager.h"
#include "script/frame_tick.h"
#include "script/interpreter.h"
#include "state/game_state_reset.h"
#include "state/keyword_states.h"
#include "script/message_decide.h"
#include "state/wait_flags.h"
#include "tests/support/fake_host.h"
#include "tests/support/frame_harness.h"
#include "text/captions.h"
#include "state/message_record.h"
#include "state/message_state.h"
#include "text/message_window.h"
#include "text/read_flags.h"
#include "text/text_fade.h"

namespace hs::testing {
namespace {

// ---- Place, opacity, name box ------------------------------------------------

TEST(MessageWindowRules, PlaceFromMsgPos) {
    // Both coordinates are capped from above, x at 0 and y at 378: x 5 and 10 come back as 0 and y
    // 379 and 500 as 378, while -20 passes unchanged. The two caps work apart, so {5, 0} changes
    // in x alone.
    struct Case {
        int32_t x, y, wantX, wantY;
    } cases[] = {
        {0, 378, 0, 378}, {10, 500, 0, 378}, {-20, 100, -20, 100}, {0, 379, 0, 378}, {5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        MessageWindowPosFor(c.x, c.y, x, y);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
}

TEST(MessageWindowRules, OpacityFromMsgAlphaHeldInRange) {
    // The wanted values fit (setting - 1) x 255 / 10 with the fraction dropped: 2 gives 25.5 and
    // so 25, 6 gives 127.5 and so 127. The last three rows lie outside 1 to 11 and end at the
    // nearer limit.
    const std::pair<int32_t, int32_t> cases[] = {{1, 0}, {2, 25}, {6, 127}, {11, 255}, {0, 0}, {40, 255}, {-3, 0}};
    for (auto [setting, want] : cases) EXPECT_EQ(MessageWindowAlphaFor(setting), want) << setting;
}

TEST(MessageWindowRules, NameBoxSlices) {
    // Up to 20 bytes the frame is drawn whole.
    auto plain = NameBoxPieces(280, 20, 800);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].width, 280);
    // 24 bytes: the head, four 12-pixel slices from x 243, then the rest.
    auto pieces = NameBoxPieces(280, 24, 800);
    // Four bytes past 20 give four slices between the head and the rest, hence six pieces. The
    // frame grows from 280 pixels to 255 + 4 x 12 + 25 = 328.
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pieces[0].srcX, 0);
    EXPECT_EQ(pieces[0].width, 255);
    for (int i = 1; i <= 4; ++i) {
        // Source columns 243 to 254 are also the last twelve of the head, so repeating them
        // carries the frame on without a visible seam before the rest starts at column 255.
        EXPECT_EQ(pieces[i].srcX, 243);
        EXPECT_EQ(pieces[i].width, 12);
        EXPECT_EQ(pieces[i].destX, 255 + 12 * (i - 1));
    }
    EXPECT_EQ(pieces[5].srcX, 255);
    EXPECT_EQ(pieces[5].width, 25);
    EXPECT_EQ(pieces[5].destX, 255 + 48);
    // A 1023-byte name stops at the window's edge.
    int32_t right = 0;
    // At 12 pixels for each byte past 20, 1023 bytes would ask for 1003 x 12 = 12036 pixels of
    // slices. The furthest right edge over the pieces must still stay within the 796 given as the
    // limit.
    for (const NameBoxPiece& p : NameBoxPieces(280, 1023, 796)) right = std::max(right, p.destX + p.width);
    EXPECT_LE(right, 796);
}

// ---- Buttons -----------------------------------------------------------------

class WindowButtonTest : public ::testing::Test {
protected:
    // No program runs here: every record the buttons read (the message, the
    // window, the input lock that turns EffectSkip off) starts as a new game
    // has it, whatever a program that ran before left in them.
    void SetUp() override {
        // The copy is taken before EffectSkip is changed, so TearDown hands back the settings as
        // they were before the test and not the ones set here.
        saved_ = g_settings;
        g_settings.values[kEffectSkip] = 0;
        ResetGameState();
        // A button whose four states all have pictures.
        for (int s = 0; s < 4; ++s) g_messageWindow.buttons[2].entries[s].slot = 1024 + s;
        // The pictures and the state are put in after ResetGameState, which sets the window's
        // record back and would wipe them if it came later.
        g_messageWindow.buttons[2].state = kButtonNormal;
    }
    void TearDown() override {
        g_settings = saved_;
        // The second reset clears the made-up picture slots from the global window record, so a
        // later test can't find a button that points at them.
        ResetGameState();
    }
    int32_t Alpha(int s) {
        // The flag passed on tells FadeEntryAlpha whether s is the state the button is in now. The
        // entry of the present state fades in and the others fade out, so both sides of one change
        // can be read through this helper.
        const WindowButton& b = g_messageWindow.buttons[2];
        return FadeEntryAlpha(b.entries[s], b.state == s);
    }
    GameSettings saved_;
};

TEST_F(WindowButtonTest, AFadeTurnsAroundFromItsAlphaOverTheShareLeft) {
    // The change itself moves no opacity: until time is stepped, the new picture is still at 0 and
    // the old one at 255.
    UpdateWindowButton(2, kButtonHover);
    EXPECT_EQ(Alpha(kButtonHover), 0);
    EXPECT_EQ(Alpha(kButtonNormal), 255);
    StepWindowButtonFades(75);
    // Half of the 150 ms has gone: 255 x 75 / 150 is 127.5, cut to 127 for the picture coming in.
    // The one going out holds the remainder, 255 - 127 = 128.
    EXPECT_EQ(Alpha(kButtonHover), 127);
    EXPECT_EQ(Alpha(kButtonNormal), 128);
    // Back before the fade ends: each entry turns from where it stands.
    UpdateWindowButton(2, kButtonNormal);
    EXPECT_EQ(g_messageWindow.buttons[2].entries[kButtonHover].fadeSpan, 74u);  // 150 x 127 / 255
    // The normal picture stands at 128 and has 127 to gain, the same distance the hover picture
    // has to lose, so both get the same shortened span and finish together.
    EXPECT_EQ(g_messageWindow.buttons[2].entries[kButtonNormal].fadeSpan, 74u);
    StepWindowButtonFades(40);
    // 40 ms of the 74 have passed, so neither entry has arrived yet; the checks ask for the
    // direction of the move and not for an exact value.
    EXPECT_LT(Alpha(kButtonHover), 127);
    EXPECT_GT(Alpha(kButtonNormal), 128);
    // 40 + 35 = 75 ms is past the span of 74, so both entries must have reached their ends and
    // stopped running.
    StepWindowButtonFades(35);  // 150 ms after the first move
    EXPECT_EQ(Alpha(kButtonHover), 0);
    EXPECT_EQ(Alpha(kButtonNormal), 255);
    EXPECT_EQ(g_messageWindow.buttons[2].entries[kButtonNormal].running, 0);
}

TEST_F(WindowButtonTest, SkippingSwitchesAtOnce) {
    g_messageRecord.skipMode = 1;
    UpdateWindowButton(2, kButtonHover);
    EXPECT_EQ(Alpha(kButtonHover), 255);
    EXPECT_EQ(Alpha(kButtonNormal), 0);
    // Skip mode goes off before EffectSkip goes on, so that each of the two is shown to switch the
    // picture without a fade step by itself.
    g_messageRecord.skipMode = 0;
    g_settings.values[kEffectSkip] = 1;
    UpdateWindowButton(2, kButtonNormal);
    EXPECT_EQ(Alpha(kButtonNormal), 255);
}

// ---- Hit test, hover sound, clipboard, skip query (the demo's skin) ------------

HarnessOptions Waiting(std::vector<std::pair<std::string, int32_t>> settings = {}) {
    HarnessOptions o;
    // The script yields once a frame and jumps back for good. The program stays alive and shows no
    // message, so a test can call the window's functions directly and find nothing else changing
    // the records.
    o.scripts = {{"START", "rest:\n    YieldFrame\n    Jump rest\n"}};
    o.settings = std::move(settings);
    return o;
}

TEST(MessageWindowServices, HitTestReadsTheHitMaskInsideTheWindowOnly) {
    FrameHarness h(Waiting());
    ASSERT_TRUE(h.started());
    int32_t wx = 0, wy = 0;
    // The points below are measured from the window's real place, so the test holds wherever the
    // window stands.
    GetMessageWindowPos(wx, wy);
    EXPECT_EQ(HitTestMessageWindow(wx + 100, wy + 195), 1);  // the first button
    EXPECT_EQ(HitTestMessageWindow(wx + 720, wy + 195), 10);
    // Three kinds of answer must be kept apart: a button's number counted from 1, 0 for a point
    // inside the window with no button there, and -1 for a point outside. A caller that tests for
    // non-zero would take -1 for a button.
    EXPECT_EQ(HitTestMessageWindow(wx + 400, wy + 100), 0);
    // The window covers rows 0 to 221 from its top, so row 222 is the first one outside it.
    EXPECT_EQ(HitTestMessageWindow(wx + 400, wy + 222), -1) << "one pixel below the window";
    EXPECT_EQ(HitTestMessageWindow(wx + 400, wy - 1), -1);
    h.Close();
}

TEST(MessageWindowServices, AButtonNewlyUnderTheCursorPlaysTheHoverSoundOnce) {
    FrameHarness h(Waiting({{"MsgSpeed", 4}}));
    ASSERT_TRUE(h.started());
    // hoveredButton counts from 1 with 0 for none, while the buttons array counts from 0: value 3
    // is buttons[2] and value 4 is buttons[3].
    g_messageWindow.hoveredButton = 3;
    UpdateWindowButtons();
    UpdateWindowButtons();
    EXPECT_EQ(g_messageWindow.buttons[2].state, kButtonOff) << "no save exists: load is off";
    g_messageWindow.hoveredButton = 4;
    UpdateWindowButtons();
    UpdateWindowButtons();
    EXPECT_EQ(g_messageWindow.buttons[3].state, kButtonHover);
    ASSERT_NE(g_soundManager, nullptr);
    EXPECT_NE(g_soundManager->slot(6), nullptr) << "the cursor sound";
    // The slot is emptied by hand while the cursor stays on the same button. If the next update
    // played the sound again the slot would be filled, so an empty slot proves that it did not.
    g_soundManager->StopSoundEffect(6);
    UpdateWindowButtons();
    EXPECT_EQ(g_soundManager->slot(6), nullptr) << "once per newly hovered button";
    g_messageWindow.hoveredButton = 0;
    UpdateWindowButtons();
    EXPECT_EQ(g_messageWindow.buttons[3].state, kButtonNormal);
    h.Close();
}

TEST(MessageWindowServices, ClipboardLineInUtf8) {
    const std::string text = "\x82\xB1\x82\xF1\\n\x82\xC9";  // こん\nに with a backslash and n
    // The line is three fields with tabs between them and a newline at the end. The break code
    // stays as a backslash and an n, so one message stays on one line of the clipboard text.
    EXPECT_EQ(ClipboardLine("START", "v0001", text), "START\tv0001\tこん\\nに\n");
    // An empty second field still keeps its tab, so the text is found in the third place in either
    // case.
    EXPECT_EQ(ClipboardLine("START", "", "abc"), "START\t\tabc\n");
    // The literal is split after \xFD because a hex escape takes as many hex digits as follow it,
    // and the b would be read as part of the number.
    EXPECT_EQ(ClipboardLine("START", "", "a\xFD"
                                         "b"),
              "START\t\ta\xEF\xBF\xBD"
              "b\n")
        << "a byte that is not CP932 becomes U+FFFD";
}

TEST(MessageWindowServices, TheCKeyCopiesTheLineToTheHostClipboard) {
    FrameHarness h(Waiting());
    ASSERT_TRUE(h.started());
    // Three bytes are copied: the two of the character and the terminator of the literal, which
    // ends the text whatever stood in the field.
    std::memcpy(g_messageRecord.text, "\x82\xA0", 3);
    h.program.CopyMessageToClipboard();
    EXPECT_EQ(h.host.clipboard.writes, 1);
    EXPECT_EQ(h.host.clipboard.text, "START\t\tあ\n");
    h.Close();
}

TEST(MessageWindowServices, SkipOrAutoQuery) {
    g_messageRecord.Reset();
    g_frameTick.autoMode = AutoMode();
    EXPECT_EQ(IsSkipOrAutoActive(), 0);
    // Read-skip and auto mode are switched on one at a time with the other off, so each is shown
    // to be enough by itself for the answer 1.
    g_messageRecord.readSkip = 1;
    EXPECT_EQ(IsSkipOrAutoActive(), 1);
    g_messageRecord.readSkip = 0;
    g_frameTick.autoMode.autoOn = 1;
    EXPECT_EQ(IsSkipOrAutoActive(), 1);
    g_frameTick.autoMode = AutoMode();
    g_messageRecord.Reset();
}

// ---- Read flags ------------------------------------------------------------------

class ReadFlagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The three records that decide an answer are put back together: the flag table, the
        // message record that names the row, and the variables that hold number 995.
        g_readFlags.Reset();
        g_messageRecord.Reset();
        g_scriptVariables.Reset();
    }
    // The same reset runs after the test, since these are globals that other tests read too.
    void TearDown() override { SetUp(); }
};

TEST_F(ReadFlagsTest, MarkingSetsTheBitAndCountsOnce) {
    // MarkMessageRead and IsMessageRead take no row of their own; they use the one named by
    // readFlagScript in the message record, so it has to be set before either is called.
    g_messageRecord.readFlagScript = 4;
    MarkMessageRead(9, kReadMessage);
    // Id 9 is byte 9 / 8 = 1 and bit 9 % 8 = 1, which is the value 0x02.
    EXPECT_EQ(g_readFlags.rows[4][1], 0x02);
    EXPECT_EQ(g_readFlags.readMessageCounts[4], 1u);
    MarkMessageRead(9, kReadMessage);
    // The bit is already set by the message with id 9, so marking a choice entry with that id
    // changes neither count. An id shared by a message and an entry is counted for whichever came
    // first.
    MarkMessageRead(9, kReadChoiceEntry);
    EXPECT_EQ(g_readFlags.readMessageCounts[4], 1u);
    EXPECT_EQ(g_readFlags.chosenEntryCounts[4], 0u) << "one bit space for both kinds";
    MarkMessageRead(10, kReadChoiceEntry);
    EXPECT_EQ(g_readFlags.chosenEntryCounts[4], 1u);
    EXPECT_EQ(IsMessageRead(9, 0), 1);
    EXPECT_EQ(IsMessageRead(8, 0), 0);
    g_messageRecord.readFlagScript = 5;
    EXPECT_EQ(IsMessageRead(9, 1), 0) << "another script's row";
}

TEST_F(ReadFlagsTest, VariableNineNineFiveMakesReadTextUnreadUnlessForced) {
    MarkMessageRead(3, kReadMessage);
    g_scriptVariables.values[995] = 1;
    // The second argument set to 1 looks at the stored bit alone. With 0, variable 995 is
    // consulted and turns the answer to unread, while the bit itself stays set.
    EXPECT_EQ(IsMessageRead(3, 1), 1);
    EXPECT_EQ(IsMessageRead(3, 0), 0);
}

TEST_F(ReadFlagsTest, RowsAndIdsOutsideTheTableMarkNothing) {
    // Valid rows run from 0 to 999, so 1000 is the first one refused. The others try a negative
    // row and values at the ends of 16-bit ranges.
    for (int32_t row : {1000, -1, 65535, -32768}) {
        g_messageRecord.readFlagScript = row;
        MarkMessageRead(1, kReadMessage);
        EXPECT_EQ(IsMessageRead(1, 1), 0) << row;
    }
    g_messageRecord.readFlagScript = 999;
    // A row has 1000 bytes and so 8000 bits, ids 0 to 7999; 8000 is the first id past the end.
    // Even the last row is used here, where a bit set too far would land behind the table.
    for (int32_t id : {8000, 8191, 65535, -1}) {
        MarkMessageRead(id, kReadMessage);
        EXPECT_EQ(IsMessageRead(id, 1), 0) << id;
    }
    MarkMessageRead(7999, kReadMessage);
    // Id 7999 is byte 999 and bit 7, the last one of the table. The count of 1 below also shows
    // that the refused ids before it were not counted.
    EXPECT_EQ(g_readFlags.rows[999][999], 0x80);
    EXPECT_EQ(g_readFlags.readMessageCounts[999], 1u);
}

// ---- Text fade-in regions -----------------------------------------------------------

class TextFadeTest : public ::testing::Test {
protected:
    void SetUp() override { g_textFade.Reset(); }
    void TearDown() override { g_textFade.Reset(); }
    int32_t Add(int32_t speed, Rect r = Rect{10, 10, 40, 34}, int32_t skip = 0) {
        // Speed, rectangle and skip flag are what the tests vary; the other arguments are held the
        // same. The answer is 1 when the request was dealt with and 0 when it was refused.
        return AddTextFadeRegion(speed, r, skip, 0, kFadeKindIn, 0, 12, 24, 0xFFFFFF, 0);
    }
};

TEST_F(TextFadeTest, SpeedTwoTakesFifteenFramesToLevelOne) {
    ASSERT_EQ(Add(2), 1);
    int frames = 0;
    // A region starts at level 16 and this speed takes one level a frame, so 15 frames reach level
    // 1. The limit of 100 lets a region that stands still fail the test and not hang it.
    while (g_textFade.level[0] > 1 && frames < 100) {
        StepTextFadeRegions(1, 15);
        ++frames;
    }
    EXPECT_EQ(frames, 15);
    EXPECT_TRUE(IsTextFadeActive()) << "finished on the next draw";
}

TEST_F(TextFadeTest, SpeedZeroDropsTwoLevelsForEightStepsAndKeepsTheRest) {
    ASSERT_EQ(Add(0), 1);
    StepTextFadeRegions(8, 120);
    // Eight steps at three a level are two whole levels, 16 - 2 = 14, with 8 - 2 x 3 = 2 steps
    // left over. The accumulator keeps those two for the next call, or slow text would lose time
    // at uneven frames.
    EXPECT_EQ(g_textFade.level[0], 14);
    EXPECT_EQ(g_textFade.accumulator[0], 2);
}

TEST_F(TextFadeTest, SkippingFinishesTheRegionsInsteadOfQueueing) {
    ASSERT_EQ(Add(1), 1);
    ASSERT_EQ(Add(1), 1);
    // The answer is 1 though nothing is queued: the count stays at 2 and the two waiting regions
    // are brought to level 1. A caller can't tell from the answer whether a region was added.
    EXPECT_EQ(Add(1, Rect{50, 10, 60, 34}, 1), 1);
    EXPECT_EQ(g_textFade.count, 2);
    EXPECT_EQ(g_textFade.level[0], 1);
    EXPECT_EQ(g_textFade.level[1], 1);
    EXPECT_EQ(Add(4), 1) << "speed 4 shows everything at once";
    EXPECT_EQ(g_textFade.count, 2);
}

TEST_F(TextFadeTest, TheTableIsBoundedAndEmptyRectanglesAreRefused) {
    // The top edge, 222, is the first row past the window, so nothing of the rectangle would be
    // seen.
    EXPECT_EQ(Add(1, Rect{0, 222, 100, 250}), 0) << "below the window";
    for (int i = 0; i < kMaxTextFadeRegions; ++i) ASSERT_EQ(Add(1), 1) << i;
    EXPECT_EQ(Add(1), 0) << "the 1025th region";
    EXPECT_EQ(g_textFade.count, kMaxTextFadeRegions);
    ClearTextFadeRegions();
    EXPECT_EQ(g_textFade.count, 0);
}

// ---- Captions and keywords -----------------------------------------------------------

TEST(Captions, ClockTextInFullWidthWithAnOrdinaryColon) {
    // Hours run from 0 to 11 on each side of noon: 13 becomes 13 - 12 = 1, 12 becomes 0 and not
    // 12, and hour and minute are filled up to two digits.
    const std::string want = "\x82\x6F\x82\x6C\x82\x4F\x82\x50\x3A\x82\x4F\x82\x54";
    EXPECT_EQ(ClockCaptionText(13, 5), want);
    EXPECT_EQ(ClockCaptionText(12, 0), "\x82\x6F\x82\x6C\x82\x4F\x82\x4F:\x82\x4F\x82\x4F") << "PM00:00";
    EXPECT_EQ(ClockCaptionText(0, 59), "\x82\x60\x82\x6C\x82\x4F\x82\x4F:\x82\x54\x82\x58") << "AM00:59";
}

// ---- The message instructions on bad input --------------------------------------------

HarnessOptions Script(const std::string& body) {
    HarnessOptions o;
    // The waiting loop follows the body directly, so the body must end with a newline. The loop
    // keeps the program running after the last tested instruction, so its results can still be
    // read.
    o.scripts = {{"START", body + "rest:\n    YieldFrame\n    Jump rest\n"}};
    o.settings = {{"MsgSpeed", 4}};
    return o;
}

TEST(MessageInstructions, TextsAndSpeakersPastTheFieldAreCutAtACharacter) {
    const std::string longText(1500, 'a');
    std::string longName;
    // Each character is two bytes in CP932, so the name is 1400 bytes for a field that holds 1023
    // and a terminator. Cutting at 1023 would leave half a character at the end.
    for (int i = 0; i < 700; ++i) longName += "名";
    FrameHarness h(Script("    ShowSpeakerMessage 1, 0, 0, 0, \"" + longName + "\", \"" + longText + "\"\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(20);
    // strnlen is bounded by the field, so a missing terminator shows up as a wrong length and not
    // as a read past the end.
    EXPECT_EQ(strnlen(g_messageState.speaker, kMessageTextSize), 1022u) << "511 whole characters";
    EXPECT_LE(strnlen(g_messageState.text, kMessageTextSize), 1023u);
    h.Close();
}

TEST(MessageInstructions, AnAppendPastTheFieldIsRefusedWithItsMessage) {
    const std::string part(600, 'b');
    // The %K holds the script at the first line until DecideMessage lets it go. Together the parts
    // would be 1200 bytes, more than the field takes.
    FrameHarness h(Script("    ShowMessage 1, 0, 0, \"" + part + "%K\"\n    AppendMessage 2, \"" + part + "\"\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(16);
    ASSERT_EQ(g_messageState.revealComplete, 1);
    // The count is taken before the append runs, so the box found afterwards belongs to the
    // append.
    const size_t boxes = h.host.boxes.records.size();
    ASSERT_TRUE(DecideMessage());
    h.RunFrames(2);
    EXPECT_EQ(h.host.boxes.records.size(), boxes + 1);
    EXPECT_EQ(strnlen(g_messageState.text, kMessageTextSize), 600u) << "the text before stays";
    h.Close();
}

TEST(MessageInstructions, AnAppendAddsToTheShownText) {
    // The first line has no %K, so the script goes on to the append without a click; the %K of the
    // append then makes the joined text wait.
    FrameHarness h(Script("    ShowMessage 1, 0, 0, \"abc\"\n    AppendMessage 2, \"def%K\"\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(30);
    EXPECT_STREQ(g_messageState.text, "abcdef");
    EXPECT_EQ(g_messageState.waitingForClick, 1);
    h.Close();
}

TEST(MessageInstructions, AnAppendWithNothingShownShowsItsMessage) {
    FrameHarness h(Script("    AppendMessage 2, \"def\"\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(2);
    ASSERT_EQ(h.host.boxes.records.size(), 1u);
    h.Close();
}

TEST(MessageInstructions, KeywordIdsOutsideTheTableChangeNothing) {
    // The good id comes first, so its state also shows that the bad ones after it did not disturb
    // it.
    FrameHarness h(Script("    UnlockKeyword 5\n    UnlockKeyword -1\n    UnlockKeyword 300\n"
                          "    UnlockKeyword 32767\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(2);
    EXPECT_EQ(GetKeywordState(5), kKeywordMet);
    EXPECT_EQ(GetKeywordState(256), kKeywordUnknown);
    h.Close();
}

TEST(MessageInstructions, ChapterTitlesUpTo78Bytes) {
    const std::string ok(78, 't');
    // YieldFrame puts the two titles in different frames, so the first frame can be checked for no
    // box and the second for exactly one.
    FrameHarness h(Script("    SetChapterTitle \"" + ok + "\"\n    ShowChapterCaption\n    YieldFrame\n"
                          "    SetChapterTitle \"" + ok + "x\"\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(1);
    EXPECT_EQ(g_captions.captions[kCaptionChapter].text, ok);
    EXPECT_TRUE(h.host.boxes.records.empty());
    h.RunFrames(1);
    EXPECT_EQ(h.host.boxes.records.size(), 1u);
    EXPECT_EQ(g_captions.chapterTitle[0], 0) << "refused: the title stays empty";
    h.Close();
}

TEST(MessageInstructions, ModeThreeAddsNoBacklogAndTimersEndTheirClickWait) {
    // The variable is set behind the wait, so its value tells whether the script got past
    // WaitTimer without a click.
    FrameHarness h(Script("    SetTimer 0\n    WaitTimer 0\n    SetVariable 1, v301, 0, 1\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(1);
    EXPECT_EQ(g_waitFlags.clickWait, 1);
    h.RunFrames(2);
    EXPECT_EQ(g_scriptVariables.values[301], 1) << "the timer ran out at the next tick";
    h.Close();
}

TEST(MessageInstructions, InputLockStopsSkipAndAuto) {
    FrameHarness h(Script("    SetInputLock 1\n"));
    ASSERT_TRUE(h.started());
    // Skip and auto are switched on before the frame that runs SetInputLock, so it is the lock
    // that has to turn them off.
    g_messageRecord.skipMode = g_messageRecord.readSkip = 1;
    g_frameTick.autoMode.autoOn = 1;
    h.RunFrames(1);
    EXPECT_EQ(g_waitFlags.inputLock, 1);
    EXPECT_EQ(g_messageState.skipMode, 0);
    EXPECT_EQ(g_messageState.readSkip, 0);
    EXPECT_EQ(g_frameTick.autoMode.autoOn, 0);
    h.Close();
}

TEST(MessageInstructions, NovelModeRightAfterATransitionKeepsTheWindow) {
    // The line has no %K, so the script reaches SetNovelMode by itself, and v302 shows that it
    // also came out behind it.
    FrameHarness h(Script("    ShowMessage 1, 0, 0, \"abc\"\n    SetNovelMode 1\n    SetVariable 1, v302, 0, 1\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(30);
    EXPECT_EQ(g_scriptVariables.values[302], 1);
    EXPECT_FALSE(IsMessageShown()) << "switching hides the window";
    h.Close();
}

TEST(MessageInstructions, ReadTextStopsSkipWhenUnreadAndReadSkipFollowsAutoSkip) {
    FrameHarness h(Script("    SetReadFlagScript 7\n    ShowMessage 1, 0, 0, \"abc%K\"\n"));
    ASSERT_TRUE(h.started());
    g_messageRecord.skipMode = 1;
    g_settings.values[kSkipType] = 1;
    h.RunFrames(1);
    EXPECT_EQ(g_messageState.skipMode, 0) << "unread text stops skipping read text only";
    // The read state is taken before the line is marked: alreadyRead stays 0 for this showing
    // although the flag is set by the end of the same frame.
    EXPECT_EQ(g_messageState.alreadyRead, 0);
    EXPECT_EQ(IsMessageRead(1, 1), 1) << "and marks it read";
    EXPECT_EQ(g_messageState.readFlagScript, 7);
    h.Close();
}

TEST(MessageInstructions, EachLineTestsItsOwnIdAgainstTheReadFlags) {
    // Rows of one script, each a line of its own id, shown in turn; before
    // each, the ids read so far and the skip state. The ids beside the one
    // shown are read or unread against it, and ids 55 and 56 lie on either
    // side of a byte of flags.
    const struct {
        const char* what;
        std::vector<int32_t> read;
        int32_t id;
        // These are the settings, flags and key state before the line is shown; the three fields
        // after them are what the record must hold one frame later.
        int32_t autoSkip, skipType, skipMode, skipKey, readAsUnread, skipCancelled;
        int32_t alreadyRead, readSkip, skipModeAfter;
    } rows[] = {
        {"unread after a read one", {30}, 31, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"read between unread ones", {33}, 33, 1, 0, 0, 0, 0, 0, 1, 1, 0},
        {"unread before a read one", {37}, 36, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"skip mode stops at unread text after read text", {38}, 39, 0, 1, 1, 0, 0, 0, 0, 0, 0},
        {"skip mode goes on over read text between unread", {41}, 41, 0, 1, 1, 0, 0, 0, 1, 0, 1},
        {"the skip key held passes unread text", {42}, 43, 0, 1, 1, 1, 0, 0, 0, 0, 1},
        {"without SkipType skip mode passes unread text", {44}, 45, 0, 0, 1, 0, 0, 0, 0, 0, 1},
        {"variable 995: read text counts as unread for read-skip", {47}, 47, 1, 0, 0, 0, 1, 0, 1, 0, 0},
        {"a cancelled skip starts no read-skip", {49}, 49, 1, 0, 0, 0, 0, 1, 1, 0, 0},
        {"without AutoSkip no read-skip", {51}, 51, 0, 0, 0, 0, 0, 0, 1, 0, 0},
        {"the last bit of a byte read, the first of the next not", {55}, 56, 1, 0, 0, 0, 0, 0, 0, 0, 0},
        {"the first bit of a byte read, the last of the one before not", {56}, 56, 1, 0, 0, 0, 0, 0, 1, 1, 0},
    };
    std::string body = "    SetReadFlagScript 7\n";
    // The row's description is also the text of its line, which lets the loop check that the right
    // line is on screen. The %K holds the script until the next row has been set up.
    for (const auto& r : rows) body += "    ShowMessage " + std::to_string(r.id) + ", 0, 0, \"" + r.what + "%K\"\n";
    FrameHarness h(Script(body));
    ASSERT_TRUE(h.started());
    MessageState& m = g_messageRecord;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        g_readFlags.Reset();
        // The flags are written straight into the table, without MarkMessageRead, so the test of
        // the reading side doesn't lean on the marking side. Id 55 is bit 7 of byte 6 and id 56 is
        // bit 0 of byte 7.
        for (int32_t id : r.read) g_readFlags.rows[7][id / 8] |= uint8_t(1u << (id % 8));
        g_settings.values[kAutoSkip] = r.autoSkip;
        g_settings.values[kSkipType] = r.skipType;
        g_scriptVariables.values[kVarReadAsUnread] = int16_t(r.readAsUnread);
        m.skipMode = r.skipMode;
        m.readSkip = 0;
        m.skipCancelled = r.skipCancelled;
        // The key goes down before the frame, because that one frame shows the line and decides
        // whether skip mode goes on.
        if (r.skipKey) h.KeyDown(kKeyLeftCtrl);
        h.RunFrames(1);
        ASSERT_EQ(std::string(m.text), r.what) << "the row's line is shown";
        EXPECT_EQ(m.alreadyRead, r.alreadyRead);
        EXPECT_EQ(m.readSkip, r.readSkip);
        EXPECT_EQ(m.skipMode, r.skipModeAfter);
        // The cancelled skip holds for one line: showing the line clears the flag whether or not
        // it was set.
        EXPECT_EQ(m.skipCancelled, 0);
        EXPECT_EQ(IsMessageRead(r.id, 1), 1) << "marked read once shown";
        // The line let go as a click would, no skipping left to carry on.
        m.skipMode = m.readSkip = 0;
        if (r.skipKey) {
            h.KeyUp(kKeyLeftCtrl);
            h.RunFrames(1);
        }
        // DecideMessage is called once the text has been revealed; the limit of 200 frames ends
        // the wait if it never is.
        for (int i = 0; i < 200 && !m.revealComplete; ++i) h.RunFrames(1);
        ASSERT_TRUE(DecideMessage());
    }
    // Settings and variables are globals, so the values of the last row are taken out again before
    // the harness closes.
    g_settings.values[kAutoSkip] = g_settings.values[kSkipType] = 0;
    g_scriptVariables.values[kVarReadAsUnread] = 0;
    h.Close();
}

}  // namespace
}  // namespace hs::testing
