// Test fixtures for pictures: a temporary install folder made the working
// folder, archives written into it, and small containers and PNGs.
#pragma once

#include "host/paths.h"
#include "platform/archive_writer.h"
#include "platform/settings.h"
#include "platform/yip.h"
#include "platform/yip_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace hs::testing {

using Bytes = std::vector<uint8_t>;

// A fresh folder standing in for InstallDir (InstallType 1, so archive
// members come from it) and for the working folder; all restored afterwards.
class InstallFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/hs_pictures_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        savedFolder_ = WorkingFolder();
        savedSettings_ = g_settings;
        SetWorkingFolder(dir_);
        g_settings.InstallType = 1;
        std::strncpy(g_settings.InstallDir, dir_.c_str(), sizeof g_settings.InstallDir - 1);
        std::strncpy(g_settings.InstallSrc, "/nonexistent", sizeof g_settings.InstallSrc - 1);
    }
    void TearDown() override {
        SetWorkingFolder(savedFolder_);
        g_settings = savedSettings_;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const Bytes& bytes) { ASSERT_TRUE(WriteFileAtomic(Path(name), bytes)); }
    void WriteArc(const std::string& name, const std::vector<ArchiveSourceMember>& members) {
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(BuildArchive(members, &bytes, &error)) << error;
        Write(name, bytes);
    }

    std::string dir_;

private:
    std::string savedFolder_;
    GameSettings savedSettings_;
};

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
