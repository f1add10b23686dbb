/*
 * Holds the one read-flag record and clears its bits and both per-row counts.
 */
#include "state/read_flags.h"

#include <cstring>

namespace hs {

ReadFlags g_readFlags;

void ReadFlags::Reset() {
    std::memset(rows, 0, sizeof rows);
    std::memset(readMessageCounts, 0, sizeof readMessageCounts);
    std::memset(chosenEntryCounts, 0, sizeof chosenEntryCounts);
}

}  // namespace hs
