// hstool fil: a packed weather clip mask from a picture.
#include "tools/command.h"

#include "host/paths.h"
#include "tools/writers/small_data_writer.h"
#include "tools/writers/yip_writer.h"

namespace {

// Reads a PNG, reduces its RGBA pixels to clip bits and writes them as a packed file, stopping at
// the first step that fails.
int RunFil(const hstool::Args& args) {
    if (args.size() != 2) return hstool::Fail("usage: hstool fil OUT.fil IN.png (white keeps weather out)");
    hs::PngPicture png;
    std::string error;
    if (!hs::ReadPngFile(args[1], &png, &error)) return hstool::Fail(error);
    std::vector<uint8_t> out;
    // The bits carry no size of their own here, so BuildPackedFile must get the same width and
    // height.
    const auto bits = hs::ClipBitsFromRgba(png.width, png.height, png.rgba);
    if (!hs::BuildPackedFile(uint32_t(png.width), uint32_t(png.height), bits, &out, &error)) return hstool::Fail(error);
    if (!hs::WriteFileAtomic(args[0], out, &error)) return hstool::Fail(error);
    return 0;
}

}  // namespace

HSTOOL_COMMAND(fil, "weather clip mask: OUT.fil IN.png", RunFil);
