/*
 * Works out how wide the pixel kernels may run and turns that decision into text and counts. The
 * processor's offer is probed once and narrowed once by HS_KERNEL_WIDTH, while g_heldTo is
 * compared afresh on each query because HoldKernelsTo can change it at run time. A vector width is
 * therefore used only when the processor, the environment and the current hold all allow it. The
 * MMX and SSE word takes a separate path that probes on every call and does not affect the width.
 */
#include "platform/cpu_features.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace hs {

CpuFeatures& ProbeCpuFeatures(CpuFeatures& features) {
    // Clears whatever the caller's record held, so both fields stay 0 when the leaf cannot be
    // read.
    features = CpuFeatures{};
#if defined(__i386__) || defined(__x86_64__)
    // __get_cpuid checks that the instruction exists and that the leaf is
    // within the highest standard function.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        features.mmx = (edx >> 23) & 1;
        features.sse = (edx >> 25) & 1;
    }
#endif
    return features;
}

// With both features present this gives 1 | 2 = 3.
uint32_t CpuWordOf(const CpuFeatures& f) { return (f.mmx ? kCpuMmx : 0u) | (f.sse ? kCpuSse : 0u); }

namespace {

KernelWidth g_heldTo = KernelWidth::Widest;

KernelWidth ProbeKernelWidth() {
#if defined(__x86_64__) || defined(__i386__)
    // The compiler's probe also asks the system whether it keeps the wider
    // registers across a switch.
    __builtin_cpu_init();
    // AVX2 is the floor for both vector widths, because a kernel without a 512-bit variant falls
    // back to its 256-bit one.
    if (!__builtin_cpu_supports("avx2")) return KernelWidth::Portable;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl"))
        return KernelWidth::Widest;
    return KernelWidth::Wide;
#else
    return KernelWidth::Portable;
#endif
}

}  // namespace

KernelWidth HeldKernelWidth(KernelWidth offered, const char* setting, bool* understood) {
    *understood = true;
    if (!setting || !*setting) return offered;
    const std::string_view s = setting;
    KernelWidth held;
    if (s == "portable")
        held = KernelWidth::Portable;
    else if (s == "256")
        held = KernelWidth::Wide;
    else if (s == "512")
        held = KernelWidth::Widest;
    else {
        *understood = false;
        return offered;
    }
    // The setting can narrow but never widen: "512" on a processor offering Wide gives min(2, 1),
    // which is Wide.
    return std::min(held, offered);
}

KernelWidth OfferedKernelWidth() {
    static const KernelWidth width = ProbeKernelWidth();
    return width;
}

KernelWidth ProcessorKernelWidth() {
    static const KernelWidth width = [] {
        const char* setting = std::getenv("HS_KERNEL_WIDTH");
        bool understood = true;
        const KernelWidth held = HeldKernelWidth(OfferedKernelWidth(), setting, &understood);
        // Being inside the static's initialiser, the message appears at most once; held equals the
        // offered width here.
        if (!understood)
            std::fprintf(stderr,
                         "HS_KERNEL_WIDTH=%s names no kernel width (portable, 256 or 512): the processor's own "
                         "(%s) is taken\n",
                         setting, KernelWidthName(held));
        return held;
    }();
    return width;
}

const char* KernelWidthName(KernelWidth width) {
    switch (width) {
    case KernelWidth::Portable: return "portable";
    case KernelWidth::Wide: return "256-bit";
    default: return "512-bit";
    }
}

std::string KernelWidthsRun(KernelWidth offered, KernelWidth held) {
    std::string ran, left;
    // With offered Wide and held Portable the text is "portable; not run: 256-bit (held by
    // HS_KERNEL_WIDTH), 512-bit (not on this processor)".
    for (int32_t w = 0; w <= int32_t(KernelWidth::Widest); ++w) {
        const KernelWidth width = KernelWidth(w);
        if (width <= held) {
            ran += (ran.empty() ? "" : ", ") + std::string(KernelWidthName(width));
            continue;
        }
        left += left.empty() ? "; not run: " : ", ";
        left += KernelWidthName(width);
        left += width <= offered ? " (held by HS_KERNEL_WIDTH)" : " (not on this processor)";
    }
    return ran + left;
}

bool WideVectorKernels() {
    return ProcessorKernelWidth() >= KernelWidth::Wide && g_heldTo >= KernelWidth::Wide;
}

bool WidestVectorKernels() {
    return ProcessorKernelWidth() >= KernelWidth::Widest && g_heldTo >= KernelWidth::Widest;
}

void HoldKernelsTo(KernelWidth width) { g_heldTo = width; }

VectorKernelCounts CountsOfVectorKernels() {
    VectorKernelCounts counts;
    // Column w stands for width w + 1, since the portable width has no counter.
    for (int32_t k = 0; k < kVectorKernelCount; ++k)
        for (int32_t w = 0; w < 2; ++w)
            counts.pixels[k][w] = detail::g_vectorPixels[k][w].load(std::memory_order_relaxed);
    return counts;
}

uint32_t GetCpuWord() {
    CpuFeatures f;
    return CpuWordOf(ProbeCpuFeatures(f));
}

}  // namespace hs
