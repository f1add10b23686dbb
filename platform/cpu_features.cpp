#include "platform/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace hs {

CpuFeatures& ProbeCpuFeatures(CpuFeatures& features) {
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

uint32_t CpuWordOf(const CpuFeatures& f) { return (f.mmx ? kCpuMmx : 0u) | (f.sse ? kCpuSse : 0u); }

namespace {

KernelWidth g_heldTo = KernelWidth::Widest;

KernelWidth ProbeKernelWidth() {
#if defined(__x86_64__) || defined(__i386__)
    // The compiler's probe also asks the system whether it keeps the wider
    // registers across a switch.
    __builtin_cpu_init();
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

KernelWidth ProcessorKernelWidth() {
    static const KernelWidth width = ProbeKernelWidth();
    return width;
}

bool WideVectorKernels() {
    return ProcessorKernelWidth() >= KernelWidth::Wide && g_heldTo >= KernelWidth::Wide;
}

bool WidestVectorKernels() {
    return ProcessorKernelWidth() >= KernelWidth::Widest && g_heldTo >= KernelWidth::Widest;
}

void HoldKernelsTo(KernelWidth width) { g_heldTo = width; }

void HoldKernelsToPortable(bool hold) { HoldKernelsTo(hold ? KernelWidth::Portable : KernelWidth::Widest); }

uint32_t GetCpuWord() {
    CpuFeatures f;
    return CpuWordOf(ProbeCpuFeatures(f));
}

}  // namespace hs
