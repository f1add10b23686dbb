// What the keyword dictionary shows, read from the dictionary texts: the
// names of a tab's rows (question marks for words not met yet) and a
// keyword's page with its title, page count, colours and links.
#pragma once

#include <cstdint>
#include <string>

#include "platform/small_data.h"
#include "text/keyword_markup.h"

namespace hs {

inline constexpr int32_t kKeywordListRows = 11;

// A tab's keyword count, held to its table.
int32_t KeywordTabCount(const TipsData& tips, int32_t tab);
// The keyword id at a row of a tab; -1 when there is none.
int32_t KeywordAt(const TipsData& tips, int32_t tab, int32_t index);
// A keyword's name, narrowed, at most 58 bytes ("" for an id the texts do
// not hold).
std::string KeywordName(const TipsData& tips, int32_t keyword);
// The list's text for a row: the name, or for a keyword not met yet as
// many "?" as the name has bytes.
std::string KeywordListRowText(const TipsData& tips, int32_t tab, int32_t index);

struct KeywordEntryPage {
    int32_t keyword = -1;
    int32_t tab = -1, index = -1;  // where the dictionary lists it
    int32_t page = 0;
    int32_t pageCount = 0;
    std::string title;
    KeywordPageText body;
};
// Page `page` of a keyword: its title and its text without markup. The
// keyword becomes read and the keywords its links name become met. False
// (nothing changed) when the keyword is outside the dictionary or no tab
// lists it, or the page is outside its pages.
bool LoadKeywordEntryPage(const TipsData& tips, int32_t keyword, int32_t page, KeywordEntryPage* out);

}  // namespace hs
