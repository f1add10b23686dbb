/*
 * Puts windows, displays, cursors and the event queue behind the WindowSystem and HostWindow
 * interfaces, using SDL. Each poll takes one SDL event, shows it to the registered listeners and
 * then translates it into a WindowMessage. Every SdlWindow is such a listener and keeps its
 * pointer position from the events that pass, so that position is only as fresh as the last poll.
 * Close, quit and mixer requests travel through the same queue as registered user events.
 * InitVideo comes before windows are made, and Windows() gives the installed system or the SDL
 * one.
 */
#include "host/window.h"

#include "host/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace hs {
namespace {

// Zero means not registered yet; SDL hands out user events from SDL_USEREVENT upwards, so a real
// base is never 0.
Uint32 g_userEventBase = 0;  // close, quit, mixer change
// Offsets from the base. kUserEventCount is the number of types to reserve and must stay last.
enum UserEvent : Uint32 { kUserClose = 0, kUserQuit = 1, kUserMixer = 2, kUserEventCount = 3 };

// Built on first use, so registration does not depend on the order in which static objects are
// constructed.
std::vector<std::pair<HostEventListener, void*>>& Listeners() {
    static std::vector<std::pair<HostEventListener, void*>> listeners;
    return listeners;
}

// Reserves the block once. When SDL has no types left it returns -1, the base stays 0 and the next
// call tries again.
Uint32 UserEventBase() {
    if (g_userEventBase == 0) {
        Uint32 base = SDL_RegisterEvents(kUserEventCount);
        if (base != Uint32(-1)) g_userEventBase = base;
    }
    return g_userEventBase;
}

// The request waits its turn behind events already queued. Without a registered base it is
// dropped.
void PushUser(UserEvent which, int code) {
    Uint32 base = UserEventBase();
    if (base == 0) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = base + which;
    e.user.code = code;
    SDL_PushEvent(&e);
}

// SDL gives a size, HostRect the far edges: x 1920 with w 1920 becomes left 1920, right 3840. The
// right and bottom edges lie just outside.
HostRect FromSdl(const SDL_Rect& r) { return HostRect{r.x, r.y, r.x + r.w, r.y + r.h}; }

// Owns its SDL window. The listener list holds the object's address, so it must stay where it was
// built until the destructor takes it off the list.
class SdlWindow final : public HostWindow {
public:
    explicit SdlWindow(SDL_Window* w) : window_(w), id_(SDL_GetWindowID(w)) {
        Listeners().emplace_back(&SdlWindow::Listener, this);
    }
    ~SdlWindow() override {
        // Unregistered first, so no event can reach the object once its window is gone.
        RemoveHostEventListener(&SdlWindow::Listener, this);
        if (window_) SDL_DestroyWindow(window_);
    }
    void* native() const override { return window_; }
    void Show() override { SDL_ShowWindow(window_); }
    bool IsMinimized() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
    void Restore() override { SDL_RestoreWindow(window_); }
    bool HasInputFocus() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

    bool SetWindowed(int x, int y, int w, int h) override {
        // Full screen is left first because the size and position below are meant for the windowed
        // state. On failure nothing else has been changed.
        if (SDL_SetWindowFullscreen(window_, 0) != 0) return false;
        SDL_SetWindowAlwaysOnTop(window_, SDL_FALSE);
        SDL_SetWindowSize(window_, w, h);
        SDL_SetWindowPosition(window_, x, y);
        SDL_ShowWindow(window_);
        return true;
    }

