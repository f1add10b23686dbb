#include "platform/slot_loaders.h"

#include "host/paths.h"
#include "platform/render_device.h"
#include "platform/surface_slots.h"
#include "tools/writers/yip_writer.h"
#include "tests/support/picture_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace hs {
namespace {

using testing::Bytes;
using testing::Container;
using testing::PatternFrame24;
using testing::PatternFrame8;
using testing::PatternPng;

class SlotLoaderTest : public testing::InstallFolderTest {
protected:
    void SetUp() override {
        InstallFolderTest::SetUp();
        ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 0), 1);
    }
    void TearDown() override {
        ReleaseRenderDevice();
        InstallFolderTest::TearDown();
    }
    // The slot's pixel as (r, g, b).
    static void Rgb(int32_t slot, int32_t x, int32_t y, uint8_t& r, uint8_t& g, uint8_t& b) {
        Surface* s = SlotSurface(slot);
        ASSERT_NE(s, nullptr);
        PixelToRgb(s->format, s->GetPixel(x, y), r, g, b);
    }
    // Every pixel of the slot equals the frame's planes (blue, green, red).
    static void ExpectSlotShows(int32_t slot, const YipSourceFrame& f, int32_t atX = 0, int32_t atY = 0) {
        const size_t n = size_t(f.width) * size_t(f.height);
        for (int32_t y = 0; y < f.height; ++y)
            for (int32_t x = 0; x < f.width; ++x) {
                uint8_t r, g, b;
                Rgb(slot, atX + x, atY + y, r, g, b);
                const size_t i = size_t(y) * size_t(f.width) + size_t(x);
                ASSERT_EQ(b, f.planes[i]) << x << "," << y;
                ASSERT_EQ(g, f.planes[n + i]) << x << "," << y;
                ASSERT_EQ(r, f.planes[2 * n + i]) << x << "," << y;
            }
    }
    static Bytes SlotPixels(int32_t slot) {
        Surface* s = SlotSurface(slot);
        return s ? s->pixels : Bytes{};
    }
    // Runs hstool, the way the demo's pictures are made.
    void Hstool(const std::string& args) {
        const std::string cmd = std::string(HS_HSTOOL) + " " + args;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    Bytes Read(const std::string& name) {
        Bytes b;
        EXPECT_TRUE(ReadWholeFile(Path(name), b));
        return b;
    }
};

// PNG -> hstool -> container in an archive -> slot: the pixels are the PNG's.
TEST_F(SlotLoaderTest, RoundTripOfTrueColourAndPaletteFrames) {
    Write("rgb.png", PatternPng(6, 5, 3));
    Bytes pal;
    Bytes idx(8 * 3);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint8_t(i % 5);
    const Bytes paletteRgb = {0, 0, 0, 255, 0, 0, 10, 200, 30, 1, 2, 3, 250, 251, 252};
    ASSERT_TRUE(EncodePngPalette(8, 3, idx.data(), paletteRgb, &pal));
    Write("pal.png", pal);
    Hstool("yip from-png " + Path("rgb.yip") + " " + Path("rgb.png"));
    Hstool("yip from-png " + Path("pal.yip") + " " + Path("pal.png"));
    WriteArc("CHIP.ARC", {{"rgb.yip", Read("rgb.yip")}, {"pal.yip", Read("pal.yip")}});

    ASSERT_EQ(LoadImageToSlot("rgb.yip", 2040, 1, "CHIP.ARC", 0), 1);
    PngPicture src;
    std::string error;
    ASSERT_TRUE(ReadPngFile(Path("rgb.png"), &src, &error)) << error;
    ExpectSlotShows(2040, FrameFromPngRgb(src));

    ASSERT_EQ(LoadImageToSlot("pal.yip", 2041, 1, "CHIP.ARC", 0), 1);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            uint8_t r, g, b;
            Rgb(2041, x, y, r, g, b);
            const uint8_t* e = &paletteRgb[3 * idx[size_t(y * 8 + x)]];
            ASSERT_EQ(r, e[0]);
            ASSERT_EQ(g, e[1]);
            ASSERT_EQ(b, e[2]);
        }
    // And back out through the viewer.
    Hstool("yip to-png " + Path("pal.yip") + " 1 " + Path("back.png"));
    PngPicture back;
    ASSERT_TRUE(ReadPngFile(Path("back.png"), &back, &error)) << error;
    EXPECT_EQ(back.indices, idx);
    Hstool("yip to-png " + Path("rgb.yip") + " 1 " + Path("back.png"));
    ASSERT_TRUE(ReadPngFile(Path("back.png"), &back, &error)) << error;
    EXPECT_EQ(back.rgba, src.rgba);
}

