// The PNG that replaces frame 1 of a picture: read by itself (header only
// and whole), split into planes, and met through the readers of a container
// of the same stem in the same archive.
#include "fuzz/fuzz_support.h"
#include "platform/png_replace.h"
#include "platform/yip.h"
#include "tools/writers/yip_writer.h"

using namespace hs;

namespace {

fuzz::Bytes SmallContainer() {
    YipSourceFrame f;
    f.width = 3;
    f.height = 2;
    f.planes.assign(18, 0x40);
    fuzz::Bytes out;
    std::string error;
    if (!BuildYipContainer(kYipfTag, 24, {f}, &out, &error)) __builtin_trap();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Bytes container = SmallContainer();
    const PngImage head = ReadPngImage(data, size, true);
    PngImage png = ReadPngImage(data, size, false);
    if (png.error == 0) {
        if (png.width != head.width || png.height != head.height) __builtin_trap();
        if (png.pixels.size() != size_t(png.stride) * size_t(png.height)) __builtin_trap();
        std::vector<uint8_t> planes(size_t(png.width) * size_t(png.height) * 3);
        SplitPngPlanes(png, planes.data());
    }
    ClosePngImage(png);

    fuzz::WriteArchive("CHIP.ARC", {{"p.yip", container}, {"p.png", fuzz::Bytes(data, data + size)}});
    YipFrame f;
    int depth = 0;
    (void)GetYipFrameInfo("p.yip", "CHIP.ARC", &f, &depth, 1, 0);
    YipPicture pic;
    if (LoadYipPicture("p.yip", "CHIP.ARC", 1, 3, pic) &&
        pic.planes.size() != size_t(pic.frame.width) * size_t(pic.frame.height) * 3)
        __builtin_trap();
    (void)OpenPngImage("CHIP.ARC", "p.png", false);
    return 0;
}
