// The script's own instructions of flow, queries and saving, run by the
// whole program frame by frame: what each leaves in the variables, and what
// the player would see come of it (the program ending, a save on disk).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/cp932.h"
#include "platform/shell_state.h"
#include "scene/transition.h"
#include "script/interpreter.h"
#include "script/save_rotation.h"
#include "script/slot_save.h"
#include "state/confirm_dialog.h"
#include "state/message_state.h"
#include "state/save_requests.h"
#include "state/script_variables.h"
#include "state/wait_flags.h"
#include "tests/support/frame_harness.h"
#include "tests/support/line_shown.h"

namespace hs::testing {
namespace {

int16_t V(int i) { return g_scriptVariables.values[i]; }
void SetV(int i, int16_t value) { g_scriptVariables.values[i] = value; }

// The text of the last message box, as UTF-8.
std::string LastBox(const FrameHarness& h) {
    const auto& boxes = h.host.boxes.records;
    return boxes.empty() ? std::string() : Cp932ToUtf8(boxes.back().text);
}

TEST(ScriptFlowFrames, FillVariablesWritesItsRangeAndARangePastTheLastVariableStopsTheScript) {
    struct Row {
        const char* what;
        const char* source;
        int first, count, value;   // the range expected written
        bool stops;                // the script stops with a message
    } rows[] = {
        {"a range", "    FillVariables v100, 5, -7\n    Nop\n    SetVariable 1, v110, 0, 1\n", 100, 5, -7, false},
        {"a range from a variable's number", "    FillVariables 2990, 10, 3\n    SetVariable 1, v110, 0, 1\n",
         2990, 10, 3, false},
        {"no count", "    FillVariables v100, 0, 9\n    SetVariable 1, v110, 0, 1\n", 100, 0, 9, false},
        {"past variable 2999", "    FillVariables v2995, 6, 4\n    SetVariable 1, v110, 0, 1\n", 2995, 0, 4, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FrameHarness h(WithStart(std::string(r.source) + "top:\n    Yield\n    Jump top\n"));
        ASSERT_TRUE(h.started());
        h.RunUntil([&] { return V(110) == 1 || !h.host.boxes.records.empty() || h.ended(); }, 100);
        for (int i = r.first - 1; i <= r.first + 6 && i < kScriptVariableCount; ++i) {
            const bool inside = i >= r.first && i < r.first + r.count;
            EXPECT_EQ(V(i), inside ? r.value : 0) << "v" << i;
        }
        if (r.stops) {
            EXPECT_EQ(V(110), 0) << "the script went on past a broken fill";
            EXPECT_FALSE(h.host.boxes.records.empty());
        } else {
            EXPECT_EQ(V(110), 1);
            EXPECT_TRUE(h.host.boxes.records.empty()) << LastBox(h);
        }
        h.Close();
    }
}

TEST(ScriptFlowFrames, TheEndOfTheScriptIsReportedWithItsNameAndEndsTheProgram) {
    FrameHarness h(WithStart("    SetVariable 1, v110, 0, 1\n    EndOfScript\n    SetVariable 1, v111, 0, 1\n"));
    ASSERT_TRUE(h.started());
    h.RunFrames(100);
    EXPECT_TRUE(h.ended());
    EXPECT_EQ(V(110), 1);
    EXPECT_EQ(V(111), 0) << "nothing after the end runs";
    ASSERT_EQ(h.host.boxes.records.size(), 1u);
    const std::string text = LastBox(h);
    EXPECT_NE(text.find("START"), std::string::npos) << text;
    EXPECT_NE(text.find("スクリプト終端"), std::string::npos) << text;
}

TEST(ScriptFlowFrames, TheTimersResultTurnsWhenItsTimeIsOver) {
    // Three tenths of a second; v11 marks the moment the script saw it over.
    FrameHarness h(WithStart("    SetTimer 3\ntop:\n    GetTimerResult v10\n    If v10 == 0 else done\n"
                             "    Yield\n    Jump top\n"
                             "done:\n    SetVariable 1, v11, 0, 1\nidle:\n    Yield\n    Jump idle\n"));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return g_waitFlags.timerArmed != 0; }, 50));
    const uint32_t armed = g_waitFlags.timerStart;
    uint32_t seen = 0;
    for (int i = 0; i < 100 && !seen; ++i) {
        EXPECT_EQ(V(11), 0);
        h.RunFrames(1);
        if (V(11) == 1) seen = h.now();
    }
    ASSERT_NE(seen, 0u);
    EXPECT_GE(seen - armed, 300u);
    EXPECT_LE(seen - armed, 300u + 3 * 15) << "seen in the frames just after";
    EXPECT_EQ(V(10), 1);
    h.Close();
}

// Each pass queries the state, then shows a line that waits; v12 counts the
// lines let go.
const char* const kQueries = R"(
top:
    GetSystemState
    GetSkipState v10
    ShowMessage 1, 0, 0, "一行めです%K"
    SetVariable 2, v12, 0, 1
    Jump top
)";

