// Start-up failure table, frame passes, pacing, activation and the close
// protocol of the program shell, over faked host services.
#include "host/clock.h"
#include "host/paths.h"
#include "platform/app.h"
#include "platform/command_line.h"
#include "platform/monitors.h"
#include "platform/settings.h"
#include "platform/string_table.h"
#include "platform/window.h"
#include "tests/support/fake_shell.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace hs;
using hs::test::FakeShell;
using hs::test::MessageBoxRecorder;

namespace {

int g_windowStandIn;

// A shell whose window "exists" so messages can name their owner.
class WindowedFakeShell : public FakeShell {
public:
    bool CreateMainWindow(const DisplaySettings& d) override {
        if (!FakeShell::CreateMainWindow(d)) return false;
        g_mainWindow = reinterpret_cast<HostWindow*>(&g_windowStandIn);
        return true;
    }
    void DestroyMainWindow() override {
        FakeShell::DestroyMainWindow();
        g_mainWindow = nullptr;
    }
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShellState();
        SafeMode = 0;
        g_settings = GameSettings{};
    }
    void TearDown() override {
        SetClock(nullptr);
        g_mainWindow = nullptr;
        SetDisplaySource(nullptr);
        SafeMode = 0;
    }
};

struct StartupRow {
    const char* what;
    const char* commandLine;
    const char* failing;  // the call that fails, or ""
    int inputResult;
    int soundError;
    int text;             // string-table text shown, 0 none
    bool ownedByWindow;
    bool systemStarted;   // InitSystem ran, so QuitSystem must too
};

TEST_F(ShellTest, EachStartupFailureEndsWithItsMessageAndExitZero) {
    const StartupRow rows[] = {
        {"another instance runs", "", "AcquireSingleInstance", 1, 0, 0, false, false},
        {"malformed command line", "/", "", 1, 0, 0, false, false},
        {"system check fails", "", "ProbeSystem", 1, 0, 5, false, true},
        {"dialog cancelled", "", "ShowStartupDialog", 1, 0, 0, false, true},
        {"settings key missing", "", "LoadSettings", 1, 0, 11, false, true},
        {"window class", "", "RegisterWindowClass", 1, 0, 0, false, true},
        {"window", "", "CreateMainWindow", 1, 0, 0, false, true},
        {"input devices", "", "", 0, 0, 9, true, true},
        {"graphics device", "", "CreateWindowedDevice", 1, 0, 7, true, true},
        {"sound device", "", "", 1, 1, 8, true, true},
        {"locale", "", "LocaleSupported", 1, 0, 10, true, true},
        {"game start-up", "", "StartGame", 1, 0, 10, true, true},
    };
    for (const StartupRow& row : rows) {
        SCOPED_TRACE(row.what);
        ResetShellState();
        WindowedFakeShell shell;
        if (*row.failing) shell.failing.insert(row.failing);
        shell.inputResult = row.inputResult;
        shell.soundError = row.soundError;
        MessageBoxRecorder boxes;
        SetMessageBoxHook([&](const MessageBoxRecord& r) {
            boxes.records.push_back(r);
            shell.calls.push_back("Message");
            return IDOK;
        });
        EXPECT_EQ(WinMain(row.commandLine, shell), 0);
        EXPECT_FALSE(shell.Called("StartInputSampling"));
        EXPECT_EQ(shell.Called("InitSystem"), row.systemStarted);
        EXPECT_EQ(shell.Called("QuitSystem"), row.systemStarted);
        if (row.text == 0) {
            EXPECT_TRUE(boxes.records.empty());
            continue;
        }
        ASSERT_EQ(boxes.records.size(), 1u);
        EXPECT_EQ(boxes.records[0].text, std::string(GetResourceText(row.text)) + "\r\n");
        EXPECT_EQ(boxes.records[0].type, MB_ICONHAND);
        EXPECT_EQ(boxes.records[0].owner != nullptr, row.ownedByWindow);
        if (row.ownedByWindow) {
            // Devices go first, then the message, then the IME field before
            // the window, and the system last.
            int message = shell.IndexOf("Message");
            EXPECT_LT(shell.IndexOf("ReleaseRenderDevice"), message);
            EXPECT_LT(shell.IndexOf("ShutdownInput"), message);
            EXPECT_LT(message, shell.IndexOf("FreeImeField"));
            EXPECT_LT(shell.IndexOf("FreeImeField"), shell.IndexOf("DestroyMainWindow"));
            EXPECT_LT(shell.IndexOf("DestroyMainWindow"), shell.IndexOf("QuitSystem"));
        }
        if (row.text == 11) {
            EXPECT_LT(shell.IndexOf("QuitSystem"), shell.IndexOf("Message"));
        }
    }
    SetMessageBoxHook(nullptr);
}

