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

// How wide the pixel kernels go: the portable variants, the 256-bit ones
// (AVX2) or the 512-bit ones (AVX-512 F, BW and VL); each width takes the
// narrower ones where it has no variant of its own.
enum class KernelWidth : int32_t { Portable = 0, Wide = 1, Widest = 2 };
// The widest the processor (and the system, which must keep the registers)
// offers.
KernelWidth ProcessorKernelWidth();

// The pixel kernels' 256-bit variants: taken where the processor has them,
// unless the kernels are held narrower (the tests compare every width the
// processor offers with the portable one).
bool WideVectorKernels();
// The 512-bit variants, likewise.
bool WidestVectorKernels();
// Holds the kernels to at most `width`; KernelWidth::Widest lets them go.
void HoldKernelsTo(KernelWidth width);
void HoldKernelsToPortable(bool hold);

}  // namespace hs
