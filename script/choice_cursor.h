// The choice highlight as the keys and the mouse move it: which entries are
// enabled and highlighted, and the choice window's redraw flag. The rows of
// the enabled entries lie 54 pixels apart below the list's offset.
#pragma once

#include <cstdint>

namespace hs {

inline constexpr int kChoiceEntryMax = 4;

struct ChoiceCursor {
    int32_t count = 0;  // entries of the menu, 0..4
    int32_t enabled[kChoiceEntryMax] = {};
    int32_t highlighted[kChoiceEntryMax] = {};
    int32_t redraw = 0;  // the choice window's redraw flag
};

// The first highlighted entry, -1 none.
int32_t HighlightedChoice(const ChoiceCursor& c);
// A latched Up: true when the cursor sound plays (always, but on the first entry).
bool MoveChoiceCursorUp(ChoiceCursor& c);
// A latched Down: true when the cursor sound plays (the redraw flag is set after the step).
bool MoveChoiceCursorDown(ChoiceCursor& c);
// The mouse at game point (x, y): the entry under it is highlighted, the
// others lose their highlight. True when the cursor sound plays (an entry
// newly highlighted while the window shows).
bool HoverChoiceEntries(ChoiceCursor& c, int32_t x, int32_t y, int32_t listOffset, bool windowHidden);
// The first enabled entry whose row holds the point, -1 none.
int32_t ChoiceEntryAt(const ChoiceCursor& c, int32_t x, int32_t y, int32_t listOffset);

}  // namespace hs
