// hstool yip: image containers from PNG pictures, and back.
#include "tools/command.h"

#include "host/paths.h"
#include "platform/yip.h"
#include "tools/writers/yip_writer.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace hs;

// "IN.png" or "IN.png@X,Y" or "IN.png@X,Y,key": a frame and where it lies over frame 1.
bool SplitPlacement(const std::string& arg, std::string* path, YipSourceFrame* place, std::string* error) {
    const size_t at = arg.rfind('@');
    *path = arg;
    if (at == std::string::npos) return true;
    *path = arg.substr(0, at);
    const std::string spec = arg.substr(at + 1);
    int x = 0, y = 0, used = 0;
    // %n stores how many characters were read and does not count towards the result of 2. For
    // "10,-4,key" it gives 5, which leaves ",key" as the tail.
    if (std::sscanf(spec.c_str(), "%d,%d%n", &x, &y, &used) != 2) {
        *error = "bad placement '" + spec + "' (want X,Y or X,Y,key)";
        return false;
    }
    const std::string tail = spec.substr(size_t(used));
    if (tail == ",key")
        place->keyFlag = 1;
    else if (!tail.empty()) {
        *error = "bad placement '" + spec + "' (want X,Y or X,Y,key)";
        return false;
    }
    place->x = x;
    place->y = y;
    return true;
}

// Works in two passes: the first reads every picture and its placement, the second converts them.
// The split is needed because the container's bit depth depends on whether the pictures have
// palettes, which is known only after the last one is read.
int FromPng(const hstool::Args& args, bool yapf) {
    bool mask = false;
    std::vector<std::string> files;
    for (const auto& a : args) {
        // In yap mode --mask is not an option and is taken as a file name.
        if (a == "--mask" && !yapf)
            mask = true;
        else
            files.push_back(a);
    }
    // files[0] is the output, so at least one picture must follow it.
    if (files.size() < 2) return hstool::Fail(yapf ? "usage: hstool yap from-png OUT.yap IN.png[@X,Y]..."
                                                   : "usage: hstool yip from-png OUT.yip IN.png[@X,Y[,key]]... [--mask]");
    std::vector<YipSourceFrame> frames;
    int palettes = 0;
    std::vector<PngPicture> pictures;
    std::vector<YipSourceFrame> places;
    for (size_t i = 1; i < files.size(); ++i) {
        std::string path, error;
        YipSourceFrame place;
        if (!SplitPlacement(files[i], &path, &place, &error)) return hstool::Fail(error);
        PngPicture png;
        if (!ReadPngFile(path, &png, &error)) return hstool::Fail(error);
        palettes += png.isPalette ? 1 : 0;
        pictures.push_back(std::move(png));
        places.push_back(place);
    }
    // Palette pictures make an 8-bit container; it cannot mix with 24-bit frames.
    const bool eightBit = !yapf && !mask && palettes > 0;
    // With eightBit set, every picture must have a palette; one true-colour picture makes the
    // counts differ. With --mask or yap the kinds may be mixed, since eightBit is then false.
    if (eightBit && palettes != int(pictures.size()))
        return hstool::Fail("palette and true-colour pictures cannot share one container");
    for (size_t i = 0; i < pictures.size(); ++i) {
        YipSourceFrame f = yapf ? YapfFrameFromPng(pictures[i])
                         : mask ? MaskFrameFromPng(pictures[i])
                         : eightBit ? FrameFromPngPalette(pictures[i])
                                    : FrameFromPngRgb(pictures[i]);
        // places runs parallel to pictures, so index i joins a frame with the placement from the
        // same argument.
        f.x = places[i].x;
        f.y = places[i].y;
        f.keyFlag = places[i].keyFlag;
        frames.push_back(std::move(f));
    }
    std::vector<uint8_t> out;
    std::string error;
    // Masks and palette pictures are declared as 8-bit. The rest, YAPF included, are declared as
    // 24-bit although YAPF frames also carry alpha.
    if (!BuildYipContainer(yapf ? kYapfTag : kYipfTag, uint16_t(mask || eightBit ? 8 : 24), frames, &out, &error))
        return hstool::Fail(error);
    if (!WriteFileAtomic(files[0], out, &error)) return hstool::Fail(error);
    return 0;
}

// Reports its own failure through Fail, so callers just return 1 and print nothing more.
bool OpenContainer(const std::string& path, YipFile* file) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, size_t(1) << 30)) {
        hstool::Fail("cannot read " + path);
        return false;
    }
    *file = OpenYipBytes(std::move(bytes));
    if (file->error != 0) {
        hstool::Fail(path + ": not a usable image container (error " + std::to_string(file->error) + ")");
        return false;
    }
    return true;
}

