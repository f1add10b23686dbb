// The keyword dictionary's two screens: the list (ten tabs of words, eleven
// rows at a time, words not met yet as question marks, new ones marked) and
// the entry (a keyword's name, its page of text with colours and links to
// other keywords, page buttons). A link in the game's text opens the entry;
// the list is reached from the entry only. Going between the two keeps the
// game clock paused; only "back to the game" returns with the wipe.
#pragma once

#include <cstdint>

#include "state/input_actions.h"
#include "screens/nav_grid.h"

namespace hs {

inline constexpr int32_t kKeywordListTextSlot = 965;
inline constexpr int32_t kKeywordEntryTextSlot = 936;
// Frames a screen's picture may hold before it would reach its text layer.
inline constexpr int32_t kKeywordListMaxFrames = 42;
inline constexpr int32_t kKeywordEntryMaxFrames = 13;

// The list's ids.
enum KeywordListId : int32_t {
    kListBack = 1,
    kListTitle = 2,
    kListQuit = 3,
    kListScrollUp = 4,
    kListScrollDown = 5,
    kListFirstTab = 6,   // tab t at 6 + t
    kListFirstRow = 16,  // row r at 16 + r
};
// The entry's ids.
enum KeywordEntryId : int32_t {
    kEntryBack = 1,
    kEntryTitle = 2,
    kEntryQuit = 3,
    kEntryList = 4,
    kEntryPreviousPage = 5,
    kEntryNextPage = 6,
};

extern const ScreenNavGrid kKeywordListGrid;
extern const ScreenNavGrid kKeywordEntryGrid;

// 1 opened, 0 not (the dictionary is missing, the keyword is not one it
// holds, or a picture failed: nothing is left loaded and the game goes on).
int32_t OpenKeywordList(int32_t category, int32_t firstRow);
void CloseKeywordList();
int32_t OpenKeywordEntry(int32_t keyword, int32_t fromList);
void CloseKeywordEntry();
// What both screens hold, freed at shutdown whether they are open or not.
void FreeKeywordScreens();
// The list's and the entry's pictures read into what the screens keep.
void KeepKeywordPicturesAhead();
// Page `page` of a keyword in the open entry, without loading the pictures
// again; false (nothing changed) for a page or keyword the dictionary does
// not hold.
bool ShowKeywordEntryPage(int32_t keyword, int32_t page);

// Draw into the back page when a redraw is due; true when they drew.
bool DrawKeywordList();
bool DrawKeywordEntry();

bool IsKeywordListButtonEnabled(int32_t id);
bool IsKeywordEntryButtonEnabled(int32_t id);
// The enabled id under (x, y), else 0.
int32_t HitTestKeywordList(int32_t x, int32_t y);
int32_t HitTestKeywordEntry(int32_t x, int32_t y);

// The keyboard cursor: the new hovered id (the caller stores it).
int32_t KeywordListCursorFirst();
int32_t KeywordListCursorMove(NavMove move);
int32_t KeywordEntryCursorFirst();
int32_t KeywordEntryCursorMove(NavMove move);

// Carries out an item as a click or the Decide key would.
void RunKeywordListItem(int32_t id);
void RunKeywordEntryItem(int32_t id);

// Their part of the routing while open; true when one took the input.
bool RouteKeysToKeywordScreens(const InputActions& in);
bool RouteHoverToKeywordScreens(int32_t x, int32_t y, int32_t wheel);
bool RouteLeftClickToKeywordScreens(int32_t x, int32_t y);
bool RouteRightClickToKeywordScreens();

}  // namespace hs
