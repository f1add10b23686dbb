// One frame of each effect laid over the 800x600 screen image (32 bits per
// pixel) after the scene, as the frame driver draws it: the eight full-screen
// effects endless at full strength, the colour flash blended and added, the
// overlay picture gliding, the frame overlays (the bars and the full framing
// picture while they fade) and six crosshairs gliding with their rings.
// Beside them pixman doing the same pixel work where it has a like
// operation: the flash as one OVER of a solid colour at constant alpha (and
// one ADD), the double image as a copy and one OVER at half, the framing
// picture as one OVER through its 8-bit mask. And what bounds the shake: the
// bicubic resize OpenCV does for it alone, beside a plain copy of the frame.
#include <benchmark/benchmark.h>

#include <pixman.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/render_device.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "scene/frame_overlays.h"
#include "scene/screen_effects.h"
#include "script/game.h"

namespace {

using namespace hs;

constexpr int32_t kW = 800, kH = 600;
constexpr int32_t kFramingSlot = 2013;
constexpr int32_t kOverlaySlot = 2041;

void Noise(std::vector<uint8_t>& v, uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto& b : v) b = uint8_t(rng());
}

// Opaque at the edges, clear in the middle, graded between: a vignette.
void Vignette(uint8_t* plane, int32_t w, int32_t h) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double d = std::hypot((x - w / 2.0) / (w / 2.0), (y - h / 2.0) / (h / 2.0));
            plane[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::clamp((d - 0.7) / 0.4 * 255.0, 0.0, 255.0));
        }
}

// The device, a noisy screen image and what start-up leaves for the effects:
// the haze's colour and the fog mask.
struct Screen {
    Screen() {
        CreateMemoryDevice(kW, kH, PixelLayout::Xrgb8888, 0);
        CreateSlotSurface(slot::kScreenImage, kW, kH);
        Noise(SlotSurface(slot::kScreenImage)->pixels, 1);
        clean = SlotSurface(slot::kScreenImage)->pixels;
        CreateSlotSurface(slot::kStartupFill, kW, kH);
        FillSlot(slot::kStartupFill, 0x402000);
        MakeMaskPlane(kW, kH, g_systemPlanes.fog);
        for (int32_t y = 0; y < kH; ++y)
            std::fill_n(g_systemPlanes.fog.plane + size_t(y) * kW, kW, uint8_t(110 + 80 * std::sin(y / 37.0)));
        g_settings.MsgPos[0] = MsgPosBase[0] = 0;
        g_settings.MsgPos[1] = MsgPosBase[1] = 378;
    }
    // The scene copied anew, as each frame composes it.
    void Compose() { SlotSurface(slot::kScreenImage)->pixels = clean; }
    std::vector<uint8_t> clean;
};

Screen& SharedScreen() {
    static Screen screen;
    return screen;
}

// Effect `type` endless at the given strengths, one frame of one step each.
void Effect(benchmark::State& state, int32_t type, int32_t a, int32_t b, int32_t c, int32_t d) {
    Screen& screen = SharedScreen();
    g_screenEffects.Reset();
    StartScreenEffect(type, -1, a, b, 0, c, d);
    for (auto _ : state) {
        screen.Compose();
        UpdateScreenEffect(1);
        benchmark::ClobberMemory();
    }
    g_screenEffects.Reset();
    state.SetItemsProcessed(state.iterations());
}

// Speeds (3, 2) over periods (800, 600): the copy drifts both ways.
BENCHMARK_CAPTURE(Effect, DoubleImage, 1, 3, 2, 800, 600)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Effect, RowWaves, 2, 40, 0, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Effect, ColumnWaves, 3, 40, 0, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Effect, Inverting, 4, 0, 0, 0, 0)->Unit(benchmark::kMicrosecond);
// Density 256: a jitter of some strength on every step.
BENCHMARK_CAPTURE(Effect, RowJitter, 5, 256, 0, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Effect, Shake, 6, 0, 0, 3, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Effect, WindowShake, 7, 0, 0, 0, 0)->Unit(benchmark::kMicrosecond);
// The wavy haze, rows and columns both waving.
BENCHMARK_CAPTURE(Effect, Haze, 8, 40, 24, 0, 0)->Unit(benchmark::kMicrosecond);

void Flash(benchmark::State& state, int32_t additive) {
    Screen& screen = SharedScreen();
    g_screenEffects.Reset();
    StartFlash(10, 200, additive, 0x0080FF, true);
    for (auto _ : state) {
        screen.Compose();
        UpdateScreenEffect(1);
        benchmark::ClobberMemory();
    }
    g_screenEffects.Reset();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(Flash, Blended, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Flash, Added, 1)->Unit(benchmark::kMicrosecond);

// A 300x400 picture through its mask, half way through a long glide.
void OverlayPictureGlide(benchmark::State& state) {
    Screen& screen = SharedScreen();
    g_screenEffects.Reset();
    OverlayPicture& o = g_screenEffects.overlay;
    CreateSlotSurface(kOverlaySlot, 300, 400);
    Noise(SlotSurface(kOverlaySlot)->pixels, 4);
    MakeMaskPlane(300, 400, o.mask);
    Vignette(o.mask.plane, 300, 400);
    o.shown = 1;
    o.width = 300;
    o.height = 400;
    MoveOverlayPicture(500, 200, 1000000, 0);
    uint32_t now = 500000;
    for (auto _ : state) {
        screen.Compose();
        DrawOverlayPicture(now++);
        benchmark::ClobberMemory();
    }
    ReleaseOverlayPicture();
    g_screenEffects.Reset();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OverlayPictureGlide)->Unit(benchmark::kMicrosecond);

// The frame overlay of `kind` half way through a fade that does not move
// (a frame of 0 ms): the bars blended toward black, or the framing picture
// through its mask dimmed and restored.
void FrameOverlayFading(benchmark::State& state, int32_t kind) {
    Screen& screen = SharedScreen();
    g_frameOverlays.Reset();
    FrameOverlay& f = g_frameOverlays.overlay;
    CreateSlotSurface(kFramingSlot, kW, kH);
    if (kind != kFrameOverlayLetterbox) {
        Noise(SlotSurface(kFramingSlot)->pixels, 5);
        MakeMaskPlane(kW, kH, f.mask);
        Vignette(f.mask.plane, kW, kH);
    }
    f.current = kind;
    f.fading = 1;
    f.direction = 1;
    StartProgressCounter(f.fadeCounter, 0, 1000, 0);
    f.fadeCounter.position = 500;
    for (auto _ : state) {
        screen.Compose();
        DrawFrameOverlay(0);
        benchmark::ClobberMemory();
    }
    ReleaseFrameOverlay();
    g_frameOverlays.Reset();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(FrameOverlayFading, Letterbox, kFrameOverlayLetterbox)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOverlayFading, FullFrame, kFrameOverlaySepia)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOverlayFading, TvBands, kFrameOverlayTv)->Unit(benchmark::kMicrosecond);

