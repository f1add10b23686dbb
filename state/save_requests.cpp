#include "state/save_requests.h"

namespace hs {

SaveRequests g_saveRequests;
SaveFacts g_saveFacts;

void WriteSaveLock(ByteWriter& out, const SaveRequests& r) { out.i32(r.saveLock); }

bool ReadSaveLock(ByteReader& in, SaveRequests& r) {
    const int32_t lock = in.i32();
    if (!in.ok()) return false;
    r.saveLock = lock != 0 ? 1 : 0;
    return true;
}

}  // namespace hs
