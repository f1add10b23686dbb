// Every instruction of the opcode table is run somewhere a player would see
// it: in the demo's scripts, which the play-throughs drive, or in a script a
// test hands to the whole program through the frame harness. The demo's
// sources are assembled and walked instruction by instruction; the tests'
// scripts are read from the string literals of the frame-harness tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "script/opcodes.h"
#include "tools/writers/script_asm.h"

namespace hs {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = HS_SOURCE_DIR;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Hex(int op) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", op);
    return s;
}

bool IdentifierChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The contents of every string literal of a C++ source, ordinary ones with
// their escapes read, raw ones as they stand; comments and character
// literals are passed over.
std::vector<std::string> StringLiterals(const std::string& src) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = src.size();
    while (i < n) {
        const char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            i = src.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
        } else if (c == 'R' && i + 1 < n && src[i + 1] == '"' &&
                   (i == 0 || !IdentifierChar(src[i - 1]) || (i >= 2 && src.compare(i - 2, 2, "u8") == 0) ||
                    src[i - 1] == 'L' || src[i - 1] == 'u' || src[i - 1] == 'U')) {
            const size_t open = src.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
            const size_t end = src.find(close, open + 1);
            if (end == std::string::npos) break;
            out.push_back(src.substr(open + 1, end - open - 1));
            i = end + close.size();
        } else if (c == '"') {
            std::string text;
            ++i;
            while (i < n && src[i] != '"') {
                if (src[i] == '\\' && i + 1 < n) {
                    const char e = src[i + 1];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    i += 2;
                } else {
                    text += src[i++];
                }
            }
            out.push_back(text);
            ++i;
        } else if (c == '\'' && (i == 0 || !IdentifierChar(src[i - 1]))) {
            // A character literal (a digit separator follows a digit).
            ++i;
            while (i < n && src[i] != '\'') i += src[i] == '\\' ? 2 : 1;
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// The mnemonics that stand first on an indented line of assembler text (or
// after a label), as scripts are written.
std::set<std::string> MnemonicsIn(const std::string& text) {
    std::set<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        size_t p = 0;
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        size_t word = p;
        while (word < line.size() && IdentifierChar(line[word])) ++word;
        bool labelled = false;
        if (word < line.size() && line[word] == ':' && word > p) {
            labelled = true;
            p = word + 1;
            while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
            word = p;
            while (word < line.size() && IdentifierChar(line[word])) ++word;
        }
        if (p == 0 && !labelled) continue;
        if (word == p || (word < line.size() && line[word] != ' ' && line[word] != '\t' && line[word] != ';'))
            continue;
        out.insert(line.substr(p, word - p));
    }
    return out;
}

// The opcodes of every demo script, read from the assembled bodies.
std::set<int> DemoOpcodes() {
    std::set<int> out;
    int scripts = 0;
    for (const auto& e : fs::directory_iterator(kRoot / "demo/scripts")) {
        if (e.path().extension() != ".hsa") continue;
        ++scripts;
        AssembledScript assembled;
        std::string error;
        EXPECT_TRUE(AssembleScript(Read(e.path()), assembled, &error)) << e.path().filename() << ": " << error;
        const std::vector<uint8_t>& body = assembled.body;
        for (size_t pos = 0; pos < body.size();) {
            DecodedInstruction ins;
            if (DecodeInstruction(body.data(), body.size(), pos, ins) != DecodeStatus::kOk) {
                ADD_FAILURE() << e.path().filename() << ": no instruction at " << pos;
                break;
            }
            out.insert(ins.opcode);
            pos = ins.end();
        }
    }
    EXPECT_GT(scripts, 5) << "the demo's scripts were not found under " << kRoot;
    return out;
}

// The mnemonics of the scripts the frame-harness tests give the program.
std::map<std::string, std::string> HarnessTestMnemonics() {
    std::map<std::string, std::string> out;  // mnemonic -> a test file using it
    int files = 0;
    for (const auto& e : fs::directory_iterator(kRoot / "tests")) {
        if (e.path().extension() != ".cpp") continue;
        const std::string src = Read(e.path());
        if (src.find("#include \"tests/support/frame_harness.h\"") == std::string::npos) continue;
        ++files;
        for (const std::string& literal : StringLiterals(src))
            for (const std::string& name : MnemonicsIn(literal)) out.emplace(name, e.path().filename().string());
    }
    EXPECT_GT(files, 10) << "the frame-harness tests were not found";
    return out;
}

TEST(InstructionCoverage, EveryInstructionRunsInTheDemoOrAFrameHarnessTest) {
    const std::set<int> demo = DemoOpcodes();
    const std::map<std::string, std::string> tests = HarnessTestMnemonics();
    std::string unreached;
    int reached = 0;
    for (const OpcodeInfo* info : AllOpcodes()) {
        const bool ran = demo.count(info->opcode) || tests.count(info->name);
        reached += ran;
        if (!ran) unreached += " " + Hex(info->opcode) + " " + info->name;
    }
    EXPECT_TRUE(unreached.empty()) << "neither the demo nor a frame-harness test runs:" << unreached;
    std::printf("%d of %zu instructions reached\n", reached, AllOpcodes().size());
}

// The reader of the tests' scripts finds the mnemonics as scripts write them
// and nothing else.
TEST(InstructionCoverage, TheTestsScriptsAreReadFromTheirLiterals) {
    const std::string src = "// \"    Jump x\" in a comment\n"
                            "const char a[] = \"rest:\\n    YieldFrame\\n    Jump rest\\n\";\n"
                            "auto b = R\"(\n    ShowMessage 1, 0, 0, \"a\"\ndone: Return\n)\";\n"
                            "EXPECT_EQ(x, 'y') << \"Return is not a script line\";\n";
    std::set<std::string> found;
    for (const std::string& literal : StringLiterals(src))
        for (const std::string& name : MnemonicsIn(literal)) found.insert(name);
    EXPECT_EQ(found, (std::set<std::string>{"YieldFrame", "Jump", "ShowMessage", "Return"}));
}

}  // namespace
}  // namespace hs
