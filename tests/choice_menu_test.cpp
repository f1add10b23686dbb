// The choice menu: built by the script's instruction with its conditions,
// held by the interpreter until a pick, every action of a pick, the rows the
// mouse hits, the key moves of the highlight, and the record as slot saves
// store it; the backlog clear.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/cp932.h"
#include "platform/cursor.h"
#include "platform/settings.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/frame_tick.h"
#include "support/script_fixture.h"
#include "text/choice_window.h"
#include "state/message_record.h"
#include "state/message_state.h"

namespace hs::testing {
namespace {

class ChoiceTest : public ScriptTest {
protected:
    void TearDown() override {
        g_settings.values[kSelSkip] = 0;
        g_settings.values[kSelAuto] = 0;
        g_settings.values[kEffectSkip] = 0;
        ScriptTest::TearDown();
    }
    const ChoiceEntry& E(int i) const { return g_choiceMenu.entries[i]; }
};

TEST_F(ChoiceTest, BuildsTheMenuWithItsConditionsAndHoldsTheScript) {
    Start(R"(
        SetVariable 1, v20, 0, 1
        SetVariable 1, v21, 0, 0
        SetVariable 1, v22, 0, 42
        ShowChoices {7, "one", v20, set 1, v30, 1, 22} {8, "two", v21, jump done} {9, "three", 0, goto "X"} {10, "four", 5, type 9}
        SetVariable 1, v22, 0, 0
    done:
        SetVariable 1, v23, 0, 1
        Yield
    )");
    EXPECT_EQ(Run(), 1);
    const ChoiceMenuState& m = g_choiceMenu;
    EXPECT_EQ(m.open, 1);
    EXPECT_EQ(m.count, 4);
    EXPECT_EQ(m.enabledCount, 2);
    EXPECT_EQ(m.redrawEntries, 1);
    EXPECT_EQ(m.redrawWindow, 1);
    EXPECT_EQ(E(0).enabled, 1);
    EXPECT_EQ(E(1).enabled, 0);
    EXPECT_EQ(E(2).enabled, 0);
    EXPECT_EQ(E(3).enabled, 1);
    EXPECT_EQ(E(0).id, 7);
    EXPECT_STREQ(E(0).text, "one");
    EXPECT_EQ(E(0).actionType, 3);
    EXPECT_EQ(E(0).subOperation, 1);
    EXPECT_EQ(E(0).variable, 30);
    EXPECT_EQ(E(0).value, 42) << "a flagged value is read when the menu is built";
    EXPECT_EQ(E(1).actionType, 6);
    EXPECT_GT(E(1).jumpOffset, 0);
    EXPECT_STREQ(E(2).scriptName, "X");
    EXPECT_EQ(E(3).actionType, 9);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(E(i).highlighted, 0);
    EXPECT_EQ(g_interpreter.lastOpcode, 0x02);

    // The open menu holds the script, frame after frame.
    V(22) = 42;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(22), 42);
    EXPECT_EQ(V(23), 0);

    // The value stays the one read at build time.
    V(22) = 5;
    EXPECT_EQ(PickChoiceEntry(0), 1);
    EXPECT_EQ(V(30), 42);
    EXPECT_EQ(g_choiceMenu.open, 0);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(22), 0) << "the script goes on after the menu";
    EXPECT_EQ(V(23), 1);
}

TEST_F(ChoiceTest, AMenuWithNoEnabledEntryDoesNotOpen) {
    Start(R"(
        ShowChoices {1, "a", 0, set 1, v1, 0, 1} {2, "b", v5, set 1, v1, 0, 2}
        SetVariable 1, v2, 0, 1
        Yield
    )");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(g_choiceMenu.open, 0);
    EXPECT_EQ(g_choiceMenu.count, 2);
    EXPECT_EQ(g_choiceMenu.enabledCount, 0);
    EXPECT_EQ(V(2), 1) << "the script went on in the same frame";
    EXPECT_EQ(g_interpreter.lastOpcode, 0x08);
}

