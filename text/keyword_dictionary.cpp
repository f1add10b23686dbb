/*
 * Turns the loaded dictionary data into what the screen shows: rows of names per tab and single
 * pages of text. Counts, ids and offsets taken from the data are checked before they index
 * anything, and bad ones give an empty string, -1 or false. Loading a page also changes the shared
 * keyword states.
 */
#include "text/keyword_dictionary.h"

#include <algorithm>
#include <cstring>

#include "state/keyword_states.h"

namespace hs {

namespace {

// Pages a keyword can have; its count comes from the file.
constexpr int32_t kMaxKeywordPages = 99;
constexpr size_t kNameBytes = 58;

std::string_view BlobString(const TipsData& tips, size_t pos) {
    // The blob must hold at least one byte beyond blobSize; the strnlen bound keeps an
    // unterminated string inside blobSize.
    if (pos >= tips.blobSize || tips.blob.size() <= tips.blobSize) return {};
    return std::string_view(tips.blob.data() + pos, strnlen(tips.blob.data() + pos, tips.blobSize - pos));
}

}  // namespace

int32_t KeywordTabCount(const TipsData& tips, int32_t tab) {
    if (tab < 0 || tab >= kTipsTabCount) return 0;
    return int32_t(std::min<size_t>(tips.counts[tab], tips.tables[tab].size()));
}

int32_t KeywordAt(const TipsData& tips, int32_t tab, int32_t index) {
    if (index < 0 || index >= KeywordTabCount(tips, tab)) return -1;
    const uint32_t id = tips.tables[tab][size_t(index)];
    // The unsigned comparison also rejects ids that would turn negative as int32_t.
    return id < uint32_t(kTipsEntryCount) ? int32_t(id) : -1;
}

std::string KeywordName(const TipsData& tips, int32_t keyword) {
    if (keyword < 0 || keyword >= kTipsEntryCount) return {};
    return NarrowPunctuation(BlobString(tips, tips.entryOffset[keyword]), kNameBytes);
}

std::string KeywordListRowText(const TipsData& tips, int32_t tab, int32_t index) {
    const int32_t keyword = KeywordAt(tips, tab, index);
    if (keyword < 0) return {};
    std::string name = KeywordName(tips, keyword);
    if (GetKeywordState(keyword) == kKeywordUnknown) name.assign(name.size(), '?');
    return name;
}

bool LoadKeywordEntryPage(const TipsData& tips, int32_t keyword, int32_t page, KeywordEntryPage* out) {
    if (keyword < 0 || keyword >= kTipsEntryCount || keyword >= kKeywordCount) return false;
    int tab = -1, index = -1;
    if (!FindTipsKey(tips, uint32_t(keyword), &tab, &index)) return false;
    // A stored count of 0 is treated as one page, and 150 as 99.
    const int32_t pages = int32_t(std::clamp<uint32_t>(tips.pageCount[keyword], 1, kMaxKeywordPages));
    if (page < 0 || page >= pages) return false;
    KeywordEntryPage p;
    p.keyword = keyword;
    p.tab = tab;
    p.index = index;
    p.page = page;
    p.pageCount = pages;
    p.title = KeywordName(tips, keyword);
    // Set only after every check has passed, so a refused request leaves the state alone.
    g_keywordStates.states[keyword] = kKeywordRead;
    const char* text = GetTipsString(tips, tab, index, page);
    std::string source;
    // The length is bounded by both the page limit and the bytes left in the blob; a null text
    // gives an empty body.
    if (text) source.assign(text, strnlen(text, std::min(kKeywordPageBytes, size_t(tips.blob.data() + tips.blob.size() - text))));
    // Narrowing runs before parsing, so the byte limit counts the markup too.
    p.body = ParseKeywordMarkup(NarrowPunctuation(source, kKeywordPageBytes));
    *out = std::move(p);
    return true;
}

}  // namespace hs
