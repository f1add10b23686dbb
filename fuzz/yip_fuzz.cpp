// The image container through every reader, from a loose file and from an
// archive member: the frame queries, the picture and mask readers with
// buffers of the size asked for (and, the second time, one byte short), the
// open-container decoder into 8, 16 and 32-bit textures with a clip
// rectangle, the slot loaders of a memory render device and their reload
// after a device loss.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "platform/render_device.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "platform/yip.h"

using namespace hs;

namespace {

// Frames of more pixels than this are skipped where the target would have to
// make the buffer itself (the readers refuse larger ones on their own).
constexpr int64_t kMaxTargetPixels = int64_t(1) << 22;

void ReadEveryWay(const char* archive, const char* name, int tone, const fuzz::Bytes& clipBytes) {
    const int count = GetYipFrameCount(archive, name);
    // Frames 1 and 2 (the first and the first laid over it), the last, and
    // one on each side of the range.
    for (int frame : {0, 1, 2, count, count + 1}) {
        if (frame == count && count <= 2) continue;
        YipFrame f;
        int depth = 0;
        for (int noPng : {0, 1}) {
            if (!GetYipFrameInfo(name, archive, &f, &depth, frame, noPng)) continue;
            if (!YipFrameSizeOk(f.width, f.height)) __builtin_trap();
            const int64_t pixels = int64_t(f.width) * f.height;
            if (pixels > kMaxTargetPixels) continue;
            std::vector<uint8_t> planes(size_t(pixels) * 3);
            YipFrame got;
            (void)LoadYipImage(name, &got, archive, planes.data(), planes.size() - noPng, frame, tone);
            (void)LoadYipMask(name, archive, &got, planes.data(), size_t(pixels), frame, tone);
        }
        YipPicture pic;
        if (LoadYipPicture(name, archive, frame, tone, pic) &&
            pic.planes.size() != size_t(pic.frame.width) * size_t(pic.frame.height) * 3)
            __builtin_trap();
    }

    YipFile file = OpenYipFile(archive, name);
    const uint32_t argb8888[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    const uint32_t argb4444[4] = {0xF000u, 0x0F00u, 0x00F0u, 0x000Fu};
    for (int index = 0; index < std::min<int>(file.frameCount, 4); ++index) {
        int w = 0, h = 0;
        uint32_t key = 0;
        if (!GetYipFrameSize(file, index, &w, &h, &key) || int64_t(w) * h > kMaxTargetPixels) continue;
        std::vector<uint8_t> texture(size_t(w) * size_t(h) * 4);
        fuzz::InputSplitter clip(clipBytes.data(), clipBytes.size());
        YipRect rect{int32_t(clip.Word()) % 64 - 8, int32_t(clip.Word()) % 64 - 8, int32_t(clip.Word() % 4096),
                     int32_t(clip.Word() % 4096)};
        (void)DecodeYipFrame(argb8888, index, file, texture.data(), w * 4, nullptr, 32, texture.size());
        (void)DecodeYipFrame(argb4444, index, file, texture.data(), w * 2, &rect, 16, texture.size());
        (void)DecodeYipFrame(nullptr, index, file, texture.data(), w, nullptr, 8, texture.size());
        (void)DecodeYipFrame(argb8888, index, file, texture.data(), w * 4, nullptr, 32, texture.size() / 2);
    }
    CloseYipFile(file);

    (void)LoadImageToSlot(name, 40, 1, archive, tone);
    (void)LoadImageFramesToSlot(41, 0x7u, archive, name, tone);
    YipFrame record;
    int bitDepth = 0;
    if (LoadImageToSlotWithInfo(name, 42, 2, &record, &bitDepth, archive) &&
        !YipFrameSizeOk(record.width, record.height))
        __builtin_trap();
    // What a lost device does: each slot loaded again from the record its
    // load left.
    for (int32_t slot : {40, 41, 42}) (void)ReloadSlotFromSource(slot, g_surfaceSlots.sources[slot]);
    MaskPlane mask;
    (void)LoadMaskPlane(1, archive, name, &mask);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool device = (fuzz::Folder(), CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 0) == 1);
    if (!device) __builtin_trap();
    const fuzz::Bytes bytes(data, data + size);
    fuzz::WriteFile("f.yip", bytes);
    fuzz::WriteArchive("CHIP.ARC", {{"f.yip", bytes}});
    const int tone = int(size % 21);
    const fuzz::Bytes clip(data + size - std::min<size_t>(size, 16), data + size);
    ReadEveryWay(nullptr, "f.yip", tone, clip);
    ReadEveryWay("CHIP.ARC", "f.yip", tone, clip);
    return 0;
}
