// The keyword dictionary's two screens as records: the list (the tab it
// shows, its first row, the button under the mouse or the cursor) and the
// entry (the keyword and page shown, whether it came from the list). Their
// open flags are the screens' (state/screen_modes.h). The page's text is
// read again from the dictionary whenever a page is shown.
#pragma once

#include <cstdint>

namespace hs {

struct KeywordListState {
    int32_t category = 0;    // the tab shown, 0..9
    int32_t firstRow = 0;    // the index of the tab's word in row 0
    int32_t hovered = 0;     // the id under the mouse or the cursor, 0 none
    int32_t cursorRow = 0;
    int32_t cursorColumn = 0;
    void Reset() { *this = KeywordListState{}; }
};
extern KeywordListState g_keywordList;

struct KeywordEntryState {
    int32_t keyword = -1;
    int32_t fromList = 0;    // opened from the list: going back keeps its rows
    int32_t page = 0;        // from 0
    int32_t pageCount = 0;
    int32_t category = 0;    // where the dictionary lists the keyword
    int32_t index = 0;
    int32_t hovered = 0;
    int32_t cursorRow = 0;
    int32_t cursorColumn = 0;
    void Reset() { *this = KeywordEntryState{}; }
};
extern KeywordEntryState g_keywordEntry;

}  // namespace hs
