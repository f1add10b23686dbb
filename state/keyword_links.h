// The keyword links drawn on screen now, with the rectangles clicks and the
// hand cursor find them by.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface_slots.h"

namespace hs {

struct LinkHotspot {
    int32_t keywordId = -1;
    Rect rect;  // right and bottom exclusive
    // The rectangle is in the message window's own coordinates: the window
    // moves (a shake, its place in the settings) without its text being
    // drawn again, and its links go with it.
    int32_t inMessageWindow = 0;
};

// The links drawn on screen now, in drawing order.
struct LinkHotspotList {
    std::vector<LinkHotspot> hotspots;
    void Reset() { hotspots.clear(); }
};
extern LinkHotspotList g_linkHotspots;

}  // namespace hs