TEST_F(ChoiceTest, SkipAndAutoWhenTheMenuOpens) {
    const char* source = R"(
        ShowChoices {1, "a", 1, set 1, v1, 0, 1}
        Yield
    )";
    struct Case {
        int32_t selSkip, skipMode, readSkip, selAuto;
        int32_t skipAfterChoice, autoOnAfter;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 1, 0}, {1, 1, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        ResetInterpreter();
        g_settings.values[kSelSkip] = c.selSkip;
        g_settings.values[kSelAuto] = c.selAuto;
        g_messageRecord.skipMode = c.skipMode;
        g_messageRecord.readSkip = c.readSkip;
        g_frameTick.autoMode.autoOn = 1;
        Start(source);
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(g_messageState.skipAfterChoice, c.skipAfterChoice);
        EXPECT_EQ(g_messageState.skipMode, 0);
        EXPECT_EQ(g_messageState.readSkip, 0);
        EXPECT_EQ(g_frameTick.autoMode.autoOn, c.autoOnAfter);
        // Skipping has stopped by the time the fade-in is asked for.
        EXPECT_TRUE(IsChoiceFadeRunning());
        // Skipping resumes after the pick when it was on.
        EXPECT_EQ(PickChoiceEntry(0), 1);
        EXPECT_EQ(g_messageState.skipMode, c.skipAfterChoice);
        EXPECT_EQ(g_messageState.skipAfterChoice, 0);
    }
}

TEST_F(ChoiceTest, TheCursorGlidesOntoTheFirstEntry) {
    Start(R"(
        ShowChoices {1, "a", 1, set 1, v1, 0, 1} {2, "b", 1, set 1, v1, 0, 2} {3, "c", 1, set 1, v1, 0, 3}
    )");
    const int32_t dialog = g_settings.values[kDialog];
    g_settings.values[kDialog] = 1;
    g_cursor.glide = CursorGlide{};
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(GetChoiceListOffset(), 44);
    EXPECT_EQ(g_cursor.glide.running, 1);
    EXPECT_EQ(g_cursor.glide.duration, 350u);
    // Without a window the game's point is the client's.
    EXPECT_EQ(g_cursor.glide.targetX, 400);
    EXPECT_EQ(g_cursor.glide.targetY, 44 + 132);
    g_cursor.glide = CursorGlide{};
    g_settings.values[kDialog] = dialog;
}

struct VariableCase {
    uint8_t subOperation;
    int32_t variable;
    int16_t before;
    int16_t value;
    int16_t after;
};

TEST_F(ChoiceTest, VariableOperationsOfAPick) {
    const VariableCase cases[] = {
        {1, 10, 3, -9, -9},
        {2, 10, 32767, 1, -32768},   // 16-bit arithmetic wraps
        {3, 10, -32768, 1, 32767},
        {4, 10, 0, 1500, 77},        // reads the variable the value names
        {5, 10, -7, 3, -1},          // C remainder, sign of the left side
        {5, 10, 9, 0, 9},            // by zero: unchanged
        {6, 10, 4, 0, 4},
        {9, 10, 4, 2, 4},            // an unknown operation does nothing
        {1, 5000, 0, 1, 0},          // variables outside the array are left alone
        {1, -1, 0, 1, 0},
        {4, 10, 6, -1, 6},
        {4, 10, 6, 3000, 6},
    };
    for (const VariableCase& c : cases) {
        ResetInterpreter();
        V(1500) = 77;
        if (c.variable >= 0 && c.variable < 3000) V(c.variable) = c.before;
        ChoiceEntry& e = g_choiceMenu.entries[1];
        e.actionType = 3;
        e.subOperation = c.subOperation;
        e.variable = c.variable;
        e.value = c.value;
        EXPECT_EQ(RunChoiceAction(1), 1);
        if (c.variable >= 0 && c.variable < 3000) {
            EXPECT_EQ(V(c.variable), c.after) << int(c.subOperation) << " " << c.value;
        }
        EXPECT_EQ(V(1500), 77);
        EXPECT_EQ(V(1499), 0);
    }
    // The random operation takes the generator's draw modulo the value.
    ResetInterpreter();
    host_.generator.script = {12345};
    ChoiceEntry& e = g_choiceMenu.entries[0];
    e.actionType = 3;
    e.subOperation = 6;
    e.variable = 11;
    e.value = 100;
    RunChoiceAction(0);
    EXPECT_EQ(V(11), 45);
    // The clear takes the play-through's variables only, and no skip state.
    for (int i : {0, 999, 1000, 2999}) V(i) = 5;
    g_messageRecord.skipMode = 1;
    e.subOperation = 0;
    RunChoiceAction(0);
    EXPECT_EQ(V(0), 0);
    EXPECT_EQ(V(999), 0);
    EXPECT_EQ(V(1000), 5);
    EXPECT_EQ(V(2999), 5);
    EXPECT_EQ(g_messageState.skipMode, 1);
}

