// The kernel width a benchmark of the pixel kernels measures, its first
// argument: 0 the portable rows, 1 the 256-bit lanes, 2 the 512-bit ones,
// so that a run measures the portable rows beside the vector ones.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/cpu_features.h"

namespace hs::bench {

// The widths the processor runs (as HS_KERNEL_WIDTH holds it), as the first
// argument's values: a width it lacks is no case of the run. The run's
// context says once which widths ran and which did not, in the header of
// the console's output and in the JSON's "context".
inline std::vector<int64_t> HeldKernelWidths() {
    static const bool said = [] {
        benchmark::AddCustomContext("kernel_widths", KernelWidthsRun(OfferedKernelWidth(), ProcessorKernelWidth()));
        return true;
    }();
    (void)said;
    std::vector<int64_t> widths;
    for (int32_t w = 0; w <= int32_t(ProcessorKernelWidth()); ++w) widths.push_back(w);
    return widths;
}

// Holds the kernels to the width while the benchmark runs.
struct HeldKernels {
    explicit HeldKernels(benchmark::State& state) { HoldKernelsTo(KernelWidth(state.range(0))); }
    ~HeldKernels() { HoldKernelsTo(KernelWidth::Widest); }
    HeldKernels(const HeldKernels&) = delete;
    HeldKernels& operator=(const HeldKernels&) = delete;
};

}  // namespace hs::bench
