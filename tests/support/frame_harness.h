// The frame harness: the real program (the composition root's game over the
// shell) started headless on a data folder, with the fake host: a fake clock
// that moves 15 ms a frame, a generator with a fixed seed, input injected
// through the host input state. Frames run in the main loop's own order
// (input, dispatch, tick, script, frame driver, output), and the 800 x 600
// screen image is handed back for golden pictures.
#pragma once

#include "app/program.h"
#include "host/input.h"
#include "platform/surface_slots.h"
#include "tests/support/fake_host.h"
#include "tests/support/golden.h"
#include "tests/support/temp_home.h"

#include <cstdint>
#include <string>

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
};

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
    void MouseButton(int button, bool down);
    void PadButton(int button, bool down);

    // A window message, handled by the next frame's pump.
    void Post(const WindowMessage& message);

    // The screen image (slot 1) as the last frame left it.
    const Surface& Screen() const;

    // Closes as a signal would (the game shuts down, the settings are saved)
    // and ends the program; the quit code.
    int Close();

    uint32_t now() { return host.clock.NowMs(); }

    TempHome home;
    TempDir data{"hs_harness_data"};
    test::FakeHost host;
    Program program;

private:
    bool started_ = false;
    bool ended_ = false;
    uint32_t lastStart_ = 0;
    int exitCode_ = -1;
};

}  // namespace hs::testing