    // Exclusive switches the display to a mode near w x h; otherwise the window covers the desktop
    // at its present mode. A negative display means the first one.
    bool SetFullScreen(int display, int w, int h, bool exclusive) override {
        int d = std::max(display, 0);
        // SDL goes full screen on the display the window is on, so the window is moved there
        // before the switch.
        SDL_SetWindowPosition(window_, int(SDL_WINDOWPOS_UNDEFINED_DISPLAY(d)), int(SDL_WINDOWPOS_UNDEFINED_DISPLAY(d)));
        if (exclusive) {
            SDL_DisplayMode mode{}, closest{};
            mode.w = w;
            mode.h = h;
            // When no mode fits, SDL returns null and the window keeps the display mode it had.
            if (SDL_GetClosestDisplayMode(d, &mode, &closest)) SDL_SetWindowDisplayMode(window_, &closest);
        } else {
            SDL_SetWindowSize(window_, w, h);
        }
        if (SDL_SetWindowFullscreen(window_, exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return false;
        SDL_ShowWindow(window_);
        return true;
    }

    void SetAlwaysOnTop(bool onTop) override { SDL_SetWindowAlwaysOnTop(window_, onTop ? SDL_TRUE : SDL_FALSE); }
    void GetPosition(int& x, int& y) const override { SDL_GetWindowPosition(window_, &x, &y); }
    void GetBorders(int& top, int& left, int& bottom, int& right) const override {
        top = left = bottom = right = 0;
        // Zeroed again on failure, so the caller never sees values half filled in.
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    }
    void Minimize() override { SDL_MinimizeWindow(window_); }
    void WarpMouse(int clientX, int clientY) override {
        SDL_WarpMouseInWindow(window_, clientX, clientY);
        // Recorded at once, since the motion event of the warp arrives only with a later poll. A
        // target outside the client area counts as having left.
        pointer_ = {true, !Inside(clientX, clientY), clientX, clientY};
    }
    // From the window's own pointer events. The desktop's global pointer is
    // no substitute: X11 refreshes it on device motion only, so after a warp
    // by another program (a remote desktop, a tablet driver, an input tool)
    // it stays where it was while the window's events and clicks move on.
    void GetMouseClientPosition(int& x, int& y) const override {
        // The usual case: the pointer is in the window and its last event is exact.
        if (pointer_.known && !pointer_.left) {
            x = pointer_.x;
            y = pointer_.y;
            return;
        }
        if (pointer_.known && !Inside(pointer_.x, pointer_.y)) {
            // Moved outside while a button held it (the events go on).
            x = pointer_.x;
            y = pointer_.y;
            return;
        }
        // Either no event has placed the pointer yet, or it left with its last point inside. The
        // desktop position less the window's origin is tried: 500 on the desktop with the window
        // at 300 gives 200.
        int gx = 0, gy = 0, wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(window_, &wx, &wy);
        x = gx - wx;
        y = gy - wy;
        // A desktop reading outside agrees with the pointer having left, so it is used as it is.
        // With no event so far there is nothing better.
        if (!pointer_.known || !Inside(x, y)) return;
        // The window was told that the pointer left, at its edge (SDL keeps
        // the last point inside): a desktop reading inside is stale, and the
        // point just past the nearest edge stands for the pointer.
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        x = pointer_.x;
        y = pointer_.y;
        const int toLeft = x, toRight = w - 1 - x, toTop = y, toBottom = h - 1 - y;
        // In a 640 x 480 window with the last point at 637, 200 the distances are 637, 2, 200 and
        // 279, so the right edge wins and the result is 640, 200. Ties go to left, right, top,
        // then bottom.
        const int nearest = std::min(std::min(toLeft, toRight), std::min(toTop, toBottom));
        if (nearest == toLeft) x = -1;
        else if (nearest == toRight) x = w;
        else if (nearest == toTop) y = -1;
        else y = h;
    }

private:
    // The coordinates are client ones and have meaning only when known is set. WarpMouse fills the
    // fields by position, so their order matters.
    struct Pointer {
        bool known = false;  // an event of this window has placed it
        bool left = false;   // the window was told it left
        int x = 0, y = 0;
    };

    // The far edges are outside: in a window 640 wide, x 639 is inside and 640 is not.
    bool Inside(int x, int y) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return x >= 0 && y >= 0 && x < w && y < h;
    }

    // Static because the list stores plain function pointers; user is the window that registered
    // itself.
    static void Listener(const void* sdlEvent, void* user) {
        static_cast<SdlWindow*>(user)->Track(*static_cast<const SDL_Event*>(sdlEvent));
    }

    // Motion and button events move the point but do not clear left, because a drag goes on
    // sending them outside the window. Events for other windows are ignored.
    void Track(const SDL_Event& e) {
        switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.windowID != id_) return;
            pointer_.known = true;
            pointer_.x = e.motion.x;
            pointer_.y = e.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.windowID != id_) return;
            pointer_.known = true;
            pointer_.x = e.button.x;
            pointer_.y = e.button.y;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != id_) return;
            // Only the flag changes. The last point is kept, as GetMouseClientPosition needs it to
            // find the edge the pointer crossed.
            if (e.window.event == SDL_WINDOWEVENT_ENTER) pointer_.left = false;
            else if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.left = true;
            break;
        default:
            break;
        }
    }

    SDL_Window* window_;
    Uint32 id_;
    Pointer pointer_;
};

// Declared early for Sdl::PollMessage; the body follows in the second unnamed namespace.
bool PollSdlMessage(WindowMessage& out);

// Whether SDL_VIDEODRIVER (a list, as SDL reads it) names `driver`: the
// tests and tools run on the drivers that show nothing by asking for them.
bool AskedFor(const char* driver) {
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!asked) return false;
    const std::string list = asked;
    // Walks the comma-separated names, ignoring case. For "x11,dummy" it compares the text from 0
    // to 3, then from 4 to 9, and stops when start reaches 10.
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver) == 0) return true;
        start = end + 1;
    }
    return false;
}

