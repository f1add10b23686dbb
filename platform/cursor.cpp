/*
 * Keeps the pointer's state in g_cursor and drives the system cursor from it: which of two shapes
 * shows, when an idle cursor is hidden, and timed glides across the window. CreateCursors has to
 * fill the table before SetLinkCursor can hand a shape to the host. A glide is started once, which
 * records its end points in client coordinates, and is then advanced by repeated StepCursorGlide
 * calls that update both coordinate pairs and move the real mouse.
 */
#include "platform/cursor.h"

#include "host/clock.h"
#include "host/window.h"
#include "platform/screen_geometry.h"
#include "platform/shell_game.h"
#include "platform/shell_state.h"
#include "platform/settings.h"
#include "platform/window.h"

namespace hs {

CursorState g_cursor;

void CursorState::Reset() {
    // The handles are carried over the reset because DestroyCursors still has to free them.
    void* table[2] = {CursorTable[0], CursorTable[1]};
    *this = CursorState{};
    CursorTable[0] = table[0];
    CursorTable[1] = table[1];
}

namespace {
void ShowSystem(bool shown) { Windows().ShowCursor(shown); }

uint32_t Now() { return NowMs(); }

// Without screen geometry both mappers return false and leave the coordinates as they were.
bool MapToClient(int32_t& x, int32_t& y) {
    if (!GetScreenGeometry()) return false;
    MapGameToClient(&x, &y);
    return true;
}

bool MapToGame(int32_t& x, int32_t& y) {
    if (!GetScreenGeometry()) return false;
    MapClientToGame(&x, &y);
    return true;
}

void Warp(int32_t x, int32_t y) {
    if (MainWindow()) MainWindow()->WarpMouse(x, y);
}
}  // namespace

void CreateCursors() {
    g_cursor.CursorTable[0] = Windows().CreateSystemCursor(HostCursorKind::kArrow);
    g_cursor.CursorTable[1] = Windows().CreateSystemCursor(HostCursorKind::kHand);
}

void DestroyCursors() {
    for (void*& c : g_cursor.CursorTable) {
        Windows().FreeCursor(c);
        c = nullptr;
    }
}

void SetLinkCursor(int32_t index) {
    // Any nonzero value counts as 1, which keeps the index inside the two-entry table.
    index = index ? 1 : 0;
    if (index == g_cursor.LinkCursorIndex) return;
    g_cursor.LinkCursorIndex = index;
    Windows().SetCursor(g_cursor.CursorTable[index]);
}

void ShowCursorNow() {
    g_cursor.CursorIdleTime = 0;
    ShowSystem(true);
    g_cursor.CursorShown = 1;
}

void UpdateCursorAutoHide(uint32_t elapsed, int32_t force) {
    CurrentGame().UpdateLinkCursor(g_cursor.CursorGameX, g_cursor.CursorGameY);
    const int32_t x = g_cursor.CursorClientX, y = g_cursor.CursorClientY;
    // A pointer outside the client area counts as activity, so the cursor is not hidden there; the
    // right and bottom limits are exclusive.
    const bool outside = x < 0 || x >= g_shell.ClientWidth || y < 0 || y >= g_shell.ClientHeight;
    if (outside || x != g_cursor.CursorLastX || y != g_cursor.CursorLastY || force) {
        g_cursor.CursorIdleTime = 0;
        if (!g_cursor.CursorShown) {
            ShowSystem(true);
            g_cursor.CursorShown = 1;
        }
    } else if (g_cursor.CursorShown) {
        g_cursor.CursorIdleTime += elapsed;
        const int32_t mode = g_settings.values[kCursorHide];
        // A limit of 0 means the cursor is never hidden. In mode 0 an idle time of 4990 plus an
        // elapsed 16 makes 5006, which passes 5001 and hides it.
        const uint32_t limit = mode == 0 ? 5001 : mode == 1 ? 30001 : 0;
        if (limit && g_cursor.CursorIdleTime >= limit) {
            ShowSystem(false);
            g_cursor.CursorShown = 0;
        }
    }
    g_cursor.CursorLastX = x;
    g_cursor.CursorLastY = y;
}

void StartCursorGlide(int32_t x, int32_t y, uint32_t duration) {
    if (g_settings.values[kDisableCursor] || g_settings.values[kDialog] == 0) return;
    // The glide moves the cursor where the player sees it: it must be shown,
    // not only marked so, or a cursor hidden while idle would stay hidden.
    ShowCursorNow();
    int32_t tx = x, ty = y;
    MapToClient(tx, ty);
    g_cursor.glide.targetX = tx;
    g_cursor.glide.targetY = ty;
    g_cursor.glide.startX = g_cursor.CursorClientX;
    g_cursor.glide.startY = g_cursor.CursorClientY;
    g_cursor.glide.startTime = Now();
    g_cursor.glide.duration = duration;
    g_cursor.glide.running = 1;
}

void StartCursorGlideBack() {
    if (g_settings.values[kDisableCursor] || g_settings.values[kDialog] == 0) return;
    ShowCursorNow();
    // Copied first, because startX and startY are overwritten below; they still hold the place
    // where the previous glide began.
    const int32_t backX = g_cursor.glide.startX, backY = g_cursor.glide.startY;
    g_cursor.glide.targetX = backX;
    g_cursor.glide.targetY = backY;
    g_cursor.glide.startX = g_cursor.CursorClientX;
    g_cursor.glide.startY = g_cursor.CursorClientY;
    g_cursor.glide.startTime = Now();
    g_cursor.glide.duration = 250;
    g_cursor.glide.running = 1;
}

// Call this only while glide.running is set, as the flag is not checked here.
void StepCursorGlide(uint32_t now) {
    CursorGlide& g = g_cursor.glide;
    // Unsigned subtraction survives a wrap of the clock, but a now earlier than startTime gives a
    // huge t and ends the glide at once.
    const uint32_t t = now - g.startTime;
    // Ending on >= also catches a duration of 0 before the division below, and lands exactly on
    // the target.
    if (t >= g.duration) {
        g_cursor.CursorClientX = g.targetX;
        g_cursor.CursorClientY = g.targetY;
        g.running = 0;
    } else {
        // From 100 to 300 over 250 ms, t = 125 gives p = 0.5 and a position of 200.
        const double p = double(t) / double(g.duration);
        g_cursor.CursorClientX = g.startX + int32_t(p * double(g.targetX - g.startX));
        g_cursor.CursorClientY = g.startY + int32_t(p * double(g.targetY - g.startY));
    }
    int32_t gx = g_cursor.CursorClientX, gy = g_cursor.CursorClientY;
    if (MapToGame(gx, gy)) {
        g_cursor.CursorGameX = gx;
        g_cursor.CursorGameY = gy;
    }
    Warp(g_cursor.CursorClientX, g_cursor.CursorClientY);
}


}  // namespace hs