TEST_F(ShellTest, StartupRunsTheLoopAndReturnsTheQuitCode) {
    WindowedFakeShell shell;
    shell.queue.push_back({WindowMessageKind::kQuit, 7, 0});
    EXPECT_EQ(WinMain("/lsave003", shell), 7);
    EXPECT_STREQ(LaunchName, "save003");
    EXPECT_EQ(LaunchIsSave, 1);
    // Display settings before the game settings (the adapter and the joypad).
    EXPECT_LT(shell.IndexOf("LoadDisplaySettings"), shell.IndexOf("LoadSettings"));
    EXPECT_LT(shell.IndexOf("StartGame"), shell.IndexOf("StartInputSampling"));
    EXPECT_EQ(shell.Count("TickFrame"), 1);
    // After the loop: devices, cursors, system.
    EXPECT_LT(shell.IndexOf("ReleaseSoundManager"), shell.IndexOf("QuitSystem"));
    EXPECT_TRUE(shell.Called("DestroyCursors"));
}

TEST_F(ShellTest, FullScreenSafeModeUsesTheExclusiveDevice) {
    WindowedFakeShell shell;
    FakeClock clock(0);
    SetClock(&clock);
    shell.clock = &clock;
    shell.display.FullScreen = 1;
    SafeMode = 1;
    FullScreenMode = 1;
    EXPECT_EQ(InitDevices(shell, 0), 0);
    EXPECT_TRUE(shell.Called("CreateFullScreenDevice"));
    EXPECT_FALSE(shell.Called("CreateWindowedDevice"));
    ASSERT_EQ(shell.sleeps.size(), 1u);
    EXPECT_EQ(shell.sleeps[0], 1000u);
}

struct PassRow {
    int active, keepRunning, redraw, fullScreen, safe;
    bool read, work, present;
};

TEST_F(ShellTest, FramePassTable) {
    const PassRow rows[] = {
        {1, 0, 0, 0, 0, true, true, true},
        {0, 0, 0, 0, 0, false, false, true},
        {0, 1, 0, 0, 0, false, true, true},
        {0, 0, 1, 0, 0, false, true, true},
        {0, 0, 0, 1, 0, false, false, true},   // pop-up full screen still presents
        {0, 0, 0, 1, 1, false, false, false},  // exclusive full screen, inactive
        {0, 1, 0, 1, 1, false, true, true},
        {1, 0, 0, 1, 1, true, true, true},
    };
    for (const PassRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.active << r.keepRunning << r.redraw << r.fullScreen << r.safe);
        FakeShell shell;
        WindowActive = r.active;
        KeepRunning = r.keepRunning;
        RedrawRequested = r.redraw;
        FullScreenMode = r.fullScreen;
        SafeMode = r.safe;
        RunFramePass(shell, 1000, 15);
        EXPECT_EQ(shell.Called("ReadInputState"), r.read);
        EXPECT_EQ(shell.Called("ReleaseInput"), !r.read);
        for (const char* step : {"DispatchFrameInput", "TickFrame", "RunScript", "UpdateAndComposeFrame",
                                 "UpdateCursorAutoHide"})
            EXPECT_EQ(shell.Called(step), r.work) << step;
        EXPECT_EQ(shell.Called("PresentFrame"), r.present);
        EXPECT_TRUE(shell.Called("AutosaveIfRequested"));
        EXPECT_EQ(RedrawRequested, 0);
    }
}

