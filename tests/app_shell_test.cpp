// The program shell over a fake host: the start-up failure table, frame
// passes, pacing, activation and the close protocol. The game above the
// shell is a recording stand-in here; the real one runs in the frame harness.
#include "host/clock.h"
#include "host/cp932.h"
#include "host/instance_lock.h"
#include "host/paths.h"
#include "platform/app.h"
#include "platform/command_line.h"
#include "platform/cursor.h"
#include "platform/display_settings.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/monitors.h"
#include "platform/movie.h"
#include "platform/render_device.h"
#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"
#include "platform/sound_manager.h"
#include "platform/string_table.h"
#include "platform/window.h"
#include "platform/settings_key.h"
#include "resources/file_messages.h"
#include "tests/support/box_words.h"
#include "tests/support/fake_host.h"
#include "tests/support/level_sound.h"
#include "tests/support/recording_game.h"
#include "tests/support/stuck_pipe.h"
#include "tests/support/temp_home.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace hs;
using hs::test::FakeHost;
using hs::test::FakeRenderer;
using hs::test::RecordingGame;
using hs::test::ScopedShellGame;

namespace {

// A fake host, a recording game that notes into the host's log (one order
// for both), and a private home with the settings key of the demo data.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetShellState();
        SafeMode = 0;
        g_settings = GameSettings{};
        game_.log = &host_.log.calls;
    }
    void TearDown() override {
        // The input devices are the fake host's, which goes with the test.
        ShutdownInputDevices();
        ReleaseRenderDevice();
        DestroySoundManager(g_soundManager);
        g_soundManager = nullptr;
        ResetShellState();
        SafeMode = 0;
    }
    // A window and its device, as start-up leaves them.
    void MakeWindowAndDevice() {
        g_shell.mainWindow = host_.windows.CreateWindow("t", 0, 0, 800, 600, false, false, 0);
        g_shell.WindowCreated = 1;
        ASSERT_EQ(CreateWindowedDevice(MainWindow(), 0), 1);
    }
    hs::testing::TempHome home_;
    FakeHost host_;
    RecordingGame game_;
    ScopedShellGame scoped_{game_};
};

struct StartupRow {
    const char* what;
    const char* commandLine;
    const char* failing;  // the host call that fails, or ""
    bool installed;       // the settings key exists
    int32_t dialog;       // what the start-up dialog answers
    bool inputFails;
    int gameStart;        // the game's start-up result
    int text;             // string-table text shown, 0 none
    bool ownedByWindow;
    bool videoStarted;    // InitVideo ran, so QuitVideo must too
};

TEST_F(ShellTest, EachStartupFailureEndsWithItsMessageAndExitZero) {
    const StartupRow rows[] = {
        {"malformed command line", "/", "", true, kDialogNoDisplay, false, 1, 0, false, false},
        {"no video: the system check fails", "", "InitVideo", true, kDialogNoDisplay, false, 1, 5, false, true},
        {"dialog cancelled", "/s", "", true, 0, false, 1, 0, false, true},
        {"settings key missing", "", "", false, kDialogNoDisplay, false, 1, 11, false, true},
        {"window", "", "CreateWindow", true, kDialogNoDisplay, false, 1, 0, false, true},
        {"input devices", "", "", true, kDialogNoDisplay, true, 1, 9, true, true},
        {"graphics device", "", "CreateRenderer", true, kDialogNoDisplay, false, 1, 7, true, true},
        {"sound device", "", "OpenAudio", true, kDialogNoDisplay, false, 1, 8, true, true},
        {"game start-up", "", "", true, kDialogNoDisplay, false, 0, 10, true, true},
    };
    for (const StartupRow& row : rows) {
        SCOPED_TRACE(row.what);
        hs::testing::TempHome home;
        if (row.installed) {
            ASSERT_TRUE(home.Install(hs::testing::DemoDataDir()));
        }
        ResetShellState();
        FakeHost host;
        RecordingGame game;
        game.log = &host.log.calls;
        game.startResult = row.gameStart;
        if (*row.failing) host.log.failing.insert(row.failing);
        host.dialog.result = row.dialog;
        host.input.failOpen = row.inputFails;
        EXPECT_EQ(WinMain(row.commandLine, game), 0);
        SetShellGame(&test::DefaultTestGame());
        const test::CallLog& log = host.log;
        EXPECT_FALSE(game.Called("TickFrame")) << "no frame ran";
        EXPECT_EQ(log.Called("InitVideo"), row.videoStarted);
        EXPECT_EQ(log.Called("QuitVideo"), row.videoStarted);
        if (row.text == 0) {
            EXPECT_TRUE(host.boxes.records.empty());
            continue;
        }
        ASSERT_EQ(host.boxes.records.size(), 1u);
        EXPECT_EQ(host.boxes.records[0].text, std::string(GetResourceText(row.text)) + "\r\n");
        EXPECT_EQ(host.boxes.records[0].type, MB_ICONHAND);
        EXPECT_EQ(host.boxes.records[0].owner != nullptr, row.ownedByWindow);
        const int message = log.IndexOf("MessageBox");
        if (row.ownedByWindow) {
            // Devices go first, then the message, then the window, and the
            // system last.
            if (log.Called("CreateRenderer") && !log.failing.count("CreateRenderer")) {
                EXPECT_LT(log.IndexOf("DestroyRenderer"), message);
            }
            EXPECT_LT(log.IndexOf("CloseInput"), message);
            EXPECT_LT(message, log.IndexOf("DestroyWindow"));
            EXPECT_LT(log.IndexOf("DestroyWindow"), log.IndexOf("QuitVideo"));
        } else if (row.text == 11) {
            EXPECT_LT(log.IndexOf("QuitVideo"), message);
        }
    }
}

