#include "platform/app.h"

#include "host/clock.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "platform/command_line.h"
#include "platform/cursor.h"
#include "platform/ime.h"
#include "platform/message_box.h"
#include "platform/movie.h"
#include "platform/render_device.h"
#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/sound_manager.h"
#include "platform/string_table.h"
#include "platform/system_mixer.h"
#include "platform/window.h"
#include "resources/names.h"
#include "script/frame_tick.h"
#include "script/game.h"
#include "script/interpreter.h"
#include "script/wait_flags.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace hs {

int32_t WindowActive = 1;
int32_t KeepRunning = 0;
int32_t RedrawRequested = 0;
int32_t Quitting = 0;
int32_t FullScreenMode = 0;
HostWindow* g_mainWindow = nullptr;
ButtonState g_keyboardState;
ButtonState g_joypadState;

namespace {
ShellServices* g_services = nullptr;
int g_lockFd = -1;
bool g_videoUp = false;
bool g_movieToReopen = false;  // a movie was playing when the device went
}  // namespace

ShellServices& Services() {
    static ShellServices real;
    return g_services ? *g_services : real;
}

void SetServices(ShellServices* services) { g_services = services; }

void ResetShellState() {
    WindowActive = 1;
    KeepRunning = RedrawRequested = Quitting = FullScreenMode = 0;
    g_keyboardState = ButtonState{};
    g_joypadState = ButtonState{};
    g_movieToReopen = false;
    ResetWindowState();
    ResetCursorState();
}

// --- the real services ----------------------------------------------------

bool ShellServices::AcquireSingleInstance() {
    if (g_lockFd >= 0) return true;
    std::string dir = RuntimeDir();
    MakeDirectories(dir);
    std::string path = dir + "/" + Cp932ToUtf8(kWindowTitle) + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock possible: run rather than refuse
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    g_lockFd = fd;  // held until the process ends
    return true;
}

bool ShellServices::InitSystem() {
    g_videoUp = HostInitVideo();
    return g_videoUp;
}

void ShellServices::QuitSystem() {
    HostQuitVideo();
    g_videoUp = false;
}

DirectXVersion ShellServices::ProbeSystem() {
    DirectXVersion v = ProbeDirectXVersion();
    if (!g_videoUp) v.level = 0;  // no video: the graphics check fails
    return v;
}

int32_t ShellServices::ShowStartupDialog(bool forceDialog) { return hs::ShowStartupDialog(forceDialog); }

void ShellServices::LoadDisplaySettingsInto(DisplaySettings& settings) {
    hs::LoadDisplaySettings(settings);
    SaneDisplaySizes(settings);
}

void ShellServices::CreateCursors() { hs::CreateCursors(); }
void ShellServices::DestroyCursors() { hs::DestroyCursors(); }
int ShellServices::LoadSettings(int32_t adapter, int32_t joyPad) { return hs::LoadSettings(adapter, joyPad); }
bool ShellServices::RegisterWindowClass() { return true; }
bool ShellServices::CreateMainWindow(const DisplaySettings& display) { return hs::CreateMainWindow(display) != 0; }

void ShellServices::ShowMainWindow() {
    if (g_mainWindow) g_mainWindow->Show();
}

void ShellServices::DestroyMainWindow() {
    delete g_mainWindow;
    g_mainWindow = nullptr;
}

void ShellServices::CreateImeField() {
    // Made and at once detached: the input method stays off for the game.
    DeactivateImeField(*CreateImeTextField(g_mainWindow ? g_mainWindow->native() : nullptr));
}
void ShellServices::FreeImeField() { FreeImeTextField(g_imeTextField); }
bool ShellServices::LocaleSupported() { return Cp932ConverterAvailable(); }

namespace {
bool MainWindowMinimized() { return g_mainWindow && g_mainWindow->IsMinimized(); }
void ResetGamePlayTime() { PlayTimeGame = 0; }

bool MapGameToClientLink(int32_t& x, int32_t& y) {
    if (!GetScreenGeometry()) return false;
    hs::MapGameToClient(&x, &y);
    return true;
}
bool MapClientToGameLink(int32_t& x, int32_t& y) {
    if (!GetScreenGeometry()) return false;
    hs::MapClientToGame(&x, &y);
    return true;
}

}  // namespace

