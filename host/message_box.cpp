#include "host/message_box.h"

#include "host/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hs {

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
        Uint32 flags = errorIcon ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        if (SDL_ShowSimpleMessageBox(flags, captionUtf8.c_str(), textUtf8.c_str(), parent) == 0) return 1;
    }
    std::fprintf(stderr, "%s: %s", captionUtf8.c_str(), textUtf8.c_str());
    if (textUtf8.empty() || textUtf8.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
    return 1;
}

}  // namespace hs
