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

// Instructions whose handlers land with the screen effects and overlays
// (0x4D, 0x62, 0x78, 0xBF, 0x79, 0x53, 0x56, 0x57, 0xA2 to 0xA5) and with the
// weather, fog and fairies (0x4E, 0x59, 0x60, 0xA8, 0xA9, 0xAD, 0xAE). Each
// leaves this list when its handler is in the table; the list then goes.
const std::set<int> kHandlersStillToLand = {0x4D, 0x62, 0x78, 0xBF, 0x79, 0x53, 0x56, 0x57, 0xA2, 0xA3,
                                            0xA4, 0xA5, 0x4E, 0x59, 0x60, 0xA8, 0xA9, 0xAD, 0xAE};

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
