// Alpha-plane dimming and restoring, the glyph outline plane, the processor
// word and the device report.
#include <gtest/gtest.h>

#include "host/window.h"
#include "tests/support/fake_host.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/paths.h"
#include "platform/alpha_plane.h"
#include "platform/cpu_features.h"
#include "platform/device_report.h"
#include "tests/support/temp_dir.h"

namespace hs {
namespace {

// Byte i is (7i + 3) mod 256. As 7 is odd, no value repeats within 256 bytes, and the planes made
// here hold at most 160, so a byte restored to the wrong place shows up in a comparison.
std::vector<uint8_t> Plane(int32_t stride, int32_t rows) {
    std::vector<uint8_t> p(size_t(stride) * rows);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i * 7 + 3);
    return p;
}

TEST(AlphaPlaneTest, DimAndRestoreIsByteIdentical) {
    const int32_t stride = 16, rows = 10;
    for (uint16_t factor : {256, 0, 128, 37}) {
        std::vector<uint8_t> plane = Plane(stride, rows);
        const std::vector<uint8_t> before = plane;
        const Rect r{3, 2, 11, 7};
        {
            // The backup's destructor writes to the plane, so it gets a scope of its own that ends
            // before the plane does and before the final comparison.
            AlphaPlaneBackup backup;
            ScaleAlphaRect(r, backup, factor, plane.data(), stride, rows);
            for (int32_t y = 0; y < rows; ++y)
                for (int32_t x = 0; x < stride; ++x) {
                    const size_t i = size_t(y) * stride + x;
                    const bool inside = x >= 3 && x < 11 && y >= 2 && y < 7;
                    // Right and bottom are exclusive. With factor 37 the byte at (3, 2) is
                    // before[35] = 248, and 37 * 248 = 9176 gives 35 after the shift. Factor 256
                    // leaves each byte as it was.
                    const uint8_t expected = inside ? uint8_t(std::min((factor * before[i]) >> 8, 255)) : before[i];
                    ASSERT_EQ(plane[i], expected) << "factor " << factor << " at " << x << "," << y;
                }
            // The backup's end puts the plane back.
        }
        EXPECT_EQ(plane, before) << "factor " << factor;
    }
}

TEST(AlphaPlaneTest, RestoreReportsWhetherAnythingWasSaved) {
    std::vector<uint8_t> plane = Plane(8, 8);
    const std::vector<uint8_t> before = plane;
    AlphaPlaneBackup backup;
    EXPECT_EQ(RestoreAlphaRect(backup), 0);
    ScaleAlphaRect(Rect{0, 0, 8, 8}, backup, 0, plane.data(), 8, 8);
    // Byte 5 starts as 38 (5 * 7 + 3), so a zero here proves that the scaling ran before the
    // restore is judged.
    EXPECT_EQ(plane[5], 0);
    EXPECT_EQ(RestoreAlphaRect(backup), 1);
    EXPECT_EQ(plane, before);
    EXPECT_EQ(RestoreAlphaRect(backup), 0) << "restored once only";
    // No plane, an empty or inverted rectangle, one wholly outside: nothing saved.
    ScaleAlphaRect(Rect{0, 0, 8, 8}, backup, 0, nullptr, 8, 8);
    EXPECT_EQ(RestoreAlphaRect(backup), 0);
    ScaleAlphaRect(Rect{5, 5, 2, 7}, backup, 0, plane.data(), 8, 8);
    EXPECT_EQ(RestoreAlphaRect(backup), 0);
    ScaleAlphaRect(Rect{8, 0, 20, 8}, backup, 0, plane.data(), 8, 8);
    EXPECT_EQ(RestoreAlphaRect(backup), 0);
    EXPECT_EQ(plane, before);
}

TEST(AlphaPlaneTest, RectangleIsCutToThePlane) {
    std::vector<uint8_t> plane = Plane(8, 6);
    const std::vector<uint8_t> before = plane;
    AlphaPlaneBackup backup;
    ScaleAlphaRect(Rect{-4, -3, 100, 100}, backup, 0, plane.data(), 8, 6);
    // The backup records the cut rectangle, not the one asked for: -4 becomes 0, and the bottom of
    // 100 becomes 6.
    EXPECT_EQ(backup.rect.left, 0);
    EXPECT_EQ(backup.rect.bottom, 6);
    for (uint8_t v : plane) ASSERT_EQ(v, 0);
    EXPECT_EQ(RestoreAlphaRect(backup), 1);
    EXPECT_EQ(plane, before);
}

TEST(AlphaPlaneTest, MovedBackupRestoresOnce) {
    std::vector<uint8_t> plane = Plane(8, 8);
    const std::vector<uint8_t> before = plane;
    {
        AlphaPlaneBackup outer;
        {
            AlphaPlaneBackup inner;
            ScaleAlphaRect(Rect{0, 0, 4, 4}, inner, 0, plane.data(), 8, 8);
            // Only one of the two may restore from here on. inner's destructor runs at the next
            // brace, and plane[0] was 3 at first, so a restore there would break the 0 expected
            // below.
            outer = std::move(inner);
        }
        EXPECT_EQ(plane[0], 0) << "the moved-from backup restores nothing";
    }
    EXPECT_EQ(plane, before);
    // Reusing a backup first puts back what it held.
    AlphaPlaneBackup b;
    ScaleAlphaRect(Rect{0, 0, 8, 8}, b, 0, plane.data(), 8, 8);
    // Factor 256 changes nothing, so the one visible effect of this call is to put back the bytes
    // that the first call cleared. Without that the comparison would meet zeros.
    ScaleAlphaRect(Rect{0, 0, 2, 2}, b, 256, plane.data(), 8, 8);
    EXPECT_EQ(plane, before);
}

// What each column of a one-row plane of 255s becomes: (factor * 255) >> 8.
std::vector<int> ColumnFactors(int32_t width, uint16_t f1, uint16_t f2, int32_t direction) {
    std::vector<uint8_t> plane(size_t(width), 255);
    AlphaPlaneBackup backup;
    // The two factors sit apart in the argument list: f1 before the plane, f2 after the direction.
    // The result is copied out while the backup lives, because its destructor undoes the scaling.
    ScaleAlphaRectGradient(Rect{0, 0, width, 1}, backup, f1, plane.data(), width, direction, f2, 1);
    std::vector<int> out;
    for (uint8_t v : plane) out.push_back(v);
    return out;
}

TEST(AlphaPlaneTest, GradientRamp) {
    // 0 -> 256 over 10 columns: integer step 25, factors 0, 25, ... 225.
    std::vector<int> expected;
    // 256 / 10 is cut to 25, so the last column gets factor 225, not 256, and becomes (225 * 255)
    // >> 8 = 224.
    for (int m = 0; m < 10; ++m) expected.push_back((25 * m * 255) >> 8);
    EXPECT_EQ(ColumnFactors(10, 0, 256, 0), expected);
    EXPECT_EQ(ColumnFactors(10, 256, 0, 0), expected) << "argument order does not matter";
    std::vector<int> mirrored(expected.rbegin(), expected.rend());
    EXPECT_EQ(ColumnFactors(10, 0, 256, 1), mirrored);
    EXPECT_EQ(ColumnFactors(10, 0, 256, 7), std::vector<int>(10, 0)) << "other directions use the smaller factor";
    EXPECT_EQ(ColumnFactors(1, 0, 256, 0), std::vector<int>{0});
    // Factors above 256 are held at 256, and a column factor at 255.
    EXPECT_EQ(ColumnFactors(2, 1000, 1000, 0), (std::vector<int>{(255 * 255) >> 8, (255 * 255) >> 8}));
    // The step is (200 - 100) / 4 = 25 on top of the smaller factor, which gives 99, 124, 149 and
    // 174. The larger factor itself is not reached.
    EXPECT_EQ(ColumnFactors(4, 100, 200, 0), (std::vector<int>{(100 * 255) >> 8, (125 * 255) >> 8,
                                                               (150 * 255) >> 8, (175 * 255) >> 8}));
    // Width 0 does nothing (and does not divide by it).
    std::vector<uint8_t> plane(4, 9);
    AlphaPlaneBackup backup;
    ScaleAlphaRectGradient(Rect{2, 0, 2, 1}, backup, 0, plane.data(), 4, 0, 256, 1);
    EXPECT_EQ(RestoreAlphaRect(backup), 0);
    EXPECT_EQ(plane, std::vector<uint8_t>(4, 9));
}

TEST(AlphaPlaneTest, GradientRampBelongsToTheWholeRectangleWhenCut) {
    std::vector<uint8_t> plane(6, 255);
    AlphaPlaneBackup backup;
    // Columns -4..5 of a 10-wide ramp: the visible ones get factors 100..225.
    ScaleAlphaRectGradient(Rect{-4, 0, 6, 1}, backup, 0, plane.data(), 6, 0, 256, 1);
    // The step comes from the full width, 256 / 10 = 25, and columns count from -4: x = 0 has
    // factor 100 and becomes 99, x = 5 has 225 and becomes 224. A ramp fitted to the six visible
    // columns would start at 0.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(plane[size_t(x)], (25 * (x + 4) * 255) >> 8) << x;
}

TEST(DilateGlyphMaskTest, RaisesTheNeighbourhood) {
    const int32_t stride = 8, rows = 6;
    // A 1x1 glyph (row padded to 4 bytes) of level 16 at (3, 2).
    std::vector<uint8_t> dest(size_t(stride) * rows, 0);
    const uint8_t glyph16[4] = {16, 0, 0, 0};
    // The fourth argument places the glyph's top left corner as a byte offset into the plane: 2 *
    // 8 + 3 = 19 is row 2, column 3. The last two are the glyph's width and height.
    ASSERT_EQ(DilateGlyphMask(stride, dest.data(), glyph16, 2 * stride + 3, rows, 1, 1), 1);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < stride; ++x) {
            // The pixel marks itself and its eight neighbours with four times its level, so 16
            // becomes 64.
            const bool near = std::abs(x - 3) <= 1 && std::abs(y - 2) <= 1;
            EXPECT_EQ(dest[size_t(y) * stride + x], near ? 64 : 0) << x << "," << y;
        }
    // 64 and above reach 255; an existing larger value stays.
    const uint8_t glyph64[4] = {64, 0, 0, 0};
    dest[1 * stride + 2] = 70;
    ASSERT_EQ(DilateGlyphMask(stride, dest.data(), glyph64, 2 * stride + 3, rows, 1, 1), 1);
    EXPECT_EQ(dest[2 * stride + 3], 255);
    const uint8_t glyph10[4] = {10, 0, 0, 0};
    // This block covers rows 3 to 5, and row 3 already holds 255 from the glyph before. The larger
    // value wins there, while row 5, still 0, takes 10 * 4 = 40.
    ASSERT_EQ(DilateGlyphMask(stride, dest.data(), glyph10, 4 * stride + 3, rows, 1, 1), 1);
    EXPECT_EQ(dest[3 * stride + 3], 255) << "max, not overwrite";
    EXPECT_EQ(dest[5 * stride + 3], 40);
}

