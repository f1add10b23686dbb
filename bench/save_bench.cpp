// Saving the game's whole state and reading it back beside writing the same
// bytes plainly (write, flush, rename) and reading them plainly, in one run.
// The save adds the records' field-by-field writing, the fsync of the file
// and of its folder; the load adds the field-by-field reading and every
// check. Both sides decode the picture in front of the file.
#include "host/paths.h"
#include "platform/yip.h"
#include "script/game_state.h"
#include "script/save_thumbnail.h"
#include "script/script_file.h"
#include "script/slot_save.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace hs;

std::string Folder() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/hs_save_benchXXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

// The start-up state with a script and a captured picture.
void PrepareState() {
    FreeGameSurfaces();
    ResetGameState();
    std::strcpy(g_scriptState.name, "START");
    g_saveThumbnail.planes.resize(size_t(100) * 75 * 3);
    for (size_t i = 0; i < g_saveThumbnail.planes.size(); ++i)
        g_saveThumbnail.planes[i] = uint8_t((i % 100) * 2 + (i / 7500) * 40);
    g_saveThumbnail.captured = 1;
}

void DecodePicture(const std::vector<uint8_t>& file) {
    size_t blocksAt = 0;
    YipLayout layout;
    std::vector<uint8_t> planes;
    if (FindSaveBlocks(file.data(), file.size(), blocksAt) && blocksAt &&
        ParseYipLayout(file.data(), blocksAt, blocksAt, layout))
        DecodeYipBody(file.data(), blocksAt, layout, 0, planes);
    benchmark::DoNotOptimize(planes.data());
}

void BM_SaveState(benchmark::State& state) {
    PrepareState();
    const std::string path = Folder() + "/save001";
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = BuildSaveFile(1, 0, 1);
        if (!WriteFileAtomic(path, bytes)) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SaveState)->Unit(benchmark::kMillisecond);

void BM_PlainWrite(benchmark::State& state) {
    PrepareState();
    const std::vector<uint8_t> bytes = BuildSaveFile(1, 0, 1);
    const std::string path = Folder() + "/plain001", tmp = path + ".tmp";
    for (auto _ : state) {
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        if (!f) state.SkipWithError("open failed");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fflush(f);
        std::fclose(f);
        std::rename(tmp.c_str(), path.c_str());
    }
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

// The save's own work without the disk: the picture packed and every record
// written into the one buffer.
void BM_BuildSaveFile(benchmark::State& state) {
    PrepareState();
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = BuildSaveFile(1, 0, 1);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_BuildSaveFile)->Unit(benchmark::kMillisecond);

// Of that, the packing of the picture in front.
void BM_PackThumbnail(benchmark::State& state) {
    PrepareState();
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = EncodeSaveThumbnail(g_saveThumbnail);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PackThumbnail)->Unit(benchmark::kMillisecond);

// The same bytes written whole-or-nothing (temporary file, fsync, rename,
// folder sync) without building them: what the disk costs the save.
void BM_PlainWriteSynced(benchmark::State& state) {
    PrepareState();
    const std::vector<uint8_t> bytes = BuildSaveFile(1, 0, 1);
    const std::string path = Folder() + "/plain004";
    for (auto _ : state)
        if (!WriteFileAtomic(path, bytes)) state.SkipWithError("write failed");
}
BENCHMARK(BM_PlainWriteSynced)->Unit(benchmark::kMillisecond);

void BM_LoadAndCheckState(benchmark::State& state) {
    PrepareState();
    const std::string path = Folder() + "/save002";
    WriteFileAtomic(path, BuildSaveFile(1, 0, 1));
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        ReadWholeFile(path, bytes);
        std::string why;
        if (!CheckSaveFile(bytes.data(), bytes.size(), &why)) state.SkipWithError(why.c_str());
        DecodePicture(bytes);
    }
}
BENCHMARK(BM_LoadAndCheckState)->Unit(benchmark::kMillisecond);

// The checks alone, on bytes in memory.
void BM_CheckStateInMemory(benchmark::State& state) {
    PrepareState();
    const std::vector<uint8_t> bytes = BuildSaveFile(1, 0, 1);
    for (auto _ : state) {
        std::string why;
        if (!CheckSaveFile(bytes.data(), bytes.size(), &why)) state.SkipWithError(why.c_str());
    }
}
BENCHMARK(BM_CheckStateInMemory)->Unit(benchmark::kMillisecond);

void BM_ReadWholeFileOnly(benchmark::State& state) {
    PrepareState();
    const std::string path = Folder() + "/plain003";
    WriteFileAtomic(path, BuildSaveFile(1, 0, 1));
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        ReadWholeFile(path, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadWholeFileOnly)->Unit(benchmark::kMillisecond);

void BM_PlainReadAndDecode(benchmark::State& state) {
    PrepareState();
    const std::string path = Folder() + "/plain002";
    WriteFileAtomic(path, BuildSaveFile(1, 0, 1));
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) state.SkipWithError("open failed");
        bytes.resize(2200000);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        DecodePicture(bytes);
    }
}
BENCHMARK(BM_PlainReadAndDecode)->Unit(benchmark::kMillisecond);

}  // namespace
