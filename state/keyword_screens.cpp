#include "state/keyword_screens.h"

namespace hs {

KeywordListState g_keywordList;
KeywordEntryState g_keywordEntry;

}  // namespace hs