TEST(DilateGlyphMaskTest, NeverSpillsAcrossRowsOrOutOfThePlane) {
    const int32_t stride = 8, rows = 4;
    // The 16 bytes after the four rows act as guard rows: they stay 0 unless a write runs past the
    // plane.
    std::vector<uint8_t> dest(size_t(stride) * rows + 16, 0);
    // A glyph pixel at column 0 of row 1: the previous row's last byte (and
    // this row's) stay 0.
    const uint8_t g[4] = {64, 0, 0, 0};
    ASSERT_EQ(DilateGlyphMask(stride, dest.data(), g, 1 * stride, rows, 1, 1), 1);
    // Byte 7 lies directly before the glyph's byte 8 in memory, so a left neighbour taken without
    // a column check would land here.
    EXPECT_EQ(dest[0 * stride + 7], 0);
    EXPECT_EQ(dest[1 * stride + 7], 0);
    EXPECT_EQ(dest[2 * stride + 1], 255);
    // Column 7: the next row's first byte stays 0.
    ASSERT_EQ(DilateGlyphMask(stride, dest.data(), g, 1 * stride + 7, rows, 1, 1), 1);
    EXPECT_EQ(dest[2 * stride + 0], 255) << "set by the column-0 pixel above";
    EXPECT_EQ(dest[3 * stride + 0], 0) << "not wrapped from column 7 of row 2";
    // Rows above the top and below the bottom are not touched.
    ASSERT_EQ(DilateGlyphMask(stride, dest.data(), g, 3 * stride + 4, rows, 1, 1), 1);
    // The offset is -4, which stands for row -1, column 4, so row 0 still takes the lower edge of
    // the block. In C++ -4 / 8 is 0 and -4 % 8 is -4, so plain division does not give that row and
    // column.
    ASSERT_EQ(DilateGlyphMask(stride, dest.data(), g, -stride + 4, rows, 1, 1), 1);
    EXPECT_EQ(dest[0 * stride + 4], 255);
    for (size_t i = size_t(stride) * rows; i < dest.size(); ++i) EXPECT_EQ(dest[i], 0) << "past the plane";
    // Wider glyph: rows padded to 4 bytes (width 5 -> pitch 8).
    std::vector<uint8_t> wide(16, 0);
    // Byte 12 is row 1, column 4 only at pitch 8. At pitch 5 it would fall in row 2, outside this
    // two-row glyph, and nothing would be drawn.
    wide[8 + 4] = 64;  // row 1, column 4
    std::vector<uint8_t> d2(64, 0);
    ASSERT_EQ(DilateGlyphMask(8, d2.data(), wide.data(), 0, 8, 5, 2), 1);
    EXPECT_EQ(d2[1 * 8 + 4], 255);
    EXPECT_EQ(d2[0 * 8 + 0], 0);
}

