// The widths of the pixel kernels a test compares: every one this processor
// runs, so that no width goes untested where it can run, and none is asked
// of a processor without it.
#pragma once

#include <vector>

#include "platform/cpu_features.h"

namespace hs::testing {

// The portable width first, then each wider one the processor offers.
inline std::vector<KernelWidth> KernelWidthsOfThisProcessor() {
    std::vector<KernelWidth> widths;
    for (int32_t w = 0; w <= int32_t(ProcessorKernelWidth()); ++w) widths.push_back(KernelWidth(w));
    return widths;
}

inline const char* KernelWidthName(KernelWidth width) {
    switch (width) {
    case KernelWidth::Portable: return "portable";
    case KernelWidth::Wide: return "256-bit";
    default: return "512-bit";
    }
}

// Lets the kernels go to their widest again when a test that held them ends.
struct LetKernelsGo {
    ~LetKernelsGo() { HoldKernelsTo(KernelWidth::Widest); }
};

}  // namespace hs::testing