TEST(ScriptFlowFrames, TheSystemAndSkipQueriesFollowTheSettingsAndTheKeys) {
    FrameHarness h(WithStart(kQueries, {{"SysVoice", 1}, {"SkipType", 0}, {"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    const auto waiting = [] {
        const MessageState& m = g_messageState;
        return m.messageActive && m.waitingForClick && m.revealComplete;
    };
    ASSERT_TRUE(h.RunUntil(waiting));
    EXPECT_EQ(V(kVarSysVoice), 1);
    EXPECT_EQ(V(kVarSkipping), 0);
    EXPECT_EQ(V(kVarSystemVoicePlaying), 0);
    EXPECT_EQ(V(10), 0);
    // Ctrl held skips: both the system state and the skip state say so.
    h.KeyDown(kKeyLeftCtrl);
    EXPECT_TRUE(h.RunUntil([] { return V(12) >= 3; }, 100));
    EXPECT_EQ(V(kVarSkipping), 1);
    EXPECT_EQ(V(10), 1);
    h.KeyUp(kKeyLeftCtrl);
    ASSERT_TRUE(h.RunUntil(waiting));
    int16_t lines = V(12);
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([&] { return V(12) > lines && waiting(); }, 100));
    EXPECT_EQ(V(kVarSkipping), 0);
    EXPECT_EQ(V(10), 0);
    // F7 turns the skip mode on, and again off.
    lines = V(12);
    h.Tap(kKeyF7);
    EXPECT_TRUE(h.RunUntil([&] { return V(12) >= lines + 3; }, 100));
    EXPECT_EQ(V(10), 1);
    EXPECT_EQ(V(kVarSkipping), 1);
    h.Tap(kKeyF7);
    ASSERT_TRUE(h.RunUntil(waiting));
    lines = V(12);
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([&] { return V(12) > lines && waiting(); }, 100));
    EXPECT_EQ(V(10), 0);
    EXPECT_EQ(V(kVarSkipping), 0);
    h.Close();
}

// v20 lets the script on from one step to the next; v21 says which step
// it stands at.
const char* const kSaveSteps = R"(
    SetSaveLock 1
    QuickSave
    GetSaveState
    SetVariable 1, v30, 1, 40
    SetVariable 1, v31, 1, 41
    SetVariable 1, v21, 0, 1
w1: If v20 < 1 else s2
    Yield
    Jump w1
s2: SetSaveLock 0
    QuickSave
    GetSaveState
    SetVariable 1, v21, 0, 2
top:
    Yield
    Jump top
)";

TEST(ScriptFlowFrames, TheSaveLockRefusesAQuickSaveAndTheSaveStateTellsWhatLies) {
    FrameHarness h(WithStart(kSaveSteps));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return V(21) == 1; }, 100));
    EXPECT_EQ(g_saveRequests.saveLock, 1);
    EXPECT_EQ(V(30), 0) << "no save under the lock";
    EXPECT_EQ(V(31), 0);
    // F8 is refused under the lock too.
    h.Tap(kKeyF8);
    h.RunFrames(2);
    EXPECT_EQ(g_saveFacts.quickSaveExists, 0);
    SetV(20, 1);
    ASSERT_TRUE(h.RunUntil([] { return V(21) == 2; }, 100));
    EXPECT_EQ(g_saveRequests.saveLock, 0);
    EXPECT_EQ(V(kVarAnySave), 1);
    EXPECT_EQ(V(kVarQuickSave), 1);
    h.Close();
}

TEST(ScriptFlowFrames, AnAutosaveIsWrittenWhenAskedUnlessTheScriptTurnedItOff) {
    for (int off : {0, 1}) {
        SCOPED_TRACE(off ? "autosave off" : "autosave on");
        FrameHarness h(WithStart("    SetVariable 1, v995, 0, " + std::to_string(off) +
                                 "\n    RequestAutosave\n    Yield\n    Yield\n    GetSaveState\n"
                                 "    SetVariable 1, v21, 0, 1\n"
                                 "top:\n    Yield\n    Jump top\n"));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil([] { return V(21) == 1; }, 100));
        EXPECT_EQ(V(kVarAnySave), off ? 0 : 1);
        EXPECT_EQ(V(kVarQuickSave), 0) << "an autosave is not a quick save";
        EXPECT_EQ(g_saveRequests.autosaveRequested, 0) << "the request was taken";
        h.Close();
    }
}

// Variable `index` (0-999) as a save file holds it: the play-through's
// variables end the file, before its chapter title.
int16_t SavedVariable(const std::string& path, int index) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    const std::streamoff at = size - std::streamoff(kSavedChapterTitleSize) - 2000 + 2 * index;
    uint8_t bytes[2] = {};
    if (!in || at < 0 || !in.seekg(at) || !in.read(reinterpret_cast<char*>(bytes), 2)) return -1;
    return int16_t(bytes[0] | bytes[1] << 8);
}

std::string SavedHead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    in.read(head, 4);
    return std::string(head, 4);
}

