// "tips.dat" loaded from the install folder, then every string of every
// listed entry asked for, and every entry number looked up; then what the
// dictionary's screens make of it: each tab's row texts, each keyword's
// pages with their markup and lines, and the input itself as a page's text
// through the narrowing and the markup.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/small_data.h"
#include "state/keyword_states.h"
#include "text/keyword_dictionary.h"
#include "text/keyword_markup.h"

using namespace hs;

namespace {

void CheckPage(const KeywordPageText& p) {
    if (p.text.size() > kKeywordPageBytes || p.colors.size() != p.text.size() || p.links.size() != p.text.size())
        __builtin_trap();
    for (int16_t link : p.links)
        if (link < -1 || link >= kKeywordCount) __builtin_trap();
    const std::string_view text = p.text;
    for (int32_t k = 0; k < 64; ++k) {
        int32_t start = 0, end = 0;
        if (!GetWrappedLine(text, k, &start, &end)) break;
        if (start < 0 || end < start || size_t(end) > text.size() || end - start > kWrappedLineBytes) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile(kTipsFileName, data, size);
    const TipsData tips = LoadTipsData();
    for (int tab = -1; tab <= kTipsTabCount; ++tab) {
        const int positions = tab >= 0 && tab < kTipsTabCount ? int(std::min<size_t>(tips.tables[tab].size(), 32)) : 1;
        for (int index = -1; index <= positions; ++index) {
            for (int n = -1; n < 4; ++n)
                if (const char* s = GetTipsString(tips, tab, index, n)) (void)std::strlen(s);
            if (KeywordListRowText(tips, tab, index).size() > size_t(kWrappedLineBytes)) __builtin_trap();
        }
    }
    for (uint32_t entry = 0; entry <= kTipsEntryCount; ++entry) {
        int tab = 0, index = 0;
        if (FindTipsKey(tips, entry, &tab, &index) && (tab < 0 || tab >= kTipsTabCount)) __builtin_trap();
    }
    g_keywordStates.Reset();
    for (int32_t keyword = -1; keyword <= kKeywordCount; ++keyword) {
        for (int32_t page = -1; page < 3; ++page) {
            KeywordEntryPage p;
            if (!LoadKeywordEntryPage(tips, keyword, page, &p)) continue;
            if (p.pageCount < 1 || p.page >= p.pageCount || p.title.size() > size_t(kWrappedLineBytes)) __builtin_trap();
            CheckPage(p.body);
        }
    }
    // The input as a page: narrowed (which may lengthen it) into its buffer,
    // in place and as a copy, then its markup read.
    const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 4096));
    const std::string narrowed = NarrowPunctuation(text, kKeywordPageBytes);
    if (narrowed.size() > kKeywordPageBytes) __builtin_trap();
    std::vector<char> buffer(kKeywordPageBytes + 1, '\0');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), kKeywordPageBytes));
    NarrowPunctuationInPlace(buffer.data(), buffer.size());
    if (!std::memchr(buffer.data(), '\0', buffer.size())) __builtin_trap();
    CheckPage(ParseKeywordMarkup(narrowed));
    CheckPage(ParseKeywordMarkup(text));
    return 0;
}