void WireShellLinks() {
    InterpreterLinks& interpreter = GetInterpreterLinks();
    interpreter.requestQuit = RequestQuit;
    interpreter.resetGamePlayTime = ResetGamePlayTime;
    GetFrameTickLinks().mainWindowMinimized = MainWindowMinimized;
    CursorLinks& cursor = GetCursorLinks();
    cursor.mapGameToClient = MapGameToClientLink;
    cursor.mapClientToGame = MapClientToGameLink;
    // Pictures lost with the device are reloaded from their records.
    InstallSlotReloader();
    RenderDeviceHooks hooks;
    hooks.reopenMovie = ReopenRememberedMovie;
    SetRenderDeviceHooks(std::move(hooks));
}

int ShellServices::StartGame(const char* name, int32_t isSave) {
    WireShellLinks();
    return hs::StartGame(g_mainWindow, name, isSave);
}
void ShellServices::ShutdownGame() { hs::ShutdownGame(); }

bool ShellServices::SaveSettings() {
    std::string error;
    if (SaveSettingsChecked(&error)) return true;
    std::fprintf(stderr, "settings not saved: %s\n", error.c_str());
    return false;
}

void ShellServices::ClearMouseState() { g_mouseState = MouseState{}; }
void ShellServices::StartInputSampling() { hs::StartInputSampling(); }

int ShellServices::InitInput(bool forceFeedback) { return InitInputDevices(forceFeedback); }

int ShellServices::CreateWindowedDevice(int32_t restore) {
    return g_mainWindow ? hs::CreateWindowedDevice(g_mainWindow->native(), restore) : 0;
}

int ShellServices::CreateFullScreenDevice(int32_t depth, int32_t restore) {
    return g_mainWindow ? hs::CreateFullScreenDevice(g_mainWindow->native(), depth, restore) : 0;
}

int ShellServices::CreateSoundManager(int32_t globalFocus) {
    g_soundManager = hs::CreateSoundManager(g_mainWindow ? g_mainWindow->native() : nullptr, globalFocus);
    if (!g_soundManager) return 2;
    return g_soundManager->error;
}
void ShellServices::ReleaseSoundManager() {
    DestroySoundManager(g_soundManager);
    g_soundManager = nullptr;
}
void ShellServices::StopMovie() {
    g_movieToReopen = g_movie.stream != nullptr;
    hs::StopMovie(g_movie);
}
void ShellServices::ShutdownInput() { ShutdownInputDevices(); }
void ShellServices::ReleaseRenderDevice() { hs::ReleaseRenderDevice(); }

void ShellServices::ReadInputState(ButtonState& keys, ButtonState& pad) { hs::ReadInputState(keys, pad); }
void ShellServices::ReleaseInputForInactiveFrame(ButtonState& keys, ButtonState& pad) {
    hs::ReleaseInputForInactiveFrame(keys, pad);
}

// The input routers are wired here once they exist.
void ShellServices::DispatchFrameInput(ButtonState& keys, ButtonState& pad, uint32_t now, int32_t& mouseInUse,
                                       int32_t& forceSkip) {
    (void)pad;
    (void)now;
    mouseInUse = (g_mouseState.buttons | g_mouseState.pressed) != 0;
    forceSkip = (keys.held & (kKeyBitLeftCtrl | kKeyBitRightCtrl)) != 0 || (pad.held & (1u << 13)) != 0;
}

void ShellServices::TickFrame(uint32_t elapsed, uint32_t now) { hs::TickFrame(elapsed, now); }

void ShellServices::RunScript(uint32_t now, int32_t forceSkip) { hs::RunScript(now, forceSkip); }

// The frame driver is wired here once it exists; until then the screen image
// goes out as it stands.
void ShellServices::UpdateAndComposeFrame(uint32_t elapsed, uint32_t now, int32_t forceSkip) {
    (void)elapsed;
    (void)now;
    (void)forceSkip;
    OutputScreenImage();
}

void ShellServices::UpdateCursorAutoHide(uint32_t elapsed, int32_t mouseInUse) {
    hs::UpdateCursorAutoHide(elapsed, mouseInUse);
}

int ShellServices::PresentFrame() { return g_mainWindow ? hs::PresentFrame(g_mainWindow->native()) : 0; }

// The autosave is wired here once the save queries exist.
void ShellServices::AutosaveIfRequested() {}

void ShellServices::PollSystemMixer() {
    if (g_systemMixer) hs::PollSystemMixer(*g_systemMixer);
}

bool ShellServices::PollMessage(WindowMessage& out) { return HostPollMessage(out); }
void ShellServices::PostQuit(int code) { HostPostQuit(code); }
void ShellServices::PostClose() { HostPostClose(); }

