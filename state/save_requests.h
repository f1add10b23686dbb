// The script's two flags of saving: the save lock, which refuses quick saves
// and locks the save buttons and screens while set (kept in slot saves), and
// the autosave request, which the autosave check of the frame's end consumes.
#pragma once

#include <cstdint>

#include "host/record_sync.h"

namespace hs {

struct SaveRequests {
    int32_t saveLock = 0;
    int32_t autosaveRequested = 0;
    void Reset() { *this = SaveRequests{}; }
};
extern SaveRequests g_saveRequests;

// The save lock's word of a slot save; any nonzero word reads back as 1.
void Sync(RecordSync& io, SaveRequests& requests);

// What the game knows of the save files without looking again: whether any
// save and any quick save exist (script variables 40 and 41, the window's
// load buttons), the notice the click-wait icon shows after a quick save,
// and the autosave's wait for a choice menu to close.
struct SaveFacts {
    int32_t anySaveExists = 0;
    int32_t quickSaveExists = 0;
    int32_t quickSaveNotice = 0;
    int32_t autosaveDeferred = 0;
    void Reset() { *this = SaveFacts{}; }
};
extern SaveFacts g_saveFacts;

}  // namespace hs
