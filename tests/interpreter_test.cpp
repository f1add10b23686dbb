// The interpreter step: scripts assembled from source run frame by frame.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/random.h"
#include "platform/app.h"
#include "platform/ime.h"
#include "platform/work_meter.h"
#include "support/script_fixture.h"
#include "state/message_record.h"
#include "state/message_state.h"

namespace hs::testing {
namespace {

using InterpreterTest = ScriptTest;

// ---------------------------------------------------------------------------
// A small scenario across scripts, from each place a script can come from.

const char* kMainScript = R"(
    SetVariable 1, v1, 0, 10
    CallScript "SUB"
    SetVariable 2, v1, 0, 1        ; 10 + 5 + 1 after the call
    If v1 == 16 else wrong
    SetVariable 1, v2, 0, 1
    Yield
wrong:
    SetVariable 1, v3, 0, 1
    GotoScript "NEXT"
)";
const char* kSubScript = R"(
    SetVariable 2, v1, 0, 5
    YieldFrame
    Return
)";
const char* kNextScript = R"(
    SetVariable 1, v4, 0, 0
loop:
    SetVariable 2, v4, 0, 1
    If v4 < 3 skip 5
    Jump loop
    Yield
    EndOfScript
)";

void ExpectScenario(InterpreterTest& t) {
    ASSERT_EQ(LoadScript("MAIN"), 1);
    // Frame 1: the call, then the callee yields.
    EXPECT_EQ(t.Run(), 1);
    EXPECT_EQ(g_callStack.depth, 1u);
    EXPECT_STREQ(g_scriptState.name, "SUB");
    EXPECT_EQ(t.V(1), 15);
    // Frame 2: the return, the addition, the condition and the yield.
    EXPECT_EQ(t.Run(), 1);
    EXPECT_EQ(g_callStack.depth, 0u);
    EXPECT_STREQ(g_scriptState.name, "MAIN");
    EXPECT_EQ(t.V(1), 16);
    EXPECT_EQ(t.V(2), 1);
    EXPECT_EQ(t.V(3), 0);
    // Frame 3: into NEXT by GotoScript; its loop counts to 3 and yields.
    EXPECT_EQ(t.Run(), 1);
    EXPECT_STREQ(g_scriptState.name, "NEXT");
    EXPECT_EQ(t.V(3), 1);
    EXPECT_EQ(t.V(4), 3);
    EXPECT_EQ(g_interpreter.lastOpcode, 0x08);
    // Frame 4: the end of the script shows its message and asks to quit.
    EXPECT_EQ(t.Run(), 1);
    EXPECT_EQ(t.LastBoxText(), "[NEXT]スクリプト終端を検出しました");
    EXPECT_EQ(t.LastBoxCaption(), "スクリプト実行エラー");
    EXPECT_EQ(g_interpreter.lastOpcode, 0xFF);
    EXPECT_EQ(t.QuitCount(), 1);
}

TEST_F(InterpreterTest, ScenarioFromLooseFiles) {
    WriteLoose("MAIN", kMainScript);
    WriteLoose("SUB", kSubScript);
    WriteLoose("NEXT", kNextScript);
    ExpectScenario(*this);
}

TEST_F(InterpreterTest, ScenarioFromTheScriptArchive) {
    WriteArchive("KEL.ARC", {{"MAIN", kMainScript}, {"SUB", kSubScript}, {"NEXT", kNextScript}});
    ExpectScenario(*this);
    EXPECT_EQ(g_scriptState.fromPatchArchive, 0u);
}

TEST_F(InterpreterTest, ScenarioFromThePatchArchiveOverTheScriptArchive) {
    // KEL.ARC holds broken versions that must not be taken.
    WriteArchive("KEL.ARC", {{"MAIN", "EndOfScript"}, {"SUB", "EndOfScript"}, {"NEXT", kNextScript}});
    WriteArchive("KEL+.ARC", {{"MAIN", kMainScript}, {"SUB", kSubScript}});
    ExpectScenario(*this);
    EXPECT_EQ(g_scriptState.fromPatchArchive, 0u);  // NEXT came from KEL.ARC
}