TEST_F(SlotLoaderTest, RecordsTheReloadSourceAndTheColourKey) {
    WriteArc("CHIP.ARC", {{"a.yip", Container(kYipfTag, 24, {PatternFrame24(4, 2, 1), PatternFrame24(6, 2, 2)})}});
    ASSERT_EQ(LoadImageToSlot("a.yip", 2030, 2, "CHIP.ARC", 3), 1);
    const SlotSource& src = g_surfaceSlots.sources[2030];
    EXPECT_EQ(src.kind, 0);
    EXPECT_EQ(src.frame, 2);
    EXPECT_EQ(src.width, 6);
    EXPECT_EQ(src.height, 2);
    EXPECT_EQ(src.tone, 3);
    EXPECT_STREQ(src.archive, "CHIP.ARC");
    EXPECT_STREQ(src.fileName, "a.yip");
    Surface* s = SlotSurface(2030);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 6);
    EXPECT_EQ(RgbBits(s->format, s->colorKey), RgbBits(s->format, s->GetPixel(0, 0)));
    // Tone 3 went through: red lifted by gamma 40, then +10 everywhere.
    YipSourceFrame f = PatternFrame24(6, 2, 2);
    ApplyPictureTone(3, 6, 2, f.planes.data());
    ExpectSlotShows(2030, f);
    // Tone 14 paints everything black.
    ASSERT_EQ(LoadImageToSlot("a.yip", 2031, 1, "CHIP.ARC", 14), 1);
    uint8_t r, g, b;
    Rgb(2031, 3, 1, r, g, b);
    EXPECT_EQ(r | g | b, 0);
}

TEST_F(SlotLoaderTest, OddWidthFailsAfterSizingTheSlotAndForgetsTheOldPicture) {
    WriteArc("CHIP.ARC", {{"even.yip", Container(kYipfTag, 24, {PatternFrame24(4, 2, 1)})},
                          {"odd.yip", Container(kYipfTag, 24, {PatternFrame24(3, 2, 5)})}});
    ASSERT_EQ(LoadImageToSlot("even.yip", 2030, 1, "CHIP.ARC", 0), 1);
    EXPECT_EQ(LoadImageToSlot("odd.yip", 2030, 1, "CHIP.ARC", 0), 0);
    int32_t w = 0, h = 0;
    ASSERT_EQ(GetSlotSize(2030, &w, &h), 1);
    EXPECT_EQ(w, 3);
    EXPECT_STREQ(g_surfaceSlots.sources[2030].fileName, "");  // a restore brings nothing stale back

    YipFrame rec;
    int32_t depth = 0;
    ASSERT_EQ(LoadImageToSlotWithInfo("odd.yip", 2030, 1, &rec, &depth, "CHIP.ARC"), 1);
    EXPECT_EQ(rec.width, 3);
    EXPECT_EQ(depth, 24);
    ExpectSlotShows(2030, PatternFrame24(3, 2, 5));

    // The reload after a device loss or a re-creation brings the odd-width
    // picture back as it was loaded, rather than failing the whole restore.
    SimulateDeviceLoss();
    ASSERT_EQ(RestoreLostSurfaces(), 1);
    ExpectSlotShows(2030, PatternFrame24(3, 2, 5));
    ReleaseRenderDevice();
    ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 1), 1);
    ExpectSlotShows(2030, PatternFrame24(3, 2, 5));
}