bool ShellServices::IsMinimized() { return g_mainWindow && g_mainWindow->IsMinimized(); }
// A movie plays while one is open, paused or not.
bool ShellServices::IsMoviePlaying() { return g_movie.stream != nullptr; }
void ShellServices::PauseMovie() { hs::PauseMovie(g_movie); }
void ShellServices::ResumeMovie() { hs::ResumeMovie(g_movie); }
bool ShellServices::IsSkipOrAutoActive() { return g_autoMode.autoOn != 0; }
void ShellServices::StopSkipMode() {}
int32_t ShellServices::InputLock() { return inputLock; }
void ShellServices::ShiftSceneTimers(uint32_t span) {
    // The scene timers are shifted here once they exist; the auto mode's
    // wait is shifted with them.
    g_autoMode.autoStart += span;
}
void ShellServices::SetTopmost(bool topmost) {
    if (g_mainWindow) g_mainWindow->SetAlwaysOnTop(topmost);
}
int ShellServices::RestoreLostSurfaces() { return hs::RestoreLostSurfaces(); }
void ShellServices::PauseAllSounds(int pause) {
    if (g_soundManager) g_soundManager->PauseAllSounds(pause);
}
void ShellServices::EndSliderDrag() {}
void ShellServices::ShowCursorNow() { hs::ShowCursorNow(); }

bool ShellServices::CursorInClientArea() {
    if (!g_mainWindow) return true;
    int x = 0, y = 0;
    g_mainWindow->GetMouseClientPosition(x, y);
    return x >= 0 && y >= 0 && x < ClientWidth && y < ClientHeight;
}

// The message window's copy is wired here once it exists.
void ShellServices::CopyMessageToClipboard() {}
bool ShellServices::ConfigScreenOnSoundPage() { return false; }

void ShellServices::SaveDisplaySettingsFrom(const DisplaySettings& settings) { hs::SaveDisplaySettings(settings); }
void ShellServices::ClearAndPresent() {
    if (g_mainWindow) hs::ClearAndPresent(g_mainWindow->native());
}
void ShellServices::SuspendMovie() {
    g_movieToReopen = g_movie.stream != nullptr;
    hs::SuspendMovie(g_movie);
}
void ShellServices::ReopenMovie() { ReopenRememberedMovie(); }

void ReopenRememberedMovie() {
    if (!g_movieToReopen) return;
    g_movieToReopen = false;
    if (!OpenMovie(g_movie, nullptr, nullptr, 1) || !StartMovie(g_movie)) hs::StopMovie(g_movie);
}
void ShellServices::NotifyClientSize(int32_t w, int32_t h) { hs::NotifyClientSize(w, h); }
bool ShellServices::MapClientToGame(int32_t& x, int32_t& y) {
    if (!GetScreenGeometry()) return false;
    hs::MapClientToGame(&x, &y);
    return true;
}
void ShellServices::WarpCursor(int32_t clientX, int32_t clientY) {
    if (g_mainWindow) g_mainWindow->WarpMouse(clientX, clientY);
}
void ShellServices::RestoreWindow() {
    if (g_mainWindow) g_mainWindow->Restore();
}
bool ShellServices::SetWindowedMode(int32_t x, int32_t y, int32_t w, int32_t h) {
    return g_mainWindow && g_mainWindow->SetWindowed(x, y, w, h);
}
bool ShellServices::SetFullScreenMode(int32_t display, int32_t w, int32_t h, bool exclusive) {
    return g_mainWindow && g_mainWindow->SetFullScreen(display, w, h, exclusive);
}
void ShellServices::SleepMs(uint32_t ms) { hs::SleepMs(ms); }

// --- start-up, loop, shutdown ---------------------------------------------

int CheckStartupRequirements(ShellServices& services) {
    if (services.ProbeSystem().level < kRequiredDirectXLevel) {
        ShowShellMessage(nullptr, kTextDirectXLevel);
        return 0;
    }
    // The glyph-outline fallback for old common controls has nothing to
    // check here: outlines are always available.
    return 1;
}

int InitDevices(ShellServices& services, int forceFeedbackPad) {
    if (services.InitInput(forceFeedbackPad != 0) == 0) return 3;
    if (FullScreenMode && SafeMode) {
        if (!services.CreateFullScreenDevice(std::max(HostDisplayBitsPerPixel(), 16), 0)) return 1;
        services.SleepMs(1000);
    } else if (!services.CreateWindowedDevice(0)) {
        return 1;
    }
    const int32_t globalFocus = (g_settings.values[kDeactivePlay] && !services.InputLock()) ? 1 : 0;
    if (services.CreateSoundManager(globalFocus) != 0) return 2;
    return 0;
}

