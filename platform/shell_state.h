// The shell's record: the window, the flags through which the window
// procedure and the game talk, and this frame's button records.
#pragma once

#include "platform/input.h"

#include <cstdint>
#include <memory>

namespace hs {

class HostWindow;

struct ShellState {
    int32_t WindowActive = 1;
    int32_t KeepRunning = 0;      // the game goes on while inactive
    int32_t RedrawRequested = 0;  // run the frame work once while inactive
    int32_t Quitting = 0;         // the window is gone; the loop only pumps
    int32_t FullScreenMode = 0;
    int32_t closeRequested = 0;   // a close waits for the game's confirmation
    int32_t quitRequested = 0;    // the program has started to quit: the next close ends it
    int32_t WindowCreated = 0;    // the full-screen switch does nothing before it
    int32_t ModeSwitching = 0;    // display changes and moves are ignored meanwhile
    int32_t InSizeMove = 0;
    uint32_t PauseStart = 0;      // when the game was paused
    int32_t PauseRecorded = 0;    // PauseStart belongs to the current deactivation
    int32_t ClientWidth = 0;
    int32_t ClientHeight = 0;
    bool videoUp = false;
    bool noDisplay = false;       // video started where no display answered
    std::unique_ptr<HostWindow> mainWindow;  // null until created and after destroyed
    ButtonState keyboardState;    // this frame's keyboard record
    ButtonState joypadState;      // this frame's joypad record

    ShellState();
    ~ShellState();
    ShellState& operator=(ShellState&&) noexcept;
    // Back to the start: the window (if any) is destroyed.
    void Reset();
};

extern ShellState g_shell;

// The main window, or null.
inline HostWindow* MainWindow() { return g_shell.mainWindow.get(); }

}  // namespace hs