TEST(ScriptFlowFrames, TheAutosavesGoRoundFiveFilesAndTheSixthReplacesTheOldest) {
    // Six places the script asks for an autosave, each over its own line;
    // v200 says which.
    const char* const lines[] = {"一つめ", "二つめ", "三つめ", "四つめ", "五つめ", "六つめ"};
    std::string source;
    for (int i = 1; i <= 6; ++i)
        source += "    SetVariable 1, v200, 0, " + std::to_string(i) + "\n    RequestAutosave\n    ShowMessage " +
                  std::to_string(i) + ", 0, 0, \"" + lines[i - 1] + "の行です%K\"\n";
    source += "top:\n    Yield\n    Jump top\n";
    FrameHarness h(WithStart(source, {{"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    for (int i = 1; i <= 6; ++i) {
        const int32_t file = (i - 1) % 5 + 1;
        ASSERT_TRUE(h.RunUntil([&] { return SavedVariable(SlotSavePath(file, 1), 200) == i; }, 200))
            << "save " << i << " into asave" << file;
        for (int32_t other = 1; other <= 5; ++other)
            EXPECT_EQ(SaveFileExists(other, 1), other <= i) << "after save " << i << ", asave" << other;
        const SaveSummary summary = ReadSaveSummary(SlotSavePath(file, 1));
        EXPECT_EQ(Cp932ToUtf8(summary.text), std::string(lines[i - 1]) + "の行です") << "save " << i;
        EXPECT_EQ(SavedHead(SlotSavePath(file, 1)), "YIPF") << "save " << i << " has its picture";
        EXPECT_EQ(FindNewestSave(0, 1), file) << "save " << i;
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        h.Tap(kKeyReturn);
    }
    // The ring as the sixth left it: the sixth where the first was, the
    // second to fifth untouched.
    const int16_t expected[] = {0, 6, 2, 3, 4, 5};
    for (int32_t file = 1; file <= 5; ++file)
        EXPECT_EQ(SavedVariable(SlotSavePath(file, 1), 200), expected[file]) << "asave" << file;
    h.Close();
}

// v1500 lies outside what a save keeps: it counts the passes after the
// save; v202, which the save keeps, is counted too.
const char* const kQuickLoad = R"(
    SetVariable 1, v200, 0, 1
    QuickSave
    SetVariable 2, v1500, 0, 1
    SetVariable 2, v202, 0, 1
    SetVariable 1, v200, 0, 2
    If v1500 == 1 else idle
    QuickLoad
    SetVariable 1, v201, 0, 1
idle:
    YieldFrame
    Jump idle
)";

TEST(ScriptFlowFrames, AQuickLoadBringsBackTheNewestQuickSave) {
    FrameHarness h(WithStart(kQuickLoad));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return V(1500) == 2; }, 400));
    h.RunFrames(3);
    EXPECT_EQ(V(1500), 2);
    EXPECT_EQ(V(202), 1) << "the saved variables came back before the second pass";
    EXPECT_EQ(V(200), 2);
    EXPECT_EQ(V(201), 0) << "the load left the script where the save was taken";
    EXPECT_TRUE(h.host.boxes.records.empty()) << LastBox(h);
    h.Close();
}

bool QuestionShown() { return g_confirmDialog.open && !g_confirmDialog.fading && !IsTransitionActive(); }

TEST(ScriptFlowFrames, TheScriptsQuitAsksFirstWhenTheScriptSaysSoAndItsQuestionCanBeRefused) {
    // Asked, refused with the keys: the script goes on.
    {
        FrameHarness h(WithStart("    AskQuit\n    SetVariable 1, v21, 0, 1\ntop:\n    Yield\n    Jump top\n"));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(QuestionShown, 100));
        EXPECT_EQ(g_confirmDialog.type, kQuestionQuit);
        h.Tap(kKeyDown);
        h.Tap(kKeyDown);
        ASSERT_EQ(g_confirmDialog.selection, kAnswerNo);
        h.Tap(kKeyReturn);
        EXPECT_TRUE(h.RunUntil([] { return V(21) == 1; }, 100));
        EXPECT_FALSE(h.ended());
        EXPECT_EQ(g_shell.quitRequested, 0);
        h.Close();
    }
    // Quit asks when variable 992 says so; "yes" ends the program.
    {
        FrameHarness h(WithStart("    SetVariable 1, v992, 0, 1\n    Quit\ntop:\n    Yield\n    Jump top\n"));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(QuestionShown, 100));
        h.Tap(kKeyDown);
        ASSERT_EQ(g_confirmDialog.selection, kAnswerYes);
        h.Tap(kKeyReturn);
        h.RunFrames(100);
        EXPECT_TRUE(h.ended());
    }
    // Without it Quit ends the program at once.
    {
        FrameHarness h(WithStart("    Quit\ntop:\n    Yield\n    Jump top\n"));
        ASSERT_TRUE(h.started());
        h.RunFrames(20);
        EXPECT_TRUE(h.ended());
        EXPECT_FALSE(g_confirmDialog.open);
    }
}

}  // namespace
}  // namespace hs::testing