TEST_F(ChoiceTest, AJumpGoesOnAtItsOffsetInTheNextFrame) {
    Start(R"(
        ShowChoices {1, "stay", 1, set 1, v1, 0, 1} {2, "go", 1, jump there}
        SetVariable 1, v2, 0, 1
        Yield
    there:
        SetVariable 1, v3, 0, 1
        Yield
    )");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(PickChoiceEntry(1), 1);
    EXPECT_EQ(V(3), 0) << "nothing runs before the next step";
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(2), 0);
    EXPECT_EQ(V(3), 1);

    // An offset from a damaged save that lies outside the body stops the
    // game with the script error.
    g_choiceMenu.open = 1;
    g_choiceMenu.entries[1].jumpOffset = 1 << 20;
    EXPECT_EQ(PickChoiceEntry(1), 0);
    EXPECT_EQ(g_choiceMenu.open, 1);
    EXPECT_EQ(QuitCount(), 1);
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(ChoiceTest, GoingToAScriptAndAMissingOne) {
    WriteLoose("NEXT", R"(
        SetVariable 1, v5, 0, 1
        Yield
    )");
    Start(R"(
        ShowChoices {1, "next", 1, goto "NEXT"} {2, "gone", 1, goto "GONE"}
    )");
    EXPECT_EQ(Run(), 1);
    g_messageRecord.messageActive = 1;
    EXPECT_EQ(PickChoiceEntry(0), 1);
    EXPECT_STREQ(g_scriptState.name, "NEXT");
    EXPECT_EQ(g_messageState.messageActive, 0);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(5), 1);

    // A missing script: its message, a quit, and the menu stays open.
    g_choiceMenu.open = 1;
    g_messageRecord.messageActive = 1;
    EXPECT_EQ(PickChoiceEntry(1), 0);
    EXPECT_EQ(LastBoxText(), "ファイル[GONE]がオープンできません");
    EXPECT_EQ(QuitCount(), 1);
    EXPECT_EQ(g_choiceMenu.open, 1);
    EXPECT_EQ(g_messageState.messageActive, 1);
    // Once quitting, no second message.
    g_shell.quitRequested = 1;
    EXPECT_EQ(RunChoiceAction(1), 0);
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(ChoiceTest, APickGoesIntoTheBacklogAndFadesTheWindowOut) {
    Start(R"(
        ShowChoices {1, "north", 1, set 1, v1, 0, 1} {2, "south", 1, set 1, v1, 0, 2}
    )");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(PickChoiceEntry(1), 1);
    ASSERT_EQ(g_backlog.count, 1);
    const BacklogEntry& e = g_backlog.entries[0];
    EXPECT_EQ(e.isChoice, 1);
    EXPECT_EQ(e.pickedChoice, 1);
    EXPECT_STREQ(e.text + 61, "south");
    EXPECT_EQ(V(1), 2);
    EXPECT_TRUE(IsChoiceFadeRunning());
    EXPECT_EQ(g_choiceWindow.fadeOut, 1);
    EXPECT_EQ(g_choiceWindow.chosenEntry, 1);

    // With effects skipped (and no input lock) no fade-out.
    ResetInterpreter();
    g_settings.values[kEffectSkip] = 1;
    Start(R"(
        ShowChoices {1, "north", 1, set 1, v1, 0, 1}
    )");
    EXPECT_EQ(Run(), 1);
    EXPECT_FALSE(IsChoiceFadeRunning()) << "no fade-in either";
    EXPECT_EQ(PickChoiceEntry(0), 1);
    EXPECT_FALSE(IsChoiceFadeRunning());
}

