/*
 * Sends clipboard writes to the installed object, which is not owned here and must outlive its
 * use, or to a shared SDL one while none is installed.
 */
#include "host/clipboard.h"

#include <SDL.h>

namespace hs {
namespace {

class SdlClip final : public Clipboard {
public:
    bool SetText(const std::string& utf8) override { return SDL_SetClipboardText(utf8.c_str()) == 0; }
};

Clipboard* g_installed = nullptr;

}  // namespace

Clipboard& SdlClipboard() {
    static SdlClip clip;
    return clip;
}

void SetClipboard(Clipboard* clipboard) { g_installed = clipboard; }
Clipboard& CurrentClipboard() { return g_installed ? *g_installed : SdlClipboard(); }

}  // namespace hs
