// The page warps over an 800x600 page of 32-bit noise, at each kernel width
// side by side in one run (the portable rows, then the 256-bit and 512-bit
// lanes where the processor has them): every row stretched (shrinking by
// less than half, the vector steps' case, and by more, and growing), a
// column wave made and drawn, and the page turned a few degrees (each step
// of lanes reading a few neighbouring rows) and steeply, with the wrap.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "bench/held_kernels.h"
#include "platform/page_warps.h"
#include "platform/pixel_format.h"

namespace {

using namespace hs;
using hs::bench::HeldKernels;

constexpr int32_t kW = 800, kH = 600;

std::unique_ptr<Surface> NoisePage() {
    std::unique_ptr<Surface> s = CreateSurface(kW, kH, PixelFormatFor(PixelLayout::Xrgb8888));
    std::mt19937 rng(1);
    for (auto& b : s->pixels) b = uint8_t(rng());
    return s;
}

// Every row of the page stretched into the second argument's length.
void StretchedRows(benchmark::State& state) {
    const HeldKernels held(state);
    const std::unique_ptr<Surface> page = NoisePage();
    const int32_t length = int32_t(state.range(1));
    std::vector<uint8_t> out(size_t(length) * 4);
    for (auto _ : state) {
        for (int32_t y = 0; y < kH; ++y) StretchRowAny(4, out.data(), page->Row(y), kW, length);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kH * length);
}

// A column wave of amplitude 40 made and drawn down the page.
void ColumnWaveRows(benchmark::State& state) {
    const HeldKernels held(state);
    const std::unique_ptr<Surface> page = NoisePage(), out = NoisePage();
    std::vector<int32_t> shifts(kW);
    for (int32_t x = 0; x < kW; ++x)
        shifts[size_t(x)] = int32_t(std::trunc(std::sin(x * 4.0 * std::numbers::pi / kW) * 40.0));
    for (auto _ : state) {
        ColumnWave wave(kH, shifts);
        for (int32_t y = 0; y < kH; ++y) ColumnWaveRowAny(4, wave, *page, y, out->Row(y));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

// The page turned by the second argument's degrees, with the wrap.
void TurnedRows(benchmark::State& state) {
    const HeldKernels held(state);
    const std::unique_ptr<Surface> page = NoisePage(), out = NoisePage();
    for (auto _ : state) {
        const ReadyTurn turn(TurnOf(*page, int32_t(state.range(1))), 4, true);
        for (int32_t y = 0; y < kH; ++y) turn.Row(y, out->Row(y));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

BENCHMARK(StretchedRows)
    ->ArgsProduct({hs::bench::HeldKernelWidths(), {700, 300, 1000}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ColumnWaveRows)->ArgsProduct({hs::bench::HeldKernelWidths()})->Unit(benchmark::kMicrosecond);
BENCHMARK(TurnedRows)->ArgsProduct({hs::bench::HeldKernelWidths(), {5, 40}})->Unit(benchmark::kMicrosecond);

}  // namespace
