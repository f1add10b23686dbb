/*
 * Prepares a data folder, a home and the fake host, starts the program on them, then drives it
 * frame by frame from the test's own thread. The constructor puts in place what the program reads
 * at start-up before it calls StartProgram. RunFrames is the core: it samples input, runs the
 * frame pass, mixes sound, sets the clock and pumps messages. The input methods only change host
 * state or queue a message, so the program reacts when a later frame runs. Shell state outlives a
 * single harness, so it is reset at both ends of a harness's life.
 */
#include "tests/support/frame_harness.h"

#include "host/cp932.h"
#include "host/paths.h"
#include "platform/app.h"
#include "platform/input.h"
#include "platform/settings.h"
#include "platform/settings_key.h"
#include "platform/shell_state.h"
#include "platform/slot_numbers.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "resources/names.h"
#include "tools/writers/script_asm.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace hs::testing {

// ownHome_ is declared before home, so it exists when the reference binds to it. It stays null
// when the caller lends a home.
FrameHarness::FrameHarness(HarnessOptions options)
    : ownHome_(options.home ? nullptr : std::make_unique<TempHome>()),
      home(options.home ? *options.home : *ownHome_),
      host(options.clockStart) {
    host.generator.keepSeed = true;
    host.generator.Reseed(options.seed);
    std::string dataDir = options.dataDir.empty() ? DemoDataDir() : options.dataDir;
    if (!options.scripts.empty()) {
        // The data's files linked into a folder of the test's own, and the
        // scripts beside them.
        for (const auto& e : std::filesystem::directory_iterator(dataDir))
            std::filesystem::create_symlink(e.path(), std::filesystem::path(data.str()) / e.path().filename());
        for (const auto& [base, source] : options.scripts) {
            std::vector<uint8_t> ysc;
            std::string error;
            if (!AssembleScriptFile(source, ysc, &error)) {
                ADD_FAILURE() << base << ": " << error;
                return;
            }
            if (!WriteFileAtomic(data.Path(base + ".ysc"), ysc.data(), ysc.size())) {
                ADD_FAILURE() << "cannot write " << base;
                return;
            }
        }
        // From here on the mixed folder stands for the data, both for the install and for the
        // paths stored below.
        dataDir = data.str();
    }
    // A home an earlier run used keeps the settings that run left.
    const bool installed = options.home && std::filesystem::exists(SettingsKey::FilePath(kSettingsSubkey));
    if (!installed && !home.Install(dataDir)) {
        ADD_FAILURE() << "hstool install failed for " << dataDir;
        return;
    }
    if (installed && !options.scripts.empty()) {
        // The earlier run's folder of loose scripts went with it: the game
        // reads this run's.
        std::unique_ptr<SettingsKey> key = SettingsKey::Open(kSettingsSubkey);
        if (!key) {
            ADD_FAILURE() << "the settings key cannot be opened";
            return;
        }
        const std::string folder = Utf8ToCp932(dataDir);
        key->SetString("InstallDir", folder.c_str());
        key->SetString("InstallSrc", folder.c_str());
        std::string error;
        if (!key->Close(&error)) ADD_FAILURE() << "settings not written: " << error;
    }
    if (!options.settings.empty()) {
        std::unique_ptr<SettingsKey> key = SettingsKey::Open(kSettingsSubkey);
        if (!key) {
            ADD_FAILURE() << "the settings key cannot be opened";
            return;
        }
        for (const auto& [name, value] : options.settings) {
            const uint32_t v = uint32_t(value);
            // Lowest byte first, whatever the machine's own byte order: 258 becomes 2, 1, 0, 0 and
            // -1 becomes four times 255.
            const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            key->SetBinary(name, bytes, 4);
        }
        std::string error;
        if (!key->Close(&error)) ADD_FAILURE() << "settings not written: " << error;
    }
    if (options.joyPad != 0) {
        host.input.SetJoypadAttached(true);
        // Only the pad's choice: the first start stores the other values.
        std::unique_ptr<SettingsKey> key = SettingsKey::OpenOrCreate(std::string_view(kDisplaySettingsKey).substr(9));
        if (!key) {
            ADD_FAILURE() << "the display settings key cannot be opened";
            return;
        }
        key->SetDword("JoyPad", uint32_t(options.joyPad));
        std::string error;
        if (!key->Close(&error)) ADD_FAILURE() << "display settings not written: " << error;
    }
    ResetShellState();
    started_ = StartProgram(options.commandLine.c_str(), program);
    // A failed start counts as ended: RunFrames then returns false without running a frame, and
    // Close returns -1 without posting a quit.
    ended_ = !started_;
    // The harness samples the devices itself, once a frame: a timer thread
    // of its own would make what a frame sees depend on real time. The sound
    // streams likewise.
    StopInputSampling();
    if (g_soundManager) g_soundManager->device.runWorkers = false;
    // The first frame measures its elapsed time from here, so time the clock gained during
    // start-up is not charged to it.
    lastStart_ = host.clock.NowMs();
}

