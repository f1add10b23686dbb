// Which messages and choice entries the player has seen: one row of 8000 bits
// per script (by its read-flag number), and per row the counts of messages
// newly read and choice entries newly chosen. They live for the whole run and
// the system file keeps them.
#pragma once

#include <cstdint>

namespace hs {

inline constexpr int32_t kReadFlagRows = 1000;
inline constexpr int32_t kReadFlagRowBytes = 1000;
inline constexpr int32_t kReadFlagIds = kReadFlagRowBytes * 8;  // ids 0..7999

enum ReadFlagKind : int32_t { kReadMessage = 0, kReadChoiceEntry = 1 };

struct ReadFlags {
    uint8_t rows[kReadFlagRows][kReadFlagRowBytes] = {};
    uint32_t readMessageCounts[kReadFlagRows] = {};
    uint32_t chosenEntryCounts[kReadFlagRows] = {};
    void Reset();
};
static_assert(sizeof(ReadFlags) == 1000000 + 4000 + 4000, "as the system file keeps it");
extern ReadFlags g_readFlags;

}  // namespace hs
