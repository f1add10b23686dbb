#include "state/frame_overlay_records.h"

#include "platform/surface_slots.h"

namespace hs {

FrameOverlays g_frameOverlays;

void FrameOverlays::Reset() {
    overlay.Reset();
    crosshairs.Reset();
}

void WriteCrosshairs(ByteWriter& out, const Crosshairs& c) {
    for (const Crosshair& h : c.items) {
        out.i32(h.enabled);
        out.i32(h.ringOn);
        out.i32(h.x);
        out.i32(h.y);
    }
}

bool ReadCrosshairs(ByteReader& in, Crosshairs& c) {
    Crosshairs r;
    for (Crosshair& h : r.items) {
        h.enabled = in.i32() != 0 ? 1 : 0;
        h.ringOn = in.i32() != 0 ? 1 : 0;
        h.x = FarClamp(in.i32());
        h.y = FarClamp(in.i32());
    }
    if (!in.ok()) return false;
    c = r;
    return true;
}

}  // namespace hs
