/*
 * Turns PNG files into planar frames and packs such frames into a container held in memory. On the
 * way in, bytes go through DecodePngBytes to a PngPicture, one of the frame makers splits its
 * pixels into planes, and BuildYipContainer checks, compresses and lays out the frames. Reading
 * uses libpng's row interface, whose errors jump back to a setjmp point, so the jumping steps sit
 * in small functions apart from the vectors. Writing PNG files uses libpng's simpler png_image
 * interface instead.
 */
#include "tools/writers/yip_writer.h"

#include "host/bytes.h"
#include "host/paths.h"
#include "platform/lzss.h"
#include "platform/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace hs {

// Works in two passes: the first checks and compresses each frame while writing its 24-byte
// record, the second appends the palettes and bodies, so all records precede all bodies. `out` is
// assigned only at the end and keeps its old content on failure.
bool BuildYipContainer(uint32_t tag, uint16_t bitDepth, const std::vector<YipSourceFrame>& frames,
                       std::vector<uint8_t>* out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (tag != kYipfTag && tag != kYapfTag) return fail("unknown container tag");
    if (tag == kYipfTag && bitDepth != 8 && bitDepth != 24) return fail("a picture container is 8 or 24 bits");
    // The count is stored in 16 bits, hence the upper limit of 65,535.
    if (frames.empty() || frames.size() > 0xFFFF) return fail("a container holds 1 to 65535 frames");
    if (tag == kYapfTag) bitDepth = 32;
    const bool palette = tag == kYipfTag && bitDepth == 8;
    const size_t planes = tag == kYapfTag ? 4 : (palette ? 1 : 3);
    ByteWriter w;
    w.u32(tag);
    w.u16(uint16_t(frames.size()));
    w.u16(bitDepth);
    // Kept until the second pass, because a record needs its body's compressed size before any
    // body may be written.
    std::vector<std::vector<uint8_t>> bodies;
    for (size_t i = 0; i < frames.size(); ++i) {
        const YipSourceFrame& f = frames[i];
        if (!YipFrameSizeOk(f.width, f.height))
            return fail("frame " + std::to_string(i + 1) + " has an unusable size");
        // A 2 x 3 frame needs 18 bytes at 24 bits, 6 at 8 bits and 24 in a "YAPF" container.
        if (f.planes.size() != size_t(f.width) * size_t(f.height) * planes)
            return fail("frame " + std::to_string(i + 1) + " has the wrong number of plane bytes");
        if (palette && !f.palette.empty() && f.palette.size() != kYipPaletteSize)
            return fail("frame " + std::to_string(i + 1) + " has a palette that is not 1,024 bytes");
        bodies.push_back(EncodeLzss(f.planes.data(), f.planes.size()));
        if (bodies.back().size() > 0xFFFFFFFFu) return fail("frame body too large");
        w.i32(f.width);
        w.i32(f.height);
        w.i32(f.x);
        w.i32(f.y);
        w.u32(f.keyFlag);
        // Counts the compressed body only; the 1,024 palette bytes in front of an 8-bit body are
        // not included.
        w.u32(uint32_t(bodies.back().size()));
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        if (palette) {
            if (frames[i].palette.empty())
                w.zeros(kYipPaletteSize);
            else
                w.bytes(frames[i].palette.data(), kYipPaletteSize);
        }
        w.bytes(bodies[i].data(), bodies[i].size());
    }
    *out = std::move(w.buffer());
    return true;
}

// ---- PNG files -------------------------------------------------------------

namespace {

// Lives in the caller of the setjmp functions, so what they stored is still there after an error
// jump. `plte` points into memory owned by `info` and dies with it.
struct Decode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngMemorySource src{};
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0;
    bool trns = false;
    png_colorp plte = nullptr;
    int plteCount = 0;
};

