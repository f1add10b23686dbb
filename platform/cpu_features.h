// What the processor offers to the pixel kernels.
#pragma once

#include <cstdint>

namespace hs {

struct CpuFeatures {
    int32_t mmx = 0;
    int32_t sse = 0;
};

// Fills the record from the processor-identification instruction (both 0
// where there is none).
CpuFeatures& ProbeCpuFeatures(CpuFeatures& features);

// Bit 0 MMX, bit 1 SSE; all other bits 0.
constexpr uint32_t kCpuMmx = 1;
constexpr uint32_t kCpuSse = 2;
uint32_t GetCpuWord();
// The word for a record of features.
uint32_t CpuWordOf(const CpuFeatures& features);

// The pixel kernels' 256-bit variants (AVX2): taken where the processor has
// them, unless held to the portable variants (the tests compare the two).
bool WideVectorKernels();
void HoldKernelsToPortable(bool hold);

}  // namespace hs
