#include "platform/message_box.h"

#include "host/cp932.h"
#include "host/message_box.h"
#include "platform/string_table.h"
#include "platform/work_meter.h"
#include "resources/names.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace hs {

namespace {

// The text as a message box shows it: at most 253 bytes and CR LF, UTF-8.
std::string FormatMessage(const char* format, va_list args) {
    // The text, CR LF and the terminating zero fit in 256 bytes.
    char buffer[256];
    buffer[0] = '\0';
    int n = format ? std::vsnprintf(buffer, 254, format, args) : 0;
    size_t len = n < 0 ? 0 : std::strlen(buffer);
    buffer[len] = '\r';
    buffer[len + 1] = '\n';
    buffer[len + 2] = '\0';
    return Cp932ToUtf8(buffer);
}

}  // namespace

int ShowMessageBox(HostWindow* owner, uint32_t type, const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatMessage(format, args);
    va_end(args);
    AddWork(kMessageBoxWork);
    return MessageBoxes().Show(owner, (type & MB_ICONHAND) != 0, Cp932ToUtf8(caption ? caption : ""), text);
}

void ShowNotice(HostWindow* owner, uint32_t type, const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatMessage(format, args);
    va_end(args);
    MessageBoxes().Notify(owner, (type & MB_ICONHAND) != 0, Cp932ToUtf8(caption ? caption : ""), text);
}

int ShowShellMessage(HostWindow* owner, int textId) {
    return ShowMessageBox(owner, MB_ICONHAND, kWindowTitle, "%s", GetResourceText(textId));
}

}  // namespace hs
