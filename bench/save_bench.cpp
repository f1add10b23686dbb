// Saving the game's whole state and reading it back beside writing the same
// bytes plainly and reading them plainly, in one run.
//
// BM_SaveState is what a save costs the game: the picture packed into its
// container, every record written field by field into one buffer
// (BuildSaveFile), then the whole-or-nothing write (WriteFileAtomic: a
// temporary file beside the save, one write of the buffer, fsync, rename
// over the save, fsync of the folder). BM_PlainWrite, its peer, writes the
// same bytes from a ready buffer with fopen, fwrite, fflush, fclose and
// rename, and syncs nothing; BM_PlainWriteFlushedToDisk flushes them to the
// disk (the file's fsync) before the rename. BM_PlainWriteAndSyncs adds the
// folder's sync too (both syncs a save needs, and nothing else), and BM_PlainWriteSynced is
// WriteFileAtomic alone on the ready buffer: between them, what the disk
// costs a save that must survive a crash. BM_BuildRecords,
// BM_BuildSaveFile and BM_PackThumbnail take the save's own work apart.
//
// The picture in front comes in two kinds (the cases' argument): 0, smooth
// ramps of a period of 100 bytes, on which the packer's search tree turns
// into long chains; 1, a scene of the demo's pictures (the sky, two
// characters, the lamp, the window with a line) captured by the game's own capture, as
// a player's save carries it.
//
// The load reads the whole file as LoadGame does (ReadSaveFile: one read
// into memory kept from the last load), checks every record and decodes the
// picture; its peer reads the file with fread into a fresh vector and
// decodes the same picture.
#include "host/paths.h"
#include "platform/yip.h"
#include "script/game_state.h"
#include "script/save_thumbnail.h"
#include "script/script_file.h"
#include "script/slot_save.h"
#include "state/message_state.h"
#include "tests/support/demo_scene.h"
#include "tests/support/frame_harness.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using namespace hs;

// The files written here are the bench's alone: the folder goes at exit.
char g_folder[] = "/tmp/hs_save_benchXXXXXX";

std::string Folder() {
    static const bool made = [] {
        if (!mkdtemp(g_folder)) return false;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(g_folder, ignored);
        });
        return true;
    }();
    return made ? std::string(g_folder) : std::string("/tmp");
}


// A scene of the demo's pictures as the game captures it for a save: the game run
// until its first line waits, then the capture a quick save makes. Empty
// when the game could not be brought there.
const std::vector<uint8_t>& ScenePicture() {
    static const std::vector<uint8_t> planes = [] {
        std::vector<uint8_t> captured;
        hs::testing::FrameHarness h(hs::testing::WithStart(hs::testing::kDemoSceneWithLine));
        if (h.started() && h.RunUntil([] {
                return g_messageState.messageActive && g_messageState.waitingForClick &&
                       g_messageState.revealComplete;
            }, 2000)) {
            CaptureSaveThumbnail();
            if (g_saveThumbnail.captured) captured = g_saveThumbnail.planes;
            FreeSaveThumbnail();
        }
        h.Close();
        return captured;
    }();
    return planes;
}

// The start-up state with a script and a captured picture of the kind asked
// for (0 ramps, 1 the demo's scene); false when there is no such picture.
bool PrepareState(int64_t picture = 0) {
    std::vector<uint8_t> planes(size_t(100) * 75 * 3);
    if (picture == 1) planes = ScenePicture();
    else
        for (size_t i = 0; i < planes.size(); ++i) planes[i] = uint8_t((i % 100) * 2 + (i / 7500) * 40);
    FreeGameSurfaces();
    ResetGameState();
    std::strcpy(g_scriptState.name, "START");
    g_saveThumbnail.planes = planes;
    g_saveThumbnail.captured = 1;
    return planes.size() == size_t(100) * 75 * 3;
}

