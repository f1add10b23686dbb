#include "platform/window.h"

#include "host/clock.h"
#include "host/cp932.h"
#include "platform/app.h"
#include "platform/cursor.h"
#include "platform/monitors.h"
#include "platform/settings.h"
#include "resources/names.h"
#include "script/interpreter.h"

#include <algorithm>

namespace hs {

int32_t WindowCreated = 0;
int32_t ModeSwitching = 0;
int32_t InSizeMove = 0;
uint32_t PauseStart = 0;
int32_t PauseRecorded = 0;
int32_t ClientWidth = 0;
int32_t ClientHeight = 0;
int32_t closeRequested = 0;

int32_t& QuitRequestedFlag() { return quitRequested; }

void ResetWindowState() {
    WindowCreated = ModeSwitching = InSizeMove = 0;
    PauseStart = 0;
    PauseRecorded = 0;
    ClientWidth = ClientHeight = 0;
    closeRequested = 0;
    QuitRequestedFlag() = 0;
}

namespace {
// The cursor's remembered place, client and game, at the client's centre.
void PlaceCursorAtCentre(ShellServices& services, int32_t w, int32_t h) {
    CursorClientX = w / 2;
    CursorClientY = h / 2;
    int32_t gx = CursorClientX, gy = CursorClientY;
    if (services.MapClientToGame(gx, gy)) {
        CursorGameX = gx;
        CursorGameY = gy;
    }
}

bool UsableSize(const DisplaySettings::Size& s) {
    // Both sides must fit a surface: the back buffer and slot 0 are made at them.
    constexpr int32_t kLargest = 16384;
    return s.Width > 0 && s.Height > 0 && s.Width <= kLargest && s.Height <= kLargest;
}
}  // namespace

void SaneDisplaySizes(DisplaySettings& display) {
    if (!UsableSize(display.Size_Window)) {
        DisplaySettings::Size step{800, 600};
        // Steps past the largest surface are refused before the multiplication.
        if (display.DisplayMode_Window > 0 && display.DisplayMode_Window <= 400)
            WindowSizeForStep(&step.Width, &step.Height, display.DisplayMode_Window);
        display.Size_Window = step;
    }
    if (!UsableSize(display.Size_Full)) {
        MonitorList list;
        EnumMonitors(list);
        Rect32 m;
        DisplaySettings::Size full{800, 600};
        if (GetAdapterMonitorRect(display.Adapter, list, m)) full = {m.right - m.left, m.bottom - m.top};
        display.Size_Full = UsableSize(full) ? full : DisplaySettings::Size{800, 600};
    }
    if (!UsableSize(display.BackBuffer)) display.BackBuffer = {1024, 1024};
}

void WindowedPosition(int32_t adapter, int32_t w, int32_t h, int32_t& x, int32_t& y) {
    x = g_settings.values[kWndPosX];
    y = g_settings.values[kWndPosY];
    if (!RectMeetsAnyMonitor(x, y, w, h)) CenterOnAdapterMonitor(adapter, w, h, x, y);
}

int CreateMainWindow(const DisplaySettings& display) {
    WindowCreated = 1;
    FullScreenMode = g_settings.values[kDisplayMode] != 0;
    std::unique_ptr<HostWindow> window;
    const std::string title = Cp932ToUtf8(kWindowTitle);
    if (!FullScreenMode) {
        ClientWidth = display.Size_Window.Width;
        ClientHeight = display.Size_Window.Height;
        int32_t x = 0, y = 0;
        WindowedPosition(display.Adapter, ClientWidth, ClientHeight, x, y);
        window = HostWindow::Create(title, x, y, ClientWidth, ClientHeight, false, false, display.Adapter);
    } else {
        ClientWidth = display.Size_Full.Width;
        ClientHeight = display.Size_Full.Height;
        MonitorList list;
        EnumMonitors(list);
        Rect32 m;
        int32_t adapter = display.Adapter;
        if (adapter < 0 || uint32_t(adapter) >= list.count) adapter = 0;
        window = HostWindow::Create(title, 0, 0, ClientWidth, ClientHeight, true, SafeMode != 0, adapter);
    }
    if (!window) return 0;
    // Text input starts enabled in SDL; the game runs with the IME off.
    HostStopTextInput();
    g_mainWindow = window.release();
    return 1;
}

void ToggleFullScreen(ShellServices& services) {
    if (WindowCreated) {
        if (services.IsMinimized()) services.RestoreWindow();
        ModeSwitching = 1;
        services.StopMovie();
        services.ClearAndPresent();
        services.ReleaseRenderDevice();
        DisplaySettings display;
        services.LoadDisplaySettingsInto(display);
        if (FullScreenMode) {
            int32_t w = display.Size_Window.Width, h = display.Size_Window.Height, x = 0, y = 0;
            WindowedPosition(display.Adapter, w, h, x, y);
            services.SetWindowedMode(x, y, w, h);
            FullScreenMode = 0;
            if (!services.CreateWindowedDevice(1)) services.PostClose();
        } else {
            services.SetFullScreenMode(display.Adapter, display.Size_Full.Width, display.Size_Full.Height,
                                       SafeMode != 0);
            FullScreenMode = 1;
            if (SafeMode) {
                if (!services.CreateFullScreenDevice(std::max(HostDisplayBitsPerPixel(), 16), 1)) services.PostClose();
                services.SleepMs(1000);
            } else if (!services.CreateWindowedDevice(1)) {
                services.PostClose();
            }
        }
        g_settings.values[kDisplayMode] = FullScreenMode;
        int32_t w = FullScreenMode ? display.Size_Full.Width : display.Size_Window.Width;
        int32_t h = FullScreenMode ? display.Size_Full.Height : display.Size_Window.Height;
        PlaceCursorAtCentre(services, w, h);
        services.NotifyClientSize(w, h);
        ClientWidth = w;
        ClientHeight = h;
        services.WarpCursor(w / 2, h / 2);
    }
    // No display event follows our own mode switch here, so the flag never
    // waits for one.
    ModeSwitching = 0;
}

void RequestQuit() {
    QuitRequestedFlag() = 1;
    Services().PostClose();
}

void AnswerCloseRequestAtOnce() {
    if (!closeRequested) return;
    closeRequested = 0;
    RequestQuit();
}

void HandleActivate(ShellServices& services, bool active, bool minimized, uint32_t now) {
    WindowActive = active ? 1 : 0;
    const int32_t oldKeepRunning = KeepRunning;
    const bool exclusive = FullScreenMode && SafeMode;
    const bool moviePlaying = services.IsMoviePlaying();
    const bool deactivePlay = g_settings.values[kDeactivePlay] != 0 && services.InputLock() == 0;
    if (!active && !exclusive && !moviePlaying && services.IsSkipOrAutoActive() && deactivePlay) {
        KeepRunning = 1;
    } else if (moviePlaying && deactivePlay) {
        KeepRunning = 1;
    } else {
        KeepRunning = 0;
        if (moviePlaying) {
            if (active) services.ResumeMovie();
            else services.PauseMovie();
        }
    }
    if (minimized) {
        services.StopSkipMode();
        // The pause starts here too, so the restore shifts the timers by the
        // span the window was minimised rather than letting them jump.
        if (!active && !KeepRunning && !PauseRecorded) {
            PauseStart = now;
            PauseRecorded = 1;
        }
        return;
    }
    // A click outside the client area cannot be told apart here: every
    // activation counts as one inside.
    services.ShowCursorNow();
    if (active) {
        if (exclusive && !services.CursorInClientArea()) {
            int32_t w = ClientWidth, h = ClientHeight;
            PlaceCursorAtCentre(services, w, h);
            services.WarpCursor(w / 2, h / 2);
        }
        if (oldKeepRunning == 0 && PauseRecorded) services.ShiftSceneTimers(now - PauseStart);
        PauseRecorded = 0;
        if (FullScreenMode && !SafeMode) services.SetTopmost(true);
    } else {
        if (KeepRunning == 0 && !PauseRecorded) {
            PauseStart = now;
            PauseRecorded = 1;
        }
        if (FullScreenMode && !SafeMode) services.SetTopmost(false);
    }
    if (active) {
        services.RestoreLostSurfaces();
        if (!deactivePlay) services.PauseAllSounds(0);
    } else {
        if (KeepRunning == 0) services.StopSkipMode();
        if (!deactivePlay) services.PauseAllSounds(1);
        services.EndSliderDrag();
    }
}

void CloseMainWindow(ShellServices& services) {
    services.ShutdownGame();
    services.SaveSettings();
    services.FreeImeField();
    // The renderer belongs to the window: it goes first.
    services.ReleaseRenderDevice();
    services.DestroyMainWindow();
    Quitting = 1;
    services.PostQuit(0);  // what the window's destruction posts
}

void HandleClose(ShellServices& services, bool minimized) {
    if (Quitting) return;
    int32_t& quit = QuitRequestedFlag();
    if (!quit) {
        if (!minimized) {
            closeRequested = 1;
            return;
        }
        quit = 1;
    }
    CloseMainWindow(services);
}

void HandleMove(int32_t x, int32_t y) {
    if (FullScreenMode || ModeSwitching) return;
    PrevWndPos[0] = g_settings.values[kWndPosX];
    PrevWndPos[1] = g_settings.values[kWndPosY];
    g_settings.values[kWndPosX] = x;
    g_settings.values[kWndPosY] = y;
}

void HandleDisplayChange(ShellServices& services, int32_t bitsPerPixel) {
    if ((FullScreenMode && SafeMode) || ModeSwitching) {
        ModeSwitching = 0;
        return;
    }
    DisplaySettings display;
    services.LoadDisplaySettingsInto(display);
    MonitorList list;
    EnumMonitors(list);
    Rect32 m;
    if (GetAdapterMonitorRect(display.Adapter, list, m)) {
        display.Size_Full.Width = m.right - m.left;
        display.Size_Full.Height = m.bottom - m.top;
        services.SaveDisplaySettingsFrom(display);
        if (FullScreenMode) {
            ClientWidth = display.Size_Full.Width;
            ClientHeight = display.Size_Full.Height;
            services.NotifyClientSize(ClientWidth, ClientHeight);
        }
    }
    if (bitsPerPixel < 16) {
        services.PostClose();
    } else {
        if (services.IsMinimized()) services.RestoreWindow();
        services.SuspendMovie();
        services.ClearAndPresent();
        services.ReleaseRenderDevice();
        if (!services.CreateWindowedDevice(1)) services.PostClose();
        services.ReopenMovie();
        RedrawRequested = 1;
    }
    ModeSwitching = 0;
}

void HandlePaint(ShellServices& services) {
    if (FullScreenMode && SafeMode) return;
    if (!services.PresentFrame()) {
        services.RestoreLostSurfaces();
        RedrawRequested = 1;
    }
}

void HandleMixerChange(ShellServices& services) {
    RedrawRequested = services.ConfigScreenOnSoundPage() ? 1 : 0;
}

void HandleCommand(ShellServices& services, int32_t command) {
    if (command == kCommandToggleFullScreen) ToggleFullScreen(services);
    else if (command == kCommandCopyMessage) services.CopyMessageToClipboard();
}

void MainWindowProc(ShellServices& services, const WindowMessage& message) {
    switch (message.kind) {
    case WindowMessageKind::kClose: HandleClose(services, services.IsMinimized()); break;
    case WindowMessageKind::kSystemQuit:
        // A signal or the session's end closes at once, as a minimised
        // window does: the game still shuts down and the settings are saved.
        HandleClose(services, true);
        break;
    case WindowMessageKind::kMove:
        if (!services.IsMinimized()) HandleMove(message.a, message.b);
        break;
    case WindowMessageKind::kActivate:
        HandleActivate(services, message.a != 0, services.IsMinimized(), NowMs());
        break;
    case WindowMessageKind::kMinimized: HandleActivate(services, false, true, NowMs()); break;
    case WindowMessageKind::kPaint: HandlePaint(services); break;
    case WindowMessageKind::kDisplayChange: HandleDisplayChange(services, message.a); break;
    case WindowMessageKind::kCommand: HandleCommand(services, message.a); break;
    case WindowMessageKind::kMixerChange: HandleMixerChange(services); break;
    case WindowMessageKind::kDeviceReset:
        if (WindowActive) services.RestoreLostSurfaces();
        RedrawRequested = 1;
        break;
    default: break;
    }
}

}  // namespace hs