TEST_F(ChoiceTest, RowsTheMouseHits) {
    Start(R"(
        ShowChoices {1, "a", 1, set 1, v1, 0, 1} {2, "b", 0, set 1, v1, 0, 2} {3, "c", 1, set 1, v1, 0, 3} {4, "d", 0, set 1, v1, 0, 4}
    )");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(GetChoiceListOffset(), 68);
    const int32_t top = 108 + 68;
    EXPECT_EQ(HitTestChoiceEntries(400, top), 0);
    EXPECT_EQ(HitTestChoiceEntries(400, top + 47), 0);
    EXPECT_EQ(HitTestChoiceEntries(400, top + 50), -1) << "the gap between rows";
    EXPECT_EQ(HitTestChoiceEntries(400, top + 54 + 10), 2) << "the third entry in the second row";
    EXPECT_EQ(HitTestChoiceEntries(24, top + 60), 2);
    EXPECT_EQ(HitTestChoiceEntries(775, top + 60), 2);
    EXPECT_EQ(HitTestChoiceEntries(23, top + 60), -1);
    EXPECT_EQ(HitTestChoiceEntries(776, top + 60), -1);
    EXPECT_EQ(HitTestChoiceEntries(400, top + 54 + 48), -1);
    EXPECT_EQ(ChoiceRowOf(2), 1);
    EXPECT_EQ(ChoiceRowOf(1), -1);

    // The hover highlights what is under the point and plays the sound once.
    g_choiceMenu.redrawEntries = 0;
    EXPECT_TRUE(HoverChoiceEntries(400, top + 60));
    EXPECT_EQ(E(2).highlighted, 1);
    EXPECT_EQ(g_choiceMenu.redrawEntries, 1);
    g_choiceMenu.redrawEntries = 0;
    EXPECT_FALSE(HoverChoiceEntries(401, top + 61));
    EXPECT_EQ(g_choiceMenu.redrawEntries, 0);
    EXPECT_FALSE(HoverChoiceEntries(400, top + 50));
    EXPECT_EQ(E(2).highlighted, 0);
    EXPECT_EQ(g_choiceMenu.redrawEntries, 1);
    // A hidden window takes the highlight without the sound.
    g_messageRecord.windowHidden = 1;
    EXPECT_FALSE(HoverChoiceEntries(400, top + 5));
    EXPECT_EQ(E(0).highlighted, 1);
}

TEST_F(ChoiceTest, KeyMovesOfTheHighlight) {
    Start(R"(
        ShowChoices {1, "a", 0, set 1, v1, 0, 1} {2, "b", 1, set 1, v1, 0, 2} {3, "c", 0, set 1, v1, 0, 3} {4, "d", 1, set 1, v1, 0, 4}
    )");
    EXPECT_EQ(Run(), 1);
    g_choiceMenu.redrawEntries = 0;
    // Nothing highlighted: Up takes the first shown entry, with the sound.
    EXPECT_TRUE(MoveChoiceHighlightUp());
    EXPECT_EQ(HighlightedChoiceEntry(), 1);
    // On the first entry Up does nothing and plays nothing.
    g_choiceMenu.redrawEntries = 0;
    EXPECT_FALSE(MoveChoiceHighlightUp());
    EXPECT_EQ(g_choiceMenu.redrawEntries, 0);
    // Down skips the entry not shown.
    EXPECT_TRUE(MoveChoiceHighlightDown());
    EXPECT_EQ(HighlightedChoiceEntry(), 3);
    EXPECT_EQ(E(1).highlighted, 0);
    // On the last entry Down plays only when a redraw is already due.
    g_choiceMenu.redrawEntries = 0;
    EXPECT_FALSE(MoveChoiceHighlightDown());
    EXPECT_EQ(HighlightedChoiceEntry(), 3);
    g_choiceMenu.redrawEntries = 1;
    EXPECT_TRUE(MoveChoiceHighlightDown());
    // Up from the last entry goes to the nearest shown one above.
    g_choiceMenu.redrawEntries = 0;
    EXPECT_TRUE(MoveChoiceHighlightUp());
    EXPECT_EQ(HighlightedChoiceEntry(), 1);
    // Nothing highlighted: Down takes the first shown entry.
    g_choiceMenu.entries[1].highlighted = 0;
    EXPECT_TRUE(MoveChoiceHighlightDown());
    EXPECT_EQ(HighlightedChoiceEntry(), 1);
}

