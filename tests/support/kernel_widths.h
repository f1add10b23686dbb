// The widths of the pixel kernels a test compares: every one this processor
// runs (as HS_KERNEL_WIDTH holds it), so that no width goes untested where
// it can run, and none is asked of a processor without it; and what the
// vector kernels drew at each width the test held, so that a test fails
// where a width's own kernels did not draw (the narrower rows give the same
// picture, and would stand in for them unseen).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/cpu_features.h"

namespace hs::testing {

// The portable width first, then each wider one the processor offers.
inline std::vector<KernelWidth> KernelWidthsOfThisProcessor() {
    std::vector<KernelWidth> widths;
    for (int32_t w = 0; w <= int32_t(ProcessorKernelWidth()); ++w) widths.push_back(KernelWidth(w));
    return widths;
}

// Lets the kernels go to their widest again when a test that held them ends.
struct LetKernelsGo {
    ~LetKernelsGo() { HoldKernelsTo(KernelWidth::Widest); }
};

inline const char* VectorKernelName(VectorKernel kernel) {
    switch (kernel) {
    case VectorKernel::BlendRows: return "the blend's rows";
    case VectorKernel::BlendSeries: return "the series of blends";
    case VectorKernel::SpritePixels: return "the sprites' narrow pixels";
    case VectorKernel::StretchedRows: return "the stretched rows";
    case VectorKernel::ColumnWaves: return "the column waves";
    case VectorKernel::TurnedRows: return "the turned rows";
    case VectorKernel::ScaleMixAlong: return "the scaler's mix along rows";
    case VectorKernel::ScaleMixDown: return "the scaler's mix down";
    case VectorKernel::ScaleGather: return "the scaler's gather";
    case VectorKernel::Count: break;
    }
    return "?";
}

// What the vector kernels draw while a test holds them to each width.
class KernelWidthsDrawn {
public:
    // `kernels`: those the test asks to draw at every width it holds.
    explicit KernelWidthsDrawn(std::vector<VectorKernel> kernels) : kernels_(std::move(kernels)) {}

    // Holds the kernels to `width` while it lives; what they draw meanwhile
    // counts as drawn at that width.
    class Held {
    public:
        Held(KernelWidthsDrawn& drawn, KernelWidth width)
            : drawn_(drawn), width_(width), before_(CountsOfVectorKernels()) {
            HoldKernelsTo(width);
        }
        ~Held() {
            const VectorKernelCounts after = CountsOfVectorKernels();
            Slot& slot = drawn_.at_[int32_t(width_)];
            slot.held = true;
            for (int32_t k = 0; k < kVectorKernelCount; ++k)
                for (int32_t w = 0; w < 2; ++w) slot.counts.pixels[k][w] += after.pixels[k][w] - before_.pixels[k][w];
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        KernelWidthsDrawn& drawn_;
        KernelWidth width_;
        VectorKernelCounts before_;
    };
    [[nodiscard]] Held Hold(KernelWidth width) { return Held(*this, width); }

    // Says which widths the test held (a line on the standard output and
    // the test's property "kernel_widths"), and fails where at a width held
    // one of the kernels asked for drew nothing by that width's variant (or
    // the widest narrower one it has), or any kernel drew by a wider one.
    void Expect() const {
        std::string held;
        for (int32_t w = 0; w <= int32_t(KernelWidth::Widest); ++w)
            if (at_[w].held) held += (held.empty() ? "" : " ") + std::string(KernelWidthName(KernelWidth(w)));
        ::testing::Test::RecordProperty("kernel_widths", held);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::printf("kernel widths held by %s.%s: %s\n", test->test_suite_name(), test->name(), held.c_str());
        EXPECT_FALSE(held.empty()) << "no kernel width held";
        for (int32_t w = 0; w <= int32_t(KernelWidth::Widest); ++w) {
            if (!at_[w].held) continue;
            const KernelWidth width = KernelWidth(w);
            const VectorKernelCounts& counts = at_[w].counts;
            for (VectorKernel kernel : kernels_) {
                KernelWidth own = width;
                while (!HasVariant(kernel, own)) own = KernelWidth(int32_t(own) - 1);
                if (own != KernelWidth::Portable) {
                    EXPECT_GT(counts.At(kernel, own), 0u)
                        << "held to " << KernelWidthName(width) << ": the " << KernelWidthName(own)
                        << " kernel of " << VectorKernelName(kernel) << " drew nothing";
                }
            }
            for (int32_t k = 0; k < kVectorKernelCount; ++k)
                for (int32_t v = w + 1; v <= int32_t(KernelWidth::Widest); ++v)
                    EXPECT_EQ(counts.At(VectorKernel(k), KernelWidth(v)), 0u)
                        << "held to " << KernelWidthName(width) << ": the " << KernelWidthName(KernelWidth(v))
                        << " kernel of " << VectorKernelName(VectorKernel(k)) << " drew";
        }
    }

private:
    struct Slot {
        bool held = false;
        VectorKernelCounts counts;
    };
    std::vector<VectorKernel> kernels_;
    Slot at_[3];
};

}  // namespace hs::testing
