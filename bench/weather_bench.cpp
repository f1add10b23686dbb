// One frame of each atmosphere effect at 800x600: the weather at its heaviest
// (every particle of the slanted rain, of the plain rain and of the large
// petals alive, behind six masked picture layers), over sheets of noise where
// every byte shows and over streak sheets drawn as the game's are (thin lines
// in clear cells), the fog drifting in four pieces, and the fairy trail at
// its fullest; beside them pixman drawing the same sprites (one OVER through
// each sprite's alpha) and the same fog (one OVER of the colour through the
// mask) in one run. Then the scene benchmark's busy frame with the heaviest
// rain and the fog added, and with an effect animation of 30 frames too; and
// a plain copy of the screen's bytes for scale.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/busy_scene.h"
#include "host/clock.h"
#include "host/random.h"
#include "platform/render_device.h"
#include "platform/shell_game.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "scene/compositor.h"
#include "scene/effect_anim.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "scene/weather.h"
#include "script/game.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_game.h"

namespace {

using namespace hs;

constexpr int32_t kW = 800, kH = 600;
constexpr uint32_t kNow = 100000;
constexpr int32_t kLayerW = 300, kLayerH = 500;

// A sheet and its mask: soft streaks, opaque in their middle column.
void MakeSheet(int32_t slotNo, int32_t w, int32_t h, MaskPlane& mask) {
    CreateSlotSurface(slotNo, w, h);
    FillSlot(slotNo, 0xE0D0C0);
    MakeMaskPlane(w, h, mask);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) mask.plane[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x * 37 + y) % 256);
}

// The rain sheets as the game draws them: per depth a streak 220 strong, in
// column d of the 4 x 298 sheet (70, 100 and 160 rows), and three slanted
// lines two pixels wide through each 150 x 259 cell of the slanted rain
// (falling right in the top row of cells, left in the bottom one).
void MakeStreakSheets() {
    MaskPlane& rain = g_systemPlanes.weather[kWeatherMaskRain];
    MakeSheet(2043, 4, 298, rain);
    std::fill_n(rain.plane, size_t(4) * 298, uint8_t(0));
    for (int32_t d = 0; d < 3; ++d)
        for (int32_t y = 0; y < (70 + 30 * d + 30 * (d / 2)); ++y) rain.plane[size_t(y) * 4 + size_t(d)] = 220;
    MaskPlane& slanted = g_systemPlanes.weather[kWeatherMaskRain3];
    MakeSheet(2001, 450, 518, slanted);
    std::fill_n(slanted.plane, size_t(450) * 518, uint8_t(0));
    const int32_t lines[3][3] = {{30, 10, 150}, {95, 90, 110}, {60, 150, 90}};
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t d = 0; d < 3; ++d)
            for (const auto& l : lines) {
                const int32_t length = int32_t(l[2] * (0.7 + 0.3 * d));
                for (int32_t i = 0; i < length && l[1] + i < 259; ++i) {
                    const double x = (row == 0 ? l[0] : 150 - l[0]) + (row == 0 ? 1 : -1) * i * 0.33;
                    const int32_t x0 = int32_t(x);
                    const double f = x - x0;
                    const size_t at = size_t(259 * row + l[1] + i) * 450 + size_t(150 * d);
                    if (x0 >= 0 && x0 < 150) slanted.plane[at + size_t(x0)] = uint8_t(210 * (1.0 - f));
                    if (x0 + 1 >= 0 && x0 + 1 < 150) slanted.plane[at + size_t(x0 + 1)] = uint8_t(210 * f);
                }
            }
}

// Weather of `kind` at its heaviest: every particle of every depth alive,
// spread over the screen.
void FillWeather(int32_t kind) {
    SetWeather(kind, 70, 0);
    std::mt19937 rng(5);
    for (int d = 0; d < kWeatherDepthCount; ++d)
        for (WeatherParticle& p : g_weather.particles[d]) {
            p = WeatherParticle{};
            p.active = 1;
            p.x = int32_t(rng() % 900) - 100;
            p.y = int32_t(rng() % 600) - 100;
            p.shape = int32_t(rng() % kPetalShapeCount);
        }
}

// The fog object with a mask of its own, drifting in both directions part
// way through its periods: drawn in four pieces.
void MakeFog() {
    g_fogEffect = new FogEffect;
    g_fogEffect->surfaceMade = CreateSlotSurface(kFogSlot, kW, kH);
    MakeMaskPlane(kW, kH, g_fogEffect->mask);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            g_fogEffect->mask.plane[size_t(y) * kW + size_t(x)] = uint8_t((x * 3 + y * 5) % 256);
    StartFog(200, 210, 230, 70, 150, 6000, 400, 20000, 120, 9000);
    AdvanceFog(3333);
}

