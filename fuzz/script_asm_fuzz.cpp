// The script assembler and disassembler: any text assembled, and what
// assembles disassembled and assembled again to the same bytes; any bytes
// read as a compiled script file and disassembled, and that source assembled
// back to the same file.
#include "tools/writers/script_asm.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    AssembledScript first;
    std::string error;
    if (AssembleScript(text, first, &error)) {
        const std::string source = DisassembleScript(first.body, first.trailerWord1, first.trailerWord2);
        AssembledScript again;
        if (!AssembleScript(source, again, &error)) __builtin_trap();
        if (again.body != first.body || again.trailerWord1 != first.trailerWord1 ||
            again.trailerWord2 != first.trailerWord2)
            __builtin_trap();
    }
    const std::vector<uint8_t> ysc(data, data + size);
    std::string source;
    if (DisassembleScriptFile(ysc, source, &error)) {
        std::vector<uint8_t> back;
        if (!AssembleScriptFile(source, back, &error)) __builtin_trap();
        if (back != ysc) __builtin_trap();
    }
    return 0;
}