TEST(ChoiceKeys, EachMoveGoesToTheNearestShownEntry) {
    // Shown entries as '1', hidden ones as '0'; from the highlighted entry
    // (-1 none), one Up or Down: the entry highlighted after it and whether
    // the cursor sound plays.
    const struct {
        const char* shown;
        int32_t from;
        bool up;
        int32_t to;
        bool sound;
    } rows[] = {
        {"1111", 3, true, 2, true},   {"1111", 2, true, 1, true},   {"1111", 1, true, 0, true},
        {"1111", 0, true, 0, false},  {"1111", -1, true, 0, true},  {"1111", 0, false, 1, true},
        {"1111", 1, false, 2, true},  {"1111", 2, false, 3, true},  {"1111", 3, false, 3, false},
        {"1111", -1, false, 0, true}, {"1011", 2, true, 0, true},   {"1011", 3, true, 2, true},
        {"1011", 0, false, 2, true},  {"1101", 3, true, 1, true},   {"1101", 1, false, 3, true},
        {"0111", 1, true, 1, false},  {"0111", -1, true, 1, true},  {"0111", 2, true, 1, true},
        {"0110", 2, false, 2, false}, {"0110", -1, false, 1, true}, {"1001", 3, true, 0, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.shown) + (r.up ? " up from " : " down from ") + std::to_string(r.from));
        g_choiceMenu.Reset();
        g_choiceMenu.open = 1;
        g_choiceMenu.count = 4;
        for (int i = 0; i < 4; ++i) {
            g_choiceMenu.entries[i].enabled = r.shown[i] == '1';
            g_choiceMenu.enabledCount += g_choiceMenu.entries[i].enabled;
        }
        if (r.from >= 0) g_choiceMenu.entries[r.from].highlighted = 1;
        EXPECT_EQ(r.up ? MoveChoiceHighlightUp() : MoveChoiceHighlightDown(), r.sound);
        EXPECT_EQ(HighlightedChoiceEntry(), r.to);
        int lit = 0;
        for (const ChoiceEntry& e : g_choiceMenu.entries) lit += e.highlighted;
        EXPECT_EQ(lit, 1);
    }
    g_choiceMenu.Reset();
}