// Video that came up where no display answers: nothing could be seen, so
// the start ends at once with its own exit code (the host has said why),
// before the system check's box, the start-up dialog (even asked for by
// /s, and even were it to answer OK) or any settings.
TEST_F(ShellTest, AStartWhereNoDisplayAnswersEndsAtOnceShowingAndStoringNothing) {
    for (const char* commandLine : {"", "/s"}) {
        SCOPED_TRACE(*commandLine ? commandLine : "no option");
        hs::testing::TempHome home;
        ASSERT_TRUE(home.Install(hs::testing::DemoDataDir()));
        const std::string displaySettings = SettingsKey::FilePath(kDisplaySettingsSubkey);
        ResetShellState();
        FakeHost host;
        RecordingGame game;
        game.log = &host.log.calls;
        host.windows.noDisplay = true;
        host.dialog.result = 1;
        EXPECT_EQ(WinMain(commandLine, game), kExitNoDisplay);
        SetShellGame(&test::DefaultTestGame());
        EXPECT_EQ(host.dialog.runs, 0);
        EXPECT_TRUE(host.boxes.records.empty());
        EXPECT_FALSE(host.log.Called("CreateWindow"));
        EXPECT_FALSE(game.Called("StartGame"));
        EXPECT_TRUE(host.log.Called("QuitVideo"));
        EXPECT_FALSE(std::filesystem::exists(displaySettings)) << "display settings stored";
    }
}

// Something other than a settings file of its own in a settings key's
// place: a pipe nobody writes to, a link to a good key's file, a folder.
// None is read (the pipe never waited on) or written over. The game
// settings say where the game is: without them the program ends with the
// registry error and a second line saying what stands there. The display
// settings have defaults: the program starts on them, the player told once
// in a notice that they are neither read nor kept. Each box names the file
// (its path may be longer than a box holds) and reads whole to its end.
TEST_F(ShellTest, ASettingsFileThatIsNotAFileOfItsOwnIsNeverWaitedOnAndNeverWrittenOver) {
    namespace fs = std::filesystem;
    struct Thing {
        const char* what;
        StandingThing there;
    };
    const Thing things[] = {
        {"a pipe nobody writes to", StandingThing::kPipe},
        {"a link to a good file", StandingThing::kLink},
        {"a folder", StandingThing::kFolder},
    };
    for (const bool display : {false, true}) {
        for (const Thing& thing : things) {
            SCOPED_TRACE(std::string(display ? "display settings, " : "game settings, ") + thing.what);
            hs::testing::TempHome home;
            ASSERT_TRUE(home.Install(hs::testing::DemoDataDir()));
            // In a settings folder whose path alone would fill a box: the
            // box names the file, and says all it has to say.
            const std::string config = home.str() + "/" + std::string(120, 'c') + "/" + std::string(120, 'd');
            fs::create_directories(config);
            fs::rename(home.ConfigDir() + "/Yolvane", config + "/Yolvane");
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            const std::string path = SettingsKey::FilePath(display ? kDisplaySettingsSubkey : kSettingsSubkey);
            ASSERT_GT(path.size(), 253u);
            const std::string good = home.str() + "/good.reg";
            if (display) {
                // The key as the start-up dialog leaves it, off next time.
                auto key = OpenSettingsKey(kDisplaySettingsSubkey);
                ASSERT_TRUE(key);
                key->SetDword("DisableDialog", 1);
                CloseSettingsKey(key);
            }
            fs::rename(path, good);
            std::unique_ptr<hs::testing::StuckPipeGuard> pipe;
            if (thing.there == StandingThing::kPipe) {
                pipe = std::make_unique<hs::testing::StuckPipeGuard>(path);
                ASSERT_TRUE(pipe->made());
            } else if (thing.there == StandingThing::kLink) {
                fs::create_symlink(good, path);
            } else {
                fs::create_directory(path);
            }
            std::string goodBefore;
            {
                std::ifstream in(good);
                std::stringstream t;
                t << in.rdbuf();
                goodBefore = t.str();
            }
            ResetShellState();
            FakeHost host;
            RecordingGame game;
            game.log = &host.log.calls;
            host.dialog.result = kDialogNoDisplay;
            host.windows.queue.push_back({WindowMessageKind::kQuit, 0, 0});
            EXPECT_EQ(WinMain("", game), 0);
            SetShellGame(&test::DefaultTestGame());

            const std::string cause = hs::testing::ShownAs(FileMessageText(display ? FileMessage::kDisplaySettingsNotAFile
                                                                                   : FileMessage::kSettingsNotAFile),
                                                           display ? "HOLLOWSIGNAL_Disp.reg" : "HOLLOWSIGNAL.reg",
                                                           StandingThingName(thing.there));
            ASSERT_EQ(host.boxes.records.size(), 1u) << "told once";
            const MessageBoxRecord& box = host.boxes.records[0];
            if (display) {
                EXPECT_TRUE(game.Called("StartGame")) << "the game did not start";
                EXPECT_TRUE(box.notice) << "the game waits for an answer";
                EXPECT_EQ(box.text, cause) << Cp932ToUtf8(box.text);
            } else {
                EXPECT_FALSE(game.Called("StartGame"));
                EXPECT_EQ(box.text, std::string(GetResourceText(kTextRegistry)) + "\n" + cause)
                    << Cp932ToUtf8(box.text);
            }
            hs::testing::ExpectEveryBoxInJapanese(host.boxes.records);
            EXPECT_EQ(fs::symlink_status(path).type(), thing.there == StandingThing::kPipe   ? fs::file_type::fifo
                                                       : thing.there == StandingThing::kLink ? fs::file_type::symlink
                                                                                             : fs::file_type::directory);
            std::ifstream in(good);
            std::stringstream after;
            after << in.rdbuf();
            EXPECT_EQ(after.str(), goodBefore) << "written through the link";
            if (pipe) {
                EXPECT_FALSE(pipe->Stop()) << "the start waited on the pipe";
            }
            // What the run left goes with its host, as at the test's end.
            ShutdownInputDevices();
            ReleaseRenderDevice();
            DestroySoundManager(g_soundManager);
            g_soundManager = nullptr;
            ResetShellState();
        }
    }
}

