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
bool g_holdToPortable = false;
}

bool WideVectorKernels() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2 && !g_holdToPortable;
#else
    return false;
#endif
}

void HoldKernelsToPortable(bool hold) { g_holdToPortable = hold; }

uint32_t GetCpuWord() {
    CpuFeatures f;
    return CpuWordOf(ProbeCpuFeatures(f));
}

}  // namespace hs