// A picture loaded over the memory a freed surface of its size left behind
// shows the picture alone: nothing of the old content, row ends clear. A
// refused odd-width picture still leaves its slot black.
TEST_F(SlotLoaderTest, PicturesLoadedIntoFreedMemoryShowNothingOld) {
    // 258 pixels of 4 bytes: 8 bytes past each row's end.
    WriteArc("CHIP.ARC", {{"big.yip", Container(kYipfTag, 24, {PatternFrame24(258, 300, 4)})},
                          {"odd.yip", Container(kYipfTag, 24, {PatternFrame24(257, 300, 6)})}});
    const auto leaveOldMemory = [] {
        ASSERT_EQ(CreateSlotSurface(2031, 258, 300), 1);
        Surface* old = SlotSurface(2031);
        std::memset(old->pixels.data(), 0xAB, old->pixels.size());
        FreeSlotSurface(2031);
        ASSERT_FALSE(g_renderDevice.spareMemory.empty());
    };
    leaveOldMemory();
    ASSERT_EQ(LoadImageToSlot("big.yip", 2030, 1, "CHIP.ARC", 0), 1);
    EXPECT_TRUE(g_renderDevice.spareMemory.empty());  // the freed memory was taken
    ExpectSlotShows(2030, PatternFrame24(258, 300, 4));
    const Surface* s = SlotSurface(2030);
    for (int32_t y = 0; y < s->height; ++y)
        for (int32_t b = 258 * 4; b < s->pitch; ++b) ASSERT_EQ(s->Row(y)[b], 0) << y << "," << b;

    FreeSlotSurface(2030);
    leaveOldMemory();
    EXPECT_EQ(LoadImageToSlot("odd.yip", 2030, 1, "CHIP.ARC", 0), 0);
    s = SlotSurface(2030);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 257);
    for (uint8_t v : s->pixels) ASSERT_EQ(v, 0);
}

