// The main of every benchmark program. The shell's parts that a benchmark
// drives tell the game above them what they release and restore, so a
// stand-in game stands there from the start. Settings and saves go to a
// private home removed at the end, and where no desktop session gives a
// runtime folder the run has its own (the desktop's libraries complain
// without one). OpenCV's worker threads are held to one, so that every
// figure is one core's work.
#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#pragma GCC diagnostic pop

#include "tests/support/recording_game.h"

#include <filesystem>
#include <string>
#include <utility>

#include <stdlib.h>
#include <sys/stat.h>

int main(int argc, char** argv) {
    char home[] = "/tmp/hs_bench_XXXXXX";
    const bool haveHome = mkdtemp(home) != nullptr;
    if (haveHome) {
        const std::string base = home;
        const std::pair<const char*, const char*> folders[] = {
            {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"}, {"XDG_RUNTIME_DIR", "/run"}};
        for (const auto& [variable, name] : folders) {
            const std::string dir = base + name;
            const bool isRuntime = std::string(variable) == "XDG_RUNTIME_DIR";
            if (isRuntime && std::getenv(variable)) continue;
            if (mkdir(dir.c_str(), 0700) == 0) setenv(variable, dir.c_str(), 1);
        }
    }
    static hs::test::RecordingGame game;
    hs::SetShellGame(&game);
    cv::setNumThreads(1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (haveHome) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return 0;
}
