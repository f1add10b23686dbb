// The pointer as a player moves it: to a point a hit test gives an id, and a
// left click there, a frame for each of the move, the press and the release.
#pragma once

#include "platform/surface.h"
#include "tests/support/frame_harness.h"

#include <cstdint>
#include <functional>

namespace hs::testing {

// A point of the screen where `hit` gives `id`, scanning every 4 pixels.
inline bool FindPoint(const std::function<int32_t(int32_t, int32_t)>& hit, int32_t id, Point& at) {
    for (int32_t y = 2; y < 600; y += 4)
        for (int32_t x = 2; x < 800; x += 4)
            if (hit(x, y) == id) {
                at = Point{x, y};
                return true;
            }
    return false;
}

inline void ClickAt(FrameHarness& h, Point at) {
    h.MouseTo(at.x, at.y);
    h.RunFrames(1);
    h.MouseButton(0, true);
    h.RunFrames(1);
    h.MouseButton(0, false);
    h.RunFrames(1);
}

}  // namespace hs::testing
