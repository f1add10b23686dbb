// Test helpers for the pixel kernels: a memory render device in a chosen
// layout, and pixels built from channel values in the layout's own widths.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/pixel_format.h"
#include "platform/render_device.h"
#include "platform/surface_slots.h"

namespace hs::testing {

inline const char* LayoutName(PixelLayout l) {
    switch (l) {
    case PixelLayout::Xrgb8888: return "Xrgb8888";
    case PixelLayout::Rgb565: return "Rgb565";
    case PixelLayout::Rgb555: return "Rgb555";
    case PixelLayout::Rgb888: return "Rgb888";
    }
    return "?";
}

// Channel values in the layout's own widths (5/6 bits at 16 bits per pixel).
struct Rgb {
    uint32_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline void PrintTo(const Rgb& c, std::ostream* os) { *os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

inline uint32_t MaxOf(const PixelFormatInfo& f, uint32_t mask, uint32_t shift) {
    return SingleMask(f, mask) >> shift;
}
inline Rgb MaxRgb(const PixelFormatInfo& f) {
    return Rgb{MaxOf(f, f.redMask, f.redShift), MaxOf(f, f.greenMask, f.greenShift), MaxOf(f, f.blueMask, f.blueShift)};
}
inline uint32_t Pack(const PixelFormatInfo& f, Rgb c) {
    return c.r << f.redShift | c.g << f.greenShift | c.b << f.blueShift;
}
inline Rgb Unpack(const PixelFormatInfo& f, uint32_t p) {
    return Rgb{(p & SingleMask(f, f.redMask)) >> f.redShift, (p & SingleMask(f, f.greenMask)) >> f.greenShift,
               (p & SingleMask(f, f.blueMask)) >> f.blueShift};
}

// A memory device (no window) of the given layout, released afterwards.
class PixelDeviceTest : public ::testing::TestWithParam<PixelLayout> {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateMemoryDevice(800, 600, GetParam(), 0), 1);
        format_ = g_renderDevice.pixelFormat;
    }
    void TearDown() override { ReleaseRenderDevice(); }

    Surface& Make(int32_t slot, int32_t w, int32_t h) {
        EXPECT_EQ(CreateSlotSurface(slot, w, h), 1);
        return *SlotSurface(slot);
    }
    void FillRgb(Surface& s, Rgb c) {
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x) s.SetPixel(x, y, Pack(format_, c));
    }
    Rgb At(int32_t slot, int32_t x, int32_t y) { return Unpack(format_, SlotSurface(slot)->GetPixel(x, y)); }

    PixelFormatInfo format_;
};

inline std::string LayoutParamName(const ::testing::TestParamInfo<PixelLayout>& info) {
    return LayoutName(info.param);
}

}  // namespace hs::testing