// The same scenario built by the tools a game author uses.
TEST_F(InterpreterTest, ScenarioBuiltWithHstool) {
    std::vector<std::string> files;
    for (auto [base, source] : {std::pair{"MAIN", kMainScript}, {"SUB", kSubScript}, {"NEXT", kNextScript}}) {
        std::string hsa = Path(std::string(base) + ".hsa");
        ASSERT_TRUE(WriteFileAtomic(hsa, std::string(source)));
        std::string ysc = Path("build_") ;
        std::filesystem::create_directories(ysc);
        ysc += "/" + std::string(base) + ".ysc";
        std::string cmd = std::string(HS_HSTOOL) + " asm '" + hsa + "' '" + ysc + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        files.push_back(ysc);
    }
    std::string cmd = std::string(HS_HSTOOL) + " arc create '" + Path("KEL.ARC") + "'";
    for (const std::string& f : files) cmd += " '" + f + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ExpectScenario(*this);
}

TEST_F(InterpreterTest, NoScriptMeansNothingRuns) {
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(boxes_.empty());
}

// ---------------------------------------------------------------------------
// Condition prefix

struct ConditionCase {
    const char* op;
    int left;
    int right;
    bool expected;
};

TEST_F(InterpreterTest, ConditionComparesSigned16BitValues) {
    const ConditionCase cases[] = {
        {">=", -1, 1, false}, {">=", 1, 1, true},   {">=", 32767, -32768, true},
        {"<=", -1, 1, true},  {"<=", 1, 1, true},   {"<=", 32767, -32768, false},
        {"==", -1, 1, false}, {"==", 1, 1, true},   {"==", 32767, -32768, false},
        {"!=", -1, 1, true},  {"!=", 1, 1, false},  {"!=", 32767, -32768, true},
        {">", -1, 1, false},  {">", 1, 1, false},   {">", 32767, -32768, true},
        {"<", -1, 1, true},   {"<", 1, 1, false},   {"<", 32767, -32768, false},
    };
    for (const ConditionCase& c : cases) {
        for (bool rightIsVariable : {false, true}) {
            SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.left) + " " + std::to_string(c.right) +
                         (rightIsVariable ? " (variable)" : ""));
            ResetInterpreter();
            std::string right = rightIsVariable ? "v21" : std::to_string(c.right);
            Start("If v20 " + std::string(c.op) + " " + right + " else no\n"
                  "SetVariable 1, v30, 0, 1\n"
                  "Yield\n"
                  "no:\n"
                  "SetVariable 1, v30, 0, 2\n"
                  "Yield\n");
            V(20) = int16_t(c.left);
            V(21) = int16_t(c.right);
            EXPECT_EQ(Run(), 1);
            EXPECT_EQ(V(30), c.expected ? 1 : 2);
        }
    }
}

TEST_F(InterpreterTest, ConditionSkipsAndChains) {
    // A false condition with skip 0 falls through to the next instruction.
    Start("If v1 == 1 skip 0\nSetVariable 1, v2, 0, 7\nYield\n");
    Run();
    EXPECT_EQ(V(2), 7);

    // Two true prefixes run the instruction behind them; prefixes are not
    // recorded as the last opcode.
    Start("Nop\nIf v1 == 0 else end\nIf v1 != 1 else end\nSetVariable 1, v2, 0, 8\nend:\nYield\n");
    Run();
    EXPECT_EQ(V(2), 8);

    // A false first prefix skipping onto a second prefix evaluates it.
    Start("If v1 == 1 else second\nSetVariable 1, v3, 0, 1\nsecond:\nIf v1 == 0 else end\n"
          "SetVariable 1, v4, 0, 1\nend:\nYield\n");
    Run();
    EXPECT_EQ(V(3), 0);
    EXPECT_EQ(V(4), 1);

    // A negative skip goes back.
    Start("top:\nSetVariable 2, v5, 0, 1\nIf v5 >= 4 else top\nYield\n");
    Run();
    EXPECT_EQ(V(5), 4);
}