TEST_F(ShellTest, ARedrawWhileInactiveRunsOnePassOfWork) {
    FakeShell shell;
    WindowActive = 0;
    RedrawRequested = 1;
    RunFramePass(shell, 0, 15);
    RunFramePass(shell, 15, 15);
    EXPECT_EQ(shell.Count("TickFrame"), 1);
    EXPECT_EQ(shell.Count("PresentFrame"), 2);
}

TEST_F(ShellTest, KeysHeldAtDeactivationAreReleasedOnce) {
    FakeShell shell;
    WindowActive = 0;
    g_keyboardState.held = kKeyBitUp | kKeyBitSpace;
    RunFramePass(shell, 0, 15);
    EXPECT_EQ(g_keyboardState.released, uint32_t(kKeyBitUp | kKeyBitSpace));
    EXPECT_EQ(g_keyboardState.held, 0u);
    RunFramePass(shell, 15, 15);
    EXPECT_EQ(g_keyboardState.released, 0u);
}

TEST_F(ShellTest, FrameWorkIsSkippedPastTheUpdateWhenQuittingMidFrame) {
    class QuitInScript : public FakeShell {
    public:
        void RunScript(uint32_t, int32_t) override {
            Note("RunScript");
            Quitting = 1;
        }
    } shell;
    RunFramePass(shell, 0, 15);
    EXPECT_FALSE(shell.Called("UpdateAndComposeFrame"));
    EXPECT_TRUE(shell.Called("UpdateCursorAutoHide"));
}

// Each pass takes the next work time; the quit message ends the loop after
// the last.
class PacingShell : public FakeShell {
public:
    std::vector<uint32_t> work;
    size_t pass = 0;
    void TickFrame(uint32_t elapsed, uint32_t) override {
        elapsedSeen.push_back(elapsed);
        clock->Advance(work[pass++]);
        if (pass == work.size()) queue.push_back({WindowMessageKind::kQuit, 3, 0});
    }
};

TEST_F(ShellTest, PacingSleepsTheRestOfFifteenMillisecondsAcrossTheClockWrap) {
    FakeClock clock(0xFFFFFFF0u);
    SetClock(&clock);
    PacingShell shell;
    shell.clock = &clock;
    shell.work = {3, 40, 3};
    EXPECT_EQ(RunFrameLoop(shell), 3);
    // Pass 1 sleeps 12 ms; pass 2 overruns and the next starts at once with
    // the longer elapsed time; the quit in pass 3 ends the loop in its pump.
    EXPECT_EQ(shell.elapsedSeen, (std::vector<uint32_t>{0, 15, 40}));
    EXPECT_EQ(shell.sleeps, (std::vector<uint32_t>{12}));
    EXPECT_EQ(clock.NowMs(), 0xFFFFFFF0u + 15 + 40 + 3);
}

TEST_F(ShellTest, PacingPumpsBetweenShortSleeps) {
    // A pump that eats time (a message box) leaves a shorter sleep.
    class SlowPump : public PacingShell {
    public:
        int polls = 0;
        bool PollMessage(WindowMessage& out) override {
            if (++polls == 1) clock->Advance(10);
            return PacingShell::PollMessage(out);
        }
    } shell;
    FakeClock clock(100);
    SetClock(&clock);
    shell.clock = &clock;
    shell.work = {2, 2};
    RunFrameLoop(shell);
    EXPECT_EQ(shell.sleeps, (std::vector<uint32_t>{3}));
    EXPECT_EQ(shell.elapsedSeen[1], 15u);
}