void ShutdownDevices(ShellServices& services) {
    services.StopMovie();
    services.ShutdownInput();
    services.ReleaseRenderDevice();
    services.ReleaseSoundManager();
}

int PumpMessages(ShellServices& services, int& quitCode) {
    WindowMessage message;
    while (services.PollMessage(message)) {
        if (message.kind == WindowMessageKind::kQuit) {
            quitCode = message.a;
            return 0;
        }
        MainWindowProc(services, message);
    }
    return 1;
}

void RunFramePass(ShellServices& services, uint32_t now, uint32_t elapsed) {
    if (WindowActive) services.ReadInputState(g_keyboardState, g_joypadState);
    else services.ReleaseInputForInactiveFrame(g_keyboardState, g_joypadState);

    if (KeepRunning || WindowActive || RedrawRequested) {
        int32_t mouseInUse = 0, forceSkip = 0;
        services.DispatchFrameInput(g_keyboardState, g_joypadState, now, mouseInUse, forceSkip);
        services.TickFrame(elapsed, now);
        services.RunScript(now, forceSkip);
        if (!Quitting) services.UpdateAndComposeFrame(elapsed, now, forceSkip);
        services.UpdateCursorAutoHide(elapsed, mouseInUse);
        RedrawRequested = 0;
    }
    const bool exclusiveAndAway = !WindowActive && !KeepRunning && FullScreenMode && SafeMode;
    if (!exclusiveAndAway && !Quitting) services.PresentFrame();
    services.AutosaveIfRequested();
    if (!Quitting) services.PollSystemMixer();
}

int RunFrameLoop(ShellServices& services) {
    uint32_t lastStart = NowMs();
    uint32_t now = lastStart;
    for (;;) {
        if (!Quitting) {
            now = NowMs();
            RunFramePass(services, now, now - lastStart);
        }
        for (;;) {
            int code = 0;
            if (!PumpMessages(services, code)) return code;
            const uint32_t t = NowMs() - now;
            if (t >= kFrameIntervalMs) {
                lastStart = now;
                break;
            }
            services.SleepMs(kFrameIntervalMs - t);
        }
    }
}

int WinMain(const char* commandLine, ShellServices& services) {
    ResetCommandLine();
    if (!services.AcquireSingleInstance()) return 0;
    if (ParseCommandLine(commandLine, LaunchName, LaunchIsSave) != 0) return 0;
    services.InitSystem();
    if (!CheckStartupRequirements(services)) {
        services.QuitSystem();
        return 0;
    }
    if (services.ShowStartupDialog(OptionShowDialog != 0) != 0) {
        services.QuitSystem();
        return 0;
    }
    // The display settings are read before the game settings: these need the
    // adapter (a missing window position) and the joypad choice.
    DisplaySettings display;
    services.LoadDisplaySettingsInto(display);
    services.CreateCursors();
    if (!services.LoadSettings(display.Adapter, display.JoyPad)) {
        services.DestroyCursors();
        services.QuitSystem();
        ShowShellMessage(nullptr, kTextRegistry);
        return 0;
    }
    auto failEarly = [&]() {
        services.DestroyCursors();
        services.QuitSystem();
        return 0;
    };
    if (!services.RegisterWindowClass()) return failEarly();
    g_settings.values[kDisplayMode] = display.FullScreen ? 1 : 0;
    if (!services.CreateMainWindow(display)) return failEarly();
    services.ShowMainWindow();
    services.CreateImeField();

    auto failWithWindow = [&](int textId) {
        ShutdownDevices(services);
        ShowShellMessage(g_mainWindow, textId);
        services.FreeImeField();
        services.DestroyMainWindow();
        services.DestroyCursors();
        services.QuitSystem();
        return 0;
    };
    const int code = InitDevices(services, display.JoyPad == 3);
    if (code != 0) return failWithWindow(code + 6);
    const bool localeOk = services.LocaleSupported();
    if (!localeOk || !services.StartGame(LaunchName, LaunchIsSave)) return failWithWindow(kTextAppInit);

    services.ClearMouseState();
    CursorShown = 1;
    services.StartInputSampling();
    const int exitCode = RunFrameLoop(services);

    ShutdownDevices(services);
    services.DestroyCursors();
    services.QuitSystem();
    return exitCode;
}

}  // namespace hs
