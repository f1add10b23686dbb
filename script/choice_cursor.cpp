/*
 * Moves the highlight of a choice list by arrow keys or pointer and tells the caller whether the
 * cursor sound plays. The state is all in the ChoiceCursor passed in; the redraw flag is raised
 * here but not cleared. Keys step over refused entries by index, while the pointer works by rows,
 * which count enabled entries only.
 */
#include "script/choice_cursor.h"

#include <algorithm>

namespace hs {

namespace {

int32_t Count(const ChoiceCursor& c) { return std::clamp(c.count, 0, kChoiceEntryMax); }

int32_t FirstEnabled(const ChoiceCursor& c) {
    for (int32_t i = 0; i < Count(c); ++i)
        if (c.enabled[i]) return i;
    return -1;
}

void HighlightOnly(ChoiceCursor& c, int32_t k) {
    for (int32_t i = 0; i < Count(c); ++i) c.highlighted[i] = i == k;
    c.redraw = 1;
}

bool RowHolds(int32_t row, int32_t x, int32_t y, int32_t listOffset) {
    // Rows are 48 high and 54 apart, so the 6 pixels between belong to none. At offset 0, row 1
    // covers y 162 to 209.
    const int32_t top = listOffset + 108 + 54 * row;
    return x >= 24 && x <= 775 && y >= top && y < top + 48;
}

}  // namespace

int32_t HighlightedChoice(const ChoiceCursor& c) {
    for (int32_t i = 0; i < Count(c); ++i)
        if (c.highlighted[i]) return i;
    return -1;
}

bool MoveChoiceCursorUp(ChoiceCursor& c) {
    const int32_t k = HighlightedChoice(c);
    if (k < 0) {
        const int32_t first = FirstEnabled(c);
        if (first >= 0) HighlightOnly(c, first);
        else c.redraw = 1;
        return true;
    }
    // When the entries above are all refused the highlight stays, yet the result is still true;
    // only entry 0 gives false.
    if (k == 0) return false;
    for (int32_t i = k - 1; i >= 0; --i) {
        if (c.enabled[i]) {
            HighlightOnly(c, i);
            break;
        }
    }
    return true;
}

bool MoveChoiceCursorDown(ChoiceCursor& c) {
    const int32_t k = HighlightedChoice(c);
    if (k < 0) {
        const int32_t first = FirstEnabled(c);
        if (first >= 0) HighlightOnly(c, first);
        else c.redraw = 1;
    } else {
        for (int32_t i = k + 1; i < Count(c); ++i) {
            if (c.enabled[i]) {
                HighlightOnly(c, i);
                break;
            }
        }
    }
    // The flag itself is the result, so a redraw still pending from before also gives true.
    return c.redraw != 0;
}

bool HoverChoiceEntries(ChoiceCursor& c, int32_t x, int32_t y, int32_t listOffset, bool windowHidden) {
    bool sound = false;
    int32_t row = 0;
    for (int32_t i = 0; i < Count(c); ++i) {
        if (!c.enabled[i]) continue;
        // Refused entries take no row: with entry 0 refused, entry 1 lies on row 0.
        if (RowHolds(row++, x, y, listOffset)) {
            // Behind a hidden window the entry is still lit, but without sound or redraw.
            if (!c.highlighted[i] && !windowHidden) {
                sound = true;
                c.redraw = 1;
            }
            c.highlighted[i] = 1;
        } else if (c.highlighted[i]) {
            c.highlighted[i] = 0;
            c.redraw = 1;
        }
    }
    return sound;
}

int32_t ChoiceEntryAt(const ChoiceCursor& c, int32_t x, int32_t y, int32_t listOffset) {
    int32_t row = 0;
    for (int32_t i = 0; i < Count(c); ++i) {
        if (!c.enabled[i]) continue;
        if (RowHolds(row++, x, y, listOffset)) return i;
    }
    return -1;
}

}  // namespace hs
