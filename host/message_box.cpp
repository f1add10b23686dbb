#include "host/message_box.h"

#include "host/gtk_dialog.h"
#include "host/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hs {

namespace {

// The X window behind an SDL window, or 0 (another desktop, no window).
unsigned long X11WindowOf(SDL_Window* window) {
    if (!window) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

// SDL's box, where GTK cannot show one. Its wait cannot be broken into, so
// while it is up SIGINT and SIGTERM end the program at once, as they end any
// program that does not catch them.
bool ShowSdlBox(SDL_Window* parent, bool errorIcon, const std::string& captionUtf8, const std::string& textUtf8) {
    struct sigaction byDefault{}, oldInt{}, oldTerm{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGINT, &byDefault, &oldInt);
    sigaction(SIGTERM, &byDefault, &oldTerm);
    const Uint32 flags = errorIcon ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    const bool shown = SDL_ShowSimpleMessageBox(flags, captionUtf8.c_str(), textUtf8.c_str(), parent) == 0;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    return shown;
}

}  // namespace

bool HostIsHeadless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen"))) return true;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* current = SDL_GetCurrentVideoDriver();
        if (current && (!std::strcmp(current, "dummy") || !std::strcmp(current, "offscreen"))) return true;
        return false;
    }
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return !(x && *x) && !(wl && *wl);
}

namespace {

class SdlBoxes final : public MessageBoxHost {
public:
    int Show(HostWindow* owner, bool errorIcon, const std::string& captionUtf8, const std::string& textUtf8) override;
};

MessageBoxHost* g_installed = nullptr;

}  // namespace

MessageBoxHost& SdlMessageBoxes() {
    static SdlBoxes boxes;
    return boxes;
}

void SetMessageBoxHost(MessageBoxHost* host) { g_installed = host; }
MessageBoxHost& MessageBoxes() { return g_installed ? *g_installed : SdlMessageBoxes(); }

int SdlBoxes::Show(HostWindow* owner, bool errorIcon, const std::string& captionUtf8, const std::string& textUtf8) {
    if (!HostIsHeadless()) {
        SDL_Window* parent = owner ? static_cast<SDL_Window*>(owner->native()) : nullptr;
        // GTK draws with the desktop's fonts (SDL's box on X draws with the
        // server's core fonts, which show Japanese as escape codes).
        if (HostRunGtkMessageBox(X11WindowOf(parent), errorIcon, captionUtf8, textUtf8) != kDialogNoDisplay) return 1;
        if (ShowSdlBox(parent, errorIcon, captionUtf8, textUtf8)) return 1;
    }
    std::fprintf(stderr, "%s: %s", captionUtf8.c_str(), textUtf8.c_str());
    if (textUtf8.empty() || textUtf8.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
    return 1;
}

}  // namespace hs
