// Test fixtures for pictures: small containers and PNGs, written into the
// temporary install folder of InstallFolderTest.
#pragma once

#include "platform/yip.h"
#include "tools/writers/yip_writer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hs::testing {

using Bytes = std::vector<uint8_t>;

// A frame of three planes (blue, green, red) whose bytes follow a pattern
// seeded by `seed`, so frames differ from one another.
inline YipSourceFrame PatternFrame24(int32_t w, int32_t h, int seed, int32_t x = 0, int32_t y = 0, uint32_t key = 0) {
    YipSourceFrame f;
    f.width = w;
    f.height = h;
    f.x = x;
    f.y = y;
    f.keyFlag = key;
    f.planes.resize(size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < f.planes.size(); ++i) f.planes[i] = uint8_t(i * 7 + size_t(seed) * 31 + (i >> 5));
    return f;
}

// An 8-bit frame: indices i % 256 and a palette whose entry e is
// (blue e ^ seed, green 255 - e, red seed).
inline YipSourceFrame PatternFrame8(int32_t w, int32_t h, int seed) {
    YipSourceFrame f;
    f.width = w;
    f.height = h;
    f.planes.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < f.planes.size(); ++i) f.planes[i] = uint8_t(i * 13 + size_t(seed));
    f.palette.assign(kYipPaletteSize, 0);
    for (int e = 0; e < 256; ++e) {
        f.palette[4 * e] = uint8_t(e ^ seed);
        f.palette[4 * e + 1] = uint8_t(255 - e);
        f.palette[4 * e + 2] = uint8_t(seed);
    }
    return f;
}

inline Bytes Container(uint32_t tag, uint16_t depth, const std::vector<YipSourceFrame>& frames) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(BuildYipContainer(tag, depth, frames, &out, &error)) << error;
    return out;
}

// An RGB PNG of w x h whose pixel (x, y) is (r, g, b) = (x * 40 + seed, y * 50, x ^ y ^ seed).
inline Bytes PatternPng(int32_t w, int32_t h, int seed, bool withAlpha = false) {
    const int ch = withAlpha ? 4 : 3;
    Bytes px(size_t(w) * size_t(h) * size_t(ch));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * size_t(ch)];
            p[0] = uint8_t(x * 40 + seed);
            p[1] = uint8_t(y * 50);
            p[2] = uint8_t(x ^ y ^ seed);
            if (withAlpha) p[3] = 200;
        }
    Bytes png;
    EXPECT_TRUE(EncodePngRgb(w, h, px.data(), ch, &png));
    return png;
}

}  // namespace hs::testing
