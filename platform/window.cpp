/*
 * Creates the main window, switches it between windowed and full screen, and answers its events.
 * MainWindowProc hands each message to a handler, and the handlers share their state through
 * g_shell and g_settings. Whenever the display changes, the movie is halted and the render device
 * released before a new device is made, with failures answered by a posted close. Closing takes
 * two steps: HandleClose first only notes the wish, and CloseMainWindow runs once quitRequested is
 * set or the window is minimised.
 */
#include "platform/window.h"

#include "host/audio.h"
#include "host/clock.h"
#include "host/cp932.h"
#include "platform/cursor.h"
#include "platform/ime.h"
#include "platform/monitors.h"
#include "platform/movie.h"
#include "platform/render_device.h"
#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/shell_game.h"
#include "platform/shell_state.h"
#include "platform/sound_manager.h"
#include "resources/names.h"

#include <algorithm>
#include <cstdio>

namespace hs {

namespace {
bool Minimized() { return MainWindow() && MainWindow()->IsMinimized(); }

// The cursor's remembered place, client and game, at the client's centre.
void PlaceCursorAtCentre(int32_t w, int32_t h) {
    g_cursor.CursorClientX = w / 2;
    g_cursor.CursorClientY = h / 2;
    int32_t gx = g_cursor.CursorClientX, gy = g_cursor.CursorClientY;
    // Without a screen geometry there is nothing to map with, so the game position keeps its last
    // value.
    if (GetScreenGeometry()) {
        MapClientToGame(&gx, &gy);
        g_cursor.CursorGameX = gx;
        g_cursor.CursorGameY = gy;
    }
}

void WarpCursor(int32_t x, int32_t y) {
    if (MainWindow()) MainWindow()->WarpMouse(x, y);
}

bool CursorInClientArea() {
    // With no window the cursor counts as inside, so nobody tries to bring it back.
    if (!MainWindow()) return true;
    int x = 0, y = 0;
    MainWindow()->GetMouseClientPosition(x, y);
    return x >= 0 && y >= 0 && x < g_shell.ClientWidth && y < g_shell.ClientHeight;
}

// The final-screen texture: the dialog always stores 1024 x 1024, and no
// renderer of ours takes a texture side beyond this.
constexpr int32_t kLargestBackBufferSide = 4096;

bool Positive(const DisplaySettings::Size& s) { return s.Width > 0 && s.Height > 0; }

// A window or full-screen size is usable when it fits on some monitor: a
// hand-edited size beyond every screen would only cost memory.
bool FitsAMonitor(const DisplaySettings::Size& s, const MonitorList& list) {
    if (!Positive(s)) return false;
    for (const MonitorInfo& m : list.monitors)
        if (s.Width <= m.sizeRect.right && s.Height <= m.sizeRect.bottom) return true;
    return false;
}
}  // namespace

void SaneDisplaySizes(DisplaySettings& display) {
    MonitorList list;
    EnumMonitors(list);
    if (!FitsAMonitor(display.Size_Window, list)) {
        // What the dialog would offer: the stored size step, when it fits.
        DisplaySettings::Size step{800, 600};
        // Only steps 1 to 400 are looked up; any other stored value leaves 800 x 600 standing.
        if (display.DisplayMode_Window > 0 && display.DisplayMode_Window <= 400)
            WindowSizeForStep(&step.Width, &step.Height, display.DisplayMode_Window);
        // 800 x 600 is the last resort and is taken unchecked, so there is a usable size even when
        // no monitor was found.
        display.Size_Window = FitsAMonitor(step, list) ? step : DisplaySettings::Size{800, 600};
    }
    if (!FitsAMonitor(display.Size_Full, list)) {
        Rect32 m;
        DisplaySettings::Size full{800, 600};
        // An unusable full-screen size becomes that of the chosen adapter's monitor, for example
        // 1920 x 1080.
        if (GetAdapterMonitorRect(display.Adapter, list, m)) full = {m.right - m.left, m.bottom - m.top};
        display.Size_Full = Positive(full) ? full : DisplaySettings::Size{800, 600};
    }
    const DisplaySettings::Size& b = display.BackBuffer;
    // One bad side replaces the whole size: 2048 x 5000 becomes 1024 x 1024, not 2048 x 4096.
    if (!Positive(b) || b.Width > kLargestBackBufferSide || b.Height > kLargestBackBufferSide)
        display.BackBuffer = {1024, 1024};
}

void WindowedPosition(int32_t adapter, int32_t w, int32_t h, int32_t& x, int32_t& y) {
    x = g_settings.values[kWndPosX];
    y = g_settings.values[kWndPosY];
    // The saved place holds as long as the window would touch some monitor; otherwise, as when a
    // second screen is gone, it is centred so that it can be reached.
    if (!RectMeetsAnyMonitor(x, y, w, h)) CenterOnAdapterMonitor(adapter, w, h, x, y);
}

int CreateMainWindow(const DisplaySettings& display) {
    g_shell.WindowCreated = 1;
    g_shell.FullScreenMode = g_settings.values[kDisplayMode] != 0;
    std::unique_ptr<HostWindow> window;
    const std::string title = Cp932ToUtf8(kWindowTitle);
    if (!g_shell.FullScreenMode) {
        g_shell.ClientWidth = display.Size_Window.Width;
        g_shell.ClientHeight = display.Size_Window.Height;
        int32_t x = 0, y = 0;
        WindowedPosition(display.Adapter, g_shell.ClientWidth, g_shell.ClientHeight, x, y);
        window = Windows().CreateWindow(title, x, y, g_shell.ClientWidth, g_shell.ClientHeight, false, false,
                                        display.Adapter);
    } else {
        g_shell.ClientWidth = display.Size_Full.Width;
        g_shell.ClientHeight = display.Size_Full.Height;
        MonitorList list;
        EnumMonitors(list);
        int32_t adapter = display.Adapter;
        // The stored adapter may name a monitor that is not connected now; the first one then
        // serves.
        if (adapter < 0 || uint32_t(adapter) >= list.count) adapter = 0;
        window = Windows().CreateWindow(title, 0, 0, g_shell.ClientWidth, g_shell.ClientHeight, true, SafeMode != 0,
                                        adapter);
    }
    if (!window) return 0;
    // Text input starts enabled in SDL; the game runs with the IME off.
    Windows().StopTextInput();
    g_shell.mainWindow = std::move(window);
    return 1;
}

void DestroyMainWindow() { g_shell.mainWindow.reset(); }

void ToggleFullScreen() {
    if (g_shell.WindowCreated) {
        if (Minimized()) MainWindow()->Restore();
        // While this is set, HandleMove does not store the positions the switch itself causes, and
        // HandleDisplayChange does not rebuild the device a second time.
        g_shell.ModeSwitching = 1;
        StopMovieForDeviceChange(g_movie);
        ClearAndPresent(MainWindow());
        // The old device has to go before the window changes its size and mode; the new one is
        // made on the changed window below.
        ReleaseRenderDevice();
        DisplaySettings display;
        LoadDisplaySettings(display);
        SaneDisplaySizes(display);
        // The flag still tells the mode being left, so this branch goes from full screen to a
        // window.
        if (g_shell.FullScreenMode) {
            int32_t w = display.Size_Window.Width, h = display.Size_Window.Height, x = 0, y = 0;
            WindowedPosition(display.Adapter, w, h, x, y);
            if (MainWindow()) MainWindow()->SetWindowed(x, y, w, h);
            g_shell.FullScreenMode = 0;
            // The close is only posted, so the rest of the switch still runs and leaves the sizes
            // and flags consistent.
            if (!CreateWindowedDevice(MainWindow(), 1)) Windows().PostClose();
        } else {
            if (MainWindow())
                MainWindow()->SetFullScreen(display.Adapter, display.Size_Full.Width, display.Size_Full.Height,
                                            SafeMode != 0);
            g_shell.FullScreenMode = 1;
            if (SafeMode) {
                // Only SafeMode takes a real full-screen device, at 16 bits or more; otherwise
                // full screen is a windowed device on a screen-filling window.
                if (!CreateFullScreenDevice(MainWindow(), std::max(HostDisplayBitsPerPixel(), 16), 1))
                    Windows().PostClose();
                SleepMs(1000);
            } else if (!CreateWindowedDevice(MainWindow(), 1)) {
                Windows().PostClose();
            }
        }
        g_settings.values[kDisplayMode] = g_shell.FullScreenMode;
        int32_t w = g_shell.FullScreenMode ? display.Size_Full.Width : display.Size_Window.Width;
        int32_t h = g_shell.FullScreenMode ? display.Size_Full.Height : display.Size_Window.Height;
        PlaceCursorAtCentre(w, h);
        NotifyClientSize(w, h);
        g_shell.ClientWidth = w;
        g_shell.ClientHeight = h;
        WarpCursor(w / 2, h / 2);
    }
    // No display event follows our own mode switch here, so the flag never
    // waits for one.
    g_shell.ModeSwitching = 0;
}

void RequestQuit() {
    // Set before the close is posted, so HandleClose goes straight to CloseMainWindow instead of
    // only noting the wish.
    g_shell.quitRequested = 1;
    Windows().PostClose();
}


void HandleActivate(bool active, bool minimized, uint32_t now) {
    ShellGame& game = CurrentGame();
    g_shell.WindowActive = active ? 1 : 0;
    // Kept from before the change, since the activation below needs to know whether the game had
    // been standing still.
    const int32_t oldKeepRunning = g_shell.KeepRunning;
    const bool exclusive = g_shell.FullScreenMode && SafeMode;
    const bool moviePlaying = MovieOpen(g_movie);
    const bool deactivePlay = g_settings.values[kDeactivePlay] != 0 && game.InputLock() == 0;
    // KeepRunning means going on without the focus, not running as such: it is 0 for an ordinary
    // active game too. It becomes 1 for skip or auto mode in an inactive window, or for an open
    // movie, and both need the setting and no input lock.
    if (!active && !exclusive && !moviePlaying && game.IsSkipOrAutoActive() && deactivePlay) {
        g_shell.KeepRunning = 1;
    } else if (moviePlaying && deactivePlay) {
        g_shell.KeepRunning = 1;
    } else {
        g_shell.KeepRunning = 0;
        if (moviePlaying) {
            if (active) ResumeMovie(g_movie);
            else PauseMovie(g_movie);
        }
    }
    // The sound device would mute every sound without global focus while the
    // window is not in front; the mixer's focus stands for that.
    audio::SetWindowFocused(active && !minimized);
    if (minimized) {
        game.StopSkipMode();
        // The pause starts here too, so the restore shifts the timers by the
        // span the window was minimised rather than letting them jump.
        if (!active && !g_shell.KeepRunning && !g_shell.PauseRecorded) {
            // PauseRecorded protects the first start time: a deactivation that follows the
            // minimise must not move it, or part of the pause would be lost.
            g_shell.PauseStart = now;
            g_shell.PauseRecorded = 1;
        }
        // The minimise arrives before the deactivation, when the window
        // already reads as minimised: the sounds stop here as well.
        if (!active && !deactivePlay) PauseSound();
        return;
    }
    // A click outside the client area cannot be told apart here: every
    // activation counts as one inside.
    ShowCursorNow();
    if (active) {
        if (exclusive && !CursorInClientArea()) {
            int32_t w = g_shell.ClientWidth, h = g_shell.ClientHeight;
            PlaceCursorAtCentre(w, h);
            WarpCursor(w / 2, h / 2);
        }
        // The scene timers move on by the length of the pause: stopped at 10000 and back at 13500
        // shifts them by 3500 ms. A game that kept running is not shifted, as its timers never
        // stood still.
        if (oldKeepRunning == 0 && g_shell.PauseRecorded) game.ShiftSceneTimers(now - g_shell.PauseStart);
        g_shell.PauseRecorded = 0;
        if (g_shell.FullScreenMode && !SafeMode && MainWindow()) MainWindow()->SetAlwaysOnTop(true);
    } else {
        if (g_shell.KeepRunning == 0 && !g_shell.PauseRecorded) {
            g_shell.PauseStart = now;
            g_shell.PauseRecorded = 1;
        }
        // A full-screen window kept on top would cover the program the user has switched to.
        if (g_shell.FullScreenMode && !SafeMode && MainWindow()) MainWindow()->SetAlwaysOnTop(false);
    }
    if (active) {
        RestoreLostSurfaces();
        if (!deactivePlay) ResumeSound();
    } else {
        if (g_shell.KeepRunning == 0) game.StopSkipMode();
        if (!deactivePlay) PauseSound();
        game.EndSliderDrag();
    }
}

void CloseMainWindow() {
    // The game shuts down while the window and renderer still exist.
    CurrentGame().ShutdownGame();
    std::string error;
    // A failed save is only reported; closing goes on regardless.
    if (!SaveSettingsChecked(&error)) std::fprintf(stderr, "settings not saved: %s\n", error.c_str());
    FreeImeTextField(g_imeTextField);
    // The renderer belongs to the window: it goes first.
    ReleaseRenderDevice();
    DestroyMainWindow();
    // From here on HandleClose returns at once, so a further close message cannot run the shutdown
    // twice.
    g_shell.Quitting = 1;
    Windows().PostQuit(0);  // what the window's destruction posts
}

void HandleClose(bool minimized) {
    if (g_shell.Quitting) return;
    int32_t& quit = g_shell.quitRequested;
    if (!quit) {
        // An ordinary close only raises closeRequested and leaves the window open. A minimised
        // window goes straight on to the shutdown.
        if (!minimized) {
            g_shell.closeRequested = 1;
            return;
        }
        quit = 1;
    }
    CloseMainWindow();
}

void HandleMove(int32_t x, int32_t y) {
    // Only moves of the normal window count; a full-screen or switching position would otherwise
    // replace the one WindowedPosition restores.
    if (g_shell.FullScreenMode || g_shell.ModeSwitching) return;
    PrevWndPos[0] = g_settings.values[kWndPosX];
    PrevWndPos[1] = g_settings.values[kWndPosY];
    g_settings.values[kWndPosX] = x;
    g_settings.values[kWndPosY] = y;
}

void HandleDisplayChange(int32_t bitsPerPixel) {
    // Here the change belongs to our own full-screen mode or switch, so it is used up by clearing
    // the flag and nothing is rebuilt.
    if ((g_shell.FullScreenMode && SafeMode) || g_shell.ModeSwitching) {
        g_shell.ModeSwitching = 0;
        return;
    }
    DisplaySettings display;
    LoadDisplaySettings(display);
    SaneDisplaySizes(display);
    MonitorList list;
    EnumMonitors(list);
    Rect32 m;
    if (GetAdapterMonitorRect(display.Adapter, list, m)) {
        // The full-screen size follows the monitor's new resolution and is saved at once; the
        // windowed size is left as it was.
        display.Size_Full.Width = m.right - m.left;
        display.Size_Full.Height = m.bottom - m.top;
        SaveDisplaySettings(display);
        if (g_shell.FullScreenMode) {
            g_shell.ClientWidth = display.Size_Full.Width;
            g_shell.ClientHeight = display.Size_Full.Height;
            NotifyClientSize(g_shell.ClientWidth, g_shell.ClientHeight);
        }
    }
    if (bitsPerPixel < 16) {
        Windows().PostClose();
    } else {
        if (Minimized()) MainWindow()->Restore();
        // Pairs with ReopenRememberedMovie below: the device is released and made anew between the
        // two calls.
        SuspendMovieForDeviceChange(g_movie);
        ClearAndPresent(MainWindow());
        ReleaseRenderDevice();
        if (!CreateWindowedDevice(MainWindow(), 1)) Windows().PostClose();
        ReopenRememberedMovie(g_movie);
        g_shell.RedrawRequested = 1;
    }
    g_shell.ModeSwitching = 0;
}

void HandlePaint() {
    if (g_shell.FullScreenMode && SafeMode) return;
    if (!PresentFrame(MainWindow())) {
        // A failed present may mean lost surfaces, so they are restored and the picture is asked
        // for again.
        RestoreLostSurfaces();
        g_shell.RedrawRequested = 1;
    }
}

void HandleMixerChange() {
    g_shell.RedrawRequested = CurrentGame().ConfigScreenOnSoundPage() ? 1 : 0;
}

void HandleCommand(int32_t command) {
    if (command == kCommandToggleFullScreen) ToggleFullScreen();
    else if (command == kCommandCopyMessage) CurrentGame().CopyMessageToClipboard();
}

void MainWindowProc(const WindowMessage& message) {
    switch (message.kind) {
    case WindowMessageKind::kClose: HandleClose(Minimized()); break;
    case WindowMessageKind::kSystemQuit:
        // A signal or the session's end closes at once, as a minimised
        // window does: the game still shuts down and the settings are saved.
        HandleClose(true);
        break;
    case WindowMessageKind::kMove:
        // A minimised window's position is not one to come back to, so it is not stored.
        if (!Minimized()) HandleMove(message.a, message.b);
        break;
    case WindowMessageKind::kActivate:
        HandleActivate(message.a != 0, Minimized(), NowMs());
        break;
    // Handled as a deactivation that is known to be minimised, without asking the window.
    case WindowMessageKind::kMinimized: HandleActivate(false, true, NowMs()); break;
    // What the window showed may be gone: the frame loop presents only new pictures.
    case WindowMessageKind::kPaint:
    case WindowMessageKind::kRestored: HandlePaint(); break;
    case WindowMessageKind::kDisplayChange: HandleDisplayChange(message.a); break;
    case WindowMessageKind::kCommand: HandleCommand(message.a); break;
    case WindowMessageKind::kMixerChange: HandleMixerChange(); break;
    case WindowMessageKind::kDeviceReset:
        // An inactive window waits: HandleActivate restores the surfaces when it comes back to the
        // front.
        if (g_shell.WindowActive) RestoreLostSurfaces();
        g_shell.RedrawRequested = 1;
        break;
    default: break;
    }
}

}  // namespace hs