TEST_F(SlotLoaderTest, PngReplacesFrameOneAlsoOnReload) {
    WriteArc("CHIP+.ARC", {{"p.yip", Container(kYipfTag, 24, {PatternFrame24(2, 2, 1)})}, {"p.png", PatternPng(4, 3, 7)}});
    ASSERT_EQ(LoadImageToSlot("p.yip", 2030, 1, "CHIP+.ARC", 0), 1);
    int32_t w = 0, h = 0;
    GetSlotSize(2030, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    uint8_t r, g, b;
    Rgb(2030, 2, 1, r, g, b);
    EXPECT_EQ(r, uint8_t(2 * 40 + 7));
    EXPECT_EQ(g, 50);
    const Bytes before = SlotPixels(2030);
    SimulateDeviceLoss();
    ASSERT_EQ(RestoreLostSurfaces(), 1);
    EXPECT_EQ(SlotPixels(2030), before);
}

TEST_F(SlotLoaderTest, OverlayFramesAreDrawnKeyedRecordedAndRestored) {
    YipSourceFrame base = PatternFrame24(8, 6, 1);
    YipSourceFrame f2 = PatternFrame24(2, 2, 2, 1, 1, 1);
    const size_t n = 4;
    f2.planes[0] = 0;  // pixel (0, 0) pure green: left out
    f2.planes[n] = 255;
    f2.planes[2 * n] = 0;
    YipSourceFrame f3 = PatternFrame24(2, 2, 3, 4, 0);
    YipSourceFrame f4 = PatternFrame24(3, 2, 4, 5, 3);
    WriteArc("CHIP.ARC", {{"ov.yip", Container(kYipfTag, 24, {base, f2, f3, f4})}});
    ASSERT_EQ(LoadImageFramesToSlot(2030, 0b101, "CHIP.ARC", "ov.yip", 0), 1);
    const SlotSource& src = g_surfaceSlots.sources[2030];
    EXPECT_EQ(src.kind, 1);
    EXPECT_EQ(src.frameMask, 5u);
    EXPECT_STREQ(src.fileName, "ov.yip");

    // Expected: frame 1, then frames 2 and 4 at their places; frame 3 not drawn.
    YipSourceFrame want = base;
    auto lay = [&](const YipSourceFrame& f, bool keyed) {
        const size_t fn = size_t(f.width) * size_t(f.height), bn = 48;
        for (int32_t y = 0; y < f.height; ++y)
            for (int32_t x = 0; x < f.width; ++x) {
                const size_t i = size_t(y * f.width + x), o = size_t((f.y + y) * 8 + f.x + x);
                if (keyed && f.planes[i] == 0 && f.planes[fn + i] == 255 && f.planes[2 * fn + i] == 0) continue;
                want.planes[o] = f.planes[i];
                want.planes[bn + o] = f.planes[fn + i];
                want.planes[2 * bn + o] = f.planes[2 * fn + i];
            }
    };
    lay(f2, true);
    lay(f4, false);
    ExpectSlotShows(2030, want);

    const Bytes before = SlotPixels(2030);
    FillSlot(2030, 0x00FFFFFF);
    SimulateDeviceLoss();
    ASSERT_EQ(RestoreLostSurfaces(), 1);
    EXPECT_EQ(SlotPixels(2030), before);

    // A mask of 0 leaves kind 0; a frame that is not there fails after frame 1.
    ASSERT_EQ(LoadImageFramesToSlot(2031, 0, "CHIP.ARC", "ov.yip", 0), 1);
    EXPECT_EQ(g_surfaceSlots.sources[2031].kind, 0);
    EXPECT_EQ(LoadImageFramesToSlot(2031, 1u << 9, "CHIP.ARC", "ov.yip", 0), 0);
}

TEST_F(SlotLoaderTest, OverlayPastTheSlotEdgeIsClipped) {
    YipSourceFrame edge = PatternFrame24(10, 2, 6, 6, 5);  // slot is 8 x 6
    WriteArc("CHIP.ARC", {{"e.yip", Container(kYipfTag, 24, {PatternFrame24(8, 6, 1), edge})}});
    ASSERT_EQ(LoadImageFramesToSlot(2030, 1, "CHIP.ARC", "e.yip", 0), 1);
    uint8_t r, g, b;
    Rgb(2030, 7, 5, r, g, b);
    EXPECT_EQ(b, edge.planes[1]);  // the frame's (1, 0)
}

TEST_F(SlotLoaderTest, MaskPlanes) {
    WriteArc("CHIP.ARC", {{"m.msk", Container(kYipfTag, 8, {PatternFrame8(5, 3, 2), PatternFrame8(3, 3, 8)})},
                          {"pic.yip", Container(kYipfTag, 24, {PatternFrame24(2, 2, 1)})},
                          {"m.png", PatternPng(9, 9, 1)}});
    MaskPlane plane;
    ASSERT_EQ(LoadMaskPlane(2, "CHIP.ARC", "m.msk", &plane), 1);
    EXPECT_EQ(plane.width, 3);
    EXPECT_EQ(plane.height, 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(plane.plane) % 8, 0u);
    EXPECT_EQ(Bytes(plane.plane, plane.plane + 9), PatternFrame8(3, 3, 8).planes);
    ASSERT_EQ(LoadMaskPlane(1, "CHIP.ARC", "m.msk", &plane), 1);  // never the PNG
    EXPECT_EQ(plane.width, 5);
    EXPECT_EQ(LoadMaskPlane(1, "CHIP.ARC", "pic.yip", &plane), 0);
    EXPECT_FALSE(plane);
    EXPECT_EQ(LoadMaskPlane(3, "CHIP.ARC", "m.msk", &plane), 0);
    EXPECT_EQ(LoadMaskPlane(1, "CHIP.ARC", "none.msk", &plane), 0);
}

TEST_F(SlotLoaderTest, FailuresLeaveNoPictureBehind) {
    Bytes bad = Container(kYipfTag, 24, {PatternFrame24(4, 4, 1)});
    bad.resize(bad.size() - 2);
    WriteArc("CHIP.ARC", {{"bad.yip", bad}});
    EXPECT_EQ(LoadImageToSlot("bad.yip", 2030, 1, "CHIP.ARC", 0), 0);
    EXPECT_EQ(LoadImageToSlot("missing.yip", 2030, 1, "CHIP.ARC", 0), 0);
    EXPECT_EQ(LoadImageToSlot("bad.yip", 5000, 1, "CHIP.ARC", 0), 0);
    EXPECT_EQ(LoadImageToSlot("bad.yip", -1, 1, "CHIP.ARC", 0), 0);
}

TEST(AlignedBuffer, SixteenByteAlignedAndZeroed) {
    for (int32_t size : {0, 1, 17, 4096}) {
        AlignedBuffer buf;
        InitAlignedBuffer(buf, size);
        EXPECT_EQ(buf.size, size);
        ASSERT_NE(buf.aligned, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buf.aligned) % 16, 0u);
        EXPECT_LE(buf.aligned - buf.raw.get(), 15);
        for (int32_t i = 0; i < size; ++i) ASSERT_EQ(buf.aligned[i], 0);
    }
    AlignedBuffer neg;
    InitAlignedBuffer(neg, -4);
    EXPECT_EQ(neg.size, 0);
}

}  // namespace
}  // namespace hs

