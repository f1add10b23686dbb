// The program's start-up, frame loop and shutdown, and the shell services
// they call. Every call the shell makes outside itself goes through
// ShellServices, whose methods do the real work; tests override them.
#pragma once

#include "host/window.h"
#include "platform/display_settings.h"
#include "platform/input.h"
#include "platform/monitors.h"

#include <cstdint>
#include <memory>
#include <string>

namespace hs {

// Shell globals: the window procedure's protocol with the game.
extern int32_t WindowActive;     // starts at 1
extern int32_t KeepRunning;      // the game goes on while inactive
extern int32_t RedrawRequested;  // run the frame work once while inactive
extern int32_t Quitting;         // the window is gone; the loop only pumps
extern int32_t FullScreenMode;
extern HostWindow* g_mainWindow;      // null until created and after destroyed
extern ButtonState g_keyboardState;   // this frame's keyboard record
extern ButtonState g_joypadState;     // this frame's joypad record

inline constexpr uint32_t kFrameIntervalMs = 15;

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // --- start-up ---------------------------------------------------------
    // The single-instance lock; false when another copy runs.
    virtual bool AcquireSingleInstance();
    virtual bool InitSystem();   // stands in for COM set-up: the video subsystem
    virtual void QuitSystem();
    virtual DirectXVersion ProbeSystem();
    virtual int32_t ShowStartupDialog(bool forceDialog);  // 0 go on, -1 cancelled
    virtual void LoadDisplaySettingsInto(DisplaySettings& settings);
    virtual void CreateCursors();
    virtual void DestroyCursors();
    virtual int LoadSettings(int32_t adapter, int32_t joyPad);
    virtual bool RegisterWindowClass();
    virtual bool CreateMainWindow(const DisplaySettings& display);
    virtual void ShowMainWindow();
    virtual void DestroyMainWindow();
    virtual void CreateImeField();
    virtual void FreeImeField();
    virtual bool LocaleSupported();
    virtual int StartGame(const char* name, int32_t isSave);
    virtual void ShutdownGame();
    virtual bool SaveSettings();
    virtual void ClearMouseState();
    virtual void StartInputSampling();

    // --- devices ----------------------------------------------------------
    virtual int InitInput(bool forceFeedback);  // 1, -1 (no mouse) or 0
    virtual int CreateWindowedDevice(int32_t restore);
    virtual int CreateFullScreenDevice(int32_t depth, int32_t restore);
    virtual int CreateSoundManager(int32_t globalFocus);  // the manager's error code
    virtual void StopMovie();
    virtual void ShutdownInput();
    virtual void ReleaseRenderDevice();
    virtual void ReleaseSoundManager();

    // --- one frame --------------------------------------------------------
    virtual void ReadInputState(ButtonState& keys, ButtonState& pad);
    virtual void ReleaseInputForInactiveFrame(ButtonState& keys, ButtonState& pad);
    // Routes this frame's input; gives back mouseInUse and forceSkip.
    virtual void DispatchFrameInput(ButtonState& keys, ButtonState& pad, uint32_t now,
                                    int32_t& mouseInUse, int32_t& forceSkip);
    virtual void TickFrame(uint32_t elapsed, uint32_t now);
    virtual void RunScript(uint32_t now, int32_t forceSkip);
    virtual void UpdateAndComposeFrame(uint32_t elapsed, uint32_t now, int32_t forceSkip);
    virtual void UpdateCursorAutoHide(uint32_t elapsed, int32_t mouseInUse);
    virtual int PresentFrame();
    virtual void AutosaveIfRequested();
    // Notices master volume or mute changes made outside the game (posts the
    // mixer-change message); once a frame.
    virtual void PollSystemMixer();
    // The message queue (our window messages).
    virtual bool PollMessage(WindowMessage& out);
    virtual void PostQuit(int code);
    virtual void PostClose();

    // --- what the window procedure calls ----------------------------------
    virtual bool IsMinimized();
    virtual bool IsMoviePlaying();
    virtual void PauseMovie();
    virtual void ResumeMovie();
    virtual bool IsSkipOrAutoActive();
    virtual void StopSkipMode();
    virtual int32_t InputLock();
    virtual void ShiftSceneTimers(uint32_t span);
    virtual void SetTopmost(bool topmost);
    virtual int RestoreLostSurfaces();
    virtual void PauseAllSounds(int pause);
    virtual void EndSliderDrag();
    virtual void ShowCursorNow();
    virtual bool CursorInClientArea();
    virtual void CopyMessageToClipboard();
    virtual bool ConfigScreenOnSoundPage();  // sets its redraw flag when true
    virtual void SaveDisplaySettingsFrom(const DisplaySettings& settings);
    virtual void ClearAndPresent();
    virtual void SuspendMovie();   // remembers the time of a playing movie
    virtual void ReopenMovie();    // opens it again there and starts it (once)
    virtual void NotifyClientSize(int32_t w, int32_t h);
    virtual bool MapClientToGame(int32_t& x, int32_t& y);  // false without a geometry
    virtual void WarpCursor(int32_t clientX, int32_t clientY);
    virtual void RestoreWindow();
    virtual bool SetWindowedMode(int32_t x, int32_t y, int32_t w, int32_t h);
    virtual bool SetFullScreenMode(int32_t display, int32_t w, int32_t h, bool exclusive);
    virtual void SleepMs(uint32_t ms);
};

// The services the program runs with (the real ones unless a test set others).
ShellServices& Services();
void SetServices(ShellServices* services);  // nullptr: the real ones

// The program: start-up, frame loop and shutdown. Exit code: 0 after any
// start-up failure or a second instance, else the quit message's code.
int WinMain(const char* commandLine, ShellServices& services);

// 1 to go on, 0 to stop (the message was shown).
int CheckStartupRequirements(ShellServices& services);
// 0 when input, graphics and sound came up; 3 input, 1 graphics, 2 sound failed.
int InitDevices(ShellServices& services, int forceFeedbackPad);
void ShutdownDevices(ShellServices& services);
// 0 when the quit message was taken (its code in quitCode), else 1.
int PumpMessages(ShellServices& services, int& quitCode);

// One pass of the frame loop without the pump: input, frame work, present,
// autosave. Tests drive it directly.
void RunFramePass(ShellServices& services, uint32_t now, uint32_t elapsed);
// The loop until the quit message; returns its code.
int RunFrameLoop(ShellServices& services);

// Resets every shell global (tests; a new start).
void ResetShellState();

// Links from the game's parts back to the shell (quit, play time, the cursor
// mapping, slot reloads, the movie's re-opening); set before the game starts.
void WireShellLinks();

// A movie stopped or suspended for a device re-creation is opened again at
// its remembered time and started; nothing when none was playing then. The
// window procedure and the render device's restore both ask; the first does it.
void ReopenRememberedMovie();

}  // namespace hs
