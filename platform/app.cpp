#include "platform/app.h"

#include "host/clock.h"
#include "host/cp932.h"
#include "host/instance_lock.h"
#include "host/message_box.h"
#include "host/window.h"
#include "platform/command_line.h"
#include "platform/cursor.h"
#include "platform/display_dialog.h"
#include "platform/ime.h"
#include "platform/message_box.h"
#include "platform/movie.h"
#include "platform/render_device.h"
#include "platform/settings.h"
#include "platform/settings_key.h"
#include "platform/sound_manager.h"
#include "platform/string_table.h"
#include "platform/system_mixer.h"
#include "platform/window.h"
#include "resources/file_messages.h"
#include "resources/names.h"

#include <algorithm>

namespace hs {

ShellState g_shell;

ShellState::ShellState() = default;
ShellState::~ShellState() = default;
ShellState& ShellState::operator=(ShellState&&) noexcept = default;

void ShellState::Reset() { *this = ShellState{}; }

void ResetShellState() {
    g_shell.Reset();
    g_cursor.Reset();
    ResetCommandLine();
    g_movie.toReopen = false;
}

namespace {

void InitSystem() {
    const VideoStart video = Windows().InitVideo();
    g_shell.videoUp = video == VideoStart::kUp;
    g_shell.noDisplay = video == VideoStart::kNoDisplay;
}

void QuitSystem() {
    Windows().QuitVideo();
    g_shell.videoUp = false;
}

void CreateImeField() {
    // Made and at once detached: the input method stays off for the game.
    DeactivateImeField(*CreateImeTextField(MainWindow() ? MainWindow()->native() : nullptr));
}

int CreateSound(int32_t globalFocus) {
    g_soundManager = CreateSoundManager(MainWindow(), globalFocus);
    if (!g_soundManager) return 2;
    return g_soundManager->error;
}

void ReleaseSound() {
    DestroySoundManager(g_soundManager);
    g_soundManager = nullptr;
}

// The settings key could not be opened: the registry error. Where anything
// but a settings file of its own stood in the key's place (`there`: it is
// never read, never waited on), a second line says what stands there,
// naming the file as the save messages name theirs (its whole path went to
// the error output with the read).
void ShowSettingsKeyError(StandingThing there) {
    if (!SomethingElseStands(there)) {
        ShowShellMessage(nullptr, kTextRegistry);
        return;
    }
    // The registry error's text goes in as an argument: only our own format
    // is read for its conversions.
    const std::string format = std::string("%s\n") + FileMessageText(FileMessage::kSettingsNotAFile);
    ShowMessageBox(nullptr, MB_ICONHAND, kWindowTitle, format.c_str(), GetResourceText(kTextRegistry),
                   SettingsKey::FileName(kSettingsSubkey).c_str(), StandingThingName(there));
}

}  // namespace

int CheckStartupRequirements() {
    DirectXVersion v = ProbeDirectXVersion();
    if (!g_shell.videoUp) v.level = 0;  // no video: the graphics check fails
    if (v.level < kRequiredDirectXLevel) {
        ShowShellMessage(nullptr, kTextDirectXLevel);
        return 0;
    }
    // The glyph-outline fallback for old common controls has nothing to
    // check here: outlines are always available.
    return 1;
}

int InitDevices(int forceFeedbackPad) {
    if (InitInputDevices(forceFeedbackPad != 0) == 0) return 3;
    if (g_shell.FullScreenMode && SafeMode) {
        if (!CreateFullScreenDevice(MainWindow(), std::max(HostDisplayBitsPerPixel(), 16), 0)) return 1;
        SleepMs(1000);
    } else if (!CreateWindowedDevice(MainWindow(), 0)) {
        return 1;
    }
    const int32_t globalFocus = (g_settings.values[kDeactivePlay] && !CurrentGame().InputLock()) ? 1 : 0;
    if (CreateSound(globalFocus) != 0) return 2;
    return 0;
}

void ShutdownDevices() {
    // No movie plays past the devices, nor is one left marked as playing.
    EndMovie(g_movie);
    ShutdownInputDevices();
    ReleaseRenderDevice();
    ReleaseSound();
}

int PumpMessages(int& quitCode) {
    WindowMessage message;
    while (Windows().PollMessage(message)) {
        if (message.kind == WindowMessageKind::kQuit) {
            quitCode = message.a;
            return 0;
        }
        MainWindowProc(message);
    }
    return 1;
}

void RunFramePass(uint32_t now, uint32_t elapsed) {
    ShellGame& game = CurrentGame();
    if (g_shell.WindowActive) ReadInputState(g_shell.keyboardState, g_shell.joypadState);
    else ReleaseInputForInactiveFrame(g_shell.keyboardState, g_shell.joypadState);

    if (g_shell.KeepRunning || g_shell.WindowActive || g_shell.RedrawRequested) {
        int32_t mouseInUse = 0, forceSkip = 0;
        game.DispatchFrameInput(g_shell.keyboardState, g_shell.joypadState, now, mouseInUse, forceSkip);
        game.TickFrame(elapsed, now);
        game.RunScript(now, forceSkip);
        if (!g_shell.Quitting) game.UpdateAndComposeFrame(elapsed, now, forceSkip);
        UpdateCursorAutoHide(elapsed, mouseInUse);
        g_shell.RedrawRequested = 0;
    }
    const bool exclusiveAndAway = !g_shell.WindowActive && !g_shell.KeepRunning && g_shell.FullScreenMode && SafeMode;
    if (!exclusiveAndAway && !g_shell.Quitting) PresentChangedFrame(MainWindow());
    game.AutosaveIfRequested();
    // Master volume or mute changed outside the game: posts the mixer message.
    if (!g_shell.Quitting && g_systemMixer) PollSystemMixer(*g_systemMixer);
    ReapEndedNotices();
}

int RunFrameLoop() {
    uint32_t lastStart = NowMs();
    uint32_t now = lastStart;
    for (;;) {
        if (!g_shell.Quitting) {
            now = NowMs();
            RunFramePass(now, now - lastStart);
        }
        for (;;) {
            int code = 0;
            if (!PumpMessages(code)) return code;
            const uint32_t t = NowMs() - now;
            if (t >= kFrameIntervalMs) {
                lastStart = now;
                break;
            }
            SleepMs(kFrameIntervalMs - t);
        }
    }
}

bool StartProgram(const char* commandLine, ShellGame& game) {
    SetShellGame(&game);
    ResetCommandLine();
    if (!AcquireInstanceLock(Cp932ToUtf8(kWindowTitle))) return false;
    RemoveLeftoverSettingsFiles();
    if (ParseCommandLine(commandLine, g_commandLine.LaunchName, g_commandLine.LaunchIsSave) != 0) return false;
    InitSystem();
    if (g_shell.noDisplay) {
        // No dialog, box or window could be seen: the host has said why, and
        // nothing is shown or stored.
        QuitSystem();
        return false;
    }
    if (!CheckStartupRequirements()) {
        QuitSystem();
        return false;
    }
    if (ShowStartupDialog(g_commandLine.OptionShowDialog != 0) != 0) {
        QuitSystem();
        return false;
    }
    // The display settings are read before the game settings: these need the
    // adapter (a missing window position) and the joypad choice.
    DisplaySettings display;
    LoadDisplaySettings(display);
    SaneDisplaySizes(display);
    CreateCursors();
    StandingThing there = StandingThing::kNothing;
    if (!LoadSettings(display.Adapter, display.JoyPad, &there)) {
        DestroyCursors();
        QuitSystem();
        ShowSettingsKeyError(there);
        return false;
    }
    // Registering the window class cannot fail here.
    g_settings.values[kDisplayMode] = display.FullScreen ? 1 : 0;
    if (!CreateMainWindow(display)) {
        DestroyCursors();
        QuitSystem();
        return false;
    }
    MainWindow()->Show();
    CreateImeField();

    auto failWithWindow = [&](int textId) {
        ShutdownDevices();
        ShowShellMessage(MainWindow(), textId);
        FreeImeTextField(g_imeTextField);
        DestroyMainWindow();
        DestroyCursors();
        QuitSystem();
        return false;
    };
    const int code = InitDevices(display.JoyPad == 3);
    if (code != 0) return failWithWindow(code + 6);
    const bool localeOk = Cp932ConverterAvailable();
    if (!localeOk || !game.StartGame(g_commandLine.LaunchName, g_commandLine.LaunchIsSave))
        return failWithWindow(kTextAppInit);

    g_mouseState = MouseState{};
    g_cursor.CursorShown = 1;
    StartInputSampling();
    return true;
}

void EndProgram() {
    ShutdownDevices();
    // The text field is the window's, as on a failed start.
    FreeImeTextField(g_imeTextField);
    DestroyCursors();
    QuitSystem();
}

int WinMain(const char* commandLine, ShellGame& game) {
    if (!StartProgram(commandLine, game)) return g_shell.noDisplay ? kExitNoDisplay : 0;
    const int exitCode = RunFrameLoop();
    EndProgram();
    return exitCode;
}

}  // namespace hs
