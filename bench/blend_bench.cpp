// BlendSurfaces over a whole 800x600 screen against pixman's OVER compositing
// of the same size (solid mask for a constant alpha, a8 mask for a mask
// plane), side by side in one run.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/blend.h"
#include "platform/render_device.h"
#include "platform/surface_slots.h"

namespace {

using namespace hs;

constexpr int32_t kW = 800, kH = 600;
constexpr int32_t kA = 20, kB = 21;

// The fixed seed gives the same bytes on each run, so timings of different runs compare the same
// data. Each byte is the low 8 bits of one generator output.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

// Our device with two random 800x600 slots and a random mask plane.
struct OurScene {
    // The device must exist before the slots are created on it. The fills take their length from
    // each slot's own pixel buffer, so the same code serves both the 16-bit and the 32-bit layout.
    explicit OurScene(PixelLayout layout) {
        CreateMemoryDevice(kW, kH, layout, 0);
        CreateSlotSurface(kA, kW, kH);
        CreateSlotSurface(kB, kW, kH);
        SlotSurface(kA)->pixels = RandomBytes(SlotSurface(kA)->pixels.size(), 1);
        SlotSurface(kB)->pixels = RandomBytes(SlotSurface(kB)->pixels.size(), 2);
        mask = RandomBytes(size_t(kW) * kH + 7, 3);
    }
    ~OurScene() { ReleaseRenderDevice(); }
    std::vector<uint8_t> mask;
};

// The scene is built before the loop and so stays out of the timing. The mask pointer is passed in
// each case, but only the cases with kBlendMask in their flags ask for a mask plane; the others
// run at the constant 128.
void Ours(benchmark::State& state, PixelLayout layout, uint32_t flags) {
    OurScene scene(layout);
    for (auto _ : state) {
        BlendSurfaces(Size{kW, kH}, Point{}, kA, kA, kB, Point{}, Point{}, 128, scene.mask.data(), flags);
        benchmark::ClobberMemory();
    }
    // Items are pixels, 480000 for each iteration, so the reported rate is pixels per second and
    // compares directly with the pixman cases.
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

// Here bpp counts bytes, not bits: 4 gives a stride of 3200 and 2 gives 1600. Pixman wants strides
// that are multiples of four bytes, which both of these and the mask's 800 are.
void Pixman(benchmark::State& state, pixman_format_code_t format, int bpp, bool a8Mask) {
    const int stride = kW * bpp;
    std::vector<uint8_t> dst = RandomBytes(size_t(stride) * kH, 1);
    std::vector<uint8_t> src = RandomBytes(size_t(stride) * kH, 2);
    std::vector<uint8_t> mask = RandomBytes(size_t(kW) * kH, 3);
    // Pixman draws straight into the vectors' memory without copying it, so the vectors must
    // outlive the images; they do, as the images are released at the end of the function.
    pixman_image_t* d = pixman_image_create_bits(format, kW, kH, reinterpret_cast<uint32_t*>(dst.data()), stride);
    pixman_image_t* s = pixman_image_create_bits(format, kW, kH, reinterpret_cast<uint32_t*>(src.data()), stride);
    pixman_image_t* m = nullptr;
    if (a8Mask) {
        m = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(mask.data()), kW);
    } else {
        // Pixman colours have 16 bits a channel: 0x8080 is 128 * 257, the same 128 of 255 that
        // Ours passes. Only the alpha of this mask counts, so the colour channels stay zero.
        const pixman_color_t half{0, 0, 0, 0x8080};
        m = pixman_image_create_solid_fill(&half);
    }
    for (auto _ : state) {
        // The destination is not refilled between iterations, so each pass blends over the result
        // of the one before.
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    pixman_image_unref(m);
    pixman_image_unref(s);
    pixman_image_unref(d);
}

// Each case of ours is followed by its pixman counterpart in the same pixel format, except the
// additive and the keyed mask, which stand alone.
BENCHMARK_CAPTURE(Ours, Xrgb8888_ConstantAlpha, PixelLayout::Xrgb8888, 0u)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Pixman, x8r8g8b8_OverSolidMask, PIXMAN_x8r8g8b8, 4, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, Xrgb8888_MaskPlane, PixelLayout::Xrgb8888, kBlendMask)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Pixman, x8r8g8b8_OverA8Mask, PIXMAN_x8r8g8b8, 4, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, Xrgb8888_MaskPlaneAdditive, PixelLayout::Xrgb8888, kBlendMask | kBlendAdditive)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, Xrgb8888_MaskPlaneKeyed, PixelLayout::Xrgb8888, kBlendMask | kBlendColorKey)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, Rgb565_ConstantAlpha, PixelLayout::Rgb565, 0u)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Pixman, r5g6b5_OverSolidMask, PIXMAN_r5g6b5, 2, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, Rgb565_MaskPlane, PixelLayout::Rgb565, kBlendMask)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Pixman, r5g6b5_OverA8Mask, PIXMAN_r5g6b5, 2, true)->Unit(benchmark::kMicrosecond);

}  // namespace