// One line for whoever started the program where no one can see it: a
// terminal over ssh, a service.
void SayNoDisplay() {
    // Gathers the variables that are set, such as "DISPLAY=:0", to tell a display that did not
    // answer from none being named. An empty variable counts as unset.
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        named += std::string(named.empty() ? "" : ", ") + variable + "=" + value;
    }
    const std::string why =
        named.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : "none answered at " + named;
    std::fprintf(stderr,
                 "video: no display found (%s): start the game on a desktop, or give it one in DISPLAY "
                 "(e.g. DISPLAY=:0, or ssh -X)\n",
                 why.c_str());
    std::fflush(stderr);
}

// Has no fields of its own: the state is SDL's and this file's globals, so one shared instance is
// enough.
class Sdl final : public WindowSystem {
public:
    VideoStart InitVideo() override {
        // Closing the last window must reach the close protocol, never end the
        // program behind the game's back.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Keeps a full-screen window on screen when another window takes the focus.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            // The game's own message only says the graphics are missing; the
            // reason (no display, a refused connection) goes to the log.
            std::fprintf(stderr, "video: %s\n", SDL_GetError());
            return VideoStart::kFailed;
        }
        // Where no display answers, SDL falls back by itself on a driver that
        // shows nothing, and the game would play on unseen for ever.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (VideoDriverShowsNothing(driver) && !AskedFor(driver)) {
            SayNoDisplay();
            return VideoStart::kNoDisplay;
        }
        UserEventBase();
        return VideoStart::kUp;
    }

    void QuitVideo() override {
        // Forgotten together with SDL's state, so a later InitVideo reserves a new block instead
        // of using old numbers.
        g_userEventBase = 0;
        SDL_Quit();
    }

    std::vector<HostDisplay> EnumDisplays() override {
        std::vector<HostDisplay> out;
        int n = SDL_GetNumVideoDisplays();
        for (int i = 0; i < n; ++i) {
            SDL_Rect b{}, u{};
            // Stops instead of skipping, so an entry's index in the result stays equal to SDL's
            // display index, which CreateWindow and SetFullScreen take.
            if (SDL_GetDisplayBounds(i, &b) != 0) break;
            // Without a usable area, the whole display counts as usable.
            if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
            HostDisplay d;
            d.bounds = FromSdl(b);
            d.usableBounds = FromSdl(u);
            const char* name = SDL_GetDisplayName(i);
            d.nameUtf8 = name ? name : "";
            out.push_back(std::move(d));
        }
        return out;
    }

    std::unique_ptr<HostWindow> CreateWindow(const std::string& titleUtf8, int x, int y, int w, int h,
                                             bool fullScreen, bool exclusive, int display) override {
        // Created hidden; the caller shows it with Show, SetWindowed or SetFullScreen.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (fullScreen) {
            // Full screen ignores the x and y passed in and lets SDL place the window on the
            // chosen display.
            x = y = int(SDL_WINDOWPOS_UNDEFINED_DISPLAY(std::max(display, 0)));
            flags |= exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
        SDL_Window* w0 = SDL_CreateWindow(titleUtf8.c_str(), x, y, w, h, flags);
        if (!w0) return nullptr;
        if (fullScreen && exclusive) {
            SDL_DisplayMode mode{};
            mode.w = w;
            mode.h = h;
            SDL_DisplayMode closest{};
            if (SDL_GetClosestDisplayMode(std::max(display, 0), &mode, &closest)) SDL_SetWindowDisplayMode(w0, &closest);
        }
        return std::make_unique<SdlWindow>(w0);
    }

    std::unique_ptr<HostRenderer> CreateRenderer(HostWindow& window, const HostRendererOptions& options,
                                                 std::string* error) override {
        // Works on a copy, so the caller's options stay unchanged and whatever window they held is
        // replaced by this one.
        HostRendererOptions o = options;
        o.window = window.native();
        return CreateSdlRenderer(o, error);
    }

    bool PollMessage(WindowMessage& out) override { return PollSdlMessage(out); }
    void PostClose() override { PushUser(kUserClose, 0); }
    // The code comes back in the a field of the kQuit message.
    void PostQuit(int code) override { PushUser(kUserQuit, code); }
    void PostMixerChange() override { PushUser(kUserMixer, 0); }

    void* CreateSystemCursor(HostCursorKind kind) override {
        // Every kind other than kHand gets the arrow.
        return SDL_CreateSystemCursor(kind == HostCursorKind::kHand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    }
    void FreeCursor(void* cursor) override {
        if (cursor) SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
    }
    void SetCursor(void* cursor) override {
        // Null leaves the current cursor in place; hiding it is ShowCursor's task.
        if (cursor) SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
    }
    void ShowCursor(bool shown) override { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }
    void StopTextInput() override { SDL_StopTextInput(); }
};