struct ActivationRow {
    const char* what;
    bool active, minimized;
    int fullScreen, safe;
    bool movie, skipOrAuto;
    int deactivePlay, inputLock, oldKeepRunning, pauseRecorded;
    int keepRunning;
    std::vector<std::string> expected;
    std::vector<std::string> absent;
};

TEST_F(ShellTest, ActivationTable) {
    const ActivationRow rows[] = {
        {"away, auto on, keep playing", false, false, 0, 0, false, true, 1, 0, 0, 0, 1,
         {"ShowCursorNow", "EndSliderDrag"}, {"PauseSounds", "StopSkipMode", "PauseMovie"}},
        {"away, nothing runs", false, false, 0, 0, false, false, 0, 0, 0, 0, 0,
         {"StopSkipMode", "PauseSounds", "EndSliderDrag"}, {"ShiftSceneTimers"}},
        {"away, movie, keep playing", false, false, 0, 0, true, false, 1, 0, 0, 0, 1,
         {}, {"PauseMovie", "PauseSounds"}},
        {"away, movie, pause", false, false, 0, 0, true, false, 0, 0, 0, 0, 0,
         {"PauseMovie", "PauseSounds"}, {}},
        {"away, input lock on", false, false, 0, 0, false, true, 1, 1, 0, 0, 0,
         {"PauseSounds", "StopSkipMode"}, {}},
        {"away, exclusive full screen", false, false, 1, 1, false, true, 1, 0, 0, 0, 0,
         {"StopSkipMode"}, {"ClearTopmost"}},
        {"away, pop-up full screen", false, false, 1, 0, false, false, 0, 0, 0, 0, 0,
         {"ClearTopmost"}, {}},
        {"back after a pause", true, false, 0, 0, false, false, 0, 0, 0, 1, 0,
         {"ShiftSceneTimers", "RestoreLostSurfaces", "ResumeSounds"}, {"PauseSounds"}},
        {"back, it kept running", true, false, 0, 0, false, false, 1, 0, 1, 0, 0,
         {"RestoreLostSurfaces"}, {"ShiftSceneTimers", "ResumeSounds"}},
        {"back, movie resumes", true, false, 0, 0, true, false, 0, 0, 0, 1, 0,
         {"ResumeMovie", "ShiftSceneTimers"}, {}},
        {"back in pop-up full screen", true, false, 1, 0, false, false, 0, 0, 0, 1, 0,
         {"SetTopmost"}, {}},
        {"minimised", false, true, 0, 0, false, false, 0, 0, 0, 0, 0,
         {"StopSkipMode"}, {"ShowCursorNow", "PauseSounds", "EndSliderDrag"}},
    };
    for (const ActivationRow& r : rows) {
        SCOPED_TRACE(r.what);
        ResetShellState();
        FakeShell shell;
        FullScreenMode = r.fullScreen;
        SafeMode = r.safe;
        shell.moviePlaying = r.movie;
        shell.skipOrAuto = r.skipOrAuto;
        shell.inputLock = r.inputLock;
        g_settings.values[kDeactivePlay] = r.deactivePlay;
        KeepRunning = r.oldKeepRunning;
        PauseRecorded = r.pauseRecorded;
        PauseStart = 1000;
        HandleActivate(shell, r.active, r.minimized, 1600);
        EXPECT_EQ(WindowActive, r.active ? 1 : 0);
        EXPECT_EQ(KeepRunning, r.keepRunning);
        for (const auto& c : r.expected) EXPECT_TRUE(shell.Called(c)) << c;
        for (const auto& c : r.absent) EXPECT_FALSE(shell.Called(c)) << c;
        if (shell.Called("ShiftSceneTimers")) {
            EXPECT_EQ(shell.shiftedSpan, 600u);
        }
        if (!r.active && r.keepRunning == 0) {
            EXPECT_EQ(PauseStart, 1600u);
        }
    }
}

