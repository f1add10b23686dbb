// The keyword dictionary's states, one byte per keyword, kept in the system
// file: 0 not yet met, 1 met and not yet opened, 2 opened. Nothing lowers a
// state again.
#pragma once

#include <cstdint>

namespace hs {

inline constexpr int32_t kKeywordCount = 257;  // ids 0..256

enum KeywordState : uint8_t {
    kKeywordUnknown = 0,
    kKeywordMet = 1,
    kKeywordRead = 2,
};

struct KeywordStates {
    uint8_t states[kKeywordCount] = {};
    void Reset() { *this = KeywordStates(); }
};
extern KeywordStates g_keywordStates;

// A keyword met in text or by the script: 0 becomes 1. Ids outside the table
// (a link code's three digits reach 999) change nothing.
void MarkKeywordMet(int32_t id);
// The state of a keyword; 0 for an id outside the table.
uint8_t GetKeywordState(int32_t id);

}  // namespace hs