namespace hs {
namespace {

// The demo data that the build makes beside hstool: every system picture and
// mask game start-up loads, and the window skins, are there and load.
TEST(DemoPictures, EverySystemPictureAndMaskLoads) {
    const std::string data = std::filesystem::path(HS_HSTOOL).parent_path().string() + "/demo-data";
    if (!FileExists(data + "/CHIP.ARC")) GTEST_SKIP() << "demo data not built";
    const GameSettings saved = g_settings;
    const std::string savedFolder = WorkingFolder();
    g_settings.InstallType = 1;
    std::strncpy(g_settings.InstallDir, data.c_str(), sizeof g_settings.InstallDir - 1);
    SetWorkingFolder(data);
    ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 0), 1);
    for (const SystemPicture& p : kSystemPictures) EXPECT_EQ(LoadSystemPicture(p.name, p.slot), 1) << p.name;
    for (const char* m : kSystemMasks) {
        MaskPlane plane;
        EXPECT_EQ(LoadSystemMask(m, &plane), 1) << m;
    }
    MaskPlane rule;
    ASSERT_EQ(LoadSystemMask("SaveEf.msk", &rule), 1);
    EXPECT_EQ(rule.width, 800);
    EXPECT_EQ(rule.height, 600);
    for (const char* style : {"0", "1", "10"}) {
        const std::string base = std::string("WinBase") + style;
        const int frames = GetYipFrameCount("CHIP.ARC", (base + ".yip").c_str());
        EXPECT_EQ(frames, 45);
        for (int k = 1; k <= frames; ++k) {
            YipFrame rec;
            int32_t depth = 0;
            EXPECT_EQ(LoadImageToSlotWithInfo((base + ".yip").c_str(), 1024 + k - 1, k, &rec, &depth, "CHIP.ARC"), 1);
            MaskPlane m;
            EXPECT_EQ(LoadMaskPlane(k, "CHIP.ARC", (base + ".msk").c_str(), &m), 1);
            EXPECT_EQ(m.width, rec.width);
        }
        MaskPlane hit;
        ASSERT_EQ(LoadMaskPlane(1, "CHIP.ARC", (std::string("Winip") + style + ".msk").c_str(), &hit), 1);
        EXPECT_EQ(hit.width, 800);
        EXPECT_EQ(hit.height, 222);
        for (int k = 0; k < 3; ++k) {
            const std::string sel = std::string("SelWnd") + style + std::to_string(k);
            EXPECT_EQ(LoadImageToSlot((sel + ".yip").c_str(), 2030, 1, "CHIP.ARC", 0), 1) << sel;
            MaskPlane m;
            EXPECT_EQ(LoadMaskPlane(1, "CHIP.ARC", (sel + ".msk").c_str(), &m), 1) << sel;
        }
    }
    ReleaseRenderDevice();
    SetWorkingFolder(savedFolder);
    g_settings = saved;
}

}  // namespace
}  // namespace hs
