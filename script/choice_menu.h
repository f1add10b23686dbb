// The choice menu at work: where its entries lie on screen, the highlight's
// moves by key and pointer, and the pick that runs an entry's action.
#pragma once

#include <cstdint>

#include "state/choice_menu.h"

namespace hs {

// Rows of the shown entries: only enabled entries take rows, in script
// order; row r spans x 24..775 and 48 pixels down from the list's top plus
// 54 r. The entry (index into entries) under a screen point, else -1.
int32_t HitTestChoiceEntries(int32_t x, int32_t y);
// The row of an entry among the shown ones; -1 for an entry not shown.
int32_t ChoiceRowOf(int32_t index);

// The first highlighted entry, or -1.
int32_t HighlightedChoiceEntry();
// The first shown entry alone highlighted.
void HighlightFirstChoiceEntry();
// The key moves of the highlight. Each gives back whether the cursor sound
// plays: Up plays it except on the first entry; Down when the entries are to
// be drawn again after the move.
bool MoveChoiceHighlightUp();
bool MoveChoiceHighlightDown();
// The mouse hover: the entry under the point becomes highlighted, the others
// lose their highlight. True when an entry newly came under the cursor while
// the window is shown (the cursor sound plays).
bool HoverChoiceEntries(int32_t x, int32_t y);

// Carries out the action of entry `index`, marks its id chosen, starts the
// window's fade-out and resumes skipping after the choice. 1 done; 0 when a
// script to load is missing (the program is then quitting).
int32_t RunChoiceAction(int32_t index);
// The pick of an entry, in its order: the choice list into the backlog, the
// decide sound, the action, and when it ran the menu closes and the message
// is over. RunChoiceAction's result.
int32_t PickChoiceEntry(int32_t index);

}  // namespace hs