TEST_F(ShellTest, StartupRunsTheLoopAndReturnsTheQuitCode) {
    ASSERT_TRUE(home_.Install(hs::testing::DemoDataDir()));
    host_.windows.queue.push_back({WindowMessageKind::kQuit, 7, 0});
    EXPECT_EQ(WinMain("/lsave003", game_), 7);
    EXPECT_STREQ(g_commandLine.LaunchName, "save003");
    EXPECT_EQ(g_commandLine.LaunchIsSave, 1);
    const test::CallLog& log = host_.log;
    // Window, input, graphics, sound, then the game, then the loop.
    EXPECT_LT(log.IndexOf("CreateWindow"), log.IndexOf("OpenInput"));
    EXPECT_LT(log.IndexOf("OpenInput"), log.IndexOf("CreateRenderer"));
    EXPECT_LT(log.IndexOf("CreateRenderer"), log.IndexOf("OpenAudio"));
    EXPECT_LT(log.IndexOf("OpenAudio"), log.IndexOf("StartGame"));
    EXPECT_LT(log.IndexOf("StartGame"), log.IndexOf("TickFrame"));
    EXPECT_EQ(game_.Count("TickFrame"), 1);
    // After the loop: devices, then the system.
    EXPECT_LT(log.IndexOf("CloseInput"), log.IndexOf("QuitVideo"));
    EXPECT_LT(log.IndexOf("CloseAudio"), log.IndexOf("QuitVideo"));
    EXPECT_EQ(g_renderDevice.ready, 0);
}

TEST_F(ShellTest, FullScreenSafeModeUsesTheExclusiveDevice) {
    ASSERT_TRUE(home_.Install(hs::testing::DemoDataDir()));
    g_shell.mainWindow = host_.windows.CreateWindow("t", 0, 0, 1024, 768, true, true, 0);
    SafeMode = 1;
    g_shell.FullScreenMode = 1;
    EXPECT_EQ(InitDevices(0), 0);
    EXPECT_TRUE(host_.windows.lastRendererOptions.exclusive);
    EXPECT_EQ(host_.clock.sleeps, (std::vector<uint32_t>{1000}));
    g_shell.FullScreenMode = 0;
    host_.clock.sleeps.clear();
    ShutdownDevices();
    EXPECT_EQ(InitDevices(0), 0);
    EXPECT_FALSE(host_.windows.lastRendererOptions.exclusive);
    EXPECT_TRUE(host_.clock.sleeps.empty());
}

struct PassRow {
    int active, keepRunning, redraw, fullScreen, safe;
    bool read, work, present;
};

TEST_F(ShellTest, FramePassTable) {
    MakeWindowAndDevice();
    ASSERT_EQ(InitInputDevices(false), 1);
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
        SCOPED_TRACE(::testing::Message() << r.active << r.keepRunning << r.redraw << r.fullScreen << r.safe);
        game_.calls.clear();
        g_shell.keyboardState = ButtonState{};
        g_shell.WindowActive = r.active;
        g_shell.KeepRunning = r.keepRunning;
        g_shell.RedrawRequested = r.redraw;
        g_shell.FullScreenMode = r.fullScreen;
        SafeMode = r.safe;
        const int presents = host_.windows.renderer->presents;
        // As after a frame that drew a new picture.
        g_renderDevice.presentPending = true;
        // Space is down in this frame's samples: an active frame reads it.
        host_.input.Apply({HostInputEvent::kKeyDown, kKeySpace, 0, 0});
        SampleInputDevices();
        RunFramePass(1000, 15);
        EXPECT_EQ((g_shell.keyboardState.held & kKeyBitSpace) != 0, r.read);
        host_.input.Apply({HostInputEvent::kKeyUp, kKeySpace, 0, 0});
        SampleInputDevices();
        ReadInputState(g_shell.keyboardState, g_shell.joypadState);
        for (const char* step : {"DispatchFrameInput", "TickFrame", "RunScript", "UpdateAndComposeFrame",
                                 "UpdateLinkCursor"})
            EXPECT_EQ(game_.Called(step), r.work) << step;
        if (r.work) {
            // The order of one frame's work.
            EXPECT_LT(game_.IndexOf("DispatchFrameInput"), game_.IndexOf("TickFrame"));
            EXPECT_LT(game_.IndexOf("TickFrame"), game_.IndexOf("RunScript"));
            EXPECT_LT(game_.IndexOf("RunScript"), game_.IndexOf("UpdateAndComposeFrame"));
            EXPECT_LT(game_.IndexOf("UpdateAndComposeFrame"), game_.IndexOf("UpdateLinkCursor"));
        }
        EXPECT_EQ(host_.windows.renderer->presents - presents, r.present ? 1 : 0);
        EXPECT_TRUE(game_.Called("AutosaveIfRequested"));
        EXPECT_EQ(g_shell.RedrawRequested, 0);
    }
    ShutdownInputDevices();
}

