// Compiled script files: the file layout, where scripts are found, calls and
// returns, skipping a script and the trailer totals.
#include <gtest/gtest.h>

#include "support/script_fixture.h"
#include "state/message_record.h"
#include "state/message_state.h"

namespace hs::testing {
namespace {

using ScriptLoaderTest = ScriptTest;

TEST(ScriptFileFormat, BodyIsScrambledAndTrailerIsPlain) {
    std::vector<uint8_t> body = {0x00, 0x01, 0x80, 0xFF, 0x41, 0x5C};
    std::vector<uint8_t> file = BuildScriptFile(body, 0x11223344, 0xA0B0C0D0);
    ASSERT_EQ(file.size(), body.size() + 8);
    // Every byte value survives the rotation, and the stored body differs.
    for (int b = 0; b < 256; ++b) EXPECT_EQ(UnscrambleScriptByte(ScrambleScriptByte(uint8_t(b))), b);
    EXPECT_NE(file[1], body[1]);
    EXPECT_EQ(file[6], 0x44);
    EXPECT_EQ(file[13], 0xA0);

    std::vector<uint8_t> back;
    uint32_t w1 = 0, w2 = 0;
    ASSERT_TRUE(ParseScriptFile(file, back, w1, w2));
    EXPECT_EQ(back, body);
    EXPECT_EQ(w1, 0x11223344u);
    EXPECT_EQ(w2, 0xA0B0C0D0u);

    std::vector<uint8_t> shortFile(7, 0);
    EXPECT_FALSE(ParseScriptFile(shortFile, back, w1, w2));
    ASSERT_TRUE(ParseScriptFile(std::vector<uint8_t>(8, 0), back, w1, w2));
    EXPECT_TRUE(back.empty());
}

TEST_F(ScriptLoaderTest, LoadFillsTheState) {
    WriteLoose("START", ".trailer 7, 9\nNop\nYield\n");
    ASSERT_EQ(LoadScript("START"), 1);
    const ScriptState& s = g_scriptState;
    EXPECT_TRUE(s.hasBody);
    EXPECT_EQ(s.bodySize, 5u);
    EXPECT_EQ(s.body, (std::vector<uint8_t>{0x81, 0, 0, 0x08, 0}));
    EXPECT_EQ(s.trailerWord1, 7u);
    EXPECT_EQ(s.trailerWord2, 9u);
    EXPECT_STREQ(s.name, "START");
    EXPECT_EQ(s.pc, 0u);
    EXPECT_EQ(s.fromPatchArchive, 0u);
}

// Where a script comes from: the loose folder, then KEL+.ARC, then KEL.ARC.
TEST_F(ScriptLoaderTest, LookupOrder) {
    struct Case {
        const char* name;
        bool loose, patch, main;
        int expectedLoad;
        uint32_t fromPatch;
        int16_t marker;  // which copy ran
    };
    const Case cases[] = {
        {"loose only", true, false, false, 1, 0, 1},
        {"loose over both archives", true, true, true, 1, 0, 1},
        {"patch over main", false, true, true, 1, 1, 2},
        {"patch only", false, true, false, 1, 1, 2},
        {"main only", false, false, true, 1, 0, 3},
        {"nowhere", false, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInterpreter();
        std::filesystem::remove(Path("S.ysc"));
        std::filesystem::remove(Path("KEL+.ARC"));
        std::filesystem::remove(Path("KEL.ARC"));
        // Each archive also holds another script, so a group exists.
        if (c.loose) WriteLoose("S", "SetVariable 1, v1, 0, 1\nYield\n");
        WriteArchive("KEL+.ARC", {{"OTHER", "Yield"}});
        if (c.patch) WriteArchive("KEL+.ARC", {{"OTHER", "Yield"}, {"S", "SetVariable 1, v1, 0, 2\nYield\n"}});
        if (c.main) WriteArchive("KEL.ARC", {{"S", "SetVariable 1, v1, 0, 3\nYield\n"}});
        // A body held before a failed load is freed all the same.
        WriteLoose("PREV", "Yield\n");
        ASSERT_EQ(LoadScript("PREV"), 1);
        std::filesystem::remove(Path("PREV.ysc"));
        EXPECT_EQ(LoadScript("S"), c.expectedLoad);
        EXPECT_EQ(g_scriptState.hasBody, c.expectedLoad == 1);
        EXPECT_EQ(g_scriptState.fromPatchArchive, c.fromPatch);
        if (c.expectedLoad) {
            EXPECT_EQ(Run(), 1);
            EXPECT_EQ(V(1), c.marker);
        } else {
            EXPECT_EQ(Run(), 0);
        }
    }
}

TEST_F(ScriptLoaderTest, NamesIgnoreLetterCase) {
    WriteLoose("TITLE", "Yield\n");
    EXPECT_EQ(LoadScript("title"), 1);
    WriteArchive("KEL.ARC", {{"Scene01", "Yield\n"}});
    EXPECT_EQ(LoadScript("SCENE01"), 1);
    EXPECT_STREQ(g_scriptState.name, "SCENE01");  // the name as asked for
}

TEST_F(ScriptLoaderTest, RefusesNamesThatAreNotPlainFileNames) {
    std::filesystem::create_directories(Path("sub"));
    WriteLoose("sub/X", "Yield\n");
    WriteLoose("LONGNAME0123456789", "Yield\n");  // 18 bytes: fits
    EXPECT_EQ(LoadScript("LONGNAME0123456789"), 1);
    const char* refused[] = {"", "sub/X", "sub\\X", "../T", "..", "/etc/passwd", "LONGNAME01234567890123"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadScript(name), 0);
        EXPECT_FALSE(g_scriptState.hasBody);
    }
}

TEST_F(ScriptLoaderTest, ShortAndEmptyFiles) {
    WriteLooseBytes("SHORT.ysc", {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(LoadScript("SHORT"), 0);
    EXPECT_FALSE(g_scriptState.hasBody);
    WriteLooseBytes("EMPTY.ysc", std::vector<uint8_t>(8, 0));
    EXPECT_EQ(LoadScript("EMPTY"), 1);
    EXPECT_EQ(g_scriptState.bodySize, 0u);
    // Archive members shorter than the trailer fail the same way.
    std::vector<uint8_t> arc;
    std::string error;
    ASSERT_TRUE(BuildArchive({{"TINY.ysc", {1, 2, 3}}}, &arc, &error)) << error;
    WriteLooseBytes("KEL.ARC", arc);
    EXPECT_EQ(LoadScript("TINY"), 0);
}

TEST_F(ScriptLoaderTest, SkippableScript) {
    for (const char* name : {"brand", "BRAND", "Brand"}) {
        WriteLoose(name, "Yield\n");
        ASSERT_EQ(LoadScript(name), 1);
        EXPECT_EQ(g_scriptState.isSkippableScript, 1) << name;
    }
    WriteLoose("brand2", "Yield\n");
    ASSERT_EQ(LoadScript("brand2"), 1);
    EXPECT_EQ(g_scriptState.isSkippableScript, 0);
}

TEST_F(ScriptLoaderTest, CallsAndReturns) {
    int32_t& g_readFlag = g_messageRecord.readFlagScript;
    WriteLoose("A", "Nop\nNop\n");
    WriteLoose("B", "Yield\n");
    ASSERT_EQ(LoadScript("A"), 1);
    g_scriptState.pc = 3;  // as after a call instruction
    g_readFlag = 4;
    ASSERT_EQ(CallScript("B"), 1);
    EXPECT_EQ(g_callStack.depth, 1u);
    EXPECT_STREQ(g_callStack.frames[0].name, "A");
    EXPECT_EQ(g_callStack.frames[0].returnOffset, 3u);
    EXPECT_EQ(g_callStack.frames[0].readFlagScript, 4u);
    EXPECT_STREQ(g_scriptState.name, "B");
    g_readFlag = 99;  // the callee changes the row
    ASSERT_EQ(ReturnFromScript(), 1);
    EXPECT_EQ(g_callStack.depth, 0u);
    EXPECT_STREQ(g_scriptState.name, "A");
    EXPECT_EQ(g_scriptState.pc, 3u);
    EXPECT_EQ(g_readFlag, 4u);
    EXPECT_EQ(ReturnFromScript(), 0);

    // Eight calls nest; the ninth fails and changes nothing.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(CallScript("B"), 1);
    EXPECT_EQ(g_callStack.depth, 8u);
    EXPECT_EQ(CallScript("A"), 0);
    EXPECT_EQ(g_callStack.depth, 8u);
    EXPECT_STREQ(g_scriptState.name, "B");

    // A failed load in a call leaves the depth as it was.
    ResetInterpreter();
    ASSERT_EQ(LoadScript("A"), 1);
    EXPECT_EQ(CallScript("MISSING"), 0);
    EXPECT_EQ(g_callStack.depth, 0u);
}

TEST_F(ScriptLoaderTest, ReturnOffsetOutsideTheCallerFails) {
    WriteLoose("A", "Yield\n");
    ASSERT_EQ(LoadScript("A"), 1);
    g_callStack.depth = 1;
    std::strcpy(g_callStack.frames[0].name, "A");
    g_callStack.frames[0].returnOffset = 3;  // the body has 2 bytes
    EXPECT_EQ(ReturnFromScript(), 0);
    EXPECT_FALSE(g_scriptState.hasBody);
    g_callStack.depth = 1;
    g_callStack.frames[0].returnOffset = 2;
    EXPECT_EQ(ReturnFromScript(), 1);
}

TEST(CallStackRecord, RoundTripAndRefusals) {
    CallStack stack;
    stack.depth = 2;
    stack.frames[0] = {7, 100, "START"};
    stack.frames[1] = {8, 200, "scene01"};
    ByteWriter w;
    WriteRecord(w, stack);
    ASSERT_EQ(w.size(), SyncedSize<CallStack>());
    CallStack back;
    ByteReader r(w.buffer());
    ASSERT_TRUE(ReadRecord(r, back));
    EXPECT_EQ(back.depth, 2u);
    EXPECT_EQ(back.frames[1].returnOffset, 200u);
    EXPECT_STREQ(back.frames[1].name, "scene01");

    std::vector<uint8_t> bad = w.buffer();
    bad[0] = 9;  // depth past 8
    ByteReader r2(bad);
    CallStack untouched;
    EXPECT_FALSE(ReadRecord(r2, untouched));
    EXPECT_EQ(untouched.depth, 0u);
    bad = w.buffer();
    std::memset(bad.data() + 4 + 8, 'x', kScriptNameSize);  // a name without its zero
    ByteReader r3(bad);
    EXPECT_FALSE(ReadRecord(r3, untouched));
    ByteReader r4(w.buffer().data(), 100);  // short record
    EXPECT_FALSE(ReadRecord(r4, untouched));
}

// What skipping stops in the transitions, tweens, sounds and animations is
// tested with those owners; here the waits and the return.
TEST_F(ScriptLoaderTest, SkipSubScriptTidiesAndReturns) {
    WriteLoose("CALLER", "CallScript \"brand\"\nSetVariable 1, v1, 0, 1\nYield\n");
    WriteLoose("brand", "SetTimer 10\nWaitTimer 0\nEndOfScript\n");
    ASSERT_EQ(LoadScript("CALLER"), 1);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(g_scriptState.isSkippableScript, 1);
    g_waitFlags.inputLock = 1;
    g_waitFlags.clickWait = 1;
    EXPECT_EQ(SkipSubScript(), 1);
    EXPECT_EQ(g_waitFlags.inputLock, 0);
    EXPECT_EQ(g_waitFlags.clickWait, 0);
    EXPECT_STREQ(g_scriptState.name, "CALLER");
    EXPECT_EQ(g_scriptState.isSkippableScript, 0);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(V(1), 1);

    // Without a caller only the tidying happens.
    g_waitFlags.clickWait = 1;
    EXPECT_EQ(SkipSubScript(), 1);
    EXPECT_EQ(g_waitFlags.clickWait, 0);
    EXPECT_STREQ(g_scriptState.name, "CALLER");

    // A caller that has gone missing ends in its message and a quit.
    ASSERT_EQ(LoadScript("CALLER"), 1);
    EXPECT_EQ(Run(), 1);
    std::filesystem::remove(Path("CALLER.ysc"));
    EXPECT_EQ(SkipSubScript(), 0);
    EXPECT_EQ(LastBoxText(), "ファイル[CALLER]がオープンできません");
    EXPECT_EQ(QuitCount(), 1);
    EXPECT_EQ(g_shell.quitRequested, 1);
}

TEST_F(ScriptLoaderTest, TrailerTotals) {
    WriteArchive("KEL.ARC", {{"A", ".trailer 1, 10\nYield"}, {"B", ".trailer 2, 20\nYield"},
                             {"C", ".trailer 4, 40\nYield"}});
    ScriptTrailerTotals t = SumScriptTrailers("");
    EXPECT_EQ(t.sum1, 7u);
    EXPECT_EQ(t.sum2, 70u);

    // A folder given as an engine path, with or without its backslash.
    std::filesystem::create_directories(Path("data"));
    std::filesystem::rename(Path("KEL.ARC"), Path("data/KEL.ARC"));
    EXPECT_EQ(SumScriptTrailers(dir_ + "/data").sum1, 7u);
    EXPECT_EQ(SumScriptTrailers("data\\").sum2, 70u);
    EXPECT_EQ(SumScriptTrailers("").sum1, 0u);  // no archive

    // Only the script group counts; short members and members past the end
    // of the file add nothing.
    std::vector<uint8_t> arc;
    std::string error;
    ASSERT_TRUE(BuildArchive({{"P.yip", std::vector<uint8_t>(8, 1)},
                              {"S.ysc", BuildScriptFile({}, 5, 6)},
                              {"T.ysc", {1, 2}}},
                             &arc, &error))
        << error;
    WriteLooseBytes("KEL.ARC", arc);
    t = SumScriptTrailers("");
    EXPECT_EQ(t.sum1, 5u);
    EXPECT_EQ(t.sum2, 6u);
    // A directory whose counts point past the file.
    std::vector<uint8_t> wild = {1, 0, 0, 0, 'y', 's', 'c', 0, 0xFF, 0xFF, 0xFF, 0x0F, 16, 0, 0, 0};
    WriteLooseBytes("KEL.ARC", wild);
    t = SumScriptTrailers("");
    EXPECT_EQ(t.sum1, 0u);
    EXPECT_EQ(t.sum2, 0u);
}

}  // namespace
}  // namespace hs::testing
