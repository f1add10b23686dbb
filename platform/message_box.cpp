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

int ShowMessageBox(HostWindow* owner, uint32_t type, const char* caption, const char* format, ...) {
    // The text, CR LF and the terminating zero fit in 256 bytes.
    char buffer[256];
    va_list args;
    va_start(args, format);
    buffer[0] = '\0';
    int n = format ? std::vsnprintf(buffer, 254, format, args) : 0;
    va_end(args);
    size_t len = n < 0 ? 0 : std::strlen(buffer);
    buffer[len] = '\r';
    buffer[len + 1] = '\n';
    buffer[len + 2] = '\0';

    AddWork(kMessageBoxWork);
    return MessageBoxes().Show(owner, (type & MB_ICONHAND) != 0, Cp932ToUtf8(caption ? caption : ""),
                               Cp932ToUtf8(buffer));
}

int ShowShellMessage(HostWindow* owner, int textId) {
    return ShowMessageBox(owner, MB_ICONHAND, kWindowTitle, "%s", GetResourceText(textId));
}

}  // namespace hs
