// The main window: creation, the full-screen switch, and the window procedure
// with its activation, close and display-change protocols.
#pragma once

#include "host/window.h"
#include "platform/display_settings.h"

#include <cstdint>

namespace hs {

// Replaces window, full-screen and back-buffer sizes the display settings
// cannot be shown at (missing values read as 0): the window takes the size of
// its size step (800 x 600 when that is off range too), full screen the
// adapter's monitor (else 800 x 600), the back buffer 1024 x 1024 as the
// start-up dialog stores it.
void SaneDisplaySizes(DisplaySettings& display);

// Creates the window as the display settings and DisplayMode say: sets
// WindowCreated and FullScreenMode. 1 / 0.
int CreateMainWindow(const DisplaySettings& display);
void DestroyMainWindow();
// The client position of an outer w x h window: WndPos, or centred on the
// adapter's monitor when it would meet no monitor.
void WindowedPosition(int32_t adapter, int32_t w, int32_t h, int32_t& x, int32_t& y);

// The window procedure, one message.
void MainWindowProc(const WindowMessage& message);

// Activation: active or not; minimised tells the window is minimised.
void HandleActivate(bool active, bool minimized, uint32_t now);
// WM_CLOSE. `minimized`: the window is minimised.
void HandleClose(bool minimized);
// The final close: game shutdown, settings, IME field, window, Quitting.
void CloseMainWindow();
void HandleMove(int32_t x, int32_t y);
void HandleDisplayChange(int32_t bitsPerPixel);
void HandlePaint();
void HandleMixerChange();
void HandleCommand(int32_t command);

// F5 and the configuration screen.
void ToggleFullScreen();
// The game's way to end the program: quit flag set, close posted.
void RequestQuit();


}  // namespace hs
