// The program's window, its message queue, displays and cursors behind one
// interface; SDL is the real desktop. Engine code sees no SDL type.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hs {

struct HostRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One entry per display, in the system's order.
struct HostDisplay {
    HostRect bounds;        // virtual-screen coordinates
    HostRect usableBounds;  // the work area
    std::string nameUtf8;   // may be empty
};
// The display depth in bits per pixel; the host always reports 32.
int HostDisplayBitsPerPixel();

// The program's one window.
class HostWindow {
public:
    virtual ~HostWindow() = default;
    virtual void* native() const = 0;  // the SDL_Window; null where there is none
    virtual void Show() = 0;
    virtual bool IsMinimized() const = 0;
    virtual void Restore() = 0;
    virtual void Minimize() = 0;
    virtual bool HasInputFocus() const = 0;
    // Switches to window mode at client position x, y and client size w x h.
    virtual bool SetWindowed(int x, int y, int w, int h) = 0;
    // Switches to full screen on display `display` at w x h.
    virtual bool SetFullScreen(int display, int w, int h, bool exclusive) = 0;
    virtual void SetAlwaysOnTop(bool onTop) = 0;
    virtual void GetPosition(int& x, int& y) const = 0;
    // Frame sizes around the client area (0 where the system does not say).
    virtual void GetBorders(int& top, int& left, int& bottom, int& right) const = 0;
    virtual void WarpMouse(int clientX, int clientY) = 0;
    // The pointer in client coordinates, as the window's own pointer events
    // place it; also when it is outside the window (past its edge at least).
    virtual void GetMouseClientPosition(int& x, int& y) const = 0;
};

// What the pump hands to the window procedure.
enum class WindowMessageKind {
    kNone,
    kClose,          // the close button, or a close posted by the program
    kQuit,           // posted quit: ends the frame loop; `a` is the exit code
    kSystemQuit,     // SIGINT/SIGTERM or the session ending: closes at once
    kMove,           // a, b: new client position
    kActivate,       // a: 1 active, 0 inactive
    kMinimized,
    kRestored,
    kPaint,
    kDisplayChange,  // a: bits per pixel
    kCommand,        // a: accelerator command (40001 F5, 40002 C)
    kMixerChange,    // the system mixer changed
    kDeviceReset,    // the renderer lost its targets or device
    kOther,
};

struct WindowMessage {
    WindowMessageKind kind = WindowMessageKind::kNone;
    int32_t a = 0;
    int32_t b = 0;
};

inline constexpr int32_t kCommandToggleFullScreen = 40001;
inline constexpr int32_t kCommandCopyMessage = 40002;

class HostRenderer;
struct HostRendererOptions;

// Cursors: system arrow and hand (null where the driver has none).
enum class HostCursorKind { kArrow, kHand };

// How the video subsystem's start went. kNoDisplay: it started on a driver
// that shows nothing (no display answered) though none such was asked for;
// whatever the program then did would be seen by no one.
enum class VideoStart { kUp, kFailed, kNoDisplay };

// The desktop: video, displays, the window and its renderer, the message
// queue, cursors and text input. SDL in the program; tests put a fake here.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Starts and stops the video subsystem (the stand-in for COM set-up).
    // QuitVideo follows whatever InitVideo gave.
    virtual VideoStart InitVideo() = 0;
    virtual void QuitVideo() = 0;
    virtual std::vector<HostDisplay> EnumDisplays() = 0;
    // A hidden window with the client size w x h placed at x, y (client
    // top-left), or covering display `display` when fullScreen is set
    // (exclusive: a display mode change; else the desktop-sized pop-up).
    virtual std::unique_ptr<HostWindow> CreateWindow(const std::string& titleUtf8, int x, int y, int w, int h,
                                                     bool fullScreen, bool exclusive, int display) = 0;
    // The renderer on a window (null with the reason in `error`).
    virtual std::unique_ptr<HostRenderer> CreateRenderer(HostWindow& window, const HostRendererOptions& options,
                                                         std::string* error) = 0;
    // Takes the next queued message; false when the queue is empty.
    virtual bool PollMessage(WindowMessage& out) = 0;
    // Our own posted messages (the stand-ins for PostMessage/PostQuitMessage).
    virtual void PostClose() = 0;
    virtual void PostQuit(int code) = 0;
    virtual void PostMixerChange() = 0;
    virtual void* CreateSystemCursor(HostCursorKind kind) = 0;
    virtual void FreeCursor(void* cursor) = 0;
    virtual void SetCursor(void* cursor) = 0;
    virtual void ShowCursor(bool shown) = 0;
    // Text input (the IME) is off while the game runs.
    virtual void StopTextInput() = 0;
};

// The SDL desktop.
WindowSystem& SdlWindowSystem();
// The desktop the program runs on: the one installed (the composition root
// installs SDL's, tests a fake), SDL's when none is.
void SetWindowSystem(WindowSystem* system);
WindowSystem& Windows();

// SDL specifics for the parts of host/ that read devices, and for tests that
// run the real SDL desktop under its dummy driver.
// Every raw event is first offered to the listeners (input devices, IME),
// given as const SDL_Event*; they run on the main thread inside PollMessage.
using HostEventListener = void (*)(const void* sdlEvent, void* user);
void AddHostEventListener(HostEventListener listener, void* user);
void RemoveHostEventListener(HostEventListener listener, void* user);
// What a signal or the session's end delivers on SDL's queue.
void HostPostSystemQuit();
// Whether SDL's video driver `name` shows nothing on any screen (its dummy
// and offscreen drivers).
bool VideoDriverShowsNothing(const char* name);

}  // namespace hs