// A libpng error in here lands at the setjmp a second time and returns false. No local with a
// destructor may be added, since the jump would skip it.
bool DecodeHeader(Decode* d) {
    if (setjmp(png_jmpbuf(d->png))) return false;
    png_read_info(d->png, d->info);
    d->w = png_get_image_width(d->png, d->info);
    d->h = png_get_image_height(d->png, d->info);
    d->depth = png_get_bit_depth(d->png, d->info);
    d->colour = png_get_color_type(d->png, d->info);
    d->trns = png_get_valid(d->png, d->info, PNG_INFO_tRNS) != 0;
    if (d->colour == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(d->png, d->info, &d->plte, &d->plteCount);
    return true;
}

// Rows of indices (palette images, packed depths spread to bytes) or RGBA8.
bool DecodeRows(Decode* d, bool indices, png_bytepp rows) {
    // Set again because the point DecodeHeader set became invalid when that function returned.
    if (setjmp(png_jmpbuf(d->png))) return false;
    if (indices) {
        // Indices of 1, 2 or 4 bits get a byte each: a 4-bit pair 0x3A becomes 3 and 10.
        png_set_packing(d->png);
    } else {
        // Together these four bring every colour type to 4 bytes a pixel, the row size DecodeOnce
        // allocates. The 0xFF alpha is added only where expansion left no alpha channel.
        png_set_expand(d->png);
        png_set_strip_16(d->png);
        png_set_gray_to_rgb(d->png);
        png_set_add_alpha(d->png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(d->png);
    // Must follow all the png_set calls, as it fixes the row layout they ask for.
    png_read_update_info(d->png, d->info);
    png_read_image(d->png, rows);
    // Reads on to the end chunk, so a file cut off after its pixels fails too.
    png_read_end(d->png, nullptr);
    return true;
}

// One complete read with its own libpng state, filling either `indices` and `paletteRgb` or
// `rgba`. After a failure `out` may already hold the size, flags and some pixels.
bool DecodeOnce(const std::vector<uint8_t>& bytes, bool indices, PngPicture* out, std::string* error) {
    Decode d;
    d.src = {bytes.data(), bytes.size(), 0};
    d.png = CreatePngMemoryReader(&d.src);
    if (d.png) d.info = png_create_info_struct(d.png);
    if (!d.png || !d.info) {
        png_destroy_read_struct(d.png ? &d.png : nullptr, nullptr, nullptr);
        if (error) *error = "libpng could not start";
        return false;
    }
    bool ok = DecodeHeader(&d);
    // A value above 0x7FFFFFFF is replaced by 0 so that the cast cannot make it negative.
    if (ok && !YipFrameSizeOk(int32_t(d.w > 0x7FFFFFFF ? 0 : d.w), int32_t(d.h > 0x7FFFFFFF ? 0 : d.h))) {
        if (error) *error = "picture size out of range";
        ok = false;
    } else if (!ok) {
        if (error) *error = "not a readable PNG file";
    }
    if (ok) {
        out->width = int32_t(d.w);
        out->height = int32_t(d.h);
        out->isPalette = d.colour == PNG_COLOR_TYPE_PALETTE;
        out->isGrey = (d.colour & PNG_COLOR_MASK_COLOR) == 0;
        out->hasAlpha = (d.colour & PNG_COLOR_MASK_ALPHA) != 0 || d.trns;
        // Copied now, since the palette is freed with `info` below.
        if (indices && d.plte) out->paletteRgb.assign(reinterpret_cast<uint8_t*>(d.plte),
                                                      reinterpret_cast<uint8_t*>(d.plte) + 3 * d.plteCount);
        std::vector<uint8_t>& pixels = indices ? out->indices : out->rgba;
        const size_t bpp = indices ? 1 : 4;
        pixels.assign(size_t(d.w) * size_t(d.h) * bpp, 0);
        // The row pointers and pixels belong to this function, so an error jump inside DecodeRows
        // skips no destructor.
        std::vector<png_bytep> rows(d.h);
        for (size_t y = 0; y < d.h; ++y) rows[y] = pixels.data() + y * size_t(d.w) * bpp;
        ok = DecodeRows(&d, indices, rows.data());
        if (!ok && error) *error = "the PNG file is damaged";
    }
    png_destroy_read_struct(&d.png, &d.info, nullptr);
    return ok;
}

// The first call, without a buffer, only finds the size; the second writes and reports the bytes
// used. A row stride of 0 means tightly packed rows.
bool EncodeImage(png_image& image, const void* pixels, const void* colormap, std::vector<uint8_t>* out) {
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap)) return false;
    out->assign(size, 0);
    if (!png_image_write_to_memory(&image, out->data(), &size, 0, pixels, 0, colormap)) return false;
    out->resize(size);
    return true;
}

YipSourceFrame BlankFrame(const PngPicture& png, size_t planes) {
    YipSourceFrame f;
    f.width = png.width;
    f.height = png.height;
    f.planes.assign(size_t(png.width) * size_t(png.height) * planes, 0);
    return f;
}

}  // namespace