// ---------------------------------------------------------------------------
// SetVariable and FillVariables

struct SetCase {
    int sub;
    int target;       // value of v10 before
    int operand;      // the i16 operand
    bool isVariable;  // the operand names v11, which holds `operand`
    int expected;     // v10 after
};

TEST_F(InterpreterTest, SetVariableSubOperations) {
    const SetCase cases[] = {
        {1, 5, -3, false, -3},
        {1, 5, 42, true, 42},
        {2, 32767, 1, false, -32768},  // 16-bit wrap
        {2, 10, 5, true, 15},
        {3, -32768, 1, false, 32767},
        {3, 10, 4, false, 6},
        {5, -7, 3, false, -1},         // the remainder takes the sign of t
        {5, 7, -3, false, 1},
        {5, 9, 0, false, 9},           // v = 0 changes nothing
        {6, 9, 0, false, 9},
        {7, 9, 3, false, 9},           // unknown sub-operations change nothing
        {5, -32768, -1, false, 0},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE("sub " + std::to_string(c.sub) + " t " + std::to_string(c.target) + " v " +
                     std::to_string(c.operand));
        ResetInterpreter();
        std::string operand = c.isVariable ? "11" : std::to_string(c.operand);
        Start("SetVariable " + std::to_string(c.sub) + ", v10, " + (c.isVariable ? "1" : "0") + ", " + operand +
              "\nYield\n");
        V(10) = int16_t(c.target);
        V(11) = int16_t(c.operand);
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(V(10), c.expected);
    }
}

TEST_F(InterpreterTest, SetVariableIndirectReadAndRandom) {
    // Sub-operation 4: t = Var[operand], or Var[Var[operand]] when flagged.
    Start("SetVariable 4, v10, 0, 20\nSetVariable 4, v11, 1, 21\nYield\n");
    V(20) = 123;
    V(21) = 22;
    V(22) = -9;
    Run();
    EXPECT_EQ(V(10), 123);
    EXPECT_EQ(V(11), -9);

    // Sub-operation 6 takes the engine generator's value modulo v.
    SeedRandom(77);
    int expected = NextRandom() % 6;
    SeedRandom(77);
    Start("SetVariable 6, v12, 0, 6\nYield\n");
    Run();
    EXPECT_EQ(V(12), expected);
}

// What the variables' side effects reach (the message window's redraw and
// skin, the frame overlay) is tested with those owners; here the variables.
TEST_F(InterpreterTest, SetVariableWindowAndOverlayVariables) {
    g_settings.values[kSimpleWindow] = 3;
    Start("SetVariable 1, v930, 0, 1\n"
          "SetVariable 1, v991, 0, 4\n"
          "SetVariable 1, v978, 0, 10\n"
          "Yield\n"
          "SetVariable 1, v500, 0, 9\n"
          "SetVariable 1, v1500, 0, 9\n"
          "SetVariable 0, v0, 0, 0\n"       // clears 0..999 only
          "Yield\n");
    Run();
    EXPECT_EQ(V(930), 1);
    EXPECT_EQ(V(991), 4);
    EXPECT_EQ(V(978), 10);
    Run();
    EXPECT_EQ(V(500), 0);
    EXPECT_EQ(V(978), 0);
    EXPECT_EQ(V(991), 0);
    EXPECT_EQ(V(1500), 9);
}

