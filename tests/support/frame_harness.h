// The frame harness: the real program (the composition root's game over the
// shell) started headless on a data folder, with the fake host: a fake clock
// that moves 15 ms a frame, a generator with a fixed seed, input injected
// through the host input state. Frames run in the main loop's own order
// (input, dispatch, tick, script, frame driver, output), and the 800 x 600
// screen image is handed back for golden pictures. The sound streams do not
// run on threads of their own: each frame steps them on the fake clock and
// pulls the frame's share of output from the mixer, which tests may keep.
#pragma once

#include "app/program.h"
#include "host/input.h"
#include "platform/surface_slots.h"
#include "tests/support/fake_host.h"
#include "tests/support/golden.h"
#include "tests/support/temp_home.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hs::testing {

struct HarnessOptions {
    std::string dataDir;       // empty: the demo's data
    std::string commandLine;   // as the program would get it
    uint32_t seed = 1;
    uint32_t clockStart = 100000;
    // Changes to the settings key before the start (name, value), as a
    // player's earlier choices would have left them.
    std::vector<std::pair<std::string, int32_t>> settings;
    // Scripts (base name, assembler source) laid loose beside a copy of the
    // data; a loose script is found before the archives' own.
    std::vector<std::pair<std::string, std::string>> scripts;
    // A game controller plugged in, with this JoyPad choice of the display
    // settings (0: none plugged in, the choice left alone).
    int32_t joyPad = 0;
    // The settings and save folders of an earlier run, for a game started
    // again where the last one left its files (null: a fresh home of its
    // own); loose scripts are read from this run's own data folder. It must
    // outlive the harness.
    TempHome* home = nullptr;
};

// The demo's data with START replaced by `source`, and settings changed.
inline HarnessOptions WithStart(const std::string& source,
                                std::vector<std::pair<std::string, int32_t>> settings = {}) {
    HarnessOptions o;
    o.scripts = {{"START", source}};
    o.settings = std::move(settings);
    return o;
}

class FrameHarness {
public:
    explicit FrameHarness(HarnessOptions options = {});
    ~FrameHarness();
    FrameHarness(const FrameHarness&) = delete;
    FrameHarness& operator=(const FrameHarness&) = delete;

    // The start-up ran through and the frame loop may run.
    bool started() const { return started_; }
    bool ended() const { return ended_; }

    // n frames, `stepMs` apart on the fake clock: the input timer's sample,
    // the frame pass, then the message pump. False once the program ended.
    bool RunFrames(int n = 1, uint32_t stepMs = 15);
    // Frames until `done` holds, at most `maxFrames` of them: the deadline is
    // counted in frames of the fake clock. Whether it came.
    template <typename Done>
    bool RunUntil(Done done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && !done(); ++i)
            if (!RunFrames(1)) return false;
        return done();
    }
    // One frame that comes `ms` late (the one before it stalled that long).
    bool RunFrameAfter(uint32_t ms) {
        host.clock.Advance(ms);
        return RunFrames(1);
    }

    // Input through the host input state, as the desktop delivers it.
    void KeyDown(KeyCode code);
    void KeyUp(KeyCode code);
    // Down for one frame, then up for one frame.
    void Tap(KeyCode code);
    void MouseMove(int32_t dx, int32_t dy);
    // The pointer moved to (x, y) of the window's client area: the desktop
    // reports the position, the mouse the relative motion.
    void MouseTo(int32_t x, int32_t y);
    void MouseButton(int button, bool down);
    void PadButton(int button, bool down);
    // The pad's hat (HatMask bits, 0 centred).
    void PadHat(int32_t mask);

    // A window message, handled by the next frame's pump.
    void Post(const WindowMessage& message);

    // The output the mixer gave since recording began: interleaved stereo
    // 16-bit frames at 44.1 kHz, 15 ms of them for every frame run.
    void RecordSound(bool on) {
        recordSound_ = on;
        heard.clear();
    }
    std::vector<int16_t> heard;

    // The screen image (slot 1) as the last frame left it.
    const Surface& Screen() const;

    // Closes as a signal would (the game shuts down, the settings are saved)
    // and ends the program; the quit code.
    int Close();

    uint32_t now() { return host.clock.NowMs(); }

private:
    std::unique_ptr<TempHome> ownHome_;

public:
    TempHome& home;
    TempDir data{"hs_harness_data"};
    test::FakeHost host;
    Program program;

private:
    // One frame of sound: every stream steps at `now`, then the mixer plays
    // the output frames of `ms` milliseconds.
    void PlaySound(uint32_t now, uint32_t ms);

    bool started_ = false;
    bool ended_ = false;
    bool recordSound_ = false;
    uint64_t soundMs_ = 0;       // milliseconds of output mixed
    uint64_t soundFrames_ = 0;   // output frames mixed
    uint32_t lastStart_ = 0;
    int exitCode_ = -1;
};

}  // namespace hs::testing
