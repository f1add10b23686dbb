#include "platform/slot_loaders.h"

#include "platform/archive.h"
#include "platform/surface_slots.h"
#include "platform/work_meter.h"

#include <cstring>
#include <new>

namespace hs {
namespace {

// A failed load has already re-made the slot: its old record would bring the
// previous picture back into it after a device loss.
void ForgetSource(int32_t slot) {
    if (IsSlotNumber(slot)) g_surfaceSlots.sources[slot].fileName[0] = '\0';
}

const char* ArchiveOrNull(const char* archive) { return archive && archive[0] ? archive : nullptr; }

int32_t LoadFrameToSlot(const char* file, int32_t slot, int32_t frame, const char* archive, int32_t tone,
                        bool refuseOddWidth, YipPlanes& pic) {
    if (!IsSlotNumber(slot)) return 0;
    // One read gives the record (or the replacing PNG's size) and the planes
    // together, so the buffer always fits the picture.
    if (!LoadYipPlanes(file, archive, frame, tone, pic)) return 0;
    const int32_t w = pic.frame.width, h = pic.frame.height;
    // A refused picture still leaves the slot re-made to its size, black.
    if (refuseOddWidth && (w & 1)) {
        if (CreateSlotSurface(slot, w, h)) ForgetSource(slot);
        return 0;
    }
    // The planes cover the whole surface: no black first.
    if (!CreateSlotSurfaceToOverwrite(slot, w, h)) return 0;
    if (!UploadPlanesToSlot(pic.planes.data(), slot, w, h, frame, ArchiveOrNull(archive), file, tone)) {
        FillSlot(slot, 0);
        ForgetSource(slot);
        return 0;
    }
    return 1;
}

}  // namespace

int32_t LoadImageToSlot(const char* file, int32_t slot, int32_t frame, const char* archive, int32_t tone) {
    YipPlanes pic;
    return LoadFrameToSlot(file, slot, frame, archive, tone, true, pic);
}

int32_t LoadImageToSlotWithInfo(const char* file, int32_t slot, int32_t frame, YipFrame* outRecord,
                                int32_t* outBitDepth, const char* archive) {
    YipPlanes pic;
    if (!LoadFrameToSlot(file, slot, frame, archive, 0, false, pic)) return 0;
    if (outRecord) *outRecord = pic.frame;
    if (outBitDepth) *outBitDepth = pic.bitDepth;
    return 1;
}

std::unique_ptr<Surface> LoadImageToSurface(const char* file, int32_t frame, const char* archive, YipFrame* outRecord,
                                            SlotSource& source) {
    YipPlanes pic;
    if (!LoadYipPlanes(file, archive, frame, 0, pic)) return nullptr;
    auto s = PlanesToNewSurface(pic.planes.data(), pic.frame.width, pic.frame.height, frame, ArchiveOrNull(archive),
                                file, 0, source);
    if (s && outRecord) *outRecord = pic.frame;
    return s;
}

int32_t LoadImageFramesToSlot(int32_t slot, uint32_t frameMask, const char* archive, const char* file,
                              int32_t tone) {
    if (!LoadImageToSlot(file, slot, 1, archive, tone)) return 0;
    for (int k = 0; k < 32 && (frameMask >> k) != 0; ++k) {
        if (!(frameMask & (1u << k))) continue;
        YipPlanes pic;
        if (!LoadYipPlanes(file, archive, k + 2, tone, pic)) return 0;
        if (!BlitPlanesToSlot(pic.planes.data(), slot, pic.frame.width, pic.frame.height, pic.frame.x,
                              pic.frame.y, frameMask, pic.frame.keyFlag != 0 ? 1 : 0))
            return 0;
    }
    return 1;
}

namespace {

// `zeroed` false: the caller writes every byte of the plane, only the slack
// around it is cleared.
bool AllocateMaskPlane(int32_t width, int32_t height, bool zeroed, MaskPlane& out) {
    out = MaskPlane{};
    if (!YipFrameSizeOk(width, height)) return false;
    const size_t n = size_t(width) * size_t(height);
    out.block.reset(new (std::nothrow) uint8_t[n + 7]);
    if (!out.block) return false;
    AddWork(n);
    const auto addr = reinterpret_cast<uintptr_t>(out.block.get());
    const size_t lead = (8 - (addr & 7)) & 7;
    out.plane = out.block.get() + lead;
    if (zeroed) {
        std::memset(out.block.get(), 0, n + 7);
    } else {
        std::memset(out.block.get(), 0, lead);
        std::memset(out.plane + n, 0, 7 - lead);
    }
    out.width = width;
    out.height = height;
    return true;
}

}  // namespace

bool MakeMaskPlane(int32_t width, int32_t height, MaskPlane& out) {
    return AllocateMaskPlane(width, height, true, out);
}

bool MaskFits(const MaskPlane& mask, int32_t slot) {
    int32_t w = 0, h = 0;
    return mask && GetSlotSize(slot, &w, &h) && mask.width == w && mask.height == h;
}

int32_t LoadMaskPlane(int32_t frame, const char* archive, const char* file, MaskPlane* out, int32_t tone) {
    if (!out) return 0;
    *out = MaskPlane{};
    YipFrame info;
    int depth = 0;
    if (!GetYipFrameInfo(file, archive, &info, &depth, frame, 1) || depth != 8) return 0;
    MaskPlane plane;
    if (!AllocateMaskPlane(info.width, info.height, false, plane)) return 0;
    YipFrame got;
    const size_t n = size_t(info.width) * size_t(info.height);
    // Every byte of the plane must come from the file (it was read twice).
    if (!LoadYipMask(file, archive, &got, plane.plane, n, frame, tone) || got.width != info.width ||
        got.height != info.height)
        return 0;
    *out = std::move(plane);
    return 1;
}

AlignedBuffer& InitAlignedBuffer(AlignedBuffer& buffer, int32_t size) {
    buffer.size = 0;
    buffer.raw.reset();
    buffer.aligned = nullptr;
    if (size < 0) return buffer;
    buffer.raw.reset(new (std::nothrow) uint8_t[size_t(size) + 15]);
    if (!buffer.raw) return buffer;
    const auto addr = reinterpret_cast<uintptr_t>(buffer.raw.get());
    buffer.aligned = buffer.raw.get() + ((16 - (addr & 15)) & 15);
    std::memset(buffer.aligned, 0, size_t(size));
    buffer.size = size;
    return buffer;
}

int32_t LoadSystemPicture(const char* name, int32_t slot) {
    return LoadImageToSlot(name, slot, 1, FindPictureArchive(name), 0);
}

int32_t LoadSystemMask(const char* name, MaskPlane* out) {
    return LoadMaskPlane(1, FindPictureArchive(name), name, out);
}

int32_t ReloadSlotFromSource(int32_t slot, const SlotSource& source) {
    if (!IsSlotNumber(slot)) return 0;
    // A copy: the loaders rewrite the record while they work.
    const SlotSource src = source;
    if (!src.fileName[0]) return 1;
    if (src.kind == 1) return LoadImageFramesToSlot(slot, src.frameMask, src.archive, src.fileName, src.tone);
    // A kind-0 record of odd width can only come from LoadImageToSlotWithInfo
    // (the odd-width refusal forgets its record): reload it the way it was
    // loaded, or one such picture would fail every restore of the device.
    YipPlanes pic;
    return LoadFrameToSlot(src.fileName, slot, src.frame, src.archive, src.tone, false, pic);
}

}  // namespace hs
