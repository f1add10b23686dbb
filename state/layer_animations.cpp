#include "state/layer_animations.h"

#include <algorithm>
#include <cmath>

namespace hs {

LayerAnimations g_layerAnimations;

void LayerAnimations::Reset() {
    for (LayerAnimation& a : anims) a = LayerAnimation{};
}

// ---- Slot saves ------------------------------------------------------------

void Sync(RecordSync& io, LayerAnimation& a) {
    io.Name(a.name);
    io.Zeros(3);
    for (AnimSequence& s : a.sequences) {
        io.Field(s.loop);
        io.Words(s.image);
        io.Words(s.duration);
        io.Words(s.blendPercent);
    }
    io.Field(a.dirty);
    io.Field(a.originX);
    io.Field(a.originY);
    for (YipFrame& f : a.frames) {
        io.Field(f.width);
        io.Field(f.height);
        io.Field(f.x);
        io.Field(f.y);
        io.Field(f.keyFlag);
        io.Field(f.packedSize);
    }
    io.Zeros(4);
    for (AnimSequenceState& st : a.states) {
        io.Field(st.stepCount);
        io.Field(st.step);
        io.Field(st.blend);
        io.Field(st.restarted);
        io.Field(st.running);
        io.Field(st.waitedOn);
        io.Field(st.stopRequested);
        io.Field(st.finished);
        io.Field(st.startTime);
        io.Check(st.stepCount >= 0 && st.stepCount <= kAnimStepCount);
        io.Check(st.step >= 0 && st.step < kAnimStepCount && (st.stepCount <= 0 || st.step < st.stepCount));
        // The cel's fade fraction becomes an alpha: not a number is refused,
        // anything else held to 0..1.
        io.Check(std::isfinite(st.blend));
        if (io.reading() && std::isfinite(st.blend)) st.blend = std::clamp(st.blend, 0.0, 1.0);
    }
    if (io.reading()) a.frameCount = 0;
}

}  // namespace hs
