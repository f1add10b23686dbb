/*
 * Plays frame animations from archive files over the finished screen image. A resource holds the
 * images, masks and frame times; an instance is one run of it and names it by slot number, so
 * several instances can share one resource. DrawEffectAnims is called for each frame:
 * ChooseEffectAnimFrame turns the time into a frame and an alpha, DrawImage blends it, and the
 * overlay areas touched come back as bits. Playing and stopping only set instance state for the
 * next draw to act on. Everything hangs on g_effectAnimPlayer, and without a player nothing is
 * loaded or drawn.
 */
#include "scene/effect_anim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/alpha_plane.h"
#include "platform/archive_names.h"
#include "platform/blend.h"
#include "platform/slot_numbers.h"
#include "state/scene_layers.h"

namespace hs {

namespace {

// The longest name a resource may have: its files are archive members
// ("<name>.mat"), and a slot save keeps the name in 13 bytes.
constexpr size_t kMaxResourceName = kEffectAnimNameField - 1;

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kEffectAnimResourceCount; }
bool ValidInstance(int32_t i) { return i >= 0 && i < kEffectAnimInstanceCount; }

// Frees the full range of slots and not just imageCount of them, because a load that fails halfway
// has filled slots without setting the count. firstSlot must be set, which LoadResource does
// before anything else.
void ReleaseResource(EffectAnimResource& r) {
    for (int32_t k = 0; k < kEffectAnimMaxImages; ++k) {
        FreeSlotSurface(r.firstSlot + k);
        r.masks[k] = MaskPlane{};
    }
}

// Steps 1 to 4 of a load into `r`: 1, or 0 with `error` -1 (what was loaded
// stays for the caller to release).
int32_t LoadResource(EffectAnimResource& r, int32_t slot, const char* name) {
    // Each resource owns a fixed run of kEffectAnimMaxImages slots, so resource 2 starts two runs
    // after the first slot and cannot reach into resource 3.
    r.firstSlot = kEffectAnimFirstSlot + kEffectAnimMaxImages * slot;
    // Marked as failed until the very end, so each early return leaves the resource unusable.
    r.error = -1;
    CopyName(r.name, sizeof r.name, name);
    char mat[32], yip[32], msk[32];
    if (!JoinFileName(mat, sizeof mat, name, ".mat") || !JoinFileName(yip, sizeof yip, name, ".yip") ||
        !JoinFileName(msk, sizeof msk, name, ".msk"))
        return 0;
    std::vector<uint8_t> bytes;
    if (!ReadDataMemberStart(kEffectArchive, mat, bytes, kMatFileSize) ||
        !ParseMatHeader(bytes.data(), bytes.size(), r.header))
        return 0;
    const int n = GetYipFrameCount(kEffectArchive, yip);
    if (n <= 0 || n > kEffectAnimMaxImages) return 0;
    // Every frame must name an image the resource holds: a frame past them
    // would draw the next resource's slots and read past the masks.
    if (!MatFramesFit(r.header, n)) return 0;
    for (int32_t k = 0; k < n; ++k) {
        int32_t depth = 0;
        // Frames in the file count from 1, slots and masks from 0: image 0 is frame 1.
        if (!LoadImageToSlotWithInfo(yip, r.firstSlot + k, k + 1, &r.frames[k], &depth, kEffectArchive)) return 0;
        // The whole frame is blended from the slot: its record is the slot's size.
        int32_t w = 0, h = 0;
        GetSlotSize(r.firstSlot + k, &w, &h);
        r.frames[k].width = w;
        r.frames[k].height = h;
    }
    r.imageCount = n;
    if (r.header.blendMode == kMatBlendMasked) {
        for (int32_t k = 0; k < n; ++k) {
            // A mask is read laid out like its image: one of another size
            // would be read past its end.
            if (!LoadMaskPlane(k + 1, kEffectArchive, msk, &r.masks[k]) || !MaskFits(r.masks[k], r.firstSlot + k))
                return 0;
        }
    }
    r.error = 0;
    return 1;
}

bool Touches(const Rect& a, const Rect& b) {
    // Right and bottom edges are exclusive: a rectangle ending at x 100 does not touch one that
    // starts at 100.
    return !a.Empty() && !b.Empty() && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Bit i is set when the rectangle touches areas[i], so touching the first and the last gives 1 + 4
// = 5.
int32_t AreaBits(const Rect& r, const Rect (&areas)[3]) {
    int32_t bits = 0;
    for (int i = 0; i < 3; ++i)
        if (Touches(r, areas[i])) bits |= 1 << i;
    return bits;
}

// Image k of the resource at the instance's place; the rectangle it covers.
Rect DrawImage(const EffectAnimResource& r, const EffectAnimInstance& e) {
    const int32_t k = r.header.frameImage[e.frame];
    // An empty rectangle touches no area, so a frame without an image reports nothing.
    if (k < 0 || k >= r.imageCount) return Rect{};
    const YipFrame& f = r.frames[k];
    const Rect rect = PlacedRect(int64_t(e.x) + f.x, int64_t(e.y) + f.y, f.width, f.height);
    // Full alpha is 255 and 0.5 is cut to 127. At 0 nothing is blended, but the rectangle is still
    // returned, so the instance goes on reporting its place.
    const int32_t a = e.alpha >= 1.0 ? 255 : int32_t(std::trunc(std::clamp(e.alpha, 0.0, 1.0) * 255.0));
    if (a == 0) return rect;
    const Point at{rect.left, rect.top};
    const Size size{f.width, f.height};
    uint32_t flags = uint32_t(r.header.blendMode) & (kBlendColorKey | kBlendAdditive);
    const MaskPlane& mask = r.masks[k];
    if ((r.header.blendMode & kBlendMask) && mask) {
        AlphaPlaneBackup backup;
        // The plane belongs to the resource and is shared by its instances, so the alpha is scaled
        // into it for this one blend and taken out again right after. At 255 the plane is used as
        // it is.
        if (a < 255)
            ScaleAlphaRect(Rect{0, 0, mask.width, mask.height}, backup, uint16_t(a), mask.plane, mask.width,
                           mask.height);
        BlendSurfaces(size, Point{0, 0}, slot::kScreenImage, slot::kScreenImage, r.firstSlot + k, at, at, 0,
                      mask.plane, flags | kBlendMask);
        RestoreAlphaRect(backup);
    } else {
        BlendSurfaces(size, Point{0, 0}, slot::kScreenImage, slot::kScreenImage, r.firstSlot + k, at, at, a, nullptr,
                      flags);
    }
    return rect;
}

const EffectAnimResource* UsableResource(const EffectAnimPlayer& p, int32_t slot) {
    // A resource that failed to load may still sit in its slot to keep its name, so the error is
    // tested as well as the pointer.
    if (!ValidSlot(slot)) return nullptr;
    const EffectAnimResource* r = p.resources[slot].get();
    return r && r->error == 0 ? r : nullptr;
}

}  // namespace

void CreateEffectAnimPlayer() {
    // An existing player is taken down first, which frees its surface slots. If the allocation
    // fails the pointer stays null, and the other functions test for that.
    DestroyEffectAnimPlayer();
    g_effectAnimPlayer = new (std::nothrow) EffectAnimPlayer;
    if (g_effectAnimPlayer) InitEffectAnimPlayer(*g_effectAnimPlayer);
}

void DestroyEffectAnimPlayer() {
    if (!g_effectAnimPlayer) return;
    // Must run before the delete, while the resources can still be reached to free their surface
    // slots.
    FreeEffectAnimResources();
    delete g_effectAnimPlayer;
    g_effectAnimPlayer = nullptr;
}

void InitEffectAnimPlayer(EffectAnimPlayer& p) {
    // The surface slots are freed before the records that know their numbers go away.
    for (auto& r : p.resources) {
        if (r) ReleaseResource(*r);
        r.reset();
    }
    p.state.Reset();
}

int32_t LoadEffectAnim(int32_t slot, const char* name) {
    EffectAnimPlayer* p = g_effectAnimPlayer;
    if (!p || !ValidSlot(slot)) return 0;
    // The old resource goes before the name is checked, so a bad name or a failed load leaves the
    // slot empty. Running instances are not stopped: they draw nothing while it is empty and go on
    // with what is loaded next.
    if (p->resources[slot]) {
        ReleaseResource(*p->resources[slot]);
        p->resources[slot].reset();
    }
    if (!name || !name[0] || std::strlen(name) > kMaxResourceName) return 0;
    auto r = std::unique_ptr<EffectAnimResource>(new (std::nothrow) EffectAnimResource);
    if (!r) return 0;
    if (!LoadResource(*r, slot, name)) {
        ReleaseResource(*r);
        return 0;
    }
    p->resources[slot] = std::move(r);
    return 1;
}

void UnloadEffectAnim(int32_t slot) {
    EffectAnimPlayer* p = g_effectAnimPlayer;
    if (!p || !ValidSlot(slot)) return;
    // Instances of the resource are ended too. finished stays set until the next DrawEffectAnims,
    // which reports the area they last covered.
    for (EffectAnimInstance& e : p->state.instances) {
        if (e.active && e.resource == slot) {
            e.active = 0;
            e.finished = 1;
        }
    }
    if (p->resources[slot]) ReleaseResource(*p->resources[slot]);
    p->resources[slot].reset();
}

void FreeEffectAnimResources() {
    // Instances stay active here, but DrawEffectAnims skips them while their slot holds no
    // resource.
    EffectAnimPlayer* p = g_effectAnimPlayer;
    if (!p) return;
    for (auto& r : p->resources) {
        if (r) ReleaseResource(*r);
        r.reset();
    }
}

void ClearEffectAnims() {
    if (!g_effectAnimPlayer) return;
    InitEffectAnimPlayer(*g_effectAnimPlayer);
}

bool PlayEffectAnim(int32_t instance, int32_t slot, int32_t x, int32_t y, uint32_t delayMs, int32_t hold,
                    uint32_t now) {
    EffectAnimPlayer* p = g_effectAnimPlayer;
    if (!p || !ValidInstance(instance)) return false;
    // Checked before the instance is touched, so a failed call leaves a run already in progress as
    // it was.
    const EffectAnimResource* r = UsableResource(*p, slot);
    if (!r) return false;
    EffectAnimInstance& e = p->state.instances[instance];
    e.resource = slot;
    e.x = x;
    e.y = y;
    e.loopsLeft = r->header.loops;
    e.delayMs = delayMs;
    e.delayPending = delayMs != 0;
    e.holding = 0;
    // A fade-out the instance was in does not follow it into its new run.
    e.fadingOut = 0;
    e.active = 1;
    e.finished = 0;
    e.startTime = now;
    e.totalMs = MatTotalMs(r->header);
    // A held run drops the delay and goes straight to the last frame, where it stays until it is
    // stopped or played again.
    if (hold) {
        e.holding = 1;
        e.delayPending = 0;
        e.frame = r->header.frameCount - 1;
        e.alpha = 1.0;  // it shows its last frame at once
    }
    return true;
}

void StopEffectAnim(int32_t instance, uint32_t fadeMs, int32_t fade, uint32_t now) {
    EffectAnimPlayer* p = g_effectAnimPlayer;
    if (!p || !ValidInstance(instance)) return;
    EffectAnimInstance& e = p->state.instances[instance];
    if (!e.active) return;
    // A fade out freezes the current frame through holding and uses startTime as its own clock.
    // With a fadeMs of 0 the run ends at the next unpaused frame choice.
    if (fade) {
        e.fadingOut = 1;
        e.holding = 1;
        e.fadeOutMs = fadeMs;
        e.startTime = now;
    } else {
        e.active = 0;
        e.finished = 1;
    }
}

void EndEffectAnim(int32_t instance) {
    EffectAnimPlayer* p = g_effectAnimPlayer;
    if (!p || !ValidInstance(instance)) return;
    EffectAnimInstance& e = p->state.instances[instance];
    if (!e.active) return;
    e.active = 0;
    e.finished = 1;
}

bool ChooseEffectAnimFrame(EffectAnimInstance& e, MatHeader& h, bool paused, uint32_t now) {
    if (!e.active) return false;
    // The count comes from the file header, so it is checked before it is used to index frameMs.
    if (h.frameCount < 1 || h.frameCount > kMatFrameCapacity) return false;
    if (e.frame < 0 || e.frame >= h.frameCount) e.frame = h.frameCount - 1;
    // While paused the clock is not read: frame and alpha stay as they are, and only an instance
    // still waiting for its delay is left out.
    if (paused) return !e.delayPending;
    if (e.delayPending) {
        if (now - e.startTime < e.delayMs) return false;
        // Moved by the delay and not set to now, so a late draw loses no time: started at 1000
        // with a delay of 500 and drawn at 1530, the run is already 30 ms old.
        e.startTime += e.delayMs;
        e.delayPending = 0;
    }
    if (e.holding) {
        if (!e.fadingOut) return true;
        const uint32_t t = now - e.startTime;
        if (t < e.fadeOutMs) {
            e.alpha = std::max(0.0, 1.0 - double(t) / double(e.fadeOutMs));
            return true;
        }
        // finished is set along with the end, so the next DrawEffectAnims reports the area once
        // more.
        e.active = e.holding = e.fadingOut = 0;
        e.alpha = 0.0;
        e.finished = 1;
        return false;
    }
    const uint32_t t = now - e.startTime;
    e.elapsed = t;
    e.alpha = 0.0;
    // Beyond every frame: the last one, at alpha 0.
    int32_t current = h.frameCount - 1;
    // 64 bits, so the sum of the 32-bit frame times cannot wrap.
    uint64_t d = 0;
    for (int32_t i = 0; i < h.frameCount; ++i) {
        const uint32_t ms = h.frameMs[i];
        if (t < d + ms) {
            current = i;
            e.alpha = 1.0;
            const bool first = i == 0, last = i == h.frameCount - 1;
            // Only the first and the last frame can fade, over their own length; a frame of 0 ms
            // is left out to avoid dividing by zero. With frames of 100 and 200 ms and t at 150,
            // frame 1 is a quarter through, and fading out gives it an alpha of 0.75.
            if (((first && h.fadeIn == 1) || (last && h.endMode == kMatEndFadeOut)) && ms != 0) {
                const double r = std::min(1.0, double(t - d) / double(ms));
                e.alpha = first ? r : 1.0 - r;
            }
            break;
        }
        d += ms;
    }
    e.frame = current;
    if (t >= e.totalMs) {
        // A count of 3 plays three times, 0 and 1 play once, and a negative count is never used up
        // and loops without end.
        if (e.loopsLeft > 0) --e.loopsLeft;
        if (e.loopsLeft != 0) {
            e.alpha = 1.0;
            // This is the old start plus one cycle, so the overshoot carries over: started at 1000
            // with a cycle of 300 and seen at 1320, the next round starts at 1300. For this one
            // draw the last frame is shown in full.
            e.startTime = now + e.totalMs - t;
            // Neither this nor any other instance of the resource fades in
            // again until it is loaded anew.
            h.fadeIn = 0;
        } else if (h.endMode == kMatEndHold) {
            e.alpha = 1.0;
            e.holding = 1;
        } else {
            e.active = 0;
            e.finished = 1;
            return false;
        }
    }
    return true;
}

int32_t DrawEffectAnims(const Rect (&areas)[3], uint32_t now) {
    EffectAnimPlayer* p = g_effectAnimPlayer;
    if (!p) return 0;
    EffectAnimPlayerState& s = p->state;
    int32_t bits = 0;
    for (int32_t i = 0; i < kEffectAnimInstanceCount; ++i) {
        EffectAnimInstance& e = s.instances[i];
        if (!e.active) {
            // An ended instance reports its last rectangle once, so that what lies over it can be
            // redrawn. One that ends during this call is reported by the next.
            if (e.finished) {
                bits |= AreaBits(s.dirty[i], areas);
                e.finished = 0;
            }
            continue;
        }
        if (!ValidSlot(e.resource)) continue;
        EffectAnimResource* r = p->resources[e.resource].get();
        if (!r || r->error != 0) continue;
        if (!ChooseEffectAnimFrame(e, r->header, s.paused != 0, now)) continue;
        // Kept after the draw, because the report made when the instance ends needs the place it
        // last covered.
        s.dirty[i] = DrawImage(*r, e);
        bits |= AreaBits(s.dirty[i], areas);
    }
    return bits;
}

void PauseEffectAnims() {
    // Start times are left alone during the pause; they are moved afterwards by
    // ShiftEffectAnimClocks.
    if (g_effectAnimPlayer) g_effectAnimPlayer->state.paused = 1;
}

void UnpauseEffectAnims() {
    if (g_effectAnimPlayer) g_effectAnimPlayer->state.paused = 0;
}

void ShiftEffectAnimClocks(uint32_t span) {
    EffectAnimPlayer* p = g_effectAnimPlayer;
    // A shift during the pause is ignored, so the player must be unpaused before the clocks are
    // moved.
    if (!p || p->state.paused) return;
    for (EffectAnimInstance& e : p->state.instances)
        if (e.active) e.startTime += span;
}

void SaveEffectAnimState(ByteWriter& out) {
    EffectAnimPlayer* p = g_effectAnimPlayer;
    EffectAnimBlock block;
    for (int32_t s = 0; s < kEffectAnimResourceCount; ++s) {
        const EffectAnimResource* r = p ? p->resources[s].get() : nullptr;
        // A resource whose load failed also counts as present and is saved under its name. Without
        // a player no entry is marked present.
        block.entries[s].present = r != nullptr;
        if (r) CopyName(block.entries[s].name, sizeof block.entries[s].name, r->name);
    }
    if (p) std::copy(std::begin(p->state.instances), std::end(p->state.instances), block.instances);
    WriteRecord(out, block);
}

bool LoadEffectAnimState(ByteReader& in, uint32_t now) {
    EffectAnimPlayer* p = g_effectAnimPlayer;
    EffectAnimBlock block;
    // Read even when there is no player, so that the reader moves past the block.
    if (!ReadRecord(in, block)) return false;
    if (!p) return true;
    InitEffectAnimPlayer(*p);
    for (int32_t s = 0; s < kEffectAnimResourceCount; ++s) {
        if (!block.entries[s].present) continue;
        auto r = std::unique_ptr<EffectAnimResource>(new (std::nothrow) EffectAnimResource);
        if (!r) continue;
        // One that fails keeps its name and its error: it is saved again as
        // it was, and its instances draw nothing.
        if (!LoadResource(*r, s, block.entries[s].name)) {
            ReleaseResource(*r);
            r->error = -1;
        }
        p->resources[s] = std::move(r);
    }
    for (int32_t i = 0; i < kEffectAnimInstanceCount; ++i) {
        EffectAnimInstance& e = p->state.instances[i];
        e = block.instances[i];
        // The run continues from the age it was saved with: an elapsed of 700 loaded at 50000
        // gives a start of 49300.
        e.startTime = e.active ? now - e.elapsed : 0;
        // A running instance's cycle and frame follow the resource as it now
        // is; an idle one keeps what the save held, so that saving again
        // writes the same block.
        if (!e.active) continue;
        if (const EffectAnimResource* r = UsableResource(*p, e.resource)) {
            e.totalMs = MatTotalMs(r->header);
            // The file may now have fewer frames than when the game was saved, so the saved frame
            // is limited to the last one.
            e.frame = std::min(e.frame, r->header.frameCount - 1);
        }
    }
    return true;
}

}  // namespace hs
