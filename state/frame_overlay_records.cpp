/*
 * Resets the overlay and the crosshairs together, and syncs the crosshairs with a slot save.
 */
#include "state/frame_overlay_records.h"

#include "platform/surface_slots.h"

namespace hs {

FrameOverlays g_frameOverlays;

void FrameOverlays::Reset() {
    overlay.Reset();
    crosshairs.Reset();
}

void Sync(RecordSync& io, Crosshairs& c) {
    for (Crosshair& h : c.items) {
        io.Field(h.enabled);
        io.Field(h.ringOn);
        io.Field(h.x);
        io.Field(h.y);
        // Writing leaves the record untouched; only values read are normalised, so a flag of 7
        // becomes 1.
        if (!io.reading()) continue;
        h.enabled = h.enabled != 0 ? 1 : 0;
        h.ringOn = h.ringOn != 0 ? 1 : 0;
        h.x = FarClamp(h.x);
        h.y = FarClamp(h.y);
    }
}

}  // namespace hs
