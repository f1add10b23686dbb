// The script archive as start-up reads it: the input is "KEL.ARC" of the
// install folder. The sums of its scripts' trailer words are walked (for an
// archive of one script group whose directory reads whole, they must be the
// sums over its members), then the script START is loaded from it.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/bytes.h"
#include "platform/archive.h"
#include "script/script_file.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("KEL.ARC", data, size);
    const ScriptTrailerTotals totals = SumScriptTrailers(fuzz::Folder());
    std::vector<ArchiveListEntry> entries;
    std::string error;
    // An archive of one group, of scripts, whose directory reads whole: the
    // sums are those of its members' trailers.
    const bool oneScriptGroup = size >= 4 + kArchiveGroupSize && LoadU32(data) == 1 &&
                                strnlen(reinterpret_cast<const char*>(data + 4), kArchiveExtBytes) == 3 &&
                                strncasecmp(reinterpret_cast<const char*>(data + 4), "ysc", 3) == 0;
    if (oneScriptGroup && ReadArchiveDirectory(fuzz::PathIn("KEL.ARC"), &entries, &error)) {
        ScriptTrailerTotals expected;
        for (const ArchiveListEntry& e : entries) {
            if (e.size < kScriptTrailerSize) continue;
            const uint8_t* trailer = data + e.offset + e.size - kScriptTrailerSize;
            expected.sum1 += LoadU32(trailer);
            expected.sum2 += LoadU32(trailer + 4);
        }
        if (expected.sum1 != totals.sum1 || expected.sum2 != totals.sum2) __builtin_trap();
    }
    if (LoadScript("START") && g_scriptState.bodySize + kScriptTrailerSize > size) __builtin_trap();
    ResetScriptState();
    return 0;
}
