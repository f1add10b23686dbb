// Golden 8-bit planes kept as grey PNG pictures beside the tests: reading,
// writing, and a comparison that names the first differing pixel and leaves
// the actual picture behind for a look.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace hs::testing {

struct GrayPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // rows of `width` bytes
};

inline bool WriteGrayPng(const std::string& path, const GrayPicture& p) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), 8, PNG_COLOR_TYPE_GRAY,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < p.height; ++y)
            png_write_row(png, const_cast<png_bytep>(p.pixels.data() + size_t(y) * size_t(p.width)));
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return ok;
}

inline bool ReadGrayPng(const std::string& path, GrayPicture& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, f);
        png_read_info(png, info);
        ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) == 8;
        if (ok) {
            out.width = int32_t(png_get_image_width(png, info));
            out.height = int32_t(png_get_image_height(png, info));
            out.pixels.assign(size_t(out.width) * size_t(out.height), 0);
            for (int32_t y = 0; y < out.height; ++y)
                png_read_row(png, out.pixels.data() + size_t(y) * size_t(out.width), nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

// Empty when the plane equals the golden picture; else what differs. With
// HS_UPDATE_GOLDEN set in the environment the golden picture is rewritten.
inline std::string CompareWithGolden(const std::string& goldenPath, const GrayPicture& actual) {
    if (std::getenv("HS_UPDATE_GOLDEN")) {
        if (!WriteGrayPng(goldenPath, actual)) return "cannot write " + goldenPath;
        return "";
    }
    GrayPicture golden;
    const std::string actualPath = "/tmp/" + goldenPath.substr(goldenPath.find_last_of('/') + 1) + ".actual.png";
    if (!ReadGrayPng(goldenPath, golden)) {
        WriteGrayPng(actualPath, actual);
        return "golden picture " + goldenPath + " is missing; actual written to " + actualPath;
    }
    if (golden.width != actual.width || golden.height != actual.height) {
        WriteGrayPng(actualPath, actual);
        return "size differs; actual written to " + actualPath;
    }
    for (int32_t y = 0; y < actual.height; ++y)
        for (int32_t x = 0; x < actual.width; ++x) {
            const size_t i = size_t(y) * size_t(actual.width) + size_t(x);
            if (golden.pixels[i] != actual.pixels[i]) {
                WriteGrayPng(actualPath, actual);
                return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + "): golden " +
                       std::to_string(golden.pixels[i]) + ", actual " + std::to_string(actual.pixels[i]) +
                       "; actual written to " + actualPath;
            }
        }
    return "";
}

}  // namespace hs::testing
