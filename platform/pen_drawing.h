// Lines and circle outlines drawn into a slot with a solid pen, where the
// game once drew through a device context of the surface.
#pragma once

#include <cstdint>

#include "platform/surface_slots.h"

namespace hs {

// A straight line of the pen's width (1 or more pixels) from `from` to `to`,
// the last point left out; cut at the slot's edges. Colour 0x00BBGGRR.
// 1 drawn (or nothing of it on the slot), 0 no surface.
int32_t DrawPenLine(int32_t slot, Point from, Point to, int32_t width, uint32_t colour);
// The outline of the circle (or ellipse) inscribed in `box`, the pen's width
// straddling it; nothing is filled. 1 / 0 as DrawPenLine.
int32_t DrawPenEllipse(int32_t slot, const Rect& box, int32_t width, uint32_t colour);

}  // namespace hs
