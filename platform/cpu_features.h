// What the processor offers to the pixel kernels.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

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
// offers, probed once, whatever HS_KERNEL_WIDTH says.
KernelWidth OfferedKernelWidth();
// The width the kernels run at: the offered one held narrower by the
// environment's HS_KERNEL_WIDTH ("portable", "256" or "512"), read once: so a
// processor can run the kernels as a narrower one does. Any other value is
// said once on the standard error and the processor's own width is taken.
KernelWidth ProcessorKernelWidth();
// The width a processor offering `offered` runs under the setting `setting`
// (null or empty: none); false in `understood` where the setting names no
// width, which then holds nothing.
KernelWidth HeldKernelWidth(KernelWidth offered, const char* setting, bool* understood);
// Which widths run where a processor offers `offered` and the kernels run at
// `held`, and why each other one does not: "portable, 256-bit; not run:
// 512-bit (not on this processor)".
std::string KernelWidthsRun(KernelWidth offered, KernelWidth held);
// "portable", "256-bit" or "512-bit".
const char* KernelWidthName(KernelWidth width);

// The pixel kernels' 256-bit variants: taken where the processor has them,
// unless the kernels are held narrower (the tests compare every width the
// processor offers with the portable one).
bool WideVectorKernels();
// The 512-bit variants, likewise.
bool WidestVectorKernels();
// Holds the kernels to at most `width`; KernelWidth::Widest lets them go.
void HoldKernelsTo(KernelWidth width);

// The pixel kernels that have vector variants, each counting the pixels its
// variants take at each width, so that a test can tell which width really
// drew (the narrower rows give the same picture, and would stand in for a
// vector variant unseen). A count is a plain add, which costs nothing beside
// the rows it counts.
enum class VectorKernel : int32_t {
    BlendRows,       // the blend's rows at 32 bits
    BlendSeries,     // a series of blends into one row
    SpritePixels,    // the sprite blender's narrow pixels
    StretchedRows,   // the page warps' stretched rows
    ColumnWaves,     // the column wave's rows
    TurnedRows,      // the turned page's rows
    ScaleMixAlong,   // the own scaler's mix along a row
    ScaleMixDown,    // its mix of two rows down
    ScaleGather,     // its unsmoothed gather
    Count
};
constexpr int32_t kVectorKernelCount = int32_t(VectorKernel::Count);
// Whether the kernel has a variant of its own at `width` (the portable one
// it always has): a width without takes the widest narrower one. Every count
// below is checked against this table as it is compiled, so a variant
// counted at a width is one the tests require to draw there.
constexpr bool HasVariant(VectorKernel kernel, KernelWidth width) {
    switch (width) {
    case KernelWidth::Portable: return true;
    case KernelWidth::Wide: return kernel != VectorKernel::ColumnWaves;
    case KernelWidth::Widest:
        return kernel == VectorKernel::BlendSeries || kernel == VectorKernel::SpritePixels ||
               kernel == VectorKernel::StretchedRows || kernel == VectorKernel::ColumnWaves ||
               kernel == VectorKernel::TurnedRows;
    }
    return false;
}

// Pixels taken by each kernel's 256-bit ([0]) and 512-bit ([1]) variants.
struct VectorKernelCounts {
    uint64_t pixels[kVectorKernelCount][2] = {};
    uint64_t At(VectorKernel kernel, KernelWidth width) const {
        return width == KernelWidth::Portable ? 0 : pixels[int32_t(kernel)][int32_t(width) - 1];
    }
};
// The counts since the start.
VectorKernelCounts CountsOfVectorKernels();

namespace detail {
inline std::atomic<uint64_t> g_vectorPixels[kVectorKernelCount][2];
}  // namespace detail

// Counts `pixels` taken by `kKernel`'s variant of `kWidth` (never the
// portable one, which has no count); returns them. Drawing runs on one
// thread: a load and a store, no locked add.
template <VectorKernel kKernel, KernelWidth kWidth>
inline uint64_t CountVectorPixels(uint64_t pixels) {
    static_assert(kWidth != KernelWidth::Portable, "the portable rows are not counted");
    static_assert(kKernel != VectorKernel::Count && HasVariant(kKernel, kWidth),
                  "a variant counted at a width must be one HasVariant lists, or the tests never require it");
    std::atomic<uint64_t>& c = detail::g_vectorPixels[int32_t(kKernel)][int32_t(kWidth) - 1];
    c.store(c.load(std::memory_order_relaxed) + pixels, std::memory_order_relaxed);
    return pixels;
}

}  // namespace hs
