// The program's one window, its event pump, displays, cursors and clipboard,
// over SDL. Engine code sees no SDL type: native handles are void*.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hs {

struct HostRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Starts and stops the video subsystem (the stand-in for COM set-up).
bool HostInitVideo();
void HostQuitVideo();

// One entry per display, in the system's order.
struct HostDisplay {
    HostRect bounds;        // virtual-screen coordinates
    HostRect usableBounds;  // the work area
    std::string nameUtf8;   // may be empty
};
std::vector<HostDisplay> HostEnumDisplays();
// The display depth in bits per pixel; the host always reports 32.
int HostDisplayBitsPerPixel();

class HostWindow {
public:
    // A hidden window with the client size w x h placed at x, y (client
    // top-left), or covering display `display` when fullScreen is set
    // (exclusive: a display mode change; else the desktop-sized pop-up).
    static std::unique_ptr<HostWindow> Create(const std::string& titleUtf8, int x, int y, int w, int h,
                                              bool fullScreen, bool exclusive, int display);
    ~HostWindow();

    void* native() const { return window_; }  // the SDL_Window
    uint32_t id() const { return id_; }

    void Show();
    bool IsMinimized() const;
    void Restore();
    bool HasInputFocus() const;
    // Switches to window mode at client position x, y and client size w x h.
    bool SetWindowed(int x, int y, int w, int h);
    // Switches to full screen on display `display` at w x h.
    bool SetFullScreen(int display, int w, int h, bool exclusive);
    void SetAlwaysOnTop(bool onTop);
    void GetPosition(int& x, int& y) const;
    // Frame sizes around the client area (0 where the system does not say).
    void GetBorders(int& top, int& left, int& bottom, int& right) const;
    void WarpMouse(int clientX, int clientY);
    // The pointer in client coordinates, also when it is outside the window.
    void GetMouseClientPosition(int& x, int& y) const;

private:
    HostWindow() = default;
    void* window_ = nullptr;
    uint32_t id_ = 0;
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

// Takes the next queued event. Every raw event is first offered to the
// listeners (input devices, IME); the result is then what the window
// procedure must handle. False when the queue is empty.
bool HostPollMessage(WindowMessage& out);

// Raw SDL events (given as const SDL_Event*) for the host parts that read
// devices. Listeners run on the main thread inside HostPollMessage.
using HostEventListener = void (*)(const void* sdlEvent, void* user);
void AddHostEventListener(HostEventListener listener, void* user);
void RemoveHostEventListener(HostEventListener listener, void* user);

// Our own posted messages (the stand-ins for PostMessage/PostQuitMessage).
void HostPostClose();
void HostPostQuit(int code);
void HostPostMixerChange();
// What a signal or the session's end delivers (tests use it).
void HostPostSystemQuit();

// Cursors: system arrow and hand (null where the driver has none).
enum class HostCursorKind { kArrow, kHand };
void* HostCreateSystemCursor(HostCursorKind kind);
void HostFreeCursor(void* cursor);
void HostSetCursor(void* cursor);
void HostShowCursor(bool shown);

// The clipboard takes UTF-8.
bool HostSetClipboardText(const std::string& utf8);

// Text input (the IME) is off while the game runs.
void HostStopTextInput();

}  // namespace hs