TEST_F(ShellTest, ARedrawWhileInactiveRunsOnePassOfWork) {
    MakeWindowAndDevice();
    g_shell.WindowActive = 0;
    g_shell.RedrawRequested = 1;
    g_renderDevice.presentPending = true;
    RunFramePass(0, 15);
    g_renderDevice.presentPending = true;
    RunFramePass(15, 15);
    EXPECT_EQ(game_.Count("TickFrame"), 1);
    EXPECT_EQ(host_.windows.renderer->presents, 2);
}

// The screen image goes out, and is presented, only when it or its place on
// the window changed, after a restore, and when the window asks to be painted.
TEST_F(ShellTest, OnlyANewPictureIsDrawnAndPresented) {
    MakeWindowAndDevice();
    ASSERT_EQ(CreateSlotSurface(slot::kFinalScreen, 1024, 1024), 1);
    ASSERT_EQ(CreateSlotSurface(slot::kScreenImage, 800, 600), 1);
    CreateScreenGeometry(0, 800, 600);
    const FakeRenderer& r = *host_.windows.renderer;
    int presents = 0;
    // One frame pass with the screen image as it stands.
    auto frame = [&](const char* what, bool drawn) {
        SCOPED_TRACE(what);
        host_.log.calls.clear();
        presents = r.presents;
        OutputScreenImage();
        RunFramePass(0, 15);
        EXPECT_EQ(host_.log.Count("DrawScreenQuad"), drawn ? 1 : 0);
        EXPECT_EQ(r.presents - presents, drawn ? 1 : 0);
    };
    frame("the first picture", true);
    frame("the same picture", false);
    frame("still the same", false);
    SlotSurface(slot::kScreenImage)->SetPixel(799, 599, 0x123456);
    frame("one pixel changed", true);
    frame("and kept", false);
    CreateScreenGeometry(1, 1280, 720);
    frame("the picture placed anew", true);
    RestoreLostSurfaces();
    frame("after a restore", true);
    for (WindowMessageKind kind : {WindowMessageKind::kPaint, WindowMessageKind::kRestored}) {
        presents = r.presents;
        MainWindowProc({kind, 0, 0});
        EXPECT_EQ(r.presents - presents, 1) << "the window is painted again";
    }
    frame("painting draws nothing new", false);
}

TEST_F(ShellTest, KeysHeldAtDeactivationAreReleasedOnce) {
    g_shell.WindowActive = 0;
    g_shell.keyboardState.held = kKeyBitUp | kKeyBitSpace;
    RunFramePass(0, 15);
    EXPECT_EQ(g_shell.keyboardState.released, uint32_t(kKeyBitUp | kKeyBitSpace));
    EXPECT_EQ(g_shell.keyboardState.held, 0u);
    RunFramePass(15, 15);
    EXPECT_EQ(g_shell.keyboardState.released, 0u);
}

TEST_F(ShellTest, FrameWorkIsSkippedPastTheUpdateWhenQuittingMidFrame) {
    game_.onCall = [](const std::string& call) {
        if (call == "RunScript") g_shell.Quitting = 1;
    };
    RunFramePass(0, 15);
    EXPECT_FALSE(game_.Called("UpdateAndComposeFrame"));
    EXPECT_TRUE(game_.Called("UpdateLinkCursor")) << "the cursor still updates";
}

// Each pass takes the next work time; the quit message ends the loop after
// the last.
void PaceWork(FakeHost& host, RecordingGame& game, std::vector<uint32_t> work) {
    auto pass = std::make_shared<size_t>(0);
    game.onCall = [&host, work, pass](const std::string& call) {
        if (call != "TickFrame") return;
        host.clock.Advance(work[(*pass)++]);
        if (*pass == work.size()) host.windows.queue.push_back({WindowMessageKind::kQuit, 3, 0});
    };
}

TEST_F(ShellTest, PacingSleepsTheRestOfFifteenMillisecondsAcrossTheClockWrap) {
    host_.clock.Set(0xFFFFFFF0u);
    PaceWork(host_, game_, {3, 40, 3});
    EXPECT_EQ(RunFrameLoop(), 3);
    // Pass 1 sleeps 12 ms; pass 2 overruns and the next starts at once with
    // the longer elapsed time; the quit in pass 3 ends the loop in its pump.
    EXPECT_EQ(game_.elapsedSeen, (std::vector<uint32_t>{0, 15, 40}));
    EXPECT_EQ(host_.clock.sleeps, (std::vector<uint32_t>{12}));
    EXPECT_EQ(host_.clock.NowMs(), 0xFFFFFFF0u + 15 + 40 + 3);
}