TEST_F(ShellTest, MinimiseAndRestoreShiftTimersByTheMinimisedSpan) {
    FakeShell shell;
    g_settings.values[kDeactivePlay] = 0;
    HandleActivate(shell, false, true, 5000);   // minimised
    HandleActivate(shell, true, false, 9000);   // restored
    EXPECT_EQ(shell.shiftedSpan, 4000u);
    shell.calls.clear();
    HandleActivate(shell, true, false, 9500);   // a second activation: nothing to shift
    EXPECT_FALSE(shell.Called("ShiftSceneTimers"));
}

TEST_F(ShellTest, ExclusiveFullScreenPutsAnOutsideCursorOnTheCentre) {
    FakeShell shell;
    FullScreenMode = 1;
    SafeMode = 1;
    ClientWidth = 1024;
    ClientHeight = 768;
    shell.cursorInside = false;
    HandleActivate(shell, true, false, 0);
    EXPECT_TRUE(shell.Called("WarpCursor"));
}

TEST_F(ShellTest, CloseAsksTheGameFirstThenShutsDownInOrder) {
    FakeShell shell;
    HandleClose(shell, false);
    EXPECT_EQ(closeRequested, 1);
    EXPECT_FALSE(shell.Called("ShutdownGame"));
    EXPECT_EQ(QuitRequestedFlag(), 0);
    // The confirmation's stand-in answers yes in the next frame's tick.
    SetServices(&shell);
    AnswerCloseRequestAtOnce();
    SetServices(nullptr);
    EXPECT_EQ(closeRequested, 0);
    EXPECT_EQ(QuitRequestedFlag(), 1);
    int code = -1;
    EXPECT_EQ(PumpMessages(shell, code), 0);
    EXPECT_EQ(code, 0);
    const std::vector<std::string> order = {"ShutdownGame", "SaveSettings", "FreeImeField", "ReleaseRenderDevice",
                                            "DestroyMainWindow", "PostQuit"};
    int last = -1;
    for (const auto& step : order) {
        int i = shell.IndexOf(step);
        EXPECT_GT(i, last) << step;
        last = i;
    }
    EXPECT_EQ(Quitting, 1);
}

TEST_F(ShellTest, MinimisedWindowAndSystemQuitCloseAtOnce) {
    for (bool systemQuit : {false, true}) {
        ResetShellState();
        FakeShell shell;
        shell.minimized = !systemQuit;
        shell.queue.push_back({systemQuit ? WindowMessageKind::kSystemQuit : WindowMessageKind::kClose, 0, 0});
        EXPECT_EQ(RunFrameLoop(shell), 0);
        EXPECT_TRUE(shell.Called("ShutdownGame"));
        EXPECT_TRUE(shell.Called("SaveSettings"));
        EXPECT_EQ(shell.Count("ShutdownGame"), 1);
    }
}

TEST_F(ShellTest, WindowMessagesReachTheirHandlers) {
    FakeShell shell;
    MainWindowProc(shell, {WindowMessageKind::kCommand, kCommandCopyMessage, 0});
    EXPECT_TRUE(shell.Called("CopyMessageToClipboard"));
    g_settings.values[kWndPosX] = 10;
    g_settings.values[kWndPosY] = 20;
    MainWindowProc(shell, {WindowMessageKind::kMove, 300, 400, });
    EXPECT_EQ(g_settings.values[kWndPosX], 300);
    EXPECT_EQ(PrevWndPos[0], 10);
    EXPECT_EQ(PrevWndPos[1], 20);
    FullScreenMode = 1;
    MainWindowProc(shell, {WindowMessageKind::kMove, 0, 0});
    EXPECT_EQ(g_settings.values[kWndPosX], 300);  // full screen moves are not positions
    shell.presentResult = 0;
    MainWindowProc(shell, {WindowMessageKind::kPaint, 0, 0});
    EXPECT_TRUE(shell.Called("RestoreLostSurfaces"));
    EXPECT_EQ(RedrawRequested, 1);
}

