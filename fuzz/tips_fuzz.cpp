// "tips.dat" loaded from the install folder, then every string of every
// listed entry asked for, and every entry number looked up.
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "platform/small_data.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile(kTipsFileName, data, size);
    const TipsData tips = LoadTipsData();
    for (int tab = -1; tab <= kTipsTabCount; ++tab) {
        const int positions = tab >= 0 && tab < kTipsTabCount ? int(std::min<size_t>(tips.tables[tab].size(), 32)) : 1;
        for (int index = -1; index <= positions; ++index)
            for (int n = -1; n < 4; ++n)
                if (const char* s = GetTipsString(tips, tab, index, n)) (void)std::strlen(s);
    }
    for (uint32_t entry = 0; entry <= kTipsEntryCount; ++entry) {
        int tab = 0, index = 0;
        if (FindTipsKey(tips, entry, &tab, &index) && (tab < 0 || tab >= kTipsTabCount)) __builtin_trap();
    }
    return 0;
}