TEST_F(ShellTest, PacingPumpsBetweenShortSleeps) {
    // A pump that eats time (a message box) leaves a shorter sleep.
    host_.clock.Set(100);
    PaceWork(host_, game_, {2, 2});
    int polls = 0;
    host_.windows.onPoll = [&] {
        if (++polls == 1) host_.clock.Advance(10);
    };
    RunFrameLoop();
    EXPECT_EQ(host_.clock.sleeps, (std::vector<uint32_t>{3}));
    EXPECT_EQ(game_.elapsedSeen[1], 15u);
}

// A stream playing in sound slot 20 over the fake device's mixer.
struct PlayingSound {
    hs::testing::ArchiveDir folder{"shell"};
    GameSettings saved = g_settings;
    PlayingSound() {
        folder.Archive("bgm.arc", {{"m.ogg", "1000"}});
        g_settings.InstallType = 1;
        std::strcpy(g_settings.InstallDir, folder.str().c_str());
        std::strcpy(g_settings.InstallSrc, folder.str().c_str());
        g_soundManager = CreateSoundManagerOn(&audio::CurrentAudioDevice().mixer(), 0, false);
        g_soundManager->device.makeSource = hs::testing::MakeLevelSource;
        EXPECT_EQ(g_soundManager->StartStreamInSlot(20, "bgm.arc", "m.ogg", folder.str().c_str(), 1000, -1, 0, 0, 0, 0, 0), 1);
        g_soundManager->slot(20)->Step(NowMs());
    }
    ~PlayingSound() {
        DestroySoundManager(g_soundManager);
        g_soundManager = nullptr;
        g_settings = saved;
    }
    bool paused() const { return g_soundManager->slot(20)->paused.load() != 0; }
};

struct ActivationRow {
    const char* what;
    bool active, minimized;
    int fullScreen, safe;
    bool skipOrAuto;
    int deactivePlay, inputLock, oldKeepRunning, pauseRecorded;
    int keepRunning;
    bool soundsPaused;
    std::vector<std::string> expected;
    std::vector<std::string> absent;
};

TEST_F(ShellTest, ActivationTable) {
    MakeWindowAndDevice();
    const ActivationRow rows[] = {
        {"away, auto on, keep playing", false, false, 0, 0, true, 1, 0, 0, 0, 1, false,
         {"ShowCursor", "EndSliderDrag"}, {"StopSkipMode"}},
        {"away, nothing runs", false, false, 0, 0, false, 0, 0, 0, 0, 0, true,
         {"StopSkipMode", "EndSliderDrag"}, {"ShiftSceneTimers"}},
        {"away, input lock on", false, false, 0, 0, true, 1, 1, 0, 0, 0, true, {"StopSkipMode"}, {}},
        {"away, exclusive full screen", false, false, 1, 1, true, 1, 0, 0, 0, 0, false,
         {"StopSkipMode"}, {"ClearTopmost"}},
        {"away, pop-up full screen", false, false, 1, 0, false, 0, 0, 0, 0, 0, true, {"ClearTopmost"}, {}},
        {"back after a pause", true, false, 0, 0, false, 0, 0, 0, 1, 0, false, {"ShiftSceneTimers"}, {}},
        {"back, it kept running", true, false, 0, 0, false, 1, 0, 1, 0, 0, false, {}, {"ShiftSceneTimers"}},
        {"back in pop-up full screen", true, false, 1, 0, false, 0, 0, 0, 1, 0, false, {"SetTopmost"}, {}},
        {"minimised", false, true, 0, 0, false, 0, 0, 0, 0, 0, true,
         {"StopSkipMode"}, {"ShowCursor", "EndSliderDrag"}},
        {"minimised, keep playing", false, true, 0, 0, false, 1, 0, 0, 0, 0, false, {"StopSkipMode"}, {}},
    };
    for (const ActivationRow& r : rows) {
        SCOPED_TRACE(r.what);
        PlayingSound sound;
        // Coming back, the sounds were paused at the deactivation.
        if (r.active && !r.deactivePlay) g_soundManager->PauseAllSounds(1);
        host_.log.calls.clear();
        game_.calls.clear();
        g_shell.FullScreenMode = r.fullScreen;
        SafeMode = r.safe;
        game_.skipOrAuto = r.skipOrAuto;
        game_.inputLock = r.inputLock;
        g_settings.values[kDeactivePlay] = r.deactivePlay;
        g_shell.KeepRunning = r.oldKeepRunning;
        g_shell.PauseRecorded = r.pauseRecorded;
        g_shell.PauseStart = 1000;
        HandleActivate(r.active, r.minimized, 1600);
        EXPECT_EQ(g_shell.WindowActive, r.active ? 1 : 0);
        EXPECT_EQ(g_shell.KeepRunning, r.keepRunning);
        EXPECT_EQ(sound.paused(), r.soundsPaused);
        // The mixer's focus: sounds without global focus fall silent away.
        EXPECT_EQ(audio::CurrentAudioDevice().mixer().focused(), r.active && !r.minimized);
        for (const auto& c : r.expected) EXPECT_TRUE(host_.log.Called(c)) << c;
        for (const auto& c : r.absent) EXPECT_FALSE(host_.log.Called(c)) << c;
        if (game_.Called("ShiftSceneTimers")) {
            EXPECT_EQ(game_.shiftedSpan, 600u);
        }
        if (!r.active && r.keepRunning == 0) {
            EXPECT_EQ(g_shell.PauseStart, 1600u);
        }
    }
    audio::SetWindowFocused(true);
}

