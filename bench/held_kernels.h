// The kernel width a benchmark of the pixel kernels measures, its first
// argument: 0 the portable rows, 1 the 256-bit lanes, 2 the 512-bit ones,
// so that a run measures the portable rows beside the vector ones.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/cpu_features.h"

namespace hs::bench {

// Holds the kernels to the width while the benchmark runs; where the
// processor has none so wide, the run is skipped (Runs() false).
struct HeldKernels {
    explicit HeldKernels(benchmark::State& state) : width(KernelWidth(state.range(0))) {
        if (Runs())
            HoldKernelsTo(width);
        else
            state.SkipWithError("the processor has no kernels this wide");
    }
    ~HeldKernels() { HoldKernelsTo(KernelWidth::Widest); }
    HeldKernels(const HeldKernels&) = delete;
    HeldKernels& operator=(const HeldKernels&) = delete;
    bool Runs() const { return width <= ProcessorKernelWidth(); }
    KernelWidth width;
};

}  // namespace hs::bench
