/*
 * Keeps the saving flags; of these, Sync carries just the lock word.
 */
#include "state/save_requests.h"

namespace hs {

SaveRequests g_saveRequests;
SaveFacts g_saveFacts;

void Sync(RecordSync& io, SaveRequests& r) {
    io.Field(r.saveLock);
    if (io.reading()) r.saveLock = r.saveLock != 0 ? 1 : 0;
}

}  // namespace hs