struct WeatherScene {
    FakeClock clock{kNow};
    WeatherScene() {
        static test::RecordingGame game;
        SetShellGame(&game);
        CreateMemoryDevice(kW, kH, PixelLayout::Xrgb8888, 0);
        SetClock(&clock);
        CreateSlotSurface(slot::kScreenImage, kW, kH);
        g_sceneLayers.Reset();
        g_sceneTweens.Reset();
        g_transitionState.Reset();
        CreateSlotSurface(slot::kBackgroundPicture, kW, kH);
        LayerRecord& bg = Layer(0);
        bg.visible = 1;
        bg.srcRect = Rect{0, 0, kW, kH};
        bg.dstRect = Rect{0, 0, kW, kH};
        // Six picture layers stand in front of the weather.
        for (int k = 0; k < kPictureLayerCount; ++k) {
            LayerRecord& l = PictureLayer(k);
            MakeMaskPlane(kLayerW, kLayerH, l.mask);
            std::memset(l.mask.plane, 200, size_t(kLayerW) * kLayerH);
            l.visible = 1;
            l.srcRect = Rect{0, 0, kLayerW, kLayerH};
            const int32_t x = 20 + k * 100;
            l.dstRect = Rect{x, 80, x + kLayerW, 80 + kLayerH};
        }
        MakeSheet(2043, 4, 298, g_systemPlanes.weather[kWeatherMaskRain]);
        MakeSheet(2001, 450, 518, g_systemPlanes.weather[kWeatherMaskRain3]);
        MakeSheet(1997, 408, 1080, g_systemPlanes.weather[kWeatherMaskSakuraL]);
        MakeSheet(1998, 206, 540, g_systemPlanes.weather[kWeatherMaskSakuraM]);
        MakeSheet(1999, 106, 270, g_systemPlanes.weather[kWeatherMaskSakuraS]);
        SeedRandom(1);
    }
    ~WeatherScene() {
        SetClock(nullptr);
        g_weather.Reset();
        for (MaskPlane& m : g_systemPlanes.weather) m = MaskPlane{};
        g_sceneLayers.Reset();
        ReleaseRenderDevice();
    }
};

