// ScaleBlit's two paths on a whole 800x600 screen: the own fixed-point scaler
// (plain, smoothed in both bilinear variants, shrinking to the save
// thumbnail) and the OpenCV path; and the filters.
//
// Pairs that do the same work, side by side in one run, OpenCV on one thread
// and on four channels as our 32-bit surfaces hold them:
//   Own_Smooth1024x768       vs CvResize/Linear1024x768  (bilinear enlarging)
//   Own_Zoom1200x900_Smooth  vs CvResize/Linear1200x900  (the zoom's enlarging)
//   Own_Zoom1200x900         vs CvResize/Nearest1200x900 (the zoom unsmoothed)
//   Own_Thumbnail_Smooth     vs CvResize/Area100x75      (8x8 block means)
//   Own_Smooth800x600        vs CvBlur2x2                (1:1 with smoothing is
//       the mean of each pixel and its right, lower and lower-right
//       neighbours: a real 2x2 box filter, where cv::resize would only copy)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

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

// sse: 1 the single-precision variant, 0 the extended-precision one.
void Scale(benchmark::State& state, PixelLayout layout, int32_t dw, int32_t dh, int32_t smooth, int32_t own,
           int32_t sse) {
    Scene scene(layout, dw, dh);
    g_renderDevice.sseEnabled = sse;
    Surface* s = SlotSurface(kSrc);
    Surface* d = SlotSurface(kDst);
    for (auto _ : state) {
        ScaleBlit(s->Bounds(), d, s, d->Bounds(), nullptr, nullptr, smooth, own);
        benchmark::ClobberMemory();
    }
}

// A random 800x600 picture of four 8-bit channels, OpenCV held to one thread.
cv::Mat CvPicture() {
    cv::setNumThreads(1);
    cv::Mat in(600, 800, CV_8UC4);
    cv::randu(in, 0, 256);
    return in;
}

// OpenCV's resize alone.
void CvResize(benchmark::State& state, int32_t dw, int32_t dh, int interpolation) {
    const cv::Mat in = CvPicture();
    cv::Mat out(dh, dw, CV_8UC4);
    for (auto _ : state) {
        cv::resize(in, out, cv::Size(dw, dh), 0, 0, interpolation);
        benchmark::ClobberMemory();
    }
}

// The mean of each 2x2 block, anchored at its top-left pixel.
void CvBlur2x2(benchmark::State& state) {
    const cv::Mat in = CvPicture();
    cv::Mat out(600, 800, CV_8UC4);
    for (auto _ : state) {
        cv::blur(in, out, cv::Size(2, 2), cv::Point(0, 0), cv::BORDER_REPLICATE);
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

BENCHMARK_CAPTURE(Scale, Own_Smooth1024x768, PixelLayout::Xrgb8888, 1024, 768, 1, 1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CvResize, Linear1024x768, 1024, 768, cv::INTER_LINEAR)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, Own_Zoom1200x900_Smooth, PixelLayout::Xrgb8888, 1200, 900, 1, 1, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CvResize, Linear1200x900, 1200, 900, cv::INTER_LINEAR)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, Own_Zoom1200x900, PixelLayout::Xrgb8888, 1200, 900, 0, 1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CvResize, Nearest1200x900, 1200, 900, cv::INTER_NEAREST)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, Own_Thumbnail_Smooth, PixelLayout::Xrgb8888, 100, 75, 1, 1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CvResize, Area100x75, 100, 75, cv::INTER_AREA)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, Own_Smooth800x600, PixelLayout::Xrgb8888, 800, 600, 1, 1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(CvBlur2x2)->Unit(benchmark::kMillisecond);
// The other variants, without a peer of their own.
BENCHMARK_CAPTURE(Scale, Own_Smooth1024x768_Plain, PixelLayout::Xrgb8888, 1024, 768, 1, 1, 0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, Own_Smooth1024x768_Rgb565, PixelLayout::Rgb565, 1024, 768, 1, 0, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, Own_Thumbnail_Smooth_Rgb565, PixelLayout::Rgb565, 100, 75, 1, 1, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, OpenCV_Cubic1024x768, PixelLayout::Xrgb8888, 1024, 768, 0, 0, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, OpenCV_Cubic1920x1080, PixelLayout::Xrgb8888, 1920, 1080, 0, 0, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scale, OpenCV_AreaThumbnail, PixelLayout::Xrgb8888, 100, 75, 0, 0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, OpenCV_Blur, PixelLayout::Xrgb8888, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Filter, Own_Blur565, PixelLayout::Rgb565, true)->Unit(benchmark::kMillisecond);

}  // namespace
