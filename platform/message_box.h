// The one routine through which every message of the program is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace hs {

class HostWindow;

// Message-box types the program uses.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr int IDOK = 1;

// One shown message, as the program asked for it (CP932 caption and text).
struct MessageBoxRecord {
    HostWindow* owner = nullptr;
    uint32_t type = 0;
    std::string caption;
    std::string text;  // the expanded format, ending in CR LF
};

// Expands `format` (printf rules) into at most 253 bytes, adds CR LF and shows
// it under `caption`. Returns the button pressed (IDOK).
int ShowMessageBox(HostWindow* owner, uint32_t type, const char* caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The shell's own messages: string-table text n under the window title with
// the stop icon.
int ShowShellMessage(HostWindow* owner, int textId);

// Tests install a hook that receives every message instead of the desktop;
// an empty function removes it.
using MessageBoxHook = std::function<int(const MessageBoxRecord&)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace hs
