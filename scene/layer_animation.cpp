/*
 * Plays timed cel sequences on the scene layers and loads what they need. A definition is parsed
 * into the layer's animation record, its step counts are derived, and the picture it names is read
 * frame by frame into the layer's slots, frame 1 being the layer's own picture. The advance turns
 * elapsed time into a step for each running sequence and reports the layers to redraw; CurrentCel
 * then tells drawing which cel to lay over the picture. Loading, playing and drawing share these
 * records, and a cel shows only while its number is below frameCount.
 */
#include "scene/layer_animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/archive.h"
#include "platform/screen_size.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "state/scene_layers.h"
#include "scene/transition_steps.h"

namespace hs {

// ---- The ".anm" file -------------------------------------------------------

bool ParseAnmFile(const uint8_t* data, size_t size, LayerAnimation& out) {
    // A null pointer with size 0 passes: nothing is read and the record stays as it was.
    if (!data && size) return false;
    // Value by value as far as the file goes: what a short file does not
    // reach keeps what the record held (cleared when the layer was unloaded).
    ByteReader in(data, size);
    char name[kAnimNameBytes];
    // The old name is laid down first, so a file shorter than the name field replaces only the
    // bytes it has. The last byte is then set to zero whatever the file holds.
    std::memcpy(name, out.name, sizeof name);
    in.bytes(name, std::min(size, sizeof name));
    name[kAnimNameBytes - 1] = '\0';
    CopyName(out.name, sizeof out.name, name);
    // A value is taken only when all its bytes are there, so a file cut in the middle of a number
    // leaves that field alone.
    const auto next = [&in](auto& value) {
        if (in.remaining() < sizeof value) return false;
        value = static_cast<std::remove_reference_t<decltype(value)>>(in.u32());
        return true;
    };
    for (AnimSequence& s : out.sequences) {
        if (!next(s.loop)) return true;
        for (int i = 0; i < kAnimStepCount; ++i)
            if (!next(s.image[i]) || !next(s.duration[i]) || !next(s.blendPercent[i])) return true;
    }
    return true;
}

void ComputeStepCounts(LayerAnimation& anim) {
    for (int s = 0; s < kAnimSequenceCount; ++s) {
        // A sequence without an end mark counts kAnimStepCount steps. FindAnimFrame goes by this
        // count, so it must be computed again after every parse.
        int32_t n = 0;
        while (n < kAnimStepCount && anim.sequences[s].image[n] != kAnimStepEnd) ++n;
        anim.states[s].stepCount = n;
    }
}

// ---- Loading ---------------------------------------------------------------

namespace {

// The archive the layer's pictures come from: the picture-archive choice for
// the background, the layer-picture choice for the picture layers.
std::string LayerArchive(int layer, const char* file) {
    return layer == 0 ? std::string(FindPictureArchive(file)) : FindLayerPictureArchive(file);
}

// The size and source entries are reset with the surface, so a freed slot no longer describes its
// old picture.
void ReleaseAnimationSlots(int layer, int32_t count) {
    const int32_t base = LayerBaseSlot(layer);
    for (int32_t f = 0; f < count; ++f) {
        FreeSlotSurface(base + f);
        g_surfaceSlots.sizes[base + f] = SlotSize{};
        g_surfaceSlots.sources[base + f] = SlotSource{};
    }
}

}  // namespace

int32_t LoadLayerAnimationFrames(int layer) {
    LayerAnimation& anim = Animation(layer);
    // Stays 0 until every frame is in, so after a failure CurrentCel finds no cel to show.
    anim.frameCount = 0;
    char file[32];
    if (!anim.name[0] || !JoinFileName(file, sizeof file, anim.name, ".yip")) return 0;
    const std::string archive = LayerArchive(layer, file);
    const int count = GetYipFrameCount(archive.c_str(), file);
    if (count <= 0 || count > kAnimFrameCount) return 0;
    const int32_t base = LayerBaseSlot(layer);
    // Frames count from 1 in the file but from 0 in the slots and records: file frame 3 lands in
    // slot base + 2 and frames[2], and is cel 2 to the sequences.
    for (int f = 1; f <= count; ++f) {
        YipFrame rec;
        int32_t depth = 0;
        if (!LoadImageToSlotWithInfo(file, base + f - 1, f, &rec, &depth, archive.c_str())) {
            // Frees the slots filled so far and the failed one: a failure at frame 3 releases base
            // to base + 2.
            ReleaseAnimationSlots(layer, f);
            return 0;
        }
        anim.frames[f - 1] = rec;
    }
    anim.frameCount = count;
    return 1;
}

int32_t LoadLayerAnimation(const char* file, const char* archive, int layer) {
    std::vector<uint8_t> bytes;
    const char* arc = archive && archive[0] ? archive : nullptr;
    if (!ReadDataMemberStart(arc, file, bytes, kAnmFileSize)) return 0;
    LayerAnimation& anim = Animation(layer);
    // The picture's name comes out of the definition, not from `file`, so parsing must come before
    // the frames are loaded.
    if (!ParseAnmFile(bytes.data(), bytes.size(), anim)) return 0;
    ComputeStepCounts(anim);
    // Steps may name cels the picture does not hold: drawing takes only the
    // loaded ones (CurrentCel), so such a step shows nothing.
    return LoadLayerAnimationFrames(layer);
}

void UnloadLayerAnimation(int layer, int32_t keep) {
    LayerAnimation& anim = Animation(layer);
    ReleaseAnimationSlots(layer, anim.frameCount);
    anim.frameCount = 0;
    // Clearing the record matters to ParseAnmFile, which leaves fields a short file does not
    // reach. With `keep` the name, sequences and play states stay, so SwapLayers can load the
    // frames again and play on.
    if (!keep) anim = LayerAnimation{};
}

LayerLoadOutcome LoadAnimationIntoLayer(int layer, const char* baseName, int32_t x, int32_t y) {
    LayerLoadOutcome out;
    LayerRecord& l = Layer(layer);
    char file[32];
    if (!baseName || std::strlen(baseName) >= size_t(kAnimNameBytes) ||
        !JoinFileName(file, sizeof file, baseName, ".anm")) {
        out.result = LayerLoadResult::kMissingFile;
        CopyName(out.file, sizeof out.file, baseName ? baseName : "");
        return out;
    }
    // The old animation goes first, while its frameCount still tells which slots to free.
    if (l.animated) {
        UnloadLayerAnimation(layer, 0);
        l.animated = 0;
    }
    LayerAnimation& anim = Animation(layer);
    anim.originX = x;
    anim.originY = y;
    l.animated = 1;
    const std::string archive = LayerArchive(layer, file);
    if (!LoadLayerAnimation(file, archive.c_str(), layer)) {
        l.animated = 0;
        out.result = LayerLoadResult::kMissingFile;
        CopyName(out.file, sizeof out.file, file);
        return out;
    }
    anim.originX = x;
    anim.originY = y;
    if (layer == 0) {
        // For the background (x, y) is a scroll position in the picture, not a place on the
        // screen: it selects the screen-sized window to show.
        l.srcRect = Rect{x, y, x + kScreenW, y + kScreenH};
        l.dstRect = kScreenRect;
        g_sceneLayers.anchors.backgroundZoomCentre = Point{400, 300};
    } else {
        const int k = layer - 1;
        char maskFile[32];
        l.mask = MaskPlane{};
        JoinFileName(maskFile, sizeof maskFile, anim.name, ".msk");
        const std::string maskArchive = LayerArchive(layer, maskFile);
        int32_t w = 0, h = 0;
        GetSlotSize(LayerBaseSlot(layer), &w, &h);
        // The mask must have exactly the size of frame 1; otherwise it is dropped and the mask
        // file is reported.
        if (!LoadMaskPlane(1, maskArchive.c_str(), maskFile, &l.mask) || l.mask.width != w || l.mask.height != h) {
            l.mask = MaskPlane{};
            out.result = LayerLoadResult::kMissingFile;
            CopyName(out.file, sizeof out.file, maskFile);
            return out;
        }
        if (!CreateSlotSurface(slot::kLayerWork + k, w, h)) {
            out.result = LayerLoadResult::kNoMemory;
            CopyName(out.file, sizeof out.file, maskFile);
            return out;
        }
        l.srcRect = Rect{0, 0, w, h};
        l.dstRect = Rect{x, y, x + w, y + h};
        // A zoom left from the layer's previous picture is discarded with its mask and surface.
        l.zoomMask = MaskPlane{};
        FreeSlotSurface(slot::kLayerZoomWork + k);
        ClearTransitionLiveLayer(layer);
    }
    l.visible = 1;
    l.changed = 1;
    l.zoomed = 0;
    l.filterStrength = 0;
    l.scaleX = 1.0;
    l.scaleY = 1.0;
    l.angle = 0.0;
    l.tone = 0;
    return out;
}

// ---- Playing ---------------------------------------------------------------

int32_t FindAnimFrame(int s, int layer, uint32_t t, double* blendOut) {
    // Adds up the step durations until the sum reaches t. A time right on a boundary still belongs
    // to the earlier step.
    const LayerAnimation& anim = Animation(layer);
    const AnimSequence& seq = anim.sequences[s];
    const AnimSequenceState& st = anim.states[s];
    double blend = 1.0;
    const int32_t steps = st.stepCount;
    uint32_t end = 0;
    int32_t result = -2;
    for (int32_t i = 0; i < steps; ++i) {
        end += seq.duration[i];
        if (end >= t) {
            if (seq.blendPercent[i] != 0) {
                // Kept in double: a percentage far above 100 makes a window
                // longer than any 32-bit duration, and the cel fades in all
                // through its step.
                const double w = std::trunc(double(seq.blendPercent[i]) * 0.01 * double(seq.duration[i]));
                const uint32_t stepStart = end - seq.duration[i];
                // With durations 100 and 200, 50 percent on the second step and t = 130, the
                // window is 100 ms, 30 ms of it have passed and the blend is 0.3. A window
                // truncated to 0 is skipped, which also avoids dividing by it.
                if (w != 0.0 && double(t - stepStart) < w) blend = double(t - stepStart) / w;
            }
            // Moves forward by one step at most, so a slow frame does not skip a cel: at step 1
            // with the time already in step 4, the answer is 2. Going back to an earlier step is
            // not limited.
            result = (i - st.step < 2) ? i : st.step + 1;
            break;
        }
    }
    // Past the end, the remaining steps are still given one per call; -1 comes only once the last
    // step has been reached.
    if (result == -2) result = st.step < steps - 1 ? st.step + 1 : -1;
    if (blendOut) *blendOut = blend;
    return result;
}

int32_t AdvanceLayerAnimations(int firstLayer, uint32_t now) {
    int32_t redraw = 0;
    for (int layer = firstLayer; layer < kLayerCount; ++layer) {
        LayerAnimation& anim = Animation(layer);
        const bool visible = Layer(layer).visible != 0;
        for (int s = 0; s < kAnimSequenceCount; ++s) {
            AnimSequenceState& st = anim.states[s];
            // A hidden layer's sequences stand still, but their start time stays, so the time
            // hidden counts when the layer shows again. A wait on such a sequence is not released
            // here meanwhile.
            if (!st.running || !visible) continue;
            double blend = 1.0;
            const int32_t n = FindAnimFrame(s, layer, now - st.startTime, &blend);
            st.blend = blend;
            if (n != st.step) {
                if (n != -1) {
                    // A looping sequence ends only here, at the end of a pass, when a stop was
                    // requested. The step is left on the last one, so the final cel stays visible
                    // through `finished`.
                    st.step = n;
                } else if (anim.sequences[s].loop == 0 || st.stopRequested) {
                    st.finished = 1;
                    st.running = 0;
                    st.waitedOn = 0;
                } else {
                    // The new pass counts from this frame's time, not from the exact end of the
                    // old pass.
                    st.startTime = now;
                    st.step = 0;
                    st.restarted = 1;
                }
                redraw |= 1 << layer;
            }
            // While a background cel is fading in, its step number does not change, so the redraw
            // has to be asked for separately.
            if (layer == 0 && st.blend != 1.0) redraw |= 1;
        }
        // Changes made outside the advance, such as a stopped sequence or a moved cel, are
        // reported once, even for a hidden layer.
        if (anim.dirty) {
            anim.dirty = 0;
            redraw |= 1 << layer;
        }
    }
    return redraw;
}

int32_t IsLayerAnimationWaiting() {
    for (const LayerAnimation& anim : g_layerAnimations.anims)
        for (const AnimSequenceState& st : anim.states)
            if (st.waitedOn) return 1;
    return 0;
}

// The step is not reset: elapsed time starts again from 0, and the next advance goes back to step
// 0 by itself.
void StartAnimationSequence(int layer, int s, uint32_t now) {
    AnimSequenceState& st = Animation(layer).states[s];
    st.restarted = 0;
    st.stopRequested = 0;
    st.running = 1;
    st.startTime = now;
}

// Only a request: the sequence plays its current pass to the end, where AdvanceLayerAnimations
// stops it and releases the wait.
void EndAnimationSequence(int layer, int s, int32_t wait) {
    AnimSequenceState& st = Animation(layer).states[s];
    st.stopRequested = 1;
    st.waitedOn = wait != 0;
}

// Takes effect at once. With both flags off CurrentCel gives no cel, and `dirty` is needed because
// the advance passes over a sequence that is not running.
void StopAnimationSequence(int layer, int s) {
    LayerAnimation& anim = Animation(layer);
    anim.states[s].running = 0;
    anim.states[s].finished = 0;
    anim.dirty = 1;
}

bool SetAnimationFramePosition(int layer, int frame, int32_t x, int32_t y) {
    // The bound is the record's capacity, not the number of loaded frames.
    if (frame < 0 || frame >= kAnimFrameCount) return false;
    LayerAnimation& anim = Animation(layer);
    anim.frames[frame].x = x;
    anim.frames[frame].y = y;
    anim.dirty = 1;
    return true;
}

// Only the waits are dropped; the sequences run on, and a requested stop still holds.
void ClearAnimationWaits() {
    for (LayerAnimation& anim : g_layerAnimations.anims)
        for (AnimSequenceState& st : anim.states) st.waitedOn = 0;
}

int32_t CurrentCel(int layer, int s) {
    const LayerAnimation& anim = Animation(layer);
    const AnimSequenceState& st = anim.states[s];
    if (!st.running && !st.finished) return 0;
    if (st.step < 0 || st.step >= kAnimStepCount) return 0;
    const int32_t n = anim.sequences[s].image[st.step];
    // Cel 0 is the layer's own picture and counts as none: with 5 frames loaded, only 1 to 4 are
    // valid.
    return n > 0 && n < anim.frameCount ? n : 0;
}

}  // namespace hs