// All six crosshairs gliding with their rings, held half way.
void SixCrosshairsGliding(benchmark::State& state) {
    Screen& screen = SharedScreen();
    g_frameOverlays.Reset();
    for (int32_t n = 0; n < kCrosshairCount; ++n) {
        ShowCrosshair(n, 100 + 100 * n, 100);
        MoveCrosshairWithRing(n, Point{150 + 100 * n, 300 + 40 * n});
        AdvanceCrosshair(n, 100);
    }
    for (auto _ : state) {
        screen.Compose();
        for (int32_t n = 0; n < kCrosshairCount; ++n) DrawCrosshair(n);
        benchmark::ClobberMemory();
    }
    g_frameOverlays.Reset();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SixCrosshairsGliding)->Unit(benchmark::kMicrosecond);

// The shake's own resize: a piece of the screen (8 and 12 pixels in) grown
// bicubically over the whole of it, four 8-bit channels in place.
void CvShakeResizeAlone(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kW) * kH * 4), to(from.size());
    Noise(from, 1);
    const cv::Mat whole(kH, kW, CV_8UC4, from.data());
    const cv::Mat piece = whole(cv::Rect(8, 12, kW - 8, kH - 12));
    cv::Mat out(kH, kW, CV_8UC4, to.data());
    for (auto _ : state) {
        cv::resize(piece, out, cv::Size(kW, kH), 0, 0, cv::INTER_CUBIC);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CvShakeResizeAlone)->Unit(benchmark::kMicrosecond);

void PlainFrameCopy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kW) * kH * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainFrameCopy)->Unit(benchmark::kMicrosecond);

// ---- pixman doing the like pixel work ------------------------------------------

struct PixmanScreen {
    PixmanScreen() : pixels(size_t(kW) * kH * 4), clean(pixels.size()), copy(pixels.size()) {
        Noise(clean, 1);
        image = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(pixels.data()), kW * 4);
        copyImage =
            pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(copy.data()), kW * 4);
    }
    ~PixmanScreen() {
        pixman_image_unref(image);
        pixman_image_unref(copyImage);
    }
    void Compose() { std::copy(clean.begin(), clean.end(), pixels.begin()); }
    std::vector<uint8_t> pixels, clean, copy;
    pixman_image_t* image = nullptr;
    pixman_image_t* copyImage = nullptr;
};

void PixmanFlash(benchmark::State& state, pixman_op_t op) {
    PixmanScreen screen;
    pixman_color_t colour = {0xFFFF, 0x8080, 0, 0xFFFF};
    pixman_color_t alpha = {0, 0, 0, 200 * 257};
    pixman_image_t* fill = pixman_image_create_solid_fill(&colour);
    pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
    for (auto _ : state) {
        screen.Compose();
        pixman_image_composite32(op, fill, mask, screen.image, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(fill);
    pixman_image_unref(mask);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(PixmanFlash, Blended, PIXMAN_OP_OVER)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PixmanFlash, Added, PIXMAN_OP_ADD)->Unit(benchmark::kMicrosecond);

void PixmanDoubleImage(benchmark::State& state) {
    PixmanScreen screen;
    pixman_color_t half = {0, 0, 0, 0x8080};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        screen.Compose();
        // The clean copy, the screen shifted into it, the copy again at half.
        pixman_image_composite32(PIXMAN_OP_SRC, screen.image, nullptr, screen.copyImage, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_composite32(PIXMAN_OP_SRC, screen.copyImage, nullptr, screen.image, 120, 80, 0, 0, 0, 0,
                                 kW - 120, kH - 80);
        pixman_image_composite32(PIXMAN_OP_OVER, screen.copyImage, mask, screen.image, 0, 0, 0, 0, 120, 80,
                                 kW - 120, kH - 80);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PixmanDoubleImage)->Unit(benchmark::kMicrosecond);

void PixmanFullFrame(benchmark::State& state) {
    PixmanScreen screen;
    std::vector<uint8_t> frame(size_t(kW) * kH * 4), plane(size_t(kW) * kH);
    Noise(frame, 5);
    Vignette(plane.data(), kW, kH);
    pixman_image_t* frameImage =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(frame.data()), kW * 4);
    pixman_image_t* maskImage =
        pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(plane.data()), kW);
    for (auto _ : state) {
        screen.Compose();
        pixman_image_composite32(PIXMAN_OP_OVER, frameImage, maskImage, screen.image, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(frameImage);
    pixman_image_unref(maskImage);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PixmanFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
