// The one routine through which every message of the program is shown.
#pragma once

#include <cstdint>
#include <string>

namespace hs {

class HostWindow;

// Message-box types the program uses.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr int IDOK = 1;

// Expands `format` (printf rules) into at most 253 bytes, adds CR LF and shows
// it under `caption`. Returns the button pressed (IDOK).
int ShowMessageBox(HostWindow* owner, uint32_t type, const char* caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The same message, shown without waiting for the player: the game goes on
// behind it, and a quit is never held up by it.
void ShowNotice(HostWindow* owner, uint32_t type, const char* caption, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The shell's own messages: string-table text n under the window title with
// the stop icon.
int ShowShellMessage(HostWindow* owner, int textId);

}  // namespace hs
