#include "state/keyword_states.h"

namespace hs {

KeywordStates g_keywordStates;

void MarkKeywordMet(int32_t id) {
    if (id < 0 || id >= kKeywordCount) return;
    if (g_keywordStates.states[id] == kKeywordUnknown) g_keywordStates.states[id] = kKeywordMet;
}

uint8_t GetKeywordState(int32_t id) {
    if (id < 0 || id >= kKeywordCount) return kKeywordUnknown;
    return g_keywordStates.states[id];
}

}  // namespace hs
