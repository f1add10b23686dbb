// Opening the save screen over a page of ten saves, as the player's key does
// it: the screen's pictures loaded, each panel's summary (the chapter title
// at its file's end) and thumbnail (the picture in front of its records)
// read and decoded, the game's picture captured for the next save, the
// screen drawn and its wipe begun. The ten saves are real files, written by
// the game's own save code from the save screen into the run's private
// folder. Beside it, in the same run: the same screen over a page of empty
// slots (what the ten files add), the same screen reading its own pictures
// from their files again (as its first opening in a run does), the ten
// files' thumbnails read and decoded plainly (the floor of that share), the
// ten panels' bytes read alone, and the ten files read whole (as a load reads
// one). Each case counts the bytes its reads had, per iteration
// ("bytes_read", as the kernel counts them for the process).
#include "platform/surface_slots.h"
#include "platform/yip.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/save_load_screen.h"
#include "screens/screen_pictures.h"
#include "script/save_rotation.h"
#include "script/slot_save.h"
#include "state/message_state.h"
#include "state/screen_modes.h"
#include "tests/support/bytes_read.h"
#include "tests/support/frame_harness.h"
#include "tests/support/line_shown.h"
#include "tests/support/screen_return.h"
#include "text/message_window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace hs;

const char* const kOneLine = R"(
    ShowMessage 1, 0, 0, "保存の画面を開きます%K"
idle:
    YieldFrame
    Jump idle
)";

// The game on its line with saves 1 to 10 written from the save screen;
// null when it could not be made so.
hs::testing::FrameHarness* Game() {
    static std::unique_ptr<hs::testing::FrameHarness> game = [] {
        auto h = hs::testing::GameOnItsLine(kOneLine);
        if (!h) return h;
        if (!OpenSaveLoadScreen(0, 1) || !h->RunUntil([] { return !IsTransitionActive(); }, 100))
            return std::unique_ptr<hs::testing::FrameHarness>();
        for (int32_t n = 1; n <= kSaveLoadPanels; ++n) {
            SaveFromSaveScreen(n);
            if (!SaveFileExists(n)) return std::unique_ptr<hs::testing::FrameHarness>();
        }
        if (!hs::testing::BackToTheLine(*h)) return std::unique_ptr<hs::testing::FrameHarness>();
        return h;
    }();
    return game.get();
}

int32_t ThumbnailsShown() {
    int32_t n = 0;
    for (int32_t i = 0; i < kSaveLoadPanels; ++i) n += SlotSurface(kSaveThumbnailSlot + i) != nullptr;
    return n;
}