TEST_F(ShellTest, MinimisedWithoutDeactivePlayNothingIsHeardAndAllResumes) {
    // SDL tells the minimise before the focus loss, when the window already
    // reads as minimised: both must leave the sounds paused and muted.
    MakeWindowAndDevice();
    PlayingSound sound;
    g_settings.values[kDeactivePlay] = 0;
    host_.windows.window->minimized = true;
    MainWindowProc({WindowMessageKind::kMinimized, 0, 0});
    MainWindowProc({WindowMessageKind::kActivate, 0, 0});
    EXPECT_TRUE(sound.paused());
    audio::Mixer& mixer = audio::CurrentAudioDevice().mixer();
    std::vector<int16_t> out(200 * 2);
    mixer.Mix(out.data(), 200);
    for (int16_t v : out) ASSERT_EQ(v, 0) << "something is heard while minimised";
    host_.windows.window->minimized = false;
    MainWindowProc({WindowMessageKind::kRestored, 0, 0});
    MainWindowProc({WindowMessageKind::kActivate, 1, 0});
    EXPECT_FALSE(sound.paused());
    EXPECT_TRUE(mixer.focused());
}

TEST_F(ShellTest, MinimiseAndRestoreShiftTimersByTheMinimisedSpan) {
    g_settings.values[kDeactivePlay] = 0;
    HandleActivate(false, true, 5000);  // minimised
    HandleActivate(true, false, 9000);  // restored
    EXPECT_EQ(game_.shiftedSpan, 4000u);
    game_.calls.clear();
    HandleActivate(true, false, 9500);  // a second activation: nothing to shift
    EXPECT_FALSE(game_.Called("ShiftSceneTimers"));
}

TEST_F(ShellTest, ExclusiveFullScreenPutsAnOutsideCursorOnTheCentre) {
    MakeWindowAndDevice();
    g_shell.FullScreenMode = 1;
    SafeMode = 1;
    g_shell.ClientWidth = 1024;
    g_shell.ClientHeight = 768;
    host_.windows.window->mouseX = 2000;  // outside the client area
    host_.windows.window->mouseY = 10;
    HandleActivate(true, false, 0);
    EXPECT_EQ(host_.windows.window->mouseX, 512);
    EXPECT_EQ(host_.windows.window->mouseY, 384);
    EXPECT_EQ(g_cursor.CursorClientX, 512);
    EXPECT_EQ(g_cursor.CursorClientY, 384);
    // A cursor inside stays where it is.
    host_.windows.window->mouseX = 100;
    host_.windows.window->mouseY = 100;
    HandleActivate(true, false, 0);
    EXPECT_EQ(host_.windows.window->mouseX, 100);
}

TEST_F(ShellTest, CloseAsksTheGameFirstThenShutsDownInOrder) {
    MakeWindowAndDevice();
    ASSERT_TRUE(home_.Install(hs::testing::DemoDataDir()));
    ASSERT_EQ(LoadSettings(0, 0), 1);
    HandleClose(false);
    EXPECT_EQ(g_shell.closeRequested, 1);
    EXPECT_FALSE(game_.Called("ShutdownGame"));
    EXPECT_EQ(g_shell.quitRequested, 0);
    // The game's quit question is answered yes.
    g_shell.closeRequested = 0;
    RequestQuit();
    EXPECT_EQ(g_shell.closeRequested, 0);
    EXPECT_EQ(g_shell.quitRequested, 1);
    g_settings.values[kWndPosX] = 123;
    int code = -1;
    EXPECT_EQ(PumpMessages(code), 0);
    EXPECT_EQ(code, 0);
    const test::CallLog& log = host_.log;
    const std::vector<std::string> order = {"ShutdownGame", "DestroyRenderer", "DestroyWindow", "PostQuit"};
    int last = -1;
    for (const auto& step : order) {
        int i = log.IndexOf(step);
        EXPECT_GT(i, last) << step;
        last = i;
    }
    EXPECT_EQ(g_shell.Quitting, 1);
    EXPECT_EQ(MainWindow(), nullptr);
    // The settings were written at the close.
    std::ifstream in(home_.ConfigDir() + "/Yolvane/HOLLOWSIGNAL.reg");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"WndPos\"=hex:7b,00,00,00"), std::string::npos) << text.str();
}

TEST_F(ShellTest, MinimisedWindowAndSystemQuitCloseAtOnce) {
    for (bool systemQuit : {false, true}) {
        SCOPED_TRACE(systemQuit);
        ResetShellState();
        game_.calls.clear();
        g_shell.mainWindow = host_.windows.CreateWindow("t", 0, 0, 800, 600, false, false, 0);
        host_.windows.window->minimized = !systemQuit;
        host_.windows.queue.push_back(
            {systemQuit ? WindowMessageKind::kSystemQuit : WindowMessageKind::kClose, 0, 0});
        EXPECT_EQ(RunFrameLoop(), 0);
        EXPECT_EQ(game_.Count("ShutdownGame"), 1);
        EXPECT_EQ(MainWindow(), nullptr);
    }
}