FrameHarness::~FrameHarness() {
    if (started_ && !ended_) Close();
    ResetShellState();
}

bool FrameHarness::RunFrames(int n, uint32_t stepMs) {
    for (int i = 0; i < n && !ended_; ++i) {
        // Elapsed time runs from one frame's start to the next. With the default step it is 15;
        // after RunFrameAfter(100) it is 115, because the advance comes on top of the step already
        // set.
        const uint32_t start = host.clock.NowMs();
        const uint32_t elapsed = start - lastStart_;
        lastStart_ = start;
        SampleInputDevices();
        // Once the shell is quitting the pass is skipped, but the pump below still runs, since
        // only its result ends the loop.
        if (!g_shell.Quitting) RunFramePass(start, elapsed);
        PlaySound(start, stepMs);
        // Counted from the frame's start, so the next frame begins exactly stepMs later even if
        // the pass itself moved the clock.
        host.clock.Set(start + stepMs);
        int code = 0;
        if (!PumpMessages(code)) {
            exitCode_ = code;
            EndProgram();
            ended_ = true;
        }
    }
    return !ended_;
}

void FrameHarness::PlaySound(uint32_t now, uint32_t ms) {
    if (g_soundManager)
        for (SoundStream* s : g_soundManager->device.slots)
            if (s && !s->workerRunning()) s->Step(now);
    soundMs_ += ms;
    // Worked out from the running total so that rounding does not build up: at 44100 Hz, 15 ms is
    // 661.5 frames, so the totals 661 and 1323 give 661 frames first and 662 next.
    const uint64_t total = soundMs_ * audio::kOutputRate / 1000;
    const int frames = int(total - soundFrames_);
    soundFrames_ = total;
    // The totals have already moved on, so output due while the device is closed is dropped, not
    // mixed in one burst when it opens.
    if (frames <= 0 || !host.audio.IsOpen()) return;
    std::vector<int16_t> out(size_t(frames) * audio::kOutputChannels);
    host.audio.mixer().Mix(out.data(), frames);
    if (recordSound_) heard.insert(heard.end(), out.begin(), out.end());
}

void FrameHarness::KeyDown(KeyCode code) { host.input.Apply({HostInputEvent::kKeyDown, code, 0, 0}); }
void FrameHarness::KeyUp(KeyCode code) { host.input.Apply({HostInputEvent::kKeyUp, code, 0, 0}); }

// Devices are sampled once a frame, so each state needs a frame of its own to be seen.
void FrameHarness::Tap(KeyCode code) {
    KeyDown(code);
    RunFrames(1);
    KeyUp(code);
    RunFrames(1);
}

void FrameHarness::MouseMove(int32_t dx, int32_t dy) { host.input.Apply({HostInputEvent::kMouseMotion, 0, dx, dy}); }

void FrameHarness::MouseTo(int32_t x, int32_t y) {
    test::FakeWindow* window = host.windows.window;
    if (!window) return;
    // The motion is taken before the stored position is overwritten: from (100, 50) to (130, 40)
    // it is (30, -10).
    const int32_t dx = x - window->mouseX, dy = y - window->mouseY;
    window->mouseX = x;
    window->mouseY = y;
    MouseMove(dx, dy);
}

void FrameHarness::MouseButton(int button, bool down) {
    host.input.Apply({down ? HostInputEvent::kMouseButtonDown : HostInputEvent::kMouseButtonUp, button, 0, 0});
}

void FrameHarness::PadButton(int button, bool down) {
    host.input.Apply({down ? HostInputEvent::kPadButtonDown : HostInputEvent::kPadButtonUp, button, 0, 0});
}

void FrameHarness::PadHat(int32_t mask) { host.input.Apply({HostInputEvent::kPadHat, mask, 0, 0}); }

void FrameHarness::Post(const WindowMessage& message) { host.windows.queue.push_back(message); }

const Surface& FrameHarness::Screen() const {
    // Stands in when the slot holds no surface; being static, it can be returned by reference.
    static const Surface none;
    const Surface* s = SlotSurface(slot::kScreenImage);
    return s ? *s : none;
}

int FrameHarness::Close() {
    if (ended_) return exitCode_;
    Post({WindowMessageKind::kSystemQuit, 0, 0});
    // Shutting down may take several frames, so up to ten are allowed. If the program still has
    // not ended, the result is the initial -1.
    for (int i = 0; i < 10 && !ended_; ++i) RunFrames(1);
    return exitCode_;
}

}  // namespace hs::testing
