// The two text parsers that read outside data at length: the ".reg" settings
// file (many values) and the script assembler (many labels). Each runs over growing inputs and reports
// its fitted complexity, which must stay linear (or n log n).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "host/reg_file.h"
#include "tools/writers/script_asm.h"

namespace {

std::string RegText(int64_t values) {
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\software\\Yolvane\\HOLLOWSIGNAL]\n";
    char line[64];
    for (int64_t i = 0; i < values; ++i) {
        std::snprintf(line, sizeof line, "\"Value%lld\"=dword:%08llx\n", (long long)i, (long long)i);
        text += line;
    }
    return text;
}

std::string AsmText(int64_t labels) {
    std::string text;
    char line[64];
    for (int64_t i = 0; i < labels; ++i) {
        std::snprintf(line, sizeof line, "L%lld: Nop\n", (long long)i);
        text += line;
    }
    text += "Jump L0\n";
    return text;
}

void RegValues(benchmark::State& state) {
    const std::string text = RegText(state.range(0));
    for (auto _ : state) {
        hs::RegKeyFile key;
        if (!key.Parse(text)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(key.values().data());
    }
    state.SetComplexityN(state.range(0));
}

void AsmLabels(benchmark::State& state) {
    const std::string text = AsmText(state.range(0));
    for (auto _ : state) {
        hs::AssembledScript out;
        std::string error;
        if (!hs::AssembleScript(text, out, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.body.data());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(RegValues)->RangeMultiplier(4)->Range(1 << 10, 80000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(AsmLabels)->RangeMultiplier(4)->Range(1 << 10, 80000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
