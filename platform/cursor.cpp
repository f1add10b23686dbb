#include "platform/cursor.h"

#include "host/clock.h"
#include "host/window.h"
#include "platform/app.h"
#include "platform/settings.h"
#include "platform/window.h"

namespace hs {

int32_t CursorClientX = 0, CursorClientY = 0;
int32_t CursorGameX = 0, CursorGameY = 0;
void* CursorTable[2] = {};
int32_t LinkCursorIndex = 0;
int32_t CursorShown = 1;
uint32_t CursorIdleTime = 0;
int32_t CursorLastX = 0, CursorLastY = 0;
CursorGlide g_cursorGlide;

namespace {
void DefaultWarp(int32_t x, int32_t y) {
    if (g_mainWindow) g_mainWindow->WarpMouse(x, y);
}
uint32_t DefaultNow() { return NowMs(); }

CursorLinks MakeDefaultLinks() {
    CursorLinks links;
    links.showSystemCursor = HostShowCursor;
    links.setSystemCursor = HostSetCursor;
    links.warpCursor = DefaultWarp;
    links.now = DefaultNow;
    return links;
}

void ShowSystem(bool shown) {
    if (auto f = GetCursorLinks().showSystemCursor) f(shown);
}
}  // namespace

CursorLinks& GetCursorLinks() {
    static CursorLinks links = MakeDefaultLinks();
    return links;
}

void CreateCursors() {
    CursorTable[0] = HostCreateSystemCursor(HostCursorKind::kArrow);
    CursorTable[1] = HostCreateSystemCursor(HostCursorKind::kHand);
}

void DestroyCursors() {
    for (void*& c : CursorTable) {
        HostFreeCursor(c);
        c = nullptr;
    }
}

void SetLinkCursor(int32_t index) {
    index = index ? 1 : 0;
    if (index == LinkCursorIndex) return;
    LinkCursorIndex = index;
    if (auto f = GetCursorLinks().setSystemCursor) f(CursorTable[index]);
}

void ShowCursorNow() {
    CursorIdleTime = 0;
    ShowSystem(true);
    CursorShown = 1;
}

void UpdateCursorAutoHide(uint32_t elapsed, int32_t force) {
    if (auto f = GetCursorLinks().updateLinkCursor) f(CursorGameX, CursorGameY);
    const int32_t x = CursorClientX, y = CursorClientY;
    const bool outside = x < 0 || x >= ClientWidth || y < 0 || y >= ClientHeight;
    if (outside || x != CursorLastX || y != CursorLastY || force) {
        CursorIdleTime = 0;
        if (!CursorShown) {
            ShowSystem(true);
            CursorShown = 1;
        }
    } else if (CursorShown) {
        CursorIdleTime += elapsed;
        const int32_t mode = g_settings.values[kCursorHide];
        const uint32_t limit = mode == 0 ? 5001 : mode == 1 ? 30001 : 0;
        if (limit && CursorIdleTime >= limit) {
            ShowSystem(false);
            CursorShown = 0;
        }
    }
    CursorLastX = x;
    CursorLastY = y;
}

void StartCursorGlide(int32_t x, int32_t y, uint32_t duration) {
    if (g_settings.values[kDisableCursor] || g_settings.values[kDialog] == 0) return;
    // The glide moves the cursor where the player sees it: it must be shown,
    // not only marked so, or a cursor hidden while idle would stay hidden.
    ShowCursorNow();
    int32_t tx = x, ty = y;
    if (auto f = GetCursorLinks().mapGameToClient) f(tx, ty);
    g_cursorGlide.targetX = tx;
    g_cursorGlide.targetY = ty;
    g_cursorGlide.startX = CursorClientX;
    g_cursorGlide.startY = CursorClientY;
    g_cursorGlide.startTime = GetCursorLinks().now ? GetCursorLinks().now() : NowMs();
    g_cursorGlide.duration = duration;
    g_cursorGlide.running = 1;
}

void StartCursorGlideBack() {
    if (g_settings.values[kDisableCursor] || g_settings.values[kDialog] == 0) return;
    ShowCursorNow();
    const int32_t backX = g_cursorGlide.startX, backY = g_cursorGlide.startY;
    g_cursorGlide.targetX = backX;
    g_cursorGlide.targetY = backY;
    g_cursorGlide.startX = CursorClientX;
    g_cursorGlide.startY = CursorClientY;
    g_cursorGlide.startTime = GetCursorLinks().now ? GetCursorLinks().now() : NowMs();
    g_cursorGlide.duration = 250;
    g_cursorGlide.running = 1;
}

void StepCursorGlide(uint32_t now) {
    CursorGlide& g = g_cursorGlide;
    const uint32_t t = now - g.startTime;
    if (t >= g.duration) {
        CursorClientX = g.targetX;
        CursorClientY = g.targetY;
        g.running = 0;
    } else {
        const double p = double(t) / double(g.duration);
        CursorClientX = g.startX + int32_t(p * double(g.targetX - g.startX));
        CursorClientY = g.startY + int32_t(p * double(g.targetY - g.startY));
    }
    int32_t gx = CursorClientX, gy = CursorClientY;
    if (auto f = GetCursorLinks().mapClientToGame; f && f(gx, gy)) {
        CursorGameX = gx;
        CursorGameY = gy;
    }
    if (auto f = GetCursorLinks().warpCursor) f(CursorClientX, CursorClientY);
}

void ResetCursorState() {
    CursorClientX = CursorClientY = CursorGameX = CursorGameY = 0;
    LinkCursorIndex = 0;
    CursorShown = 1;
    CursorIdleTime = 0;
    CursorLastX = CursorLastY = 0;
    g_cursorGlide = CursorGlide{};
}

}  // namespace hs