// Palette pictures are read twice, because one read delivers either expanded colours or raw
// indices. The second pass leaves `rgba` from the first in place.
bool DecodePngBytes(const std::vector<uint8_t>& bytes, PngPicture* out, std::string* error) {
    *out = PngPicture{};
    if (!DecodeOnce(bytes, false, out, error)) return false;
    if (out->isPalette && !DecodeOnce(bytes, true, out, error)) return false;
    return true;
}

bool ReadPngFile(const std::string& utf8Path, PngPicture* out, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(utf8Path, bytes, size_t(1) << 28)) {
        if (error) *error = "cannot read " + utf8Path;
        return false;
    }
    std::string why;
    if (!DecodePngBytes(bytes, out, &why)) {
        if (error) *error = utf8Path + ": " + why;
        return false;
    }
    return true;
}

// Any channel count other than 4 is taken as 3 bytes a pixel.
bool EncodePngRgb(int32_t width, int32_t height, const uint8_t* rgb, int channels, std::vector<uint8_t>* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    return EncodeImage(image, rgb, nullptr, out);
}

bool EncodePngPalette(int32_t width, int32_t height, const uint8_t* indices, const std::vector<uint8_t>& paletteRgb,
                      std::vector<uint8_t>* out) {
    // Bytes beyond the last whole triple are ignored: 7 bytes give 2 entries.
    const size_t entries = paletteRgb.size() / 3;
    if (entries == 0 || entries > 256) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = png_uint_32(entries);
    return EncodeImage(image, indices, paletteRgb.data(), out);
}

// Splits interleaved pixels into three planes of n bytes. With n = 2, pixel 1 of red 10, green 20,
// blue 30 puts 30 at byte 1, 20 at 3 and 10 at 5.
YipSourceFrame FrameFromPngRgb(const PngPicture& png) {
    YipSourceFrame f = BlankFrame(png, 3);
    const size_t n = size_t(png.width) * size_t(png.height);
    for (size_t i = 0; i < n; ++i) {
        f.planes[i] = png.rgba[4 * i + 2];
        f.planes[n + i] = png.rgba[4 * i + 1];
        f.planes[2 * n + i] = png.rgba[4 * i];
    }
    return f;
}

// For a picture without a palette `indices` is empty, and BuildYipContainer then refuses the frame
// for its plane size.
YipSourceFrame FrameFromPngPalette(const PngPicture& png) {
    YipSourceFrame f = BlankFrame(png, 1);
    f.planes = png.indices;
    f.palette.assign(kYipPaletteSize, 0);
    // Entry 2 moves from bytes 6 to 8 to bytes 8 to 10 with red and blue swapped; the fourth byte
    // and missing entries stay 0.
    for (size_t e = 0; e < png.paletteRgb.size() / 3 && e < 256; ++e) {
        f.palette[4 * e] = png.paletteRgb[3 * e + 2];
        f.palette[4 * e + 1] = png.paletteRgb[3 * e + 1];
        f.palette[4 * e + 2] = png.paletteRgb[3 * e];
    }
    return f;
}

YipSourceFrame MaskFrameFromPng(const PngPicture& png) {
    YipSourceFrame f = BlankFrame(png, 1);
    const size_t n = size_t(png.width) * size_t(png.height);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &png.rgba[4 * i];
        // The weights add up to 1000, so a grey pixel keeps its value and white gives 255; pure
        // red gives 76, rounded down. The choice is made for the whole picture, so a fully opaque
        // alpha channel yields 255 everywhere.
        f.planes[i] = png.hasAlpha ? p[3] : uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
    }
    f.palette.assign(kYipPaletteSize, 0);
    for (int v = 0; v < 256; ++v) f.palette[4 * v] = f.palette[4 * v + 1] = f.palette[4 * v + 2] = uint8_t(v);
    return f;
}

// A picture without transparency gets an alpha plane of 255, which decoding filled in.
YipSourceFrame YapfFrameFromPng(const PngPicture& png) {
    YipSourceFrame f = BlankFrame(png, 4);
    const size_t n = size_t(png.width) * size_t(png.height);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &png.rgba[4 * i];
        f.planes[i] = p[3];
        f.planes[n + i] = p[0];
        f.planes[2 * n + i] = p[1];
        f.planes[3 * n + i] = p[2];
    }
    return f;
}

}  // namespace hs
