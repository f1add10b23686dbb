// Message boxes on the desktop. Without a desktop (the dummy video driver, no
// display) the text goes to standard error instead.
#pragma once

#include <string>

namespace hs {

class HostWindow;

class MessageBoxHost {
public:
    virtual ~MessageBoxHost() = default;
    // Shows caption and text (UTF-8) with an error icon or none, owned by
    // `owner` when given. Returns 1 (the only button is OK).
    virtual int Show(HostWindow* owner, bool errorIcon, const std::string& captionUtf8,
                     const std::string& textUtf8) = 0;
};

// The desktop's message boxes: GTK's, SDL's where GTK cannot start, and
// standard error when headless. A box never holds off SIGINT or SIGTERM.
MessageBoxHost& SdlMessageBoxes();
// The message boxes the program shows with: the one installed, SDL's when none is.
void SetMessageBoxHost(MessageBoxHost* host);
MessageBoxHost& MessageBoxes();

// True when no desktop can show a message box.
bool HostIsHeadless();

}  // namespace hs
