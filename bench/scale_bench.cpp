// ScaleBlit's two paths on a whole 800x600 screen: the own fixed-point scaler
// (plain, smoothed, shrinking to the save thumbnail) and the OpenCV resize,
// and the filters.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "platform/render_device.h"
#include "platform/scale.h"
#include "platform/surface_slots.h"

namespace {

using namespace hs;

constexpr int32_t kSrc = 20, kDst = 21;

struct Scene {
    Scene(PixelLayout layout, int32_t dw, int32_t dh) {
        CreateMemoryDevice(800, 600, layout, 0);
        CreateSlotSurface(kSrc, 800, 600);
        CreateSlotSurface(kDst, dw, dh);
        std::mt19937 rng(1);
        for (auto& b : SlotSurface(kSrc)->pixels) b = uint8_t(rng());
    }
    ~Scene() { ReleaseRenderDevice(); }
};

void Scale(benchmark::State& state, PixelLayout layout, int32_t dw, int32_t dh, int32_t smooth, int32_t own) {
    Scene scene(layout, dw, dh);
    Surface* s = SlotSurface(kSrc);
    Surface* d = SlotSurface(kDst);
    for (auto _ : state) {
        ScaleBlit(s->Bounds(), d, s, d->Bounds(), nullptr, nullptr, smooth, own);
        benchmark::ClobberMemory();
    }
}

void Filter(benchmark::State& state, PixelLayout layout, bool blur) {
    Scene scene(layout, 1, 1);
    for (auto _ : state) {
        if (blur)
            BlurSlot(kSrc, nullptr, 1);
        else
            SharpenSlot(kSrc, nullptr, 1);
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(Scale, Own_Zoom1200x900, PixelLayout::Xrgb8888, 1200, 900, 0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, Own_Zoom1200x900_Smooth, PixelLayout::Xrgb8888, 1200, 900, 1, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, Own_Thumbnail_Smooth, PixelLayout::Rgb565, 100, 75, 1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, OpenCV_Cubic1024x768, PixelLayout::Xrgb8888, 1024, 768, 0, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, OpenCV_Cubic1920x1080, PixelLayout::Xrgb8888, 1920, 1080, 0, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, OpenCV_AreaThumbnail, PixelLayout::Xrgb8888, 100, 75, 0, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, OpenCV_Blur, PixelLayout::Xrgb8888, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, Own_Blur565, PixelLayout::Rgb565, true)->Unit(benchmark::kMillisecond);

}  // namespace