// Not owned: whoever installs a system must keep it alive while it is installed. Null selects the
// SDL one.
WindowSystem* g_installed = nullptr;

}  // namespace

int HostDisplayBitsPerPixel() { return 32; }

WindowSystem& SdlWindowSystem() {
    static Sdl sdl;
    return sdl;
}

void SetWindowSystem(WindowSystem* system) { g_installed = system; }

WindowSystem& Windows() { return g_installed ? *g_installed : SdlWindowSystem(); }

// Adding the same pair twice makes it run twice for each event.
void AddHostEventListener(HostEventListener listener, void* user) { Listeners().emplace_back(listener, user); }

// Removes every entry with both the same function and the same user; a pair that is not listed
// changes nothing.
void RemoveHostEventListener(HostEventListener listener, void* user) {
    auto& l = Listeners();
    l.erase(std::remove(l.begin(), l.end(), std::make_pair(listener, user)), l.end());
}

namespace {
// Takes one event and returns false only when the queue is empty. Events without a translation
// still return true as kOther, so a caller can loop until false.
bool PollSdlMessage(WindowMessage& out) {
    SDL_Event e;
    if (!SDL_PollEvent(&e)) return false;
    // A copy: a listener may remove itself while the list is walked.
    auto listeners = Listeners();
    // Listeners run before translation and see every event, including those that end as kOther.
    for (auto& [fn, user] : listeners) fn(&e, user);

    out = WindowMessage{};
    out.kind = WindowMessageKind::kOther;
    Uint32 base = g_userEventBase;
    // The base is known only at run time, so these types cannot be case labels and are tested as a
    // range first.
    if (base != 0 && e.type >= base && e.type < base + kUserEventCount) {
        switch (e.type - base) {
        case kUserClose: out.kind = WindowMessageKind::kClose; break;
        case kUserQuit: out.kind = WindowMessageKind::kQuit; out.a = e.user.code; break;
        case kUserMixer: out.kind = WindowMessageKind::kMixerChange; break;
        }
        return true;
    }
    switch (e.type) {
    case SDL_QUIT: out.kind = WindowMessageKind::kSystemQuit; break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        // The window's close button and PostClose give the same message, so both take one path.
        case SDL_WINDOWEVENT_CLOSE: out.kind = WindowMessageKind::kClose; break;
        case SDL_WINDOWEVENT_MOVED:
            out.kind = WindowMessageKind::kMove;
            out.a = e.window.data1;
            out.b = e.window.data2;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = WindowMessageKind::kActivate; out.a = 1; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = WindowMessageKind::kActivate; out.a = 0; break;
        case SDL_WINDOWEVENT_MINIMIZED: out.kind = WindowMessageKind::kMinimized; break;
        case SDL_WINDOWEVENT_RESTORED: out.kind = WindowMessageKind::kRestored; break;
        case SDL_WINDOWEVENT_EXPOSED: out.kind = WindowMessageKind::kPaint; break;
        default: break;
        }
        break;
    case SDL_DISPLAYEVENT:
        out.kind = WindowMessageKind::kDisplayChange;
        out.a = HostDisplayBitsPerPixel();
        break;
    case SDL_KEYDOWN: {
        // Accelerators match only without modifiers, and a held key does not
        // toggle again and again.
        const Uint16 mods = KMOD_SHIFT | KMOD_CTRL | KMOD_ALT | KMOD_GUI;
        // Lock keys are not in the mask, so F5 still works with Caps Lock on. A key refused here
        // is reported as kOther.
        if (e.key.repeat || (e.key.keysym.mod & mods)) break;
        // Scancodes name the place of a key, so the match does not change with the keyboard
        // layout.
        if (e.key.keysym.scancode == SDL_SCANCODE_F5) {
            out.kind = WindowMessageKind::kCommand;
            out.a = kCommandToggleFullScreen;
        } else if (e.key.keysym.scancode == SDL_SCANCODE_C) {
            out.kind = WindowMessageKind::kCommand;
            out.a = kCommandCopyMessage;
        }
        break;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: out.kind = WindowMessageKind::kDeviceReset; break;
    default: break;
    }
    return true;
}

}  // namespace

// Null, as SDL gives when no driver is running, counts as false.
bool VideoDriverShowsNothing(const char* name) {
    return name && (SDL_strcasecmp(name, "dummy") == 0 || SDL_strcasecmp(name, "offscreen") == 0);
}

// Arrives as kSystemQuit, the same as a quit from the desktop, while PostQuit gives kQuit with a
// code.
void HostPostSystemQuit() {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

}  // namespace hs
