// The keyboard grid of a system screen page and its one cursor algorithm:
// 25 rows of 16 cells, row-major, each holding the id of the button drawn
// there (0 none); a button may fill several cells.
#pragma once

#include <cstdint>
#include <functional>

namespace hs {

inline constexpr int kNavRows = 25;
inline constexpr int kNavColumns = 16;
using ScreenNavGrid = uint8_t[kNavRows * kNavColumns];

// A screen's key cursor: its cell and the hovered id (0 none).
struct NavCursor {
    int32_t row = 0;
    int32_t column = 0;
    int32_t hovered = 0;
};

enum class NavMove { kUp, kDown, kLeft, kRight };

// How a screen's grid is walked.
struct NavRules {
    // The screen's item test; null allows every id.
    std::function<bool(int32_t id)> allows;
    // A cell of the hovered id is passed over, so that a move leaves a
    // button that fills several cells at once.
    bool skipHovered = false;
    // Up and Down try, row by row, the cursor's column and then the row
    // from its left end before going on to the next row.
    bool rowWiseUpDown = false;
};

// The first selectable cell in reading order becomes the cursor; its id, or
// 0 with the cursor at (0, 0) when there is none.
int32_t CursorFirst(const ScreenNavGrid& grid, NavCursor& cursor, const NavRules& rules);
// One move. With nothing hovered this is CursorFirst; a move that finds no
// cell leaves the cursor and returns the id of its cell. There is no
// wrap-around. The cursor's hovered id is not changed: the caller stores
// the returned id.
int32_t CursorMove(const ScreenNavGrid& grid, NavCursor& cursor, NavMove move, const NavRules& rules);

}  // namespace hs