// Steps of 0: every particle drawn where it stands, none leaving; over the
// streak sheets when the second argument is 1.
void OurWeatherFrame(benchmark::State& state) {
    WeatherScene scene;
    if (state.range(1)) MakeStreakSheets();
    FillWeather(int32_t(state.range(0)));
    for (auto _ : state) {
        UpdateWeather(0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// The same number of sprites of the same size as one OVER each through an
// alpha buffer of its own.
void PixmanWeatherFrame(benchmark::State& state) {
    const int32_t cw = int32_t(state.range(0)), ch = int32_t(state.range(1));
    const int stride = kW * 4;
    std::vector<uint8_t> screen(size_t(stride) * kH), sprite(size_t(cw) * ch * 4, 0xC0);
    const int32_t alphaStride = (cw + 3) & ~3;
    std::vector<uint8_t> alpha(size_t(alphaStride) * ch);
    for (int32_t y = 0; y < ch; ++y)
        for (int32_t x = 0; x < cw; ++x) alpha[size_t(y) * alphaStride + size_t(x)] = uint8_t((x * 37 + y) % 256);
    pixman_image_t* screenImage =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(screen.data()), stride);
    pixman_image_t* spriteImage =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, cw, ch, reinterpret_cast<uint32_t*>(sprite.data()), cw * 4);
    pixman_image_t* alphaImage =
        pixman_image_create_bits(PIXMAN_a8, cw, ch, reinterpret_cast<uint32_t*>(alpha.data()), alphaStride);
    std::mt19937 rng(5);
    std::vector<std::pair<int32_t, int32_t>> at;
    for (int i = 0; i < kWeatherDepthCount * kWeatherParticlesPerDepth; ++i)
        at.emplace_back(int32_t(rng() % 900) - 100, int32_t(rng() % 600) - 100);
    for (auto _ : state) {
        for (auto [x, y] : at)
            pixman_image_composite32(PIXMAN_OP_OVER, spriteImage, alphaImage, screenImage, 0, 0, 0, 0, x, y, cw, ch);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    pixman_image_unref(alphaImage);
    pixman_image_unref(spriteImage);
    pixman_image_unref(screenImage);
}

struct FogScene {
    FakeClock clock{kNow};
    FogScene() {
        static test::RecordingGame game;
        SetShellGame(&game);
        CreateMemoryDevice(kW, kH, PixelLayout::Xrgb8888, 0);
        SetClock(&clock);
        CreateSlotSurface(slot::kPageA, kW, kH);
        MakeFog();
    }
    ~FogScene() {
        DestroyFogEffect();
        SetClock(nullptr);
        ReleaseRenderDevice();
    }
};

void OurFogFrame(benchmark::State& state) {
    FogScene scene;
    for (auto _ : state) {
        DrawFog(slot::kPageA);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void PixmanFogFrame(benchmark::State& state) {
    const int stride = kW * 4;
    std::vector<uint8_t> page(size_t(stride) * kH), mask(size_t(kW) * kH);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) mask[size_t(y) * kW + size_t(x)] = uint8_t((x * 3 + y * 5) % 256);
    pixman_image_t* pageImage =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(page.data()), stride);
    pixman_image_t* maskImage =
        pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(mask.data()), kW);
    pixman_image_set_repeat(maskImage, PIXMAN_REPEAT_NORMAL);
    pixman_color_t colour = {0xC8C8, 0xD2D2, 0xE6E6, 0x7F7F};
    pixman_image_t* fog = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, fog, maskImage, pageImage, 0, 0, 133, 40, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    pixman_image_unref(fog);
    pixman_image_unref(maskImage);
    pixman_image_unref(pageImage);
}

// A trail of 3000 ms at the shortest interval: every one of its 200 sprites
// alive at once, drawn twice (mirrored).
void OurFairyFrame(benchmark::State& state) {
    FakeClock clock{kNow};
    static test::RecordingGame game;
    SetShellGame(&game);
    CreateMemoryDevice(kW, kH, PixelLayout::Xrgb8888, 0);
    SetClock(&clock);
    CreateSlotSurface(slot::kScreenImage, kW, kH);
    g_fairyEffect = new FairyEffect;
    CreateSlotSurface(kFairySheetSlot, 32, 8);
    g_fairyEffect->sheetWidth = 32;
    MakeMaskPlane(32, 8, g_fairyEffect->mask);
    std::memset(g_fairyEffect->mask.plane, 200, 32 * 8);
    const int32_t points[8] = {40, 430, 230, 210, 500, 260, 700, 110};
    StartFairyEffect(0, 3000, 15, points, 1);
    for (FairyParticle& p : g_fairyEffect->particles) p.counter.delayDone = 1, p.counter.delay = 0;
    for (auto _ : state) {
        DrawFairyEffect(0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    DestroyFairyEffect();
    SetClock(nullptr);
    ReleaseRenderDevice();
}

// The busy frame of the scene with the heaviest rain in front of it (over
// the noisy sheet, or the streak sheet with the first argument 1) and the fog
// under its layers, composed by ComposeScreen; with the second argument 1 an
// effect animation of 30 masked 256 x 256 frames plays over it too.
void OurBusyFrameWithWeatherAndFog(benchmark::State& state) {
    bench::BusyScene scene;
    MakeSheet(2043, 4, 298, g_systemPlanes.weather[kWeatherMaskRain]);
    if (state.range(0)) MakeStreakSheets();
    FillWeather(2);
    MakeFog();
    if (state.range(1)) {
        CreateEffectAnimPlayer();
        g_effectAnimPlayer->resources[0] = bench::MakeSparkResource(kEffectAnimFirstSlot, 30, 256, 33);
        PlayEffectAnim(0, 0, 272, 172, 0, 0, kNow);
    }
    for (auto _ : state) {
        Layer(0).rebuild = 1;
        ComposeScreen(0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    if (state.range(1)) DestroyEffectAnimPlayer();
    DestroyFogEffect();
    g_weather.Reset();
    for (MaskPlane& m : g_systemPlanes.weather) m = MaskPlane{};
}

// The screen's bytes copied once: what any pass over the frame costs at least.
void PlainFrameCopy(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(kW) * kH * 4, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(OurWeatherFrame)
    ->Args({2, 0})
    ->Args({12, 0})
    ->Args({14, 0})
    ->Args({2, 1})
    ->Args({12, 1})
    ->Unit(benchmark::kMicrosecond);
// The peers: 1 x 298 streaks (kind 2), 150 x 259 cells (kind 12), the
// largest petal's 91 x 72 (kind 14).
BENCHMARK(PixmanWeatherFrame)->Args({1, 298})->Args({150, 259})->Args({91, 72})->Unit(benchmark::kMicrosecond);
BENCHMARK(OurFogFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(PixmanFogFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(OurFairyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(OurBusyFrameWithWeatherAndFog)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainFrameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
