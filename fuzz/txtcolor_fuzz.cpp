// The table of text colour names, "txtcolor.def": the bytes parsed, then the
// file loaded the way game start-up loads it, as a member of the scenario
// archive and as a loose file beside it. Every way reads the same table, and
// every name ends inside its field.
#include <unistd.h>

#include <cstring>

#include "fuzz/fuzz_support.h"
#include "platform/archive_names.h"
#include "text/text_colors.h"

using namespace hs;

namespace {

void CheckTable(const TextColorDefTable& table) {
    if (table.count < 0 || table.count > kTextColorDefMax) __builtin_trap();
    for (int32_t i = 0; i < table.count; ++i)
        if (!std::memchr(table.entries[i].name, 0, kTextColorNameSize)) __builtin_trap();
}

bool SameTable(const TextColorDefTable& a, const TextColorDefTable& b) {
    if (a.count != b.count) return false;
    for (int32_t i = 0; i < a.count; ++i)
        if (a.entries[i].number != b.entries[i].number || std::strcmp(a.entries[i].name, b.entries[i].name) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TextColorDefTable parsed;
    ParseTextColorDef(data, size, parsed);
    CheckTable(parsed);

    const fuzz::Bytes bytes(data, data + size);
    fuzz::WriteArchive(kScriptArchive, {{kTextColorDefFileName, bytes}});
    unlink(fuzz::PathIn(kTextColorDefFileName).c_str());
    if (LoadTextColorTable() != parsed.count) __builtin_trap();
    CheckTable(g_textColorDefTable);
    if (!SameTable(g_textColorDefTable, parsed)) __builtin_trap();

    fuzz::WriteFile(kTextColorDefFileName, bytes);
    if (LoadTextColorTable() != parsed.count) __builtin_trap();
    if (!SameTable(g_textColorDefTable, parsed)) __builtin_trap();
    g_textColorDefTable.Reset();
    return 0;
}
