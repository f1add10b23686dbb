// hstool asm IN.hsa OUT.ysc / hstool disasm IN.ysc: compiled scripts from and
// to their text form.
#include <cstdio>

#include "host/paths.h"
#include "tools/writers/script_asm.h"
#include "tools/command.h"

namespace hstool {
namespace {

// Converts between script text and compiled scripts, each way by loading the whole input and
// passing it to one library call. RunAsm saves its result to a named file, while RunDisasm prints
// to standard output so that the text can be piped or redirected. Nothing is written or printed
// unless the conversion succeeded.
int RunAsm(const Args& args) {
    if (args.size() != 2) return Fail("usage: hstool asm IN.hsa OUT.ysc");
    std::vector<uint8_t> source;
    if (!hs::ReadWholeFile(args[0], source)) return Fail("cannot read " + args[0]);
    std::vector<uint8_t> ysc;
    std::string error;
    if (!hs::AssembleScriptFile(std::string_view(reinterpret_cast<const char*>(source.data()), source.size()), ysc,
                                &error)) {
        return Fail(args[0] + ": " + error);
    }
    if (!hs::WriteFileAtomic(args[1], ysc, &error)) return Fail("cannot write " + args[1] + ": " + error);
    return 0;
}

int RunDisasm(const Args& args) {
    if (args.size() != 1) return Fail("usage: hstool disasm IN.ysc");
    std::vector<uint8_t> ysc;
    if (!hs::ReadWholeFile(args[0], ysc)) return Fail("cannot read " + args[0]);
    std::string text, error;
    if (!hs::DisassembleScriptFile(ysc, text, &error)) return Fail(args[0] + ": " + error);
    // The explicit length keeps the text as it is: percent signs are not taken as formats and a
    // zero byte would not cut it short.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

}  // namespace

HSTOOL_COMMAND(asm, "assemble a script source (.hsa) into a compiled script (.ysc)", RunAsm);
HSTOOL_COMMAND(disasm, "print a compiled script (.ysc) as script source", RunDisasm);

}  // namespace hstool
