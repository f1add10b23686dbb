// The main window: creation, the full-screen switch, and the window procedure
// with its activation, close and display-change protocols.
#pragma once

#include "host/window.h"
#include "platform/display_settings.h"

#include <cstdint>

namespace hs {

class ShellServices;

extern int32_t WindowCreated;   // the full-screen switch does nothing before it
extern int32_t ModeSwitching;   // display changes and moves are ignored meanwhile
extern int32_t InSizeMove;
extern uint32_t PauseStart;     // when the game was paused
extern int32_t PauseRecorded;   // PauseStart belongs to the current deactivation
extern int32_t ClientWidth;
extern int32_t ClientHeight;
extern int32_t closeRequested;  // waits for the game's confirmation

// The interpreter's quit flag.
int32_t& QuitRequestedFlag();

// Replaces window, full-screen and back-buffer sizes the display settings
// cannot be shown at (missing values read as 0): the window takes the size of
// its size step (800 x 600 when that is off range too), full screen the
// adapter's monitor (else 800 x 600), the back buffer 1024 x 1024 as the
// start-up dialog stores it.
void SaneDisplaySizes(DisplaySettings& display);

// Creates the window as the display settings and DisplayMode say: sets
// WindowCreated and FullScreenMode. 1 / 0.
int CreateMainWindow(const DisplaySettings& display);
// The client position of an outer w x h window: WndPos, or centred on the
// adapter's monitor when it would meet no monitor.
void WindowedPosition(int32_t adapter, int32_t w, int32_t h, int32_t& x, int32_t& y);

// The window procedure, one message.
void MainWindowProc(ShellServices& services, const WindowMessage& message);

// Activation: active or not; minimised tells the window is minimised.
void HandleActivate(ShellServices& services, bool active, bool minimized, uint32_t now);
// WM_CLOSE. `minimized`: the window is minimised.
void HandleClose(ShellServices& services, bool minimized);
// The final close: game shutdown, settings, IME field, window, Quitting.
void CloseMainWindow(ShellServices& services);
void HandleMove(int32_t x, int32_t y);
void HandleDisplayChange(ShellServices& services, int32_t bitsPerPixel);
void HandlePaint(ShellServices& services);
void HandleMixerChange(ShellServices& services);
void HandleCommand(ShellServices& services, int32_t command);

// F5 and the configuration screen.
void ToggleFullScreen(ShellServices& services);
// The interpreter's way to end the program: quit flag set, close posted.
void RequestQuit();

// The close question's stand-in until the confirmation dialog exists: a close
// request is taken as confirmed at once (as with the Dialog setting 0).
void AnswerCloseRequestAtOnce();

void ResetWindowState();

}  // namespace hs