TEST_F(ChoiceTest, CountsOverFourAndOverlongTexts) {
    // Five entries written byte by byte (the assembler refuses them).
    Start(R"(
        .byte 0x02, 5, 0
        .byte 1, 0, 0x61, 0, 0, 1, 0, 9
        .byte 2, 0, 0x61, 0, 0, 1, 0, 9
        .byte 3, 0, 0x61, 0, 0, 1, 0, 9
        .byte 4, 0, 0x61, 0, 0, 1, 0, 9
        .byte 5, 0, 0x61, 0, 0, 1, 0, 9
        Yield
    )");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(g_choiceMenu.open, 0);
    EXPECT_EQ(g_scriptState.pc, 0u) << "the broken instruction is not passed";
    EXPECT_EQ(LastBoxCaption(), "スクリプト実行エラー");
    EXPECT_EQ(QuitCount(), 1);

    // A text longer than its field is cut at a character boundary.
    ResetInterpreter();
    std::string text = "x";
    for (int i = 0; i < 600; ++i) text += "あ";  // 1,201 bytes as CP932
    Start("ShowChoices {1, \"" + text + "\", 1, set 1, v1, 0, 1}\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(std::strlen(E(0).text), 1023u);
    EXPECT_EQ(std::memcmp(E(0).text, Utf8ToCp932(text).data(), 1023), 0);
    EXPECT_EQ(PickChoiceEntry(0), 1);
    EXPECT_EQ(std::strlen(g_backlog.entries[0].text), 59u) << "the backlog keeps 60 bytes at most, no pair split";

    ResetInterpreter();
    Start("ShowChoices {1, \"x" + text + "\", 1, set 1, v1, 0, 1}\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(std::strlen(E(0).text), 1022u) << "the 1023rd byte would start a pair";
}

TEST_F(ChoiceTest, MenuAsSavesStoreIt) {
    ChoiceMenuState m;
    m.open = 1;
    m.redrawEntries = 1;
    m.count = 3;
    m.enabledCount = 2;
    for (int i = 0; i < 4; ++i) {
        ChoiceEntry& e = m.entries[i];
        e.enabled = i != 1;
        e.actionType = uint8_t(3 + i);
        e.subOperation = uint8_t(i);
        e.highlighted = i == 2;
        e.jumpOffset = 100 * i;
        e.id = uint16_t(500 + i);
        e.variable = 40 + i;
        e.value = int16_t(-i);
        std::snprintf(e.text, sizeof e.text, "entry %d", i);
        std::snprintf(e.scriptName, sizeof e.scriptName, "s%d", i);
    }
    ByteWriter w;
    WriteRecord(w, m);
    const std::vector<uint8_t>& b = w.buffer();
    ASSERT_EQ(b.size(), SyncedSize<ChoiceMenuState>());
    EXPECT_EQ(b[12], 3);
    const size_t e2 = 20 + 2 * 1312;
    EXPECT_EQ(b[e2 + 0], 1);
    EXPECT_EQ(b[e2 + 4], 5);
    EXPECT_EQ(b[e2 + 5], 2);
    EXPECT_EQ(b[e2 + 8], 1);
    EXPECT_EQ(b[e2 + 12], 200);
    EXPECT_EQ(b[e2 + 16] | b[e2 + 17] << 8, 502);
    EXPECT_EQ(b[e2 + 20], 42);
    EXPECT_EQ(b[e2 + 24], 0xFE);
    EXPECT_EQ(b[e2 + 25], 0xFF);
    EXPECT_EQ(b[e2 + 26], 'e');
    EXPECT_EQ(b[e2 + 1050], 's');
    ChoiceMenuState back;
    ByteReader r(b);
    ASSERT_TRUE(ReadRecord(r, back));
    EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0);

    // A damaged record: the count is brought into 0..4 and the texts end in
    // their fields, so that the backlog and the window stay inside the entries.
    std::vector<uint8_t> bad = b;
    bad[12] = 9;
    std::memset(&bad[20 + 26], 'x', 1024);
    std::memset(&bad[20 + 1050], 'y', 262);
    ByteReader r2(bad);
    ASSERT_TRUE(ReadRecord(r2, back));
    EXPECT_EQ(back.count, 4);
    EXPECT_EQ(back.enabledCount, 3);
    EXPECT_EQ(std::strlen(back.entries[0].text), 1023u);
    EXPECT_EQ(std::strlen(back.entries[0].scriptName), 261u);
    g_choiceMenu = back;
    RecordBacklog(kBacklogChoice, nullptr, 0, 0, 0);
    EXPECT_EQ(g_backlog.entries[0].choiceCount, 4);
    EXPECT_GE(GetChoiceListOffset(), 20);

    bad.resize(SyncedSize<ChoiceMenuState>() - 1);
    ByteReader r3(bad);
    back.count = 2;
    EXPECT_FALSE(ReadRecord(r3, back));
    EXPECT_EQ(back.count, 2);
}

TEST_F(ChoiceTest, ClearBacklogEmptiesTheRingAndStopsSkipAndAuto) {
    g_messageRecord.textColor = 0;
    RecordBacklog(kBacklogMessage, nullptr, 0, 0, 0);
    RecordBacklog(kBacklogMessage, nullptr, 0, 0, 0);
    g_messageRecord.skipMode = 1;
    g_messageRecord.readSkip = 1;
    g_frameTick.autoMode = AutoMode{1, 1, 30, 1234};
    Start(R"(
        ClearBacklog
        Yield
    )");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(g_backlog.count, 0);
    EXPECT_EQ(g_backlog.writeIndex, 0);
    EXPECT_EQ(g_messageState.skipMode, 0);
    EXPECT_EQ(g_messageState.readSkip, 0);
    EXPECT_EQ(g_frameTick.autoMode.autoOn, 0);
    EXPECT_EQ(g_frameTick.autoMode.autoTimerRunning, 0);
    EXPECT_EQ(g_frameTick.autoMode.autoMessageLength, 0);
    EXPECT_EQ(g_frameTick.autoMode.autoStart, 0u);
}

}  // namespace
}  // namespace hs::testing