// One opening per iteration on page `page` (0: the ten saves, 1: empty
// slots), the way back to the game outside the measure. `reread`: the
// screen's own pictures are let go before each opening, so that it reads
// them from their files as its first opening does.
void OpenOnPage(benchmark::State& state, int32_t page, int32_t thumbnails, bool reread = false) {
    hs::testing::FrameHarness* h = Game();
    if (!h) {
        state.SkipWithError("the game with ten saves could not be made");
        return;
    }
    uint64_t read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_saveScreen.page = page;
        if (reread) ForgetKeptScreenPictures();
        const uint64_t before = hs::testing::BytesReadByProcess();
        state.ResumeTiming();
        const int32_t opened = OpenSaveLoadScreen(0, 1);
        state.PauseTiming();
        read += hs::testing::BytesReadByProcess() - before;
        if (!opened || ThumbnailsShown() != thumbnails) {
            state.SkipWithError("the screen did not open with its thumbnails");
            break;
        }
        if (!hs::testing::BackToTheLine(*h)) {
            state.SkipWithError("the screen did not close");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["bytes_read"] = benchmark::Counter(double(read), benchmark::Counter::kAvgIterations);
}

void BM_OpenSaveScreenWithTenThumbnails(benchmark::State& state) { OpenOnPage(state, 0, kSaveLoadPanels); }
BENCHMARK(BM_OpenSaveScreenWithTenThumbnails)->Unit(benchmark::kMillisecond);

void BM_OpenSaveScreenOnEmptySlots(benchmark::State& state) { OpenOnPage(state, 1, 0); }
BENCHMARK(BM_OpenSaveScreenOnEmptySlots)->Unit(benchmark::kMillisecond);

// The first opening of a run: the screen's pictures read from their files.
void BM_OpenSaveScreenReadingItsPictures(benchmark::State& state) { OpenOnPage(state, 0, kSaveLoadPanels, true); }
BENCHMARK(BM_OpenSaveScreenReadingItsPictures)->Unit(benchmark::kMillisecond);

// Runs `readOne(n)` for each of the ten saves, every iteration; a read
// that fails ends the case with `failure`.
template <class ReadOne>
void ForTheTenSaves(benchmark::State& state, const char* failure, ReadOne&& readOne) {
    if (!Game()) {
        state.SkipWithError("the game with ten saves could not be made");
        return;
    }
    const uint64_t before = hs::testing::BytesReadByProcess();
    for (auto _ : state)
        for (int32_t n = 1; n <= kSaveLoadPanels; ++n)
            if (!readOne(n)) {
                state.SkipWithError(failure);
                return;
            }
    state.counters["bytes_read"] = benchmark::Counter(double(hs::testing::BytesReadByProcess() - before),
                                                      benchmark::Counter::kAvgIterations);
}

// The ten files' thumbnails read whole and decoded by the image reader.
void BM_PlainReadTenThumbnails(benchmark::State& state) {
    ForTheTenSaves(state, "a thumbnail did not decode", [](int32_t n) {
        // The start of the file, read as the game reads a save: only a
        // file of its own.
        std::vector<uint8_t> bytes;
        bool longer = false;
        if (ReadFileStartOfItsOwn(SlotSavePath(n, 0), bytes, 65536, longer) != FileFound::kFile) return false;
        size_t blocksAt = 0;
        YipLayout layout;
        std::vector<uint8_t> planes;
        if (!FindSaveBlocks(bytes.data(), bytes.size(), blocksAt) || blocksAt == 0 || blocksAt > bytes.size() ||
            !ParseYipLayout(bytes.data(), blocksAt, blocksAt, layout) ||
            !DecodeYipBody(bytes.data(), blocksAt, layout, 0, planes))
            return false;
        benchmark::DoNotOptimize(planes.data());
        return true;
    });
}
BENCHMARK(BM_PlainReadTenThumbnails)->Unit(benchmark::kMillisecond);

// The ten saves' counters, as the newest-save queries read them when two
// saves share a second: the picture's header and the four bytes behind the
// picture of each file.
void BM_ReadTenSaveCounters(benchmark::State& state) {
    ForTheTenSaves(state, "a counter could not be read", [](int32_t n) {
        uint32_t counter = 0;
        if (!ReadSaveCounter(n, counter, 0)) return false;
        benchmark::DoNotOptimize(counter);
        return true;
    });
}
BENCHMARK(BM_ReadTenSaveCounters)->Unit(benchmark::kMicrosecond);

// What the page's panels read of the ten saves: each one's picture in front
// and the chapter title at its end.
void BM_ReadTenPanels(benchmark::State& state) {
    ForTheTenSaves(state, "a panel could not be read", [](int32_t n) {
        SavePanelBytes panel;
        if (!ReadSavePanel(SlotSavePath(n, 0), panel) || panel.picture.empty()) return false;
        benchmark::DoNotOptimize(panel.picture.data());
        return true;
    });
}
BENCHMARK(BM_ReadTenPanels)->Unit(benchmark::kMicrosecond);

// Beside them, the ten files read whole: what the counters or the panels
// would cost that way.
void BM_ReadTenSavesWhole(benchmark::State& state) {
    ForTheTenSaves(state, "a save could not be read", [](int32_t n) {
        std::vector<uint8_t> bytes;
        if (!ReadSaveFile(SlotSavePath(n, 0), bytes)) return false;
        benchmark::DoNotOptimize(bytes.data());
        return true;
    });
}
BENCHMARK(BM_ReadTenSavesWhole)->Unit(benchmark::kMicrosecond);

}  // namespace