TEST(CpuFeaturesTest, WordAndOverride) {
    CpuFeatures f;
    ProbeCpuFeatures(f);
#if defined(__x86_64__)
    // The x86-64 baseline includes both instruction sets, so exact values can be expected here.
    EXPECT_EQ(f.mmx, 1);
    EXPECT_EQ(f.sse, 1);
    EXPECT_EQ(GetCpuWord(), kCpuMmx | kCpuSse);
#endif
    CpuFeatures mmxOnly;
    mmxOnly.mmx = 1;
    EXPECT_EQ(CpuWordOf(mmxOnly), 1u) << "MMX without SSE";
    CpuFeatures both;
    both.mmx = both.sse = 7;  // any nonzero flag counts once
    EXPECT_EQ(CpuWordOf(both), 3u) << "no other bits";
    EXPECT_EQ(CpuWordOf(CpuFeatures{}), 0u);
}

// HS_KERNEL_WIDTH holds the kernels below what the processor offers, never
// above; a value naming no width holds nothing and is not understood.
TEST(CpuFeaturesTest, TheSettingHoldsTheKernelsNarrowerOnly) {
    constexpr KernelWidth P = KernelWidth::Portable, W = KernelWidth::Wide, X = KernelWidth::Widest;
    // The result is the narrower of the width offered and the one named: Portable with "256" stays
    // Portable, yet the setting counts as understood. Null and empty text are understood too.
    // Names must match exactly, so capitals or a trailing space are not understood and leave the
    // offered width.
    const struct {
        KernelWidth offered;
        const char* setting;
        KernelWidth want;
        bool understood;
    } cases[] = {
        {X, nullptr, X, true},     {X, "", X, true},         {X, "portable", P, true}, {X, "256", W, true},
        {X, "512", X, true},       {W, "512", W, true},      {W, "portable", P, true}, {P, "256", P, true},
        {P, "512", P, true},       {X, "PORTABLE", X, false}, {X, "256 ", X, false},   {W, "1024", W, false},
        {X, "avx2", X, false},     {P, "wide", P, false},     {W, "256", W, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so that a call which does not write it
        // fails the check.
        bool understood = !c.understood;
        EXPECT_EQ(HeldKernelWidth(c.offered, c.setting, &understood), c.want)
            << int(c.offered) << " " << (c.setting ? c.setting : "(none)");
        EXPECT_EQ(understood, c.understood) << (c.setting ? c.setting : "(none)");
    }
}

// Which widths a run takes, and why each other one is left: a width the
// processor offers is held by the setting; one it lacks is not on it,
// whatever the setting names.
TEST(CpuFeaturesTest, TheWidthsLeftSayWhetherTheSettingOrTheProcessorLeftThem) {
    constexpr KernelWidth P = KernelWidth::Portable, W = KernelWidth::Wide, X = KernelWidth::Widest;
    // A width above the offered one is not on the processor; one above the held width but within
    // the offered one was left by the setting. Wide with "portable" shows both: 256-bit is held,
    // 512-bit is not on the processor.
    const struct {
        KernelWidth offered;
        const char* setting;
        const char* want;
    } cases[] = {
        {X, nullptr, "portable, 256-bit, 512-bit"},
        {X, "256", "portable, 256-bit; not run: 512-bit (held by HS_KERNEL_WIDTH)"},
        {X, "portable",
         "portable; not run: 256-bit (held by HS_KERNEL_WIDTH), 512-bit (held by HS_KERNEL_WIDTH)"},
        {W, nullptr, "portable, 256-bit; not run: 512-bit (not on this processor)"},
        {W, "256", "portable, 256-bit; not run: 512-bit (not on this processor)"},
        {W, "512", "portable, 256-bit; not run: 512-bit (not on this processor)"},
        {W, "portable", "portable; not run: 256-bit (held by HS_KERNEL_WIDTH), 512-bit (not on this processor)"},
        {P, "256", "portable; not run: 256-bit (not on this processor), 512-bit (not on this processor)"},
    };
    for (const auto& c : cases) {
        bool understood = false;
        EXPECT_EQ(KernelWidthsRun(c.offered, HeldKernelWidth(c.offered, c.setting, &understood)), c.want)
            << int(c.offered) << " " << (c.setting ? c.setting : "(none)");
    }
}

TEST(DeviceReportTest, FullReportLayout) {
    RenderDeviceReport r;
    r.exists = true;
    r.rendererName = "software";
    r.videoDriver = "dummy";
    r.rendererFlags = 0x9;
    r.accelerated = false;
    r.maxTextureWidth = 16384;
    r.maxTextureHeight = 8192;
    // Printed in hexadecimal, so 32 appears below as 0x00000020.
    r.depth = 32;
    const std::string expected =
        "DEVICEIDENTIFIER -------------------------------------------------------------\n"
        "Description      : software\n"
        "Driver           : dummy\n"
        "VendorId         : 0x00000000\n"
        "DeviceId         : 0x00000000\n"
        "SubSysId         : 0x00000000\n"
        "Revision         : 0\n"
        "DeviceIdentifier : 0x00000000\n"
        "WHQLLevel        : 0\n"
        "D3DDEVICEDESC ----------------------------------------------------------------\n"
        "DevCaps          : 0x00000009\n"
        "RenderBitDepth   : 0x00000020\n"
        "ZBufferBitDepth  : 0x00000000\n"
        "AspectRatio      : 0\n"
        "MaxAnisotropy    : 0\n"
        "ExtentsAdjust    : 0\n"
        "TextureOpCaps    : 0x00000000\n"
        "MinTextureSize   : 1x1\n"
        "MaxTextureSize   : 16384x8192\n"
        "deviceGUID       : RGB\n"
        "VRAM -------------------------------------------------------------------------\n"
        "Total           : 0\n"
        "Free            : 0\n";
    EXPECT_EQ(FormatDeviceReport(r), expected);
    // With this flag alone changed, the deviceGUID line turns from RGB to HAL.
    r.accelerated = true;
    EXPECT_NE(FormatDeviceReport(r).find("deviceGUID       : HAL\n"), std::string::npos);
}

TEST(DeviceReportTest, WithoutADeviceOnlyTheMemorySection) {
    const std::string expected =
        "VRAM -------------------------------------------------------------------------\n"
        "Total           : 0\n"
        "Free            : 0\n";
    // A default record has no device, and its two device sections are left out instead of being
    // printed with zeros.
    EXPECT_EQ(FormatDeviceReport(RenderDeviceReport{}), expected);
}

TEST(DeviceReportTest, WrittenWholeIntoTheWorkingFolder) {
    testing::TempDir temp("hs_report");
    ASSERT_TRUE(temp.made());
    const std::string dir = temp.str();
    // The working folder is shared state, so the old one is kept here and put back below for the
    // tests that follow.
    const std::string saved = WorkingFolder();
    SetWorkingFolder(dir);
    // A device on the fake desktop: its renderer calls itself "fake".
    test::FakeHost host;
    std::unique_ptr<HostWindow> window = host.windows.CreateWindow("t", 0, 0, 800, 600, false, false, 0);
    ASSERT_EQ(CreateWindowedDevice(window.get(), 0), 1);
    // Rewritten each time, replacing the previous file.
    { std::ofstream(dir + "/info.txt") << "an older, longer report that must not survive\n\n\n\n\n\n\n"; }
    // Takes no record: it reports on the current device, so it has to run between the creation
    // above and the release below.
    WriteDeviceReport();
    ReleaseRenderDevice();
    std::ifstream in(dir + "/info.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string report = text.str();
    // rfind with position 0 tries only the start of the text, which makes this a prefix test.
    EXPECT_EQ(report.rfind("DEVICEIDENTIFIER ---", 0), 0u) << report;
    for (const char* line : {"Description      : fake\n", "Driver           : fake\n", "RenderBitDepth   : 0x00000020\n",
                             "MaxTextureSize   : 16384x16384\n", "deviceGUID       : RGB\n", "Free            : 0\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line;
    EXPECT_EQ(report.find("older"), std::string::npos);
    EXPECT_EQ(report.back(), '\n');
    SetWorkingFolder(saved);
    // Missing folders are not created on the way, so the write fails and returns false.
    EXPECT_FALSE(WriteDeviceReportTo(dir + "/no/such/folder/info.txt", RenderDeviceReport{}));
}

}  // namespace
}  // namespace hs