TEST_F(ShellTest, WindowMessagesReachTheirHandlers) {
    MakeWindowAndDevice();
    MainWindowProc({WindowMessageKind::kCommand, kCommandCopyMessage, 0});
    EXPECT_TRUE(game_.Called("CopyMessageToClipboard"));
    g_settings.values[kWndPosX] = 10;
    g_settings.values[kWndPosY] = 20;
    MainWindowProc({WindowMessageKind::kMove, 300, 400});
    EXPECT_EQ(g_settings.values[kWndPosX], 300);
    EXPECT_EQ(PrevWndPos[0], 10);
    EXPECT_EQ(PrevWndPos[1], 20);
    g_shell.FullScreenMode = 1;
    MainWindowProc({WindowMessageKind::kMove, 0, 0});
    EXPECT_EQ(g_settings.values[kWndPosX], 300);  // full screen moves are not positions
    g_shell.FullScreenMode = 0;
    // A present that finds the device lost restores and asks for a redraw.
    host_.windows.renderer->reset = true;
    MainWindowProc({WindowMessageKind::kPaint, 0, 0});
    EXPECT_TRUE(game_.Called("RebuildChipTextures")) << "the restore ran";
    EXPECT_EQ(g_shell.RedrawRequested, 1);
    // The mixer changed: only the sound page of the configuration redraws.
    g_shell.RedrawRequested = 0;
    MainWindowProc({WindowMessageKind::kMixerChange, 0, 0});
    EXPECT_EQ(g_shell.RedrawRequested, 0);
    game_.onSoundPage = true;
    MainWindowProc({WindowMessageKind::kMixerChange, 0, 0});
    EXPECT_EQ(g_shell.RedrawRequested, 1);
    // The renderer lost its device: surfaces restored while active, redraw.
    g_shell.RedrawRequested = 0;
    game_.calls.clear();
    SimulateDeviceLoss();
    MainWindowProc({WindowMessageKind::kDeviceReset, 0, 0});
    EXPECT_EQ(g_shell.RedrawRequested, 1);
    EXPECT_TRUE(game_.Called("RebuildChipTextures"));
    EXPECT_FALSE(g_renderDevice.backBuffer->lost);
    game_.calls.clear();
    g_shell.WindowActive = 0;
    MainWindowProc({WindowMessageKind::kDeviceReset, 0, 0});
    EXPECT_FALSE(game_.Called("RebuildChipTextures")) << "restored on the next activation";
}

TEST_F(ShellTest, ToggleFullScreenSwitchesBothWays) {
    ASSERT_TRUE(home_.Install(hs::testing::DemoDataDir()));
    host_.windows.displays = {{{0, 0, 1024, 768}, {0, 0, 1024, 740}, "A"}};
    DisplaySettings display;
    LoadDisplaySettings(display);
    display.Size_Full = {1024, 768};
    display.Size_Window = {800, 600};
    SaveDisplaySettings(display);
    MakeWindowAndDevice();
    host_.log.calls.clear();
    ToggleFullScreen();
    EXPECT_EQ(g_shell.FullScreenMode, 1);
    EXPECT_EQ(g_settings.values[kDisplayMode], 1);
    EXPECT_EQ(g_shell.ClientWidth, 1024);
    EXPECT_EQ(g_shell.ClientHeight, 768);
    EXPECT_TRUE(host_.log.Called("SetFullScreen"));
    EXPECT_LT(host_.log.IndexOf("DestroyRenderer"), host_.log.IndexOf("CreateRenderer"));
    EXPECT_EQ(g_shell.ModeSwitching, 0);
    EXPECT_EQ(host_.windows.window->mouseX, 512) << "the cursor goes to the centre";
    host_.log.failing.insert("CreateRenderer");
    ToggleFullScreen();
    EXPECT_EQ(g_shell.FullScreenMode, 0);
    EXPECT_EQ(g_shell.ClientWidth, 800);
    EXPECT_TRUE(host_.log.Called("PostClose"));  // a device that cannot be made closes
}

TEST_F(ShellTest, DisplayChangeRebuildsTheDevice) {
    ASSERT_TRUE(home_.Install(hs::testing::DemoDataDir()));
    MakeWindowAndDevice();
    host_.windows.displays = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "A"}};
    host_.log.calls.clear();
    HandleDisplayChange(32);
    DisplaySettings display;
    LoadDisplaySettings(display);
    EXPECT_EQ(display.Size_Full.Width, 1920);
    EXPECT_TRUE(host_.log.Called("CreateRenderer"));
    EXPECT_EQ(g_shell.RedrawRequested, 1);
    host_.log.calls.clear();
    g_shell.ModeSwitching = 1;
    HandleDisplayChange(32);
    EXPECT_FALSE(host_.log.Called("CreateRenderer"));
    EXPECT_EQ(g_shell.ModeSwitching, 0);
}

TEST_F(ShellTest, WindowPlacementFallsBackForAMissingMonitor) {
    host_.windows.displays = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "main"},
                              {{-1280, 0, 0, 1024}, {-1280, 0, 0, 1024}, ""}};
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
    host_.windows.displays.clear();
    g_settings.values[kWndPosX] = 7;
    WindowedPosition(0, 800, 600, x, y);
    EXPECT_EQ(x, 0);  // no monitor at all: the origin
}

