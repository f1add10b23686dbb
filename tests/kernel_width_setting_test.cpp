// HS_KERNEL_WIDTH as the programs take it: this test program, a kernel test
// and a benchmark, each started with every value of the setting, run the
// kernels at the width the setting holds them to (the processor still bounds
// it), and say so. The kernels' own tests compare whatever widths the
// program runs; were the setting lost, they would go on comparing the
// processor's own widths, passing, and the narrower processors' paths would
// run on no machine that has the wider ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/cpu_features.h"
#include "platform/page_warps.h"
#include "tests/support/temp_dir.h"

namespace hs {
namespace {

constexpr KernelWidth kPortable = KernelWidth::Portable, kWide = KernelWidth::Wide, kWidest = KernelWidth::Widest;

// Each value of the setting, and the width it holds the kernels to before
// the processor bounds it.
const struct Setting {
    const char* value;  // null: not set at all
    KernelWidth holds;
    bool understood;
} kSettings[] = {
    {nullptr, kWidest, true}, {"", kWidest, true},    {"portable", kPortable, true},
    {"256", kWide, true},     {"512", kWidest, true}, {"avx2", kWidest, false},
};

std::string NameOf(const Setting& s) { return s.value ? "HS_KERNEL_WIDTH=" + std::string(s.value) : "not set"; }

// The width a program started with the setting runs the kernels at: the
// processor's own, probed here without the setting, bounds the hold.
KernelWidth WantedWidth(const Setting& s) { return std::min(s.holds, OfferedKernelWidth()); }

struct Started {
    int status = -1;
    std::string out, err;
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the shell command `command` with the setting (and without the one
// this test was started with).
Started RunWith(const Setting& s, const std::string& command) {
    hs::testing::TempDir dir("hs_kernel_width");
    const std::string setting =
        s.value ? "HS_KERNEL_WIDTH='" + std::string(s.value) + "' " : std::string("env -u HS_KERNEL_WIDTH ");
    Started run;
    run.status = std::system((setting + command + " >'" + dir.Path("out") + "' 2>'" + dir.Path("err") + "'").c_str());
    run.out = ReadWhole(dir.Path("out"));
    run.err = ReadWhole(dir.Path("err"));
    return run;
}

// What a program started with the setting says on its standard error: a
// value naming no width once, nothing else.
std::string WantedError(const Setting& s) {
    if (s.understood) return "";
    return "HS_KERNEL_WIDTH=" + std::string(s.value) +
           " names no kernel width (portable, 256 or 512): the processor's own (" + KernelWidthName(WantedWidth(s)) +
           ") is taken\n";
}

// The first group of `pattern` in each line of `text` that it matches.
std::vector<std::string> Matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

// The kernels, held by nothing but the setting, draw by the variant of the
// width the program runs, and no wider one. Started on its own by the test
// below with each value of the setting, it says which width drew.
TEST(KernelWidthSetting, TheKernelsDrawAtTheWidthTheProgramRuns) {
    const VectorKernelCounts before = CountsOfVectorKernels();
    std::vector<uint8_t> src(100 * 4, 7), row(803 * 4);
    StretchRowAny(4, row.data(), src.data(), 100, 803);
    const VectorKernelCounts after = CountsOfVectorKernels();
    KernelWidth drew = kPortable;
    for (KernelWidth width : {kWide, kWidest})
        if (after.At(VectorKernel::StretchedRows, width) > before.At(VectorKernel::StretchedRows, width)) drew = width;
    std::printf("the kernels drew at: %s\n", KernelWidthName(drew));
    EXPECT_EQ(KernelWidthName(drew), std::string(KernelWidthName(ProcessorKernelWidth())));
}

// The widths from the portable one up to `widest`, as a kernel test names
// those it held ("portable 256-bit").
std::string WidthsUpTo(KernelWidth widest) {
    std::string names;
    for (int32_t w = 0; w <= int32_t(widest); ++w)
        names += (w ? " " : "") + std::string(KernelWidthName(KernelWidth(w)));
    return names;
}

// Each value of the setting, in a program of its own: the kernels draw at
// the width it holds them to, a kernel test compares the widths up to it and
// no wider, and a value naming no width is said once.
TEST(KernelWidthSetting, EachValueHoldsTheKernelsAndTheWidthsTheKernelTestsCompare) {
    const std::string self =
        "'" + std::filesystem::read_symlink("/proc/self/exe").string() +
        "' --gtest_brief=1 --gtest_filter=KernelWidthSetting.TheKernelsDrawAtTheWidthTheProgramRuns";
    const std::string kernelTest =
        std::string(HS_KERNEL_TEST) +
        " --gtest_brief=1 --gtest_filter=PageWarpsTest.StretchedRowsTakeThePixelUnderEachCentreAtEveryWidth";
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(NameOf(s));
        const Started drawn = RunWith(s, self);
        EXPECT_EQ(drawn.status, 0) << drawn.out;
        EXPECT_EQ(Matches(drawn.out, "the kernels drew at: (.*)\n"),
                  std::vector<std::string>{KernelWidthName(WantedWidth(s))})
            << drawn.out;
        EXPECT_EQ(drawn.err, WantedError(s));

        const Started tested = RunWith(s, kernelTest);
        EXPECT_EQ(tested.status, 0) << tested.out;
        EXPECT_EQ(Matches(tested.out, "kernel widths held by PageWarpsTest\\.StretchedRows\\w*: (.*)\n"),
                  std::vector<std::string>{WidthsUpTo(WantedWidth(s))})
            << tested.out;
        EXPECT_EQ(tested.err, WantedError(s));
    }
}

#ifdef HS_KERNEL_BENCH
// A benchmark's cases carry the width as their first argument; only those
// the setting lets run are cases at all, and the run's context says which
// widths ran and why the others did not.
TEST(KernelWidthSetting, EachValueHoldsABenchmarksCasesAndItsContextSaysSo) {
    const std::string bench = std::string(HS_KERNEL_BENCH) +
                              " --benchmark_filter=^ColumnWaveRows/ --benchmark_min_time=0.001 --benchmark_format=json";
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(NameOf(s));
        const Started run = RunWith(s, bench);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Matches(run.out, "\"kernel_widths\": \"([^\"]*)\""),
                  std::vector<std::string>{KernelWidthsRun(OfferedKernelWidth(), WantedWidth(s))});
        std::vector<std::string> cases;
        for (int32_t w = 0; w <= int32_t(WantedWidth(s)); ++w) cases.push_back(std::to_string(w));
        EXPECT_EQ(Matches(run.out, "\"run_name\": \"ColumnWaveRows/(\\d+)\""), cases) << run.out;
        EXPECT_EQ(run.err, WantedError(s));
    }
}
#endif

}  // namespace
}  // namespace hs
