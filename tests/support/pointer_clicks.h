// The pointer as a player moves it: to a point a hit test gives an id, and a
// click there, a frame for each of the move, the press and the release.
#pragma once

#include "platform/screen_geometry.h"
#include "platform/surface.h"
#include "tests/support/frame_harness.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace hs::testing {

using HitTest = std::function<int32_t(int32_t, int32_t)>;

// A point of the screen where `hit` gives `id`, scanning every 4 pixels.
inline bool FindPoint(const HitTest& hit, int32_t id, Point& at) {
    for (int32_t y = 2; y < 600; y += 4)
        for (int32_t x = 2; x < 800; x += 4)
            if (hit(x, y) == id) {
                at = Point{x, y};
                return true;
            }
    return false;
}

// The middle of where `hit` gives `id` (scanning every 4 pixels), clear of
// the edges that the mapping to the window may round across.
inline bool FindMiddle(const HitTest& hit, int32_t id, Point& at) {
    int32_t left = 800, top = 600, right = -1, bottom = -1;
    for (int32_t y = 2; y < 600; y += 4)
        for (int32_t x = 2; x < 800; x += 4)
            if (hit(x, y) == id) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return false;
    at = Point{(left + right) / 2, (top + bottom) / 2};
    return true;
}

// The window's point for a point of the game's screen, for a window that
// shows the game at another size or place.
inline Point WindowPoint(Point game) {
    MapGameToClient(&game.x, &game.y);
    return game;
}

// The pointer onto `at`, then a frame to see it there.
inline void PointTo(FrameHarness& h, Point at) {
    h.MouseTo(at.x, at.y);
    h.RunFrames(1);
}

// `button` pressed and released where the pointer stands, a frame after each.
inline void PressAndRelease(FrameHarness& h, int button = 0) {
    h.MouseButton(button, true);
    h.RunFrames(1);
    h.MouseButton(button, false);
    h.RunFrames(1);
}

inline void ClickAt(FrameHarness& h, Point at, int button = 0) {
    PointTo(h, at);
    PressAndRelease(h, button);
}

}  // namespace hs::testing