TEST_F(InterpreterTest, FillVariables) {
    Start("FillVariables v100, 3, -5\nFillVariables v200, 0, 1\nFillVariables v2997, 3, 4\nYield\n");
    Run();
    EXPECT_EQ(V(99), 0);
    EXPECT_EQ(V(100), -5);
    EXPECT_EQ(V(102), -5);
    EXPECT_EQ(V(103), 0);
    EXPECT_EQ(V(200), 0);
    EXPECT_EQ(V(2999), 4);
    EXPECT_TRUE(boxes_.empty());

    // A negative first index shows its message once and fills nothing; the
    // script goes on.
    Start("FillVariables -2, 5, 1\nSetVariable 1, v5, 0, 1\nYield\n");
    EXPECT_EQ(Run(), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(LastBoxText(), "変更不可能な変数を初期化しようとしています");
    EXPECT_EQ(boxes_.back().type, MB_OK);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(V(i), 0);
    EXPECT_EQ(V(5), 1);
    EXPECT_EQ(QuitCount(), 0);

    // The same when the count would reach past 2999: the fill stops at its
    // first, negative index before anything could be written.
    boxes_.clear();
    Start("FillVariables -2, 5000, 1\nSetVariable 1, v6, 0, 1\nYield\n");
    EXPECT_EQ(Run(), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(LastBoxText(), "変更不可能な変数を初期化しようとしています");
    EXPECT_EQ(V(6), 1);
    EXPECT_EQ(QuitCount(), 0);
}

// ---------------------------------------------------------------------------
// Queries of other parts' state

TEST_F(InterpreterTest, StateQueries) {
    g_messageRecord.skipMode = 1;
    g_settings.SysVoice = 5;
    V(932) = V(956) = V(957) = V(40) = V(41) = 7;
    Start("GetSystemState\nGetSkipState v50\nGetTweenState\nGetSaveState\nYield\n");
    Run();
    EXPECT_EQ(V(931), 5);
    EXPECT_EQ(V(998), 1);  // skip mode
    EXPECT_EQ(V(932), 0);  // no system voice plays (no sound at all)
    EXPECT_EQ(V(933), 0);  // a loose file
    EXPECT_EQ(V(50), 1);
    EXPECT_EQ(V(956), 0);
    EXPECT_EQ(V(957), 0);
    EXPECT_EQ(V(40), 0);
    EXPECT_EQ(V(41), 0);
    g_messageRecord.skipMode = 0;
    g_messageRecord.readSkip = 1;
    Start("GetSystemState\nGetSkipState v50\nYield\n");
    Run();
    EXPECT_EQ(V(998), 0);  // read-skip is not the skip mode
    EXPECT_EQ(V(50), 1);
}

// ---------------------------------------------------------------------------
// Gates, yields and the tween whitelist

TEST_F(InterpreterTest, GatesHoldTheScript) {
    Start("SetVariable 2, v1, 0, 1\nYield\nJump 0\n");
    g_waitFlags.clickWait = 1;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(1), 0);
    g_waitFlags.clickWait = 0;
    g_waitFlags.autoPause = 1;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(1), 0);
    g_waitFlags.autoPause = 0;
    for (int32_t MessageState::*flag : {&MessageState::waitingForClick,
                                                 &MessageState::pageFadeRequest,
                                                 &MessageState::pageFadeRunning}) {
        g_messageRecord.*flag = 1;
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(V(1), 0);
        g_messageRecord.*flag = 0;
    }
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(1), 1);

    // The input method's field takes the keys: nothing runs while it is active.
    ImeTextField* field = CreateImeTextField(nullptr);
    ASSERT_NE(field, nullptr);
    field->active = 1;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(1), 1);
    field->active = 0;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(1), 2);
    FreeImeTextField(g_imeTextField);
}

TEST(TweenWhitelist, HoldsTheListedOpcodesOnly) {
    for (uint8_t op : {0x03, 0x05, 0x0B, 0x0C, 0x21, 0x22, 0x33, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x30,
                       0x08, 0x41, 0xB6, 0x42, 0xFE, 0xB4, 0xB5, 0x31, 0x32, 0xE5, 0x06, 0x01, 0x88, 0x4B, 0x81})
        EXPECT_TRUE(IsInTweenWhitelist(op)) << int(op);
    for (uint8_t op : {0x02, 0x04, 0x07, 0x09, 0x0A, 0x4A, 0xFF}) EXPECT_FALSE(IsInTweenWhitelist(op)) << int(op);
}

