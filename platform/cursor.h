// The two cursors and the choice between them, the idle auto-hide and the
// cursor glide onto a dialog button and back.
#pragma once

#include <cstdint>

namespace hs {

// The cursor's client and game positions. The input routing keeps them up to
// date; the glide and the auto-hide read and write them.
extern int32_t CursorClientX, CursorClientY;
extern int32_t CursorGameX, CursorGameY;

extern void* CursorTable[2];     // 0 arrow, 1 hand (host cursors; null headless)
extern int32_t LinkCursorIndex;  // which one the window shows
extern int32_t CursorShown;      // 1 at start
extern uint32_t CursorIdleTime;
extern int32_t CursorLastX, CursorLastY;

struct CursorGlide {
    int32_t running = 0;
    int32_t startX = 0, startY = 0;
    int32_t targetX = 0, targetY = 0;
    uint32_t startTime = 0;
    uint32_t duration = 0;
};
extern CursorGlide g_cursorGlide;

// What the cursor code needs from the rest of the program; tests replace it.
struct CursorLinks {
    void (*showSystemCursor)(bool shown) = nullptr;    // the host's cursor visibility
    void (*setSystemCursor)(void* cursor) = nullptr;
    void (*warpCursor)(int32_t clientX, int32_t clientY) = nullptr;
    // Game <-> client through the screen geometry; false while it is missing.
    bool (*mapGameToClient)(int32_t& x, int32_t& y) = nullptr;
    bool (*mapClientToGame)(int32_t& x, int32_t& y) = nullptr;
    void (*updateLinkCursor)(int32_t gameX, int32_t gameY) = nullptr;  // keyword links
    uint32_t (*now)() = nullptr;
};
CursorLinks& GetCursorLinks();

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

void ResetCursorState();

}  // namespace hs
