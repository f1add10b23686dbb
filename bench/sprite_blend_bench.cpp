// One frame of sprites through the sprite blender at 800x600, at each
// kernel width side by side in one run (the portable rows, then the 256-bit
// and 512-bit lanes where the processor has them): rain streaks a pixel
// wide, slanted lines two pixels wide through large cells, and cells whose
// whole mask shows, behind six masked planes and under clip bits.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "bench/held_kernels.h"
#include "platform/render_device.h"
#include "platform/slot_loaders.h"
#include "platform/sprite_blend.h"
#include "platform/surface_slots.h"

namespace {

using namespace hs;
using hs::bench::HeldKernels;

constexpr int32_t kW = 800, kH = 600;
constexpr int32_t kScreen = 1, kSheet = 30;
constexpr int32_t kSprites = 150;

// The sheet of each kind of sprite: a 4 x 298 sheet of streaks in its
// columns, a 150 x 259 cell of three slanted lines, a 91 x 72 cell all
// of whose mask shows.
struct SheetKind {
    int32_t width, height;
};
constexpr SheetKind kSheets[3] = {{4, 298}, {150, 259}, {91, 72}};

void MakeSheet(int32_t kind, MaskPlane& mask) {
    const SheetKind k = kSheets[kind];
    CreateSlotSurface(kSheet, k.width, k.height);
    FillSlot(kSheet, 0xE0D0C0);
    MakeMaskPlane(k.width, k.height, mask);
    for (int32_t y = 0; y < k.height; ++y)
        for (int32_t x = 0; x < k.width; ++x) {
            uint8_t v = 0;
            if (kind == 0) v = y < 70 + 40 * x ? 220 : 0;
            if (kind == 1)
                for (int32_t line : {30, 70, 110}) v = (x == line + y / 3 || x == line + 1 + y / 3) ? 210 : v;
            if (kind == 2) v = uint8_t((x * 37 + y) % 256);
            mask.plane[size_t(y) * size_t(k.width) + size_t(x)] = v;
        }
}

struct Scene {
    explicit Scene(int32_t kind) {
        CreateMemoryDevice(kW, kH, PixelLayout::Xrgb8888, 0);
        CreateSlotSurface(kScreen, kW, kH);
        std::mt19937 rng(1);
        for (auto& b : SlotSurface(kScreen)->pixels) b = uint8_t(rng());
        MakeSheet(kind, sheetMask);
        // Six planes standing in front, as picture layers do.
        for (int k = 0; k < 6; ++k) {
            MakeMaskPlane(300, 500, planes[k]);
            std::memset(planes[k].plane, 200, size_t(300) * 500);
        }
        // Clip bits over the screen, one byte in eight hiding.
        bits.resize(size_t(kW / 8) * kH);
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = i % 8 == 0 ? 0xF0 : 0;
        clip.bits = bits.data();
        clip.bitStride = kW / 8;
        clip.bitBytes = bits.size();
        const SheetKind k = kSheets[kind];
        for (int i = 0; i < kSprites; ++i) {
            const int32_t column = kind == 0 ? int32_t(rng() % 4) : 0;
            cells.push_back(Rect{column, 0, kind == 0 ? column + 1 : k.width, k.height});
            at.push_back(Point{int32_t(rng() % 900) - 100, int32_t(rng() % 600) - 100});
        }
    }
    ~Scene() { ReleaseRenderDevice(); }

    void Frame(SpriteBlender& blender) {
        blender.BeginFrame(kScreen, clip, 256);
        for (int k = 0; k < 6; ++k) {
            const int32_t x = 20 + k * 100;
            blender.AddOccluder(planes[k].plane, 300, 500, x, 80, Rect{x, 80, x + 300, 580}, -1);
        }
        for (size_t i = 0; i < cells.size(); ++i) blender.Draw(kSheet, &sheetMask, cells[i], at[i], true);
        blender.EndFrame();
    }

    MaskPlane sheetMask, planes[6];
    std::vector<uint8_t> bits;
    SpriteClip clip;
    std::vector<Rect> cells;
    std::vector<Point> at;
};

// Arguments: the kernel width (0 portable, 1 256-bit, 2 512-bit) and the
// kind of sprite.
void SpritesOfOneFrame(benchmark::State& state) {
    const HeldKernels held(state);
    Scene scene(int32_t(state.range(1)));
    SpriteBlender blender;
    for (auto _ : state) {
        scene.Frame(blender);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

BENCHMARK(SpritesOfOneFrame)
    ->ArgsProduct({hs::bench::HeldKernelWidths(), {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
