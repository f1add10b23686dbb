// The two cursors and the choice between them, the idle auto-hide and the
// cursor glide onto a dialog button and back.
#pragma once

#include <cstdint>

namespace hs {

struct CursorGlide {
    int32_t running = 0;
    int32_t startX = 0, startY = 0;
    int32_t targetX = 0, targetY = 0;
    uint32_t startTime = 0;
    uint32_t duration = 0;
};

// The cursors and where the pointer is. The input routing keeps the
// positions up to date; the glide and the auto-hide read and write them.
struct CursorState {
    int32_t CursorClientX = 0, CursorClientY = 0;
    int32_t CursorGameX = 0, CursorGameY = 0;
    void* CursorTable[2] = {};    // 0 arrow, 1 hand (host cursors; null headless)
    int32_t LinkCursorIndex = 0;  // which one the window shows
    int32_t CursorShown = 1;
    uint32_t CursorIdleTime = 0;
    int32_t CursorLastX = 0, CursorLastY = 0;
    CursorGlide glide;
    // Back to the start; the cursors themselves stay (they live from start-up
    // to the end of the program).
    void Reset();
};
extern CursorState g_cursor;

void CreateCursors();    // arrow and hand
void DestroyCursors();
// Sets LinkCursorIndex and the window's cursor (stands in for WM_SETCURSOR).
void SetLinkCursor(int32_t index);

void UpdateCursorAutoHide(uint32_t elapsed, int32_t force);
// Shows the system cursor and marks it shown (idle time 0).
void ShowCursorNow();
void StartCursorGlide(int32_t x, int32_t y, uint32_t duration);
void StartCursorGlideBack();
void StepCursorGlide(uint32_t now);

}  // namespace hs
