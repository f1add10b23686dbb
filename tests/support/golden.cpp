/*
 * Compares a surface with a stored PNG, or rewrites that PNG when the environment asks for it.
 * MatchesGolden first turns the surface into plain RGB bytes, so the comparison does not depend on
 * the pixel layout. It then checks in order that the golden can be read, that the sizes agree and
 * that few enough pixels differ. Each of these failures saves the actual picture under
 * GoldenActualPath before it is reported.
 */
#include "tests/support/golden.h"

#include "tools/writers/yip_writer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hs::testing {
namespace {

std::string GoldenPath(const std::string& name) { return std::string(HS_SOURCE_DIR) + "/tests/golden/" + name + ".png"; }

std::vector<uint8_t> RgbOf(const Surface& s) {
    std::vector<uint8_t> rgb(size_t(s.width) * size_t(s.height) * 3);
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            uint8_t r, g, b;
            PixelToRgb(s.format, s.GetPixel(x, y), r, g, b);
            // Rows are packed without padding, three bytes a pixel: in a picture 800 wide, pixel
            // (2, 1) starts at byte (800 + 2) * 3 = 2406.
            uint8_t* p = &rgb[(size_t(y) * size_t(s.width) + size_t(x)) * 3];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    return rgb;
}

bool WritePng(const std::string& path, int32_t w, int32_t h, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> png;
    if (!EncodePngRgb(w, h, rgb.data(), 3, &png)) return false;
    // The stream does not create folders, so the parent must exist before the file is opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(out);
}

}  // namespace

// The values are raw, not converted to RGB, so two results compare meaningfully only when both
// surfaces share a pixel format.
std::vector<uint32_t> Pixels(const Surface& surface) {
    std::vector<uint32_t> out;
    out.reserve(size_t(surface.width) * size_t(surface.height));
    for (int32_t y = 0; y < surface.height; ++y)
        for (int32_t x = 0; x < surface.width; ++x) out.push_back(surface.GetPixel(x, y));
    return out;
}

std::string GoldenActualPath(const std::string& name) {
    return (std::filesystem::path(HS_HSTOOL).parent_path() / "golden-actual" / (name + ".png")).string();
}

::testing::AssertionResult MatchesGolden(const Surface& surface, const std::string& name, int tolerance,
                                         double outliers) {
    const std::vector<uint8_t> actual = RgbOf(surface);
    const char* update = std::getenv("HS_UPDATE_GOLDEN");
    // Only the first character counts: "1" turns updating on, while "0", an empty value or no
    // variable leads to the comparison.
    if (update && *update == '1') {
        WritePng(GoldenPath(name), surface.width, surface.height, actual);
        return ::testing::AssertionSuccess() << "golden " << name << " written";
    }
    const std::string actualPath = GoldenActualPath(name);
    PngPicture golden;
    std::string error;
    if (!ReadPngFile(GoldenPath(name), &golden, &error)) {
        WritePng(actualPath, surface.width, surface.height, actual);
        return ::testing::AssertionFailure() << "no golden picture " << GoldenPath(name) << " (" << error
                                             << "); the actual picture is in " << actualPath;
    }
    // The loop below indexes both pictures with the surface's width and height, so unequal sizes
    // must stop here.
    if (golden.width != surface.width || golden.height != surface.height) {
        WritePng(actualPath, surface.width, surface.height, actual);
        return ::testing::AssertionFailure() << "golden " << name << " is " << golden.width << "x" << golden.height
                                             << ", the picture " << surface.width << "x" << surface.height
                                             << "; actual in " << actualPath;
    }
    const size_t pixels = size_t(surface.width) * size_t(surface.height);
    // The fraction is cut off: a share of 0.015 of 100 pixels allows 1, and the default of 0.0
    // allows none.
    const size_t allowed = size_t(outliers * double(pixels));
    size_t off = 0;
    std::ostringstream first;
    for (int32_t y = 0; y < surface.height; ++y)
        for (int32_t x = 0; x < surface.width; ++x) {
            const size_t i = size_t(y) * size_t(surface.width) + size_t(x);
            const uint8_t* a = &actual[i * 3];
            // The golden holds four bytes a pixel and the actual picture three; the golden's
            // fourth byte is not compared.
            const uint8_t* g = &golden.rgba[i * 4];
            bool differs = false;
            // One channel over the limit is enough, and a pixel counts once however many channels
            // are off. With a tolerance of 3, 100 against 103 passes and 100 against 104 does not.
            for (int c = 0; c < 3; ++c) differs |= std::abs(int(a[c]) - int(g[c])) > tolerance;
            if (!differs) continue;
            if (off++ == 0)
                first << "first at (" << x << ", " << y << "): actual rgb(" << int(a[0]) << "," << int(a[1]) << ","
                      << int(a[2]) << "), golden rgb(" << int(g[0]) << "," << int(g[1]) << "," << int(g[2]) << ")";
        }
    // Exactly the allowed number still passes.
    if (off > allowed) {
        WritePng(actualPath, surface.width, surface.height, actual);
        return ::testing::AssertionFailure() << "picture differs from golden " << name << " in " << off << " pixels ("
                                             << allowed << " allowed), " << first.str() << "; actual in " << actualPath;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace hs::testing
