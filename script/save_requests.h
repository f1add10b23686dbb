// The script's two flags of saving: the save lock, which refuses quick saves
// and locks the save buttons and screens while set (kept in slot saves), and
// the autosave request, which the autosave check of the frame's end consumes.
#pragma once

#include <cstdint>

#include "host/bytes.h"

namespace hs {

struct SaveRequests {
    int32_t saveLock = 0;
    int32_t autosaveRequested = 0;
    void Reset() { *this = SaveRequests{}; }
};
extern SaveRequests g_saveRequests;

// The save lock's word of a slot save; any nonzero word reads back as 1.
void WriteSaveLock(ByteWriter& out, const SaveRequests& requests);
bool ReadSaveLock(ByteReader& in, SaveRequests& requests);

}  // namespace hs
