// Every instruction of the opcode table runs a handler of its own: none is
// left to the step that only walks over its operands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "script/interpreter.h"
#include "script/opcodes.h"

namespace hs {
namespace {

std::string Hex(int op) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", op);
    return s;
}

TEST(OpcodeHandlers, EveryInstructionOfTheTableHasItsOwnHandler) {
    ASSERT_EQ(AllOpcodes().size(), size_t(kOpcodeCount));
    for (const OpcodeInfo* info : AllOpcodes())
        if (GetInstructionHandler(info->opcode) == StepOverInstruction)
            ADD_FAILURE() << Hex(info->opcode) << " " << info->name << " has no handler";
}

}  // namespace
}  // namespace hs
