// One step of every screen transition kind at 800x600 (32 bits per pixel),
// drawn into the screen image from two noise pages, as the runner draws it
// once a frame: the table wipes at their middle step, the runner's kinds at
// theirs. One row per kind, and the spins' first step besides. Kind 47 draws on the renderer (SDL's software
// renderer unless SDL_RENDER_DRIVER names another), read back into the screen
// image, as on a machine without a GPU.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "host/window.h"

#include "platform/render_device.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "scene/chip_layer.h"
#include "scene/runner_transitions.h"
#include "scene/table_transitions.h"
#include "scene/transition.h"
#include "scene/transition_3d.h"
#include "script/game.h"

namespace {

using namespace hs;

constexpr int32_t kW = 800, kH = 600;

void Noise(Surface& s, uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto& b : s.pixels) b = uint8_t(rng());
}

struct Pages {
    Pages() {
        CreateMemoryDevice(kW, kH, PixelLayout::Xrgb8888, 0);
        for (int32_t s : {slot::kScreenImage, slot::kPageA, slot::kPageB}) CreateSlotSurface(s, kW, kH);
        Noise(*SlotSurface(slot::kPageA), 1);
        Noise(*SlotSurface(slot::kPageB), 2);
        MakeMaskPlane(kW, kH, g_systemPlanes.ruleRamp);
        MakeMaskPlane(kW, kH, g_systemPlanes.ruleImage);
        MakeMaskPlane(kW, kH, g_transitionState.rulePlane);
        std::mt19937 rng(3);
        for (int i = 0; i < kW * kH; ++i) {
            g_systemPlanes.ruleImage.plane[i] = uint8_t(rng());
            g_transitionState.rulePlane.plane[i] = uint8_t(i % kW);
        }
        g_transitionState.ruleImage.loaded = 1;
    }
};

Pages& SharedPages() {
    static Pages pages;
    return pages;
}

void TableKind(benchmark::State& state, int32_t kind) {
    SharedPages();
    const int32_t step = GetTransitionStepCount(kind) / 2;
    for (auto _ : state) {
        kTransitionTable[kind](slot::kScreenImage, slot::kPageB, slot::kPageA, step);
        benchmark::ClobberMemory();
    }
}

// `step` -1: the middle step.
void RunnerKind(benchmark::State& state, int32_t kind, int32_t step) {
    SharedPages();
    int32_t range = 0, end = 0;
    RunnerKindRange(kind, range, end);
    RunnerStep pass;
    pass.kind = kind;
    pass.step = step >= 0 ? step : kind == 46 ? 5000 : kind == 21 ? 8 : range / 2;
    pass.p255 = 127;
    pass.oldPage = slot::kPageA;
    pass.newPage = slot::kPageB;
    for (auto _ : state) {
        DrawRunnerTransition(pass);
        benchmark::ClobberMemory();
    }
    FreeRunnerWorkSurfaces(kind);
}

// Half way through: the new page drawn whole, the old page's pieces over it
// as they fly apart, the picture read back.
void ChipKind(benchmark::State& state) {
    setenv("SDL_RENDER_DRIVER", "software", 0);
    SdlWindowSystem().InitVideo();
    std::unique_ptr<HostWindow> window = SdlWindowSystem().CreateWindow("bench", 0, 0, kW, kH, false, false, 0);
    if (!window || !CreateWindowedDevice(window.get(), 0)) {
        state.SkipWithError("no renderer");
        return;
    }
    for (int32_t s : {slot::kScreenImage, slot::kPageA, slot::kPageB}) CreateSlotSurface(s, kW, kH);
    Noise(*SlotSurface(slot::kPageA), 1);
    Noise(*SlotSurface(slot::kPageB), 2);
    InitChipManager();
    Start3DTransition(kTransitionKind3D, 1000, slot::kPageA, slot::kPageB);
    for (uint32_t done = 0; done < 500; done += 50) Draw3DFrame(50);
    for (auto _ : state) {
        Draw3DFrame(0);
        benchmark::ClobberMemory();
    }
    state.SetLabel(GetRenderDeviceReport().rendererName);
    DestroyChipManager();
    ReleaseRenderDevice();
}

// The floor under every kind: the whole page copied once.
void PageCopy(benchmark::State& state) {
    SharedPages();
    for (auto _ : state) {
        CopySurfaceRect(*SlotSurface(slot::kScreenImage), 0, 0, *SlotSurface(slot::kPageA), Rect{0, 0, kW, kH}, false);
        benchmark::ClobberMemory();
    }
}

const int kRegistered = [] {
    benchmark::RegisterBenchmark("PageCopy", PageCopy)->Unit(benchmark::kMicrosecond);
    for (int32_t kind = 1; kind <= 20; ++kind)
        benchmark::RegisterBenchmark(("Kind/" + std::to_string(kind)).c_str(), TableKind, kind)
            ->Unit(benchmark::kMicrosecond);
    for (int32_t kind : {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
                         44, 45, 46, 127, 142, 144, 145})
        benchmark::RegisterBenchmark(("Kind/" + std::to_string(kind)).c_str(), RunnerKind, kind, -1)
            ->Unit(benchmark::kMicrosecond);
    // The spins' first step, their dearest: eight turns, none of them whole.
    for (int32_t kind : {32, 33})
        benchmark::RegisterBenchmark(("Kind/" + std::to_string(kind) + "/first").c_str(), RunnerKind, kind, 0)
            ->Unit(benchmark::kMicrosecond);
    // Last: it replaces the memory device the others share.
    benchmark::RegisterBenchmark("Kind/47", ChipKind)->Unit(benchmark::kMicrosecond);
    return 0;
}();

}  // namespace
