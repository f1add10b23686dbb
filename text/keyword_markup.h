// The keyword dictionary's texts: full-width punctuation narrowed to its
// half-width forms, and a page's markup turned into plain text with a colour
// and a link id per byte. Lines of such texts (and of backlog entries) are
// cut at "\n" and at 58 bytes without splitting a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hs {

// A keyword page's text holds at most this many bytes (its buffer's size
// less the terminator); longer texts are cut on a whole character.
inline constexpr size_t kKeywordPageBytes = 1023;
inline constexpr int32_t kWrappedLineBytes = 58;

// The narrowed form of `text`, at most `limit` bytes: the output never
// splits a character or a control code, it stops before the first that would
// pass the limit. A narrowed text can be longer than its source (one
// character becomes three spaces).
std::string NarrowPunctuation(std::string_view text, size_t limit = kKeywordPageBytes);
// The same over a NUL-terminated buffer of `capacity` bytes, in place.
void NarrowPunctuationInPlace(char* text, size_t capacity);

// A keyword page without its markup: the text, and per byte its colour index
// and link id (-1 none).
struct KeywordPageText {
    std::string text;
    std::vector<uint8_t> colors;
    std::vector<int16_t> links;
};
// Reads at most kKeywordPageBytes of `text`. A link code names a keyword of
// the dictionary (0..256); it marks that keyword met. Any other number gives
// no link.
KeywordPageText ParseKeywordMarkup(std::string_view text);

// Line `k` (from 0) of a text broken at the two characters backslash and n
// (which belong to no line) and after 58 bytes (a double-byte character that
// would be split goes to the next line): its first byte and its end. False
// when the text has no such line.
bool GetWrappedLine(std::string_view text, int32_t k, int32_t* start, int32_t* end);
// Lines of such a text (0 for an empty one).
int32_t CountWrappedLines(std::string_view text);

}  // namespace hs