void DecodePicture(const uint8_t* file, size_t size) {
    size_t blocksAt = 0;
    YipLayout layout;
    std::vector<uint8_t> planes;
    if (FindSaveBlocks(file, size, blocksAt) && blocksAt && ParseYipLayout(file, blocksAt, blocksAt, layout))
        DecodeYipBody(file, blocksAt, layout, 0, planes);
    benchmark::DoNotOptimize(planes.data());
}

void BM_SaveState(benchmark::State& state) {
    if (!PrepareState(state.range(0))) return state.SkipWithError("no scene captured");
    const std::string path = Folder() + "/save001";
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = BuildSaveFile(1, 0, 1);
        if (!WriteFileAtomic(path, bytes)) state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SaveState)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// How far a plain write takes the bytes towards the disk.
enum class Syncs {
    kNone,           // fflush: into the system's cache only
    kFile,           // and the file's fsync before its close: the bytes on disk
    kFileAndFolder,  // and the folder's fsync after the rename: the new name too
};

// The same bytes from a ready buffer: fopen, fwrite, fflush, the syncs asked
// for, fclose, rename.
void WritePlainly(benchmark::State& state, const char* name, Syncs syncs) {
    PrepareState();
    const std::vector<uint8_t> bytes = BuildSaveFile(1, 0, 1);
    const std::string path = Folder() + "/" + name, tmp = path + ".tmp";
    for (auto _ : state) {
        std::FILE* f = std::fopen(tmp.c_str(), "wb");
        if (!f) {
            state.SkipWithError("open failed");
            break;
        }
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fflush(f);
        if (syncs != Syncs::kNone) fsync(fileno(f));
        std::fclose(f);
        std::rename(tmp.c_str(), path.c_str());
        if (syncs != Syncs::kFileAndFolder) continue;
        const int dir = open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            fsync(dir);
            close(dir);
        }
    }
}

void BM_PlainWrite(benchmark::State& state) { WritePlainly(state, "plain001", Syncs::kNone); }
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

// The plain write with its flush taken to the disk (fsync), as a save's must
// be: write, flush to disk, rename. What the save adds to it is its own work
// (building and packing), the checks and the folder's sync.
void BM_PlainWriteFlushedToDisk(benchmark::State& state) { WritePlainly(state, "plain006", Syncs::kFile); }
BENCHMARK(BM_PlainWriteFlushedToDisk)->Unit(benchmark::kMillisecond);

// The save's own work without the disk: the picture packed and every record
// written into the one buffer.
void BM_BuildSaveFile(benchmark::State& state) {
    if (!PrepareState(state.range(0))) return state.SkipWithError("no scene captured");
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = BuildSaveFile(1, 0, 1);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_BuildSaveFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Of that, the records alone: the same state saved without a picture.
void BM_BuildRecords(benchmark::State& state) {
    PrepareState();
    FreeSaveThumbnail();
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = BuildSaveFile(1, 0, 1);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_BuildRecords)->Unit(benchmark::kMillisecond);

// Of that, the packing of the picture in front.
void BM_PackThumbnail(benchmark::State& state) {
    if (!PrepareState(state.range(0))) return state.SkipWithError("no scene captured");
    for (auto _ : state) {
        const std::vector<uint8_t> bytes = EncodeSaveThumbnail(g_saveThumbnail);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PackThumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer with the two syncs a crash-proof save needs and nothing else.
void BM_PlainWriteAndSyncs(benchmark::State& state) { WritePlainly(state, "plain005", Syncs::kFileAndFolder); }
BENCHMARK(BM_PlainWriteAndSyncs)->Unit(benchmark::kMillisecond);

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
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!ReadSaveFile(path, data, size)) state.SkipWithError("read failed");
        std::string why;
        if (!CheckSaveFile(data, size, &why)) state.SkipWithError(why.c_str());
        DecodePicture(data, size);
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
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!ReadSaveFile(path, data, size)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data);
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
        if (!f) {
            state.SkipWithError("open failed");
            break;
        }
        bytes.resize(2200000);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        DecodePicture(bytes.data(), bytes.size());
    }
}
BENCHMARK(BM_PlainReadAndDecode)->Unit(benchmark::kMillisecond);

}  // namespace