// A handler installed for an opcode receives its decoded operands.
int16_t g_seenId = 0;
std::string g_seenText;
StepResult HoldOnce(const DecodedInstruction& ins, ScriptContext&) {
    g_seenId = int16_t(ins.value(0));
    g_seenText = std::string(ins.str(3));
    if (g_seenId == 9) {
        g_scriptState.pc = ins.offset;
        return StepResult::kHold;
    }
    return StepResult::kYield;
}

TEST_F(InterpreterTest, InstalledHandlersAndTheLastOpcode) {
    InstructionHandler saved = GetInstructionHandler(0x41);
    SetInstructionHandler(0x41, HoldOnce);
    Start("Nop\nShowMessage 9, 0, 0, \"held\"\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(g_seenText, "held");
    EXPECT_EQ(g_interpreter.lastOpcode, 0x81);  // a held instruction is not recorded
    EXPECT_EQ(g_scriptState.pc, 3u);
    SetInstructionHandler(0x41, saved);

    // PlayVoiceB is never recorded.
    Start("Nop\nPlayVoiceB 0, 0, 0, 0, 0, 0, \"v\"\nYield\n");
    Run();
    EXPECT_EQ(g_interpreter.lastOpcode, 0x08);
    Start("Nop\nPlayVoiceB 0, 0, 0, 0, 0, 0, \"v\"\nEndOfScript\n");
    Run();
    EXPECT_EQ(g_interpreter.lastOpcode, 0xFF);
    Start("Nop\nPlayVoiceB 0, 0, 0, 0, 0, 0, \"v\"\nShowMessage 1, 0, 0, \"x\"\n");
    SetInstructionHandler(0x41, [](const DecodedInstruction&, ScriptContext&) {
        EXPECT_EQ(g_interpreter.lastOpcode, 0x81);
        return StepResult::kYield;
    });
    Run();
    SetInstructionHandler(0x41, saved);
}

// Every instruction whose handler is not installed yet steps over exactly its
// operands and yields where its descriptor says so.
TEST_F(InterpreterTest, EveryOpcodeStepsOverItsOperands) {
    for (const OpcodeInfo* info : AllOpcodes()) {
        if (GetInstructionHandler(info->opcode) != StepOverInstruction) continue;
        SCOPED_TRACE(info->name);
        ResetInterpreter();
        // The instruction with operands 1 and a one-byte string, then a mark.
        std::string line = info->name;
        bool first = true;
        for (int k = 0; k < info->operandCount; ++k) {
            OperandKind kind = info->operands[k];
            if (kind == OperandKind::kPad) continue;
            line += first ? " " : ", ";
            first = false;
            line += kind == OperandKind::kStr ? "\"s\"" : "1";
        }
        if (info->opcode == 0x02) line = "ShowChoices {1, \"c\", 1, type 0}";
        Start(line + "\nSetVariable 1, v1, 0, 1\nYield\n");
        uint32_t size = 0;
        {
            AssembledScript a;
            std::string error;
            ASSERT_TRUE(AssembleScript(line, a, &error)) << error;
            size = uint32_t(a.body.size());
        }
        EXPECT_EQ(Run(), 1);
        if (info->yields) {
            EXPECT_EQ(g_scriptState.pc, size);
            EXPECT_EQ(V(1), 0);
            EXPECT_EQ(g_interpreter.lastOpcode, info->opcode == 0x27 ? 0 : info->opcode);
            EXPECT_EQ(Run(), 1);
        }
        EXPECT_EQ(V(1), 1);
        EXPECT_TRUE(boxes_.empty());
    }
}

// ---------------------------------------------------------------------------
// Error paths

TEST_F(InterpreterTest, UnassignedOpcodeStopsWithItsMessage) {
    Start("Nop\n.byte 0x20\nYield\n", "ODD");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(LastBoxText(), "[ODD]未知のコマンドを検出しました");
    EXPECT_EQ(boxes_.back().type, MB_OK);
    EXPECT_EQ(g_scriptState.pc, 3u);
    EXPECT_EQ(g_interpreter.lastOpcode, 0x20);
    EXPECT_EQ(QuitCount(), 1);

    // The box does not test quitRequested: it shows again, with its quit.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(QuitCount(), 2);
    EXPECT_EQ(g_scriptState.pc, 3u);

    // Opcode 0x00 takes the same path.
    Start(".byte 0x00\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(boxes_.size(), 3u);
}

TEST_F(InterpreterTest, MissingScriptTakesTheMissingFilePath) {
    // The box belongs to the main window (a stand-in that is never used
    // as a window: the test's hook takes the box).
    g_shell.mainWindow = Windows().CreateWindow("main", 0, 0, 800, 600, false, false, 0);
    HostWindow* const main = MainWindow();
    struct RestoreMainWindow {
        ~RestoreMainWindow() { g_shell.mainWindow.reset(); }
    } restore;
    for (const char* op : {"GotoScript", "CallScript"}) {
        SCOPED_TRACE(op);
        ResetInterpreter();
        boxes_.clear();
        Start(std::string(op) + " \"NOPE\"\n");
        EXPECT_EQ(Run(), 0);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(LastBoxText(), "ファイル[NOPE]がオープンできません");
        EXPECT_EQ(LastBoxCaption(), "スクリプト実行エラー");
        EXPECT_EQ(boxes_.back().type, MB_ICONHAND);
        EXPECT_EQ(boxes_.back().owner, main);
        EXPECT_EQ(g_shell.quitRequested, 1);
        EXPECT_EQ(g_callStack.depth, 0u);
        EXPECT_FALSE(g_scriptState.hasBody);
        EXPECT_EQ(Run(), 0);  // no body any more: nothing runs
    }
    // Once quitting, the box is not shown again.
    ResetInterpreter();
    boxes_.clear();
    Start("GotoScript \"NOPE\"\n");
    g_shell.quitRequested = 1;
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(InterpreterTest, CallAtDepthEightAndFailedReturn) {
    WriteLoose("DEEP", "CallScript \"DEEP\"\n");
    ASSERT_EQ(LoadScript("DEEP"), 1);
    // The script calls itself within one frame; the ninth call fails with
    // the missing-file message and the script stays.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(g_callStack.depth, 8u);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(LastBoxText(), "ファイル[DEEP]がオープンできません");
    EXPECT_TRUE(g_scriptState.hasBody);
    EXPECT_EQ(g_scriptState.pc, 0u);

    // A return with no caller fails.
    ResetInterpreter();
    g_shell.mainWindow = Windows().CreateWindow("main", 0, 0, 800, 600, false, false, 0);
    Start("Nop\nReturn\n");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(LastBoxText(), "不明なエラーが発生しました");
    EXPECT_EQ(boxes_.back().type, MB_ICONHAND);
    EXPECT_EQ(boxes_.back().owner, MainWindow());
    // The failed return stays unfinished: a step run again does not go on
    // behind it (the return follows a three-byte Nop).
    EXPECT_EQ(g_scriptState.pc, 3u);
    g_shell.mainWindow.reset();
}

TEST_F(InterpreterTest, AFaultInAHandlerLeavesTheInstructionUnfinished) {
    // The indirect read finds 3000, outside the variables, inside the handler.
    Start("Nop\nSetVariable 4, v1, 0, 3000\nYield\n");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(g_scriptState.pc, 3u);
    EXPECT_EQ(LastBoxText(), "不明なエラーが発生しました");
}

TEST_F(InterpreterTest, AScriptThatGoesToItselfEndsWithinOneStep) {
    // Each go-to opens the file again: the step must stop long before a
    // million instructions, at the latest when the opens fill its budget.
    WriteLoose("SELF", "GotoScript \"SELF\"\n");
    ASSERT_EQ(LoadScript("SELF"), 1);
    const uint32_t loadsBefore = g_scriptState.loadCount;
    EXPECT_EQ(Run(), 0);
    EXPECT_LE(g_scriptState.loadCount - loadsBefore, kStepWorkBudget / kFileOpenWork + 1);
    EXPECT_EQ(LastBoxText(), "不明なエラーが発生しました");
    EXPECT_EQ(g_shell.quitRequested, 1);
    // The same for a script that calls and returns without a yield.
    ResetInterpreter();
    boxes_.clear();
    WriteLoose("CALLEE", "Return\n");
    WriteLoose("CALLER", "top:\nCallScript \"CALLEE\"\nJump top\n");
    ASSERT_EQ(LoadScript("CALLER"), 1);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(boxes_.size(), 1u);
}

// Broken scripts end in the script error and a quit, never a stray access.
struct CorruptCase {
    const char* name;
    std::string source;
};

TEST_F(InterpreterTest, CorruptScriptsFailCleanly) {
    const CorruptCase cases[] = {
        {"jump past the end", "Jump 100\n"},
        {"jump before the start", "Jump -1\n"},
        {"jump to the very end", "Jump 5\n"},
        {"choice-free skip past the end", "If v1 == 1 skip 1000\nYield\n"},
        {"skip before the start", "If v1 == 1 skip -12\nYield\n"},
        {"condition variable 3000", "If v3000 == 1 skip 0\nYield\n"},
        {"condition right variable 3000", "If v1 == v3000 skip 0\nYield\n"},
        {"condition negative variable", ".byte 0x01, 0x03, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0\nYield\n"},
        {"target 3000", "SetVariable 1, v3000, 0, 1\n"},
        {"negative target", "SetVariable 1, -1, 0, 1\n"},
        {"flagged value 3000", "SetVariable 1, v1, 1, 3000\n"},
        {"indirect index 3000", "SetVariable 4, v1, 0, 3000\n"},
        {"double indirect index", "SetVariable 1, v2, 0, 4000\nSetVariable 4, v1, 1, 2\n"},
        {"skip state target", "GetSkipState v32767\n"},
        {"timer result target", "GetTimerResult v3000\n"},
        {"fill past 2999", "FillVariables v2998, 3, 1\n"},
        {"choice target variable", "ShowChoices {1, \"a\", 1, set 1, v3000, 0, 1}\n"},
        {"choice condition variable", "ShowChoices {1, \"a\", v3000, type 0}\n"},
        {"truncated operands", "Nop\n.byte 0x03, 0x01, 0x05\n"},
        {"truncated jump", ".byte 0x06, 0x00, 0x00\n"},
        {"truncated prefix", ".byte 0x01, 0x03, 0x00\n"},
        {"string without its zero", ".byte 0x41, 0x01, 0x00, 0x00, 0x00, 0x41, 0x42\n"},
        {"truncated choice entry", ".byte 0x02, 0x02, 0x00, 0x01, 0x00, 0x41, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00\n"},
        {"running off the end", "Nop\n"},
        {"empty body", ""},
        {"endless loop", "top:\nJump top\n"},
        {"condition skipping onto itself", "top:\nIf v1 == 1 else top\nYield\n"},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInterpreter();
        const int quitsBefore = QuitCount();
        boxes_.clear();
        Start(c.source);
        int result = 1;
        for (int frame = 0; frame < 3 && result == 1; ++frame) result = Run();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(g_shell.quitRequested, 1);
        EXPECT_EQ(QuitCount(), quitsBefore + 1);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(LastBoxText(), "不明なエラーが発生しました");
        EXPECT_EQ(boxes_.back().type, MB_ICONHAND);
        for (int i = 0; i < kScriptVariableCount; ++i) {
            if (V(i) != 0 && i != 2) {
                ADD_FAILURE() << "variable " << i << " written";
                break;
            }
        }
    }
}

}  // namespace
}  // namespace hs::testing
