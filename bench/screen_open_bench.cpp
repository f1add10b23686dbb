// Opening each system screen over a line of the game, as its key, button or
// link does it: the screen's pictures and masks loaded, its text drawn, the
// game's picture captured, the screen composed and its wipe begun. The
// demo's own pictures, through the real program on the tests' frame harness;
// the way back to the game stays outside the measure. Each screen twice in
// the same run: an opening again (the player's usual case) and a first one,
// the pictures read from their files; and every screen's pictures read ahead.
#include "screens/backlog_screen.h"
#include "screens/config_screen.h"
#include "screens/keyword_screen.h"
#include "screens/screen_frame.h"
#include "screens/save_load_screen.h"
#include "screens/screen_pictures.h"
#include "screens/shortcut_menu.h"
#include "state/backlog_view.h"
#include "state/screen_modes.h"
#include "tests/support/frame_harness.h"
#include "tests/support/line_shown.h"
#include "tests/support/screen_return.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using namespace hs;

// The game on its line, the message recorded in the backlog; null when it
// could not be made so.
hs::testing::FrameHarness* Game() {
    static std::unique_ptr<hs::testing::FrameHarness> game = hs::testing::GameOnItsLine(hs::testing::kLineUnderTheScreens);
    return game.get();
}

// One opening per iteration; `reread`: every kept picture let go first, so
// that the screen reads its files as its first opening in a run does.
void Open(benchmark::State& state, const std::function<int32_t()>& open, bool reread) {
    hs::testing::FrameHarness* h = Game();
    if (!h) {
        state.SkipWithError("the game could not be brought to its line");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (reread) ForgetKeptScreenPictures();
        state.ResumeTiming();
        const int32_t opened = open();
        state.PauseTiming();
        if (!opened || !IsSystemScreenOpen()) {
            state.SkipWithError("the screen did not open");
            break;
        }
        if (!hs::testing::BackToTheLine(*h)) {
            state.SkipWithError("the screen did not close");
            break;
        }
        state.ResumeTiming();
    }
    // What the screens keep between openings once this one was opened.
    state.counters["kept_MiB"] = double(KeptScreenPictureBytes()) / (1 << 20);
}

int32_t OpenConfig() { return OpenConfigScreen(1, 0); }
int32_t OpenSoundPage() { return OpenConfigScreen(2, 0); }
int32_t OpenBacklog() { return OpenBacklogScreen(kBacklogFromRing); }
int32_t OpenList() { return OpenKeywordList(0, 0); }
int32_t OpenEntry() { return OpenKeywordEntry(3, 0); }
int32_t OpenShortcut() { return OpenShortcutMenu(); }
int32_t OpenSave() { return OpenSaveLoadScreen(0, 1); }
int32_t OpenLoad() { return OpenSaveLoadScreen(1, 1); }

#define HS_SCREEN_BENCH(NAME, OPEN)                                                          \
    void BM_Open##NAME(benchmark::State& state) { Open(state, OPEN, false); }                \
    BENCHMARK(BM_Open##NAME)->Unit(benchmark::kMillisecond);                                 \
    void BM_Open##NAME##ReadingItsPictures(benchmark::State& state) { Open(state, OPEN, true); } \
    BENCHMARK(BM_Open##NAME##ReadingItsPictures)->Unit(benchmark::kMillisecond);

// Every screen's pictures read ahead, as the game's start and a display
// made again do, from nothing kept.
void BM_ReadScreenPicturesAhead(benchmark::State& state) {
    if (!Game()) {
        state.SkipWithError("the game could not be brought to its line");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ForgetKeptScreenPictures();
        state.ResumeTiming();
        ReadScreenPicturesAhead();
    }
    state.counters["kept_MiB"] = double(KeptScreenPictureBytes()) / (1 << 20);
}
BENCHMARK(BM_ReadScreenPicturesAhead)->Unit(benchmark::kMillisecond);

HS_SCREEN_BENCH(ConfigScreen, OpenConfig)
HS_SCREEN_BENCH(ConfigSoundPage, OpenSoundPage)
HS_SCREEN_BENCH(Backlog, OpenBacklog)
HS_SCREEN_BENCH(KeywordList, OpenList)
HS_SCREEN_BENCH(KeywordEntry, OpenEntry)
HS_SCREEN_BENCH(ShortcutMenu, OpenShortcut)
HS_SCREEN_BENCH(SaveScreen, OpenSave)
HS_SCREEN_BENCH(LoadScreen, OpenLoad)

}  // namespace