TEST_F(ShellTest, ToggleFullScreenSwitchesBothWays) {
    FakeShell shell;
    WindowCreated = 1;
    ToggleFullScreen(shell);
    EXPECT_EQ(FullScreenMode, 1);
    EXPECT_EQ(g_settings.values[kDisplayMode], 1);
    EXPECT_EQ(ClientWidth, 1024);
    EXPECT_EQ(ClientHeight, 768);
    EXPECT_TRUE(shell.Called("SetFullScreenMode"));
    EXPECT_LT(shell.IndexOf("ReleaseRenderDevice"), shell.IndexOf("CreateWindowedDevice"));
    EXPECT_EQ(ModeSwitching, 0);
    shell.failing.insert("CreateWindowedDevice");
    ToggleFullScreen(shell);
    EXPECT_EQ(FullScreenMode, 0);
    EXPECT_EQ(ClientWidth, 800);
    EXPECT_TRUE(shell.Called("PostClose"));  // a device that cannot be made closes
}

TEST_F(ShellTest, DisplayChangeRebuildsTheDevice) {
    FakeShell shell;
    SetDisplaySource([] { return std::vector<HostDisplay>{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "A"}}; });
    HandleDisplayChange(shell, 32);
    EXPECT_EQ(shell.display.Size_Full.Width, 1920);
    EXPECT_TRUE(shell.Called("CreateWindowedDevice"));
    EXPECT_EQ(RedrawRequested, 1);
    shell.calls.clear();
    ModeSwitching = 1;
    HandleDisplayChange(shell, 32);
    EXPECT_FALSE(shell.Called("CreateWindowedDevice"));
    EXPECT_EQ(ModeSwitching, 0);
}

TEST_F(ShellTest, WindowPlacementFallsBackForAMissingMonitor) {
    SetDisplaySource([] {
        return std::vector<HostDisplay>{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "main"},
                                        {{-1280, 0, 0, 1024}, {-1280, 0, 0, 1024}, ""}};
    });
    int32_t x = 0, y = 0;
    g_settings.values[kWndPosX] = 5000;  // on no monitor
    g_settings.values[kWndPosY] = 5000;
    WindowedPosition(1, 801, 601, x, y);
    EXPECT_EQ(x, -1280 + 640 - 400);
    EXPECT_EQ(y, 512 - 300);
    WindowedPosition(5, 801, 601, x, y);  // the adapter is gone: the first monitor
    EXPECT_EQ(x, 960 - 400);
    EXPECT_EQ(y, 540 - 300);
    g_settings.values[kWndPosX] = 100;
    g_settings.values[kWndPosY] = 100;
    WindowedPosition(1, 800, 600, x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    SetDisplaySource([] { return std::vector<HostDisplay>{}; });
    g_settings.values[kWndPosX] = 7;
    WindowedPosition(0, 800, 600, x, y);
    EXPECT_EQ(x, 0);  // no monitor at all: the origin
}

TEST(SingleInstance, ASecondStartExitsAtOnceWithoutAMessage) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("hs_lock_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string lock = (dir / "HOLLOW\xE2\x80\xA0SIGNAL.lock").string();
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    std::string err = (dir / "stderr").string();
    // The empty config folder would make start-up show text 11: the lock
    // must end it before.
    std::string cmd = "XDG_RUNTIME_DIR='" + dir.string() + "' XDG_CONFIG_HOME='" + dir.string() +
                      "/none' SDL_VIDEODRIVER=dummy DISPLAY= '" HS_PROGRAM "' 2>'" + err + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(fs::file_size(err), 0u);
    ::close(fd);
    fs::remove_all(dir);
}

}  // namespace
