#include "text/read_flags.h"

#include <cstring>

#include "state/script_variables.h"
#include "state/message_state.h"

namespace hs {

namespace {

// The byte and bit of id in the current row, or null when either lies
// outside: the number comes from scripts, saves and the call stack.
uint8_t* FlagByte(int32_t id, uint8_t& bit) {
    const int32_t row = g_messageState.readFlagScript;
    if (row < 0 || row >= kReadFlagRows || id < 0 || id >= kReadFlagIds) return nullptr;
    bit = uint8_t(1u << (id % 8));
    return &g_readFlags.rows[row][id / 8];
}

}  // namespace

void MarkMessageRead(int32_t id, int32_t kind) {
    uint8_t bit = 0;
    uint8_t* byte = FlagByte(id, bit);
    if (!byte || (*byte & bit)) return;
    *byte = uint8_t(*byte | bit);
    const int32_t row = g_messageState.readFlagScript;
    if (kind == kReadChoiceEntry)
        ++g_readFlags.chosenEntryCounts[row];
    else
        ++g_readFlags.readMessageCounts[row];
}

int32_t IsMessageRead(int32_t id, int32_t forced) {
    uint8_t bit = 0;
    const uint8_t* byte = FlagByte(id, bit);
    if (!byte) return 0;
    if (!forced && g_scriptVariables.values[kVarReadAsUnread] != 0) return 0;
    return (*byte & bit) ? 1 : 0;
}

}  // namespace hs
