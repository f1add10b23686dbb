// The opcode table, the script assembler and the disassembler.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "host/paths.h"
#include "script/opcodes.h"
#include "tools/writers/script_asm.h"
#include "script/script_file.h"
#include "tests/support/temp_dir.h"

namespace hs {
namespace {

using Bytes = std::vector<uint8_t>;

// Instruction sizes as the instruction tables state them; string operands add
// their bytes and zero to the number given here.
const std::map<uint8_t, int> kStatedSizes = {
    {0x02, 3}, {0x03, 8}, {0x04, 1}, {0x05, 3}, {0x06, 5}, {0x07, 1}, {0x08, 2}, {0x09, 1}, {0x0A, 1},
    {0x0B, 3}, {0x0C, 4}, {0x0D, 8}, {0x0E, 3}, {0x21, 11}, {0x22, 5}, {0x23, 10}, {0x24, 2}, {0x25, 12},
    {0x26, 3}, {0x27, 10}, {0x28, 6}, {0x29, 5}, {0x30, 5}, {0x31, 3}, {0x32, 3}, {0x33, 8}, {0x41, 5},
    {0x42, 6}, {0x43, 7}, {0x44, 5}, {0x45, 5}, {0x46, 10}, {0x47, 3}, {0x48, 12}, {0x49, 4}, {0x4A, 7},
    {0x4B, 21}, {0x4C, 9}, {0x4D, 14}, {0x4E, 5}, {0x4F, 5}, {0x50, 1}, {0x51, 6}, {0x52, 3}, {0x53, 6},
    {0x54, 1}, {0x55, 2}, {0x56, 2}, {0x57, 10}, {0x58, 9}, {0x59, 1}, {0x60, 2}, {0x61, 2}, {0x62, 2},
    {0x63, 4}, {0x64, 9}, {0x65, 6}, {0x66, 23}, {0x67, 9}, {0x68, 10}, {0x69, 3}, {0x70, 9}, {0x71, 1},
    {0x72, 2}, {0x73, 10}, {0x74, 3}, {0x75, 10}, {0x76, 18}, {0x77, 10}, {0x78, 9}, {0x79, 2}, {0x81, 3},
    {0x82, 4}, {0x83, 2}, {0x84, 2}, {0x85, 3}, {0x86, 3}, {0x87, 4}, {0x88, 4}, {0x89, 2}, {0x8A, 2},
    {0x8B, 2}, {0x8C, 4}, {0x8D, 2}, {0x8E, 2}, {0xA0, 7}, {0xA1, 8}, {0xA2, 7}, {0xA3, 7}, {0xA4, 7},
    {0xA5, 3}, {0xA6, 2}, {0xA7, 2}, {0xA8, 17}, {0xA9, 2}, {0xAA, 4}, {0xAB, 2}, {0xAC, 2}, {0xAD, 11},
    {0xAE, 2}, {0xB1, 6}, {0xB2, 3}, {0xB3, 3}, {0xB4, 13}, {0xB5, 8}, {0xB6, 3}, {0xB7, 6}, {0xB8, 4},
    {0xB9, 4}, {0xBA, 12}, {0xBB, 2}, {0xBC, 5}, {0xBD, 3}, {0xBE, 4}, {0xBF, 9}, {0xE0, 1}, {0xE2, 2},
    {0xE3, 2}, {0xE4, 3}, {0xE5, 2}, {0xE6, 3}, {0xE7, 4}, {0xE8, 1}, {0xE9, 2}, {0xEA, 2}, {0xEB, 2},
    {0xFF, 1},
};

// Walks every byte value rather than only the table's rows, so an opcode added by mistake fails
// just as a missing or wrongly sized one does.
TEST(OpcodeTable, MatchesTheStatedSizesAndUnassignedBytes) {
    EXPECT_EQ(AllOpcodes().size(), size_t(kOpcodeCount));
    EXPECT_EQ(kStatedSizes.size(), size_t(kOpcodeCount));
    for (int op = 0; op < 256; ++op) {
        const OpcodeInfo* info = FindOpcode(uint8_t(op));
        auto stated = kStatedSizes.find(uint8_t(op));
        // The condition prefix has to be taken before the lookup result is judged: byte 0x01,
        // which If assembles to, has no row in kStatedSizes, so the next branch would demand a
        // null entry for it.
        if (op == kConditionPrefix) {
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(FixedInstructionSize(*info), kConditionPrefixSize);
            continue;
        }
        if (stated == kStatedSizes.end()) {
            EXPECT_EQ(info, nullptr) << "opcode " << op << " should be unassigned";
            continue;
        }
        ASSERT_NE(info, nullptr) << "opcode " << op;
        // Looking the name up must lead back to this very entry, which also rules out two opcodes
        // sharing a name.
        EXPECT_EQ(FindOpcodeByName(info->name), info);
        // The fixed part: every operand but strings and the choice list.
        size_t size = 1;
        // SetVariable, 0x03, shows the sum: 1 opcode byte, then operands of 1, 2, 1 and 2 bytes
        // and 1 byte of padding make the stated 8.
        for (int k = 0; k < info->operandCount; ++k) size += FixedOperandSize(info->operands[k]);
        EXPECT_EQ(int(size), stated->second) << info->name;
    }
    // The lower-case spelling must find the entry too, because mnemonics are matched without
    // regard to case.
    EXPECT_EQ(FindOpcodeByName("setvariable"), FindOpcode(0x03));
    EXPECT_EQ(FindOpcodeByName("NoSuchThing"), nullptr);
}

// Gives back either the body's bytes or the message behind "error: ", so a test can compare both
// outcomes as one string. Zero bytes in the body survive, since the string is built from a range
// and not from a C string.
std::string Assemble(const std::string& source, AssembledScript* out = nullptr) {
    AssembledScript a;
    std::string error;
    // On failure `out` keeps whatever it held before; a caller that reuses one AssembledScript
    // must expect different values each time to notice.
    if (!AssembleScript(source, a, &error)) return "error: " + error;
    if (out) *out = a;
    return std::string(a.body.begin(), a.body.end());
}

Bytes AssembleBytes(const std::string& source) {
    AssembledScript a;
    std::string error;
    // An EXPECT and not an ASSERT, because gtest's fatal assertions return without a value and so
    // cannot stand in a function that returns one.
    EXPECT_TRUE(AssembleScript(source, a, &error)) << error;
    return a.body;
}

// Goes from bytes to text and back to bytes. The bytes are what must survive; label names and
// layout of a hand-written source do not. A fatal failure here leaves only this helper, and the
// caller carries on.
void ExpectRoundTrip(const Bytes& body, uint32_t w1 = 0, uint32_t w2 = 0) {
    std::string text = DisassembleScript(body, w1, w2);
    AssembledScript back;
    std::string error;
    ASSERT_TRUE(AssembleScript(text, back, &error)) << error << "\n" << text;
    EXPECT_EQ(back.body, body) << text;
    // The words must come back as given, even for a body with messages or choices, so the text has
    // to state them instead of leaving the assembler to count them.
    EXPECT_EQ(back.trailerWord1, w1);
    EXPECT_EQ(back.trailerWord2, w2);
}

// Every opcode with operands that exercise each kind's range round-trips and
// decodes to the expected size.
TEST(ScriptAsm, EveryOpcodeRoundTrips) {
    for (const OpcodeInfo* info : AllOpcodes()) {
        SCOPED_TRACE(info->name);
        // Variant 0 takes the lowest value of each operand kind, variant 1 the highest and variant
        // 2 one in between.
        for (int variant = 0; variant < 3; ++variant) {
            std::string line = info->name;
            bool first = true;
            for (int k = 0; k < info->operandCount; ++k) {
                OperandKind kind = info->operands[k];
                // Padding is never written in source: a bare Nop still assembles to three bytes,
                // the last two of them zero.
                if (kind == OperandKind::kPad) continue;
                if (kind == OperandKind::kChoices) continue;
                if (info->opcode == 0x02) continue;  // written below
                line += first ? " " : ", ";
                first = false;
                // These three arrays are indexed by the numeric value of OperandKind, so their
                // order must follow the enum. A kind numbered past the eight entries has to be
                // handled before the lookup, as padding, choices and targets are.
                const char* lo[] = {"0", "-128", "0", "-32768", "0", "-2147483648", "v0", "\"\""};
                // The second CP932 byte of 表 is 0x5C, the same as a backslash, and an escaped
                // backslash follows later, so confusing bytes with characters would show here.
                const char* hi[] = {"255", "127", "65535", "32767", "4294967295", "2147483647", "v2999", "\"表示\\\\n\""};
                const char* mid[] = {"7", "-1", "513", "-2", "65536", "-65536", "v1234", "\"title\""};
                int index = int(kind);
                if (kind == OperandKind::kTarget) {
                    // A target may be a plain number or a label. The label `here` stands at the
                    // top of the source, so both spellings mean offset 0.
                    line += variant == 0 ? "0" : "here";
                } else if (kind == OperandKind::kStr && (info->opcode == 0x07 || info->opcode == 0x09)) {
                    // These opcodes take a script name of 1 to 12 bytes, so the empty string in
                    // `lo` would be refused.
                    line += variant == 1 ? "\"a\"" : "\"scene_01\"";
                } else {
                    line += (variant == 0 ? lo : variant == 1 ? hi : mid)[index];
                }
            }
            if (info->opcode == 0x02) {
                // One menu with four entries, the most allowed, uses each action form once: set,
                // jump, goto and type. It also covers an empty text, escaped quotes and 65535 in
                // the first field. The line is the same in all three variants.
                line += " {1, \"左へ\", 1, set 1, v10, 0, 5} {65535, \"\", v7, jump here}"
                        " {3, \"\\\"x\\\"\", -1, goto \"title\"} {4, \"d\", 0, type 0}";
            }
            std::string source = "here:\n" + line + "\n";
            Bytes body = AssembleBytes(source);
            DecodedInstruction ins;
            // The label takes no bytes, so the single instruction starts at offset 0 and its
            // decoded size must equal the whole body.
            ASSERT_EQ(DecodeInstruction(body.data(), body.size(), 0, ins), DecodeStatus::kOk);
            EXPECT_EQ(ins.size, body.size());
            EXPECT_EQ(ins.opcode, info->opcode);
            // A result of zero skips the comparison; with strings or a choice list the length
            // depends on what was written.
            if (size_t fixed = FixedInstructionSize(*info)) {
                EXPECT_EQ(body.size(), fixed);
            }
            ExpectRoundTrip(body);
        }
    }
}

TEST(ScriptAsm, EncodesOperandsLittleEndian) {
    // 300 is 0x012C and is stored as 2C 01; -2 becomes FE FF in two's complement. The final zero
    // is padding.
    EXPECT_EQ(AssembleBytes("SetVariable 1, v300, 1, -2"), (Bytes{0x03, 1, 0x2C, 0x01, 1, 0xFE, 0xFF, 0}));
    EXPECT_EQ(AssembleBytes("StartFlash 1, 2, 3, 0x11223344"), (Bytes{0x78, 1, 2, 3, 0x44, 0x33, 0x22, 0x11, 0}));
    EXPECT_EQ(AssembleBytes("RunMoveTween 1, -1, 2, 100"), (Bytes{0x4C, 1, 0xFF, 2, 100, 0, 0, 0, 0}));
    // A string carries no length, only its closing zero: 1 opcode byte, 2 letters and 1 zero.
    EXPECT_EQ(AssembleBytes("GotoScript \"ab\""), (Bytes{0x07, 'a', 'b', 0}));
    // Upper-case, lower-case and mixed mnemonics are the same.
    EXPECT_EQ(AssembleBytes("nop\nNOP\nNop"), AssembleBytes("Nop\nNop\nNop"));
}

// Mixes two ways of storing a label. Jumps and choice jumps hold its position from the start of
// the body, while a condition holds the distance from its own end. Forward references also mean
// that a position may be needed before its label has been read.
TEST(ScriptAsm, LabelsForJumpsConditionsAndChoices) {
    Bytes body = AssembleBytes(
        "    Nop\n"                                  // 0
        "back: If v1 >= v2 else fwd\n"               // 3: skip counts from 14
        "    Jump back\n"                            // 14
        "    ShowChoices {1, \"a\", 1, jump fwd}\n"  // 19: 16 bytes
        "fwd:\n"
        "    If v1 != -5 else back\n");
    // The parts add up to 46, which is where the last condition ends and so the point its backward
    // skip counts from: 3 - 46 = -43, stored as D5 FF FF FF.
    ASSERT_EQ(body.size(), 3u + 11 + 5 + 16 + 11);
    // The condition: comparison 1 with the variable flag, left 1, right 2,
    // skip 35 - 14.
    EXPECT_EQ(Bytes(body.begin() + 3, body.begin() + 14), (Bytes{0x01, 0x11, 1, 0, 2, 0, 21, 0, 0, 0, 0}));
    // Jump holds the position of `back`, 3, and not the distance of -16 from its own end at 19.
    EXPECT_EQ(Bytes(body.begin() + 14, body.begin() + 19), (Bytes{0x06, 3, 0, 0, 0}));
    // The choice jump is an offset from the start of the body.
    EXPECT_EQ(Bytes(body.begin() + 29, body.begin() + 35), (Bytes{0x06, 35, 0, 0, 0, 0}));
    // A backward skip is negative: 3 - 46.
    EXPECT_EQ(Bytes(body.begin() + 35, body.end()),
              (Bytes{0x01, 0x04, 1, 0, 0xFB, 0xFF, 0xD5, 0xFF, 0xFF, 0xFF, 0}));
    ExpectRoundTrip(body);
}

TEST(ScriptAsm, StringsAreCp932WithEscapes) {
    // 表 ends in the byte 0x5C; the two characters \n stay as they are.
    EXPECT_EQ(AssembleBytes("LoadFace \"表\\n\""), (Bytes{0x71, 0x95, 0x5C, '\\', 'n', 0}));
    // Once C++ has read the literal, the assembler sees three escapes: a quote, a backslash and
    // bytes given in hexadecimal.
    EXPECT_EQ(AssembleBytes("LoadFace \"\\\"\\\\\\x81\\x40\""), (Bytes{0x71, '"', '\\', 0x81, 0x40, 0}));
    // The closing quote follows an escaped backslash, so checking only the character before a
    // quote would miss the end of the string.
    EXPECT_EQ(AssembleBytes("LoadFace \"a\\\\\""), (Bytes{0x71, 'a', '\\', 0}));
    // The half-width ｱ takes one byte and † takes two, so characters and bytes cannot be counted
    // alike.
    EXPECT_EQ(AssembleBytes("LoadFace \"ｱ†\""), (Bytes{0x71, 0xB1, 0x81, 0xF5, 0}));
    // Bytes that are not text come back as escapes, and everything round-trips.
    ExpectRoundTrip({0x71, 0x81, 0x00});           // a lone lead byte
    // A raw 0x0A would split the source line, so it has to be written as an escape.
    ExpectRoundTrip({0x71, 0x0A, 0x7F, 0xFF, 0x00});
    // Here a backslash followed by x is plain data; unless the backslash is escaped, the assembler
    // would read the start of a hexadecimal escape.
    ExpectRoundTrip({0x71, '\\', '"', '\\', 'x', '\\', 0x00});
    ExpectRoundTrip({0x71, 0x95, 0x5C, 0x5C, 0x00});
    // ED 40 and FA 5C are two CP932 codes for one character. Writing both as that character would
    // bring at least one back changed.
    ExpectRoundTrip({0x71, 0x87, 0x40, 0xED, 0x40, 0xFA, 0x5C, 0x00});  // vendor extensions
}

TEST(ScriptAsm, Trailer) {
    AssembledScript a;
    // With no .trailer line the words are counted from the source. ShowMessage and
    // ShowSpeakerMessage give 2, AppendMessage adds nothing to that, and the menu's entries give
    // the other 2.
    Assemble("ShowMessage 1, 0, 0, \"a\"\nShowSpeakerMessage 2, 0, 0, 0, \"n\", \"b\"\n"
             "ShowChoices {1, \"x\", 1, type 0} {2, \"y\", 1, type 0}\nAppendMessage 3, \"c\"\n",
             &a);
    EXPECT_EQ(a.trailerWord1, 2u);  // messages
    EXPECT_EQ(a.trailerWord2, 2u);  // choice entries
    // An explicit .trailer replaces the counts, which would both be 0 for a lone Nop. Decimal and
    // hexadecimal are accepted up to the full 32 bits.
    Assemble(".trailer 4294967295, 0x10\nNop\n", &a);
    EXPECT_EQ(a.trailerWord1, 0xFFFFFFFFu);
    EXPECT_EQ(a.trailerWord2, 16u);
}

TEST(ScriptAsm, SourceErrorsNameTheirLine) {
    // The whole message is compared, so rewording one means changing its row. Several rows sit
    // just past a limit, such as a 13-byte script name or a fifth choice. Blank lines count
    // towards the line number, and a repeated label is reported at its second definition.
    const std::pair<const char*, const char*> cases[] = {
        {"Nop\nFrobnicate 1", "line 2: unknown instruction 'Frobnicate'"},
        {"Jump nowhere", "line 1: unknown label 'nowhere'"},
        {"SetVariable 1, v1, 0, 70000", "line 1: number 70000 out of range"},
        {"SetVariable 1, v1, 0", "line 1: expected ','"},
        {"SetVariable 1, v1, 0, 1, 2", "line 1: unexpected operand after the last one"},
        {"LoadFace \"abc", "line 1: string without its closing quote"},
        {"LoadFace \"a\\x00\"", "line 1: a string cannot hold a zero byte"},
        {"LoadFace \"한\"", "line 1: text cannot be written in CP932: \"한\""},
        {"GotoScript \"ABCDEFGHIJKLM\"", "line 1: a script name has 1 to 12 bytes"},
        {"CallScript \"\"", "line 1: a script name has 1 to 12 bytes"},
        {"a:\na:\nNop", "line 2: label 'a' defined twice"},
        {"Nop:\n", "line 1: 'Nop' cannot be a label"},
        {"If 5 == 1 skip 0", "line 1: a condition starts with a variable vN"},
        {"If v1 = 1 skip 0", "line 1: unexpected character '='"},
        {"If v1 == 1", "line 1: expected 'else LABEL' or 'skip N'"},
        {"ShowChoices {1, \"a\", 1, leave}", "line 1: expected a choice action: set, jump, goto or type"},
        {"ShowChoices {1, \"a\", 1, type 6}", "line 1: action types 3, 6 and 7 are written set, jump and goto"},
        {"ShowChoices", "line 1: a choice menu holds 1 to 4 entries"},
        {"ShowChoices {1, \"a\", 1, type 0} {2, \"b\", 1, type 0} {3, \"c\", 1, type 0} {4, \"d\", 1, type 0}"
         " {5, \"e\", 1, type 0}",
         "line 1: a choice menu holds 1 to 4 entries"},
        {".trailer 1", "line 1: expected .trailer WORD1, WORD2"},
        {".byte 256", "line 1: number 256 out of range"},
        {"Nop\n\n  ShowMessage 1, 0, 0, 5", "line 3: expected a string in quotes"},
    };
    for (const auto& [source, message] : cases) {
        EXPECT_EQ(Assemble(source), std::string("error: ") + message) << source;
    }
}

// Whatever bytes a file holds, the disassembly assembles back to them.
TEST(ScriptAsm, ArbitraryBodiesRoundTrip) {
    // The seed is fixed and the output of mt19937 is set by the standard, so a failing body turns
    // up again on the next run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        // Lengths run from 0 to 199, so an empty body can occur, as can an instruction cut off by
        // the end.
        Bytes body(rng() % 200);
        // Mostly valid opcodes, so that real instructions appear.
        const auto& ops = AllOpcodes();
        for (size_t i = 0; i < body.size(); ++i) {
            uint32_t r = rng();
            // The table index comes from the bits above the lowest eight, because the low two are
            // already known to be zero when r is a multiple of 4.
            body[i] = (r % 4 == 0) ? ops[(r >> 8) % ops.size()]->opcode : uint8_t(r >> 16);
            if (r % 11 == 0) body[i] = kConditionPrefix;
            // The later assignments win: r = 572 is divisible by 4, 11 and 13, so it first picks a
            // table opcode, then the prefix, and ends as 0. Zeros also give strings a chance to
            // end inside the body.
            if (r % 13 == 0) body[i] = 0;
        }
        ExpectRoundTrip(body, rng(), rng());
        // Stops at the first failing body, since the helper's own fatal assertion does not end
        // this loop.
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(ScriptAsm, DisassemblyIsReadable) {
    Bytes body = AssembleBytes(
        "start:\n"
        "    SetVariable 1, v10, 0, 5\n"
        "    If v10 < 3 else start\n"
        "    ShowMessage 1, 0, 0, \"こんにちは\\n\"\n"
        "    Jump start\n");
    std::string text = DisassembleScript(body, 1, 2);
    EXPECT_NE(text.find(".trailer 1, 2\n"), std::string::npos) << text;
    // Label names are not kept in the bytes, so `start` returns as L_0000, after its offset. The
    // condition ends at 8 + 11 = 19 and holds a skip of -19, which must be turned back into that
    // same label.
    EXPECT_NE(text.find("L_0000:\n    SetVariable 1, v10, 0, 5\n    If v10 < 3 else L_0000\n"), std::string::npos)
        << text;
    // Text that CP932 can express must appear as characters, not as hexadecimal escapes.
    EXPECT_NE(text.find("    ShowMessage 1, 0, 0, \"こんにちは\\n\"\n    Jump L_0000\n"), std::string::npos) << text;
}

TEST(ScriptAsm, FilesCarryTheScrambledBody) {
    std::vector<uint8_t> ysc;
    std::string error;
    ASSERT_TRUE(AssembleScriptFile(".trailer 3, 4\nYield\n", ysc, &error)) << error;
    // Yield is the two bytes 08 00, so the file holds those two, scrambled, and the 8-byte
    // trailer.
    EXPECT_EQ(ysc, BuildScriptFile({0x08, 0x00}, 3, 4));
    std::string text;
    ASSERT_TRUE(DisassembleScriptFile(ysc, text, &error));
    EXPECT_NE(text.find("Yield"), std::string::npos);
    EXPECT_FALSE(DisassembleScriptFile({1, 2, 3}, text, &error));
    EXPECT_EQ(error, "file shorter than its 8-byte trailer");
}

// The command line: asm writes the file, disasm prints source that asm turns
// back into the same file.
TEST(ScriptAsm, HstoolCommands) {
    testing::TempDir temp("hs_asm");
    ASSERT_TRUE(temp.made());
    const std::string dir = temp.str();
    ASSERT_TRUE(WriteFileAtomic(dir + "/a.hsa", std::string("x:\n    ShowMessage 1, 0, 0, \"テスト\"\n    Jump x\n")));
    std::string tool = HS_HSTOOL;
    ASSERT_EQ(std::system((tool + " asm " + dir + "/a.hsa " + dir + "/a.ysc").c_str()), 0);
    // The disassembler prints to standard output, and the shell's redirection makes the file from
    // it.
    ASSERT_EQ(std::system((tool + " disasm " + dir + "/a.ysc > " + dir + "/b.hsa").c_str()), 0);
    ASSERT_EQ(std::system((tool + " asm " + dir + "/b.hsa " + dir + "/b.ysc").c_str()), 0);
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(ReadWholeFile(dir + "/a.ysc", a));
    ASSERT_TRUE(ReadWholeFile(dir + "/b.ysc", b));
    // The compiled files are compared and not the sources, because the label x comes back under a
    // generated name.
    EXPECT_EQ(a, b);
    // A source error fails the command and writes nothing.
    ASSERT_TRUE(WriteFileAtomic(dir + "/bad.hsa", std::string("Jump nowhere\n")));
    // The error output is discarded because this failure is expected; the exit status alone is
    // checked.
    EXPECT_NE(std::system((tool + " asm " + dir + "/bad.hsa " + dir + "/bad.ysc 2>/dev/null").c_str()), 0);
    EXPECT_FALSE(FileExists(dir + "/bad.ysc"));
}

}  // namespace
}  // namespace hs
