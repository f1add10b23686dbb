/*
 * Finds the next button for a screen's key cursor on a grid of button ids. CursorMove looks along
 * the cursor's own row or column first, then through the rows on the side of the move, and stops
 * at the first cell Selectable accepts; with nothing hovered it hands over to CursorFirst. Both
 * read the cursor's hovered id but leave it for the caller to store, so the next move depends on
 * the caller keeping the returned id.
 */
#include "screens/nav_grid.h"


namespace hs {

namespace {

int32_t Cell(const ScreenNavGrid& grid, int row, int column) { return grid[row * kNavColumns + column]; }

bool Selectable(const ScreenNavGrid& grid, int row, int column, const NavCursor& cursor, const NavRules& rules) {
    const int32_t id = Cell(grid, row, column);
    if (id == 0) return false;
    // Ids are compared, not cells: a button two rows high is left by one Down, as its second row
    // carries the same id.
    if (rules.skipHovered && id == cursor.hovered) return false;
    return !rules.allows || rules.allows(id);
}

int32_t Take(const ScreenNavGrid& grid, NavCursor& cursor, int row, int column) {
    cursor.row = row;
    cursor.column = column;
    return Cell(grid, row, column);
}

// Phase 2 over one row: columns 0..15 or 15..0.
int FindInRow(const ScreenNavGrid& grid, int row, bool leftToRight, const NavCursor& cursor, const NavRules& rules) {
    for (int i = 0; i < kNavColumns; ++i) {
        const int column = leftToRight ? i : kNavColumns - 1 - i;
        if (Selectable(grid, row, column, cursor, rules)) return column;
    }
    return -1;
}

}  // namespace

int32_t CursorFirst(const ScreenNavGrid& grid, NavCursor& cursor, const NavRules& rules) {
    for (int row = 0; row < kNavRows; ++row)
        for (int column = 0; column < kNavColumns; ++column)
            if (Selectable(grid, row, column, cursor, rules)) return Take(grid, cursor, row, column);
    cursor.row = 0;
    cursor.column = 0;
    return 0;
}

int32_t CursorMove(const ScreenNavGrid& grid, NavCursor& cursor, NavMove move, const NavRules& rules) {
    if (cursor.hovered == 0) return CursorFirst(grid, cursor, rules);
    const int row = cursor.row, column = cursor.column;
    const bool vertical = move == NavMove::kUp || move == NavMove::kDown;
    const int step = (move == NavMove::kUp || move == NavMove::kLeft) ? -1 : 1;
    // Rows nearest first: above for Up and Left, below for Down and Right.
    const int rowStep = (move == NavMove::kUp || move == NavMove::kLeft) ? -1 : 1;
    // Phase 2's direction along each row.
    const bool leftToRight = move == NavMove::kDown || move == NavMove::kLeft;

    if (vertical && rules.rowWiseUpDown) {
        for (int r = row + step; r >= 0 && r < kNavRows; r += step) {
            if (Selectable(grid, r, column, cursor, rules)) return Take(grid, cursor, r, column);
            const int c = FindInRow(grid, r, true, cursor, rules);
            if (c >= 0) return Take(grid, cursor, r, c);
        }
        return Cell(grid, row, column);
    }
    // Phase 1: along the cursor's column or row.
    if (vertical) {
        for (int r = row + step; r >= 0 && r < kNavRows; r += step)
            if (Selectable(grid, r, column, cursor, rules)) return Take(grid, cursor, r, column);
    } else {
        for (int c = column + step; c >= 0 && c < kNavColumns; c += step)
            if (Selectable(grid, row, c, cursor, rules)) return Take(grid, cursor, row, c);
    }
    // Phase 2: the rows on that side, nearest first.
    for (int r = row + rowStep; r >= 0 && r < kNavRows; r += rowStep) {
        // From row 3 with nothing further that way, Right goes on in row 4 from column 15 and Left
        // in row 2 from column 0.
        const int c = FindInRow(grid, r, leftToRight, cursor, rules);
        if (c >= 0) return Take(grid, cursor, r, c);
    }
    // This can differ from the hovered id when the hover was set without moving row and column, as
    // a mouse hover does.
    return Cell(grid, row, column);
}

}  // namespace hs