TEST_F(ShellTest, SizesBeyondEveryMonitorTakeTheDialogsDefaults) {
    // A hand-edited settings file must not make the program take gigabytes.
    host_.windows.displays = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "main"}};
    struct Row {
        const char* what;
        DisplaySettings::Size window, full, back;
        int32_t step;
        DisplaySettings::Size wantWindow, wantFull, wantBack;
    } rows[] = {
        {"usable sizes stay", {1280, 720}, {1920, 1080}, {1024, 1024}, 0, {1280, 720}, {1920, 1080}, {1024, 1024}},
        {"16384 everywhere", {16384, 16384}, {16384, 16384}, {16384, 16384}, 0, {800, 600}, {1920, 1080},
         {1024, 1024}},
        {"window wider than the screen", {4000, 600}, {1920, 1080}, {4096, 4096}, 0, {800, 600}, {1920, 1080},
         {4096, 4096}},
        {"missing sizes", {0, 0}, {0, 0}, {0, 0}, 0, {800, 600}, {1920, 1080}, {1024, 1024}},
        {"negative sizes", {-800, 600}, {1920, -1}, {1024, -1024}, 0, {800, 600}, {1920, 1080}, {1024, 1024}},
        {"back buffer past the texture limit", {800, 600}, {1920, 1080}, {4097, 1024}, 0, {800, 600},
         {1920, 1080}, {1024, 1024}},
        {"missing, size step 2", {0, 0}, {0, 0}, {0, 0}, 2, {864, 648}, {1920, 1080}, {1024, 1024}},
        {"step past any surface", {0, 0}, {0, 0}, {0, 0}, 1000000, {800, 600}, {1920, 1080}, {1024, 1024}},
        {"step past the screen", {0, 0}, {0, 0}, {0, 0}, 300, {800, 600}, {1920, 1080}, {1024, 1024}},
        {"negative step", {0, 0}, {0, 0}, {0, 0}, -3, {800, 600}, {1920, 1080}, {1024, 1024}},
        {"one side only", {1000, 0}, {0, 768}, {0, 1024}, 0, {800, 600}, {1920, 1080}, {1024, 1024}},
        {"a large usable back buffer stays", {960, 720}, {1920, 1080}, {2048, 2048}, 5, {960, 720}, {1920, 1080},
         {2048, 2048}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DisplaySettings d;
        d.Size_Window = r.window;
        d.Size_Full = r.full;
        d.BackBuffer = r.back;
        d.DisplayMode_Window = r.step;
        SaneDisplaySizes(d);
        EXPECT_EQ(d.Size_Window.Width, r.wantWindow.Width);
        EXPECT_EQ(d.Size_Window.Height, r.wantWindow.Height);
        EXPECT_EQ(d.Size_Full.Width, r.wantFull.Width);
        EXPECT_EQ(d.Size_Full.Height, r.wantFull.Height);
        EXPECT_EQ(d.BackBuffer.Width, r.wantBack.Width);
        EXPECT_EQ(d.BackBuffer.Height, r.wantBack.Height);
    }
}

// Starts the program while another holds its lock, with HS_KERNEL_WIDTH set
// to `kernelWidth`; its exit status, its standard error in `err`.
int SecondStart(const std::string& kernelWidth, std::string& err) {
    hs::testing::TempDir dir("hs_lock");
    std::string lock = dir.Path("HOLLOW\xE2\x80\xA0SIGNAL.lock");
    int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const std::string errPath = dir.Path("stderr");
    // The empty config folder would make start-up show text 11: the lock
    // must end it before.
    std::string cmd = "XDG_RUNTIME_DIR='" + dir.str() + "' XDG_CONFIG_HOME='" + dir.str() +
                      "/none' SDL_VIDEODRIVER=dummy DISPLAY= HS_KERNEL_WIDTH='" + kernelWidth + "' '" HS_PROGRAM
                      "' 2>'" + errPath + "'";
    const int status = std::system(cmd.c_str());
    std::ifstream in(errPath, std::ios::binary);
    err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ::close(fd);
    return status;
}

TEST(SingleInstance, ASecondStartExitsAtOnceWithoutAMessage) {
    std::string err;
    EXPECT_EQ(SecondStart("", err), 0);
    EXPECT_EQ(err, "");
}

// The kernels' width is read at the start: a width named is taken without a
// word (the processor still bounds it), anything else is said once on the
// standard error, and the program goes on at the processor's own width.
TEST(KernelWidthSetting, IsReadAtTheStartAndAMistakeSaidOnce) {
    for (const char* width : {"portable", "256", "512"}) {
        std::string err;
        EXPECT_EQ(SecondStart(width, err), 0) << width;
        EXPECT_EQ(err, "") << width;
    }
    std::string err;
    EXPECT_EQ(SecondStart("avx2", err), 0);
    EXPECT_THAT(err, ::testing::MatchesRegex("HS_KERNEL_WIDTH=avx2 names no kernel width \\(portable, 256 or 512\\): "
                                             "the processor's own \\((portable|256-bit|512-bit)\\) is taken\n"));
}

TEST(SingleInstance, WithoutARuntimeFolderTheLockIsTheUsersOwn) {
    // Another user could hold a lock of a fixed name in the shared temporary
    // folder; ours lives in a folder only this user can enter.
    hs::testing::TempDir tmp("hs_tmp");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = runtime ? runtime : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp.str().c_str(), 1);
    const std::string folder = InstanceLockFolder();
    unsetenv("TMPDIR");
    if (runtime) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder, tmp.Path("hollowsignal-" + std::to_string(::getuid())));
    struct stat st{};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u) << "no access for others";
    // A link planted where the folder should be is not followed.
    hs::testing::TempDir tmp2("hs_tmp");
    const std::string planted = tmp2.Path("hollowsignal-" + std::to_string(::getuid()));
    ASSERT_EQ(::symlink(tmp.str().c_str(), planted.c_str()), 0);
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", tmp2.str().c_str(), 1);
    EXPECT_EQ(InstanceLockFolder(), "");
    unsetenv("TMPDIR");
    if (runtime) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

}  // namespace
