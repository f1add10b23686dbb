#include "state/layer_animations.h"

#include <algorithm>
#include <cmath>

namespace hs {

LayerAnimations g_layerAnimations;

void LayerAnimations::Reset() {
    for (LayerAnimation& a : anims) a = LayerAnimation{};
}

// ---- Slot saves ------------------------------------------------------------

void WriteLayerAnimation(ByteWriter& out, const LayerAnimation& a) {
    char name[kAnimNameBytes] = {};
    CopyName(name, sizeof name, a.name);
    out.bytes(name, sizeof name);
    out.zeros(3);
    for (const AnimSequence& s : a.sequences) {
        out.u32(s.loop);
        out.words(s.image);
        out.words(s.duration);
        out.words(s.blendPercent);
    }
    out.i32(a.dirty);
    out.i32(a.originX);
    out.i32(a.originY);
    for (const YipFrame& f : a.frames) {
        out.i32(f.width);
        out.i32(f.height);
        out.i32(f.x);
        out.i32(f.y);
        out.u32(f.keyFlag);
        out.u32(f.packedSize);
    }
    out.zeros(4);
    for (const AnimSequenceState& st : a.states) {
        out.i32(st.stepCount);
        out.i32(st.step);
        out.f64(st.blend);
        out.i32(st.restarted);
        out.i32(st.running);
        out.i32(st.waitedOn);
        out.i32(st.stopRequested);
        out.i32(st.finished);
        out.u32(st.startTime);
    }
}

bool ReadLayerAnimation(ByteReader& in, LayerAnimation& out) {
    const size_t start = in.pos();
    // Straight into the record: it is large, and a refused one is thrown away.
    LayerAnimation* a = &out;
    char name[kAnimNameBytes];
    in.bytes(name, sizeof name);
    name[kAnimNameBytes - 1] = '\0';
    CopyName(a->name, sizeof a->name, name);
    in.skip(3);
    for (AnimSequence& s : a->sequences) {
        s.loop = in.u32();
        in.words(s.image);
        in.words(s.duration);
        in.words(s.blendPercent);
    }
    a->dirty = in.i32();
    a->originX = in.i32();
    a->originY = in.i32();
    for (YipFrame& f : a->frames) {
        f.width = in.i32();
        f.height = in.i32();
        f.x = in.i32();
        f.y = in.i32();
        f.keyFlag = in.u32();
        f.packedSize = in.u32();
    }
    in.skip(4);
    for (AnimSequenceState& st : a->states) {
        st.stepCount = in.i32();
        st.step = in.i32();
        st.blend = in.f64();
        st.restarted = in.i32();
        st.running = in.i32();
        st.waitedOn = in.i32();
        st.stopRequested = in.i32();
        st.finished = in.i32();
        st.startTime = in.u32();
    }
    if (!in.ok() || in.pos() - start != kLayerAnimationSize) return false;
    for (int s = 0; s < kAnimSequenceCount; ++s) {
        const AnimSequenceState& st = a->states[s];
        if (st.stepCount < 0 || st.stepCount > kAnimStepCount) return false;
        if (st.step < 0 || st.step >= kAnimStepCount || (st.stepCount > 0 && st.step >= st.stepCount)) return false;
        // The cel's fade fraction becomes an alpha: not a number is refused,
        // anything else held to 0..1.
        if (!std::isfinite(st.blend)) return false;
        a->states[s].blend = std::clamp(st.blend, 0.0, 1.0);
    }
    out.frameCount = 0;
    return true;
}

}  // namespace hs
