/*
 * Keeps one game alive for the whole process and puts it back to a known state between inputs,
 * since starting it anew each time would be slow. StartGame must come first: the frame, clock,
 * input and box functions use g_game without a null check. Input calls change the fake host at
 * once, and RunFrames then samples it, runs the game, mixes the sound and moves the clock by a
 * fixed step.
 */
#include "fuzz/started_game.h"

#include <cstdlib>
#include <filesystem>

#include <sanitizer/lsan_interface.h>

#include "app/program.h"
#include "host/audio.h"
#include "host/paths.h"
#include "host/window.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/movie.h"
#include "platform/shell_state.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "scene/chip_layer.h"
#include "script/game_state.h"
#include "tests/support/fake_host.h"
#include "tools/writers/script_asm.h"

namespace hs::fuzz {
namespace {

// The host is declared before the program, so it is built first.
struct Game {
    test::FakeHost host{100000};
    Program program;
    uint32_t lastStart = 0;
    // Running totals of sound time asked for and sample frames due; StartGame leaves them alone.
    uint64_t soundMs = 0;
    uint64_t soundFrames = 0;
};
Game* g_game = nullptr;  // lives as long as the process

void Fail(const char* what) {
    std::fprintf(stderr, "started game: %s\n", what);
    __builtin_trap();
}

Game& Start() {
    namespace fs = std::filesystem;
    const fs::path dir = Folder();
    // The demo's data linked into the install folder, the settings, data and
    // runtime folders of XDG beside it, and the settings key for it as the
    // README's run command writes it.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(HS_FUZZ_DATA_DIR, ec))
        fs::create_symlink(e.path(), dir / e.path().filename(), ec);
    for (const char* sub : {"xdg-config", "xdg-data", "xdg-run"}) fs::create_directories(dir / sub, ec);
    // The last argument replaces values already set, so the desktop's own folders are not used.
    // This must precede the install command, which inherits the environment.
    setenv("XDG_CONFIG_HOME", (dir / "xdg-config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "xdg-data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "xdg-run").c_str(), 1);
    // Leak checks are off for the tool's process alone: a leak report there would give a failing
    // exit status.
    const std::string install = "ASAN_OPTIONS=detect_leaks=0 '" HS_FUZZ_HSTOOL "' install --data '" + dir.string() +
                                "' --force >/dev/null";
    if (std::system(install.c_str()) != 0) Fail("hstool install failed");

    auto* game = new Game;
    game->host.generator.keepSeed = true;
    game->host.generator.Reseed(1);
    ResetShellState();
    if (!StartProgram("", game->program)) Fail("the program did not start");
    // Input and sound are stepped by the frames here, never by threads.
    StopInputSampling();
    if (g_soundManager) g_soundManager->device.runWorkers = false;
    game->lastStart = game->host.clock.NowMs();
    return *game;
}

void PlaySound(Game& game, uint32_t now, uint32_t ms) {
    if (g_soundManager)
        for (SoundStream* s : g_soundManager->device.slots)
            if (s && !s->workerRunning()) s->Step(now);
    game.soundMs += ms;
    // Taking the difference of totals keeps rounding from adding up: at 44100 Hz, two 15 ms steps
    // would give 661 and then 662 frames, not 661 twice.
    const uint64_t total = game.soundMs * audio::kOutputRate / 1000;
    const int frames = int(total - game.soundFrames);
    game.soundFrames = total;
    // The totals have already moved on, so time spent with the device closed is not mixed later.
    if (frames <= 0 || !game.host.audio.IsOpen()) return;
    std::vector<int16_t> out(size_t(frames) * audio::kOutputChannels);
    game.host.audio.mixer().Mix(out.data(), frames);
}

}  // namespace

void StartGame() {
    if (!g_game) g_game = &Start();
    Game& game = *g_game;
    if (g_soundManager)
        for (int slot = 0; slot < kSoundSlotCount; ++slot) g_soundManager->StopSlot(slot);
    EndMovie(g_movie);
    if (g_chipManager) ResetChipManager();
    FreeGameSurfaces();
    ResetGameState();
    g_shell.quitRequested = 0;
    g_shell.closeRequested = 0;
    g_shell.WindowActive = 1;
    game.host.windows.queue.clear();
    game.host.boxes.records.clear();
    game.host.log.calls.clear();
    // An input may end with these held down. Other keys are not released here, so a target that
    // presses one must let it go itself.
    game.host.input.Apply({HostInputEvent::kKeyUp, kKeyLeftCtrl, 0, 0});
    game.host.input.Apply({HostInputEvent::kMouseButtonUp, 0, 0, 0});
    game.host.input.Apply({HostInputEvent::kMouseButtonUp, 1, 0, 0});
    std::error_code ec;
    // Patch pictures must therefore be written after this call, for each input.
    std::filesystem::remove(PathIn("CHIP+.ARC"), ec);
}

void RunFrames(int n, uint32_t stepMs) {
    Game& game = *g_game;
    for (int i = 0; i < n; ++i) {
        const uint32_t start = game.host.clock.NowMs();
        // This is the step of the frame before: after a 30 ms frame, a 15 ms one still sees 30.
        const uint32_t elapsed = start - game.lastStart;
        game.lastStart = start;
        SampleInputDevices();
        if (!g_shell.Quitting) RunFramePass(start, elapsed);
        PlaySound(game, start, stepMs);
        game.host.clock.Set(start + stepMs);
        game.host.windows.queue.clear();
        // Cleared each frame so they don't pile up; the box records stay, as MessageBoxes counts
        // them.
        game.host.log.calls.clear();
    }
}

uint32_t Now() { return g_game->host.clock.NowMs(); }

size_t MessageBoxes() { return g_game->host.boxes.records.size(); }

void Key(KeyCode code, bool down) {
    g_game->host.input.Apply({down ? HostInputEvent::kKeyDown : HostInputEvent::kKeyUp, code, 0, 0});
}

void MouseTo(int32_t x, int32_t y) {
    test::FakeWindow* window = g_game->host.windows.window;
    if (!window) return;
    // The event carries the distance moved: from (400, 200) to (400, 217) it sends 0, 17.
    const int32_t dx = x - window->mouseX, dy = y - window->mouseY;
    window->mouseX = x;
    window->mouseY = y;
    g_game->host.input.Apply({HostInputEvent::kMouseMotion, 0, dx, dy});
}

void MouseButton(int button, bool down) {
    g_game->host.input.Apply(
        {down ? HostInputEvent::kMouseButtonDown : HostInputEvent::kMouseButtonUp, button, 0, 0});
}

// StartGame leaves these scripts in place, so writing one once per process is enough.
void WriteScript(const std::string& base, const std::string& source) {
    std::vector<uint8_t> ysc;
    std::string error;
    if (!AssembleScriptFile(source, ysc, &error)) {
        std::fprintf(stderr, "%s: %s\n", base.c_str(), error.c_str());
        __builtin_trap();
    }
    WriteFile(base + ".ysc", ysc);
}

void WritePatchPictures(const std::vector<std::pair<std::string, Bytes>>& members) {
    WriteArchive("CHIP+.ARC", members);
}

}  // namespace hs::fuzz

// The start-up runs before the first input. What the desktop's libraries
// keep from it where no pointer of ours reaches (fontconfig's parsed
// configuration) is no finding: its allocations are left out of the leak
// checks.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    // Later calls find g_game set and just reset it, so their allocations are still checked for
    // leaks.
    hs::fuzz::StartGame();
    __lsan_enable();
    return 0;
}