int Info(const hstool::Args& args) {
    if (args.size() != 1) return hstool::Fail("usage: hstool yip info IN.yip");
    YipFile file;
    if (!OpenContainer(args[0], &file)) return 1;
    std::printf("%s, %u frame(s), bit depth %u\n", file.tag == kYapfTag ? "YAPF" : "YIPF", file.frameCount,
                file.bitDepth);
    // Frames are numbered from 1, as to-png expects them. A frame at or beyond readableFrames is
    // still listed, with a note that its data lies past the end of the file.
    for (size_t i = 0; i < file.frames.size(); ++i) {
        const YipFrame& f = file.frames[i];
        std::printf("frame %zu: %dx%d at (%d,%d) key %u packed %u%s\n", i + 1, f.width, f.height, f.x, f.y,
                    f.keyFlag, f.packedSize, i < file.layout.readableFrames ? "" : " (past the end of the file)");
    }
    return 0;
}

int ToPng(const hstool::Args& args) {
    if (args.size() != 3) return hstool::Fail("usage: hstool yip to-png IN.yip FRAME OUT.png (FRAME from 1)");
    YipFile file;
    if (!OpenContainer(args[0], &file)) return 1;
    // atoi gives 0 for text that is not a number, which the test for frame < 1 turns away.
    const int frame = std::atoi(args[1].c_str());
    if (frame < 1 || frame > int(file.frameCount)) return hstool::Fail("no frame " + args[1]);
    std::vector<uint8_t> planes;
    uint8_t palette[kYipPaletteSize] = {};
    // The command counts frames from 1 and the decoder from 0, hence frame - 1.
    if (!DecodeYipBody(file.bytes.data(), file.bytes.size(), file.layout, size_t(frame - 1), planes, palette))
        return hstool::Fail("frame " + args[1] + " is damaged");
    const YipFrame& f = file.frames[size_t(frame - 1)];
    const size_t n = size_t(f.width) * size_t(f.height);
    std::vector<uint8_t> png;
    bool ok;
    if (file.layout.hasPalette()) {
        // Palette entries take four bytes in the order blue, green, red and one unused here; the
        // PNG wants three in the order red, green, blue. Entry 1 is thus read from bytes 6, 5 and
        // 4.
        std::vector<uint8_t> rgb(256 * 3);
        for (int e = 0; e < 256; ++e) {
            rgb[3 * e] = palette[4 * e + 2];
            rgb[3 * e + 1] = palette[4 * e + 1];
            rgb[3 * e + 2] = palette[4 * e];
        }
        ok = EncodePngPalette(f.width, f.height, planes.data(), rgb, &png);
    } else {
        const int channels = file.tag == kYapfTag ? 4 : 3;
        std::vector<uint8_t> px(n * size_t(channels));
        // The decoded planes lie one after another, n bytes each, and are woven into pixels here.
        // In a 2x2 picture n is 4, so pixel 1 of a 24-bit frame takes red from byte 9, green from
        // 5 and blue from 1. With alpha first, a YAPF pixel 1 takes alpha from 1, red from 5,
        // green from 9 and blue from 13.
        for (size_t i = 0; i < n; ++i) {
            uint8_t* p = &px[i * size_t(channels)];
            if (channels == 4) {  // alpha, red, green, blue planes
                p[0] = planes[n + i];
                p[1] = planes[2 * n + i];
                p[2] = planes[3 * n + i];
                p[3] = planes[i];
            } else {  // blue, green, red planes
                p[0] = planes[2 * n + i];
                p[1] = planes[n + i];
                p[2] = planes[i];
            }
        }
        ok = EncodePngRgb(f.width, f.height, px.data(), channels, &png);
    }
    std::string error;
    if (!ok) return hstool::Fail("cannot encode the PNG");
    if (!WriteFileAtomic(args[2], png, &error)) return hstool::Fail(error);
    return 0;
}

int RunYip(const hstool::Args& args) {
    if (args.empty()) return hstool::Fail("usage: hstool yip from-png|to-png|info ...");
    const hstool::Args rest(args.begin() + 1, args.end());
    if (args[0] == "from-png") return FromPng(rest, false);
    if (args[0] == "to-png") return ToPng(rest);
    if (args[0] == "info") return Info(rest);
    return hstool::Fail("unknown yip action '" + args[0] + "'");
}

// Shares FromPng with yip; the true flag selects the YAPF tag and frame conversion. Reading such a
// container back goes through "yip to-png", which tells the two kinds apart by their tag.
int RunYap(const hstool::Args& args) {
    if (args.empty() || args[0] != "from-png") return hstool::Fail("usage: hstool yap from-png OUT.yap IN.png...");
    return FromPng(hstool::Args(args.begin() + 1, args.end()), true);
}

}  // namespace

HSTOOL_COMMAND(yip, "image containers: from-png OUT IN.png[@X,Y[,key]]... [--mask], to-png IN FRAME OUT, info IN",
               RunYip);
HSTOOL_COMMAND(yap, "alpha picture containers: from-png OUT IN.png...", RunYap);
