// Every instruction of the opcode table runs a handler of its own: none is
// left to the step that only walks over its operands.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "script/interpreter.h"
#include "script/opcodes.h"

namespace hs {
namespace {

// Instructions whose handlers are still to land: none. An instruction put
// here leaves the list when its handler is in the table.
const std::set<int> kHandlersStillToLand = {};

std::string Hex(int op) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", op);
    return s;
}

TEST(OpcodeHandlers, EveryInstructionOfTheTableHasItsOwnHandler) {
    ASSERT_EQ(AllOpcodes().size(), size_t(kOpcodeCount));
    std::set<int> missing, landed;
    for (const OpcodeInfo* info : AllOpcodes()) {
        const bool own = GetInstructionHandler(info->opcode) != StepOverInstruction;
        const bool expected = !kHandlersStillToLand.count(info->opcode);
        if (own != expected) (own ? landed : missing).insert(info->opcode);
    }
    for (int op : missing) ADD_FAILURE() << Hex(op) << " " << FindOpcode(uint8_t(op))->name << " has no handler";
    for (int op : landed)
        ADD_FAILURE() << Hex(op) << " " << FindOpcode(uint8_t(op))->name
                      << " has its handler now: take it off the list of handlers still to land";
}

}  // namespace
}  // namespace hs
