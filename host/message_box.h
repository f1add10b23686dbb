// Message boxes on the desktop. Without a desktop (the dummy video driver, no
// display) the text goes to standard error instead.
#pragma once

#include <string>

namespace hs {

class HostWindow;

// Shows caption and text (UTF-8) with an error icon or none, owned by `owner`
// when given. Returns 1 (the only button is OK).
int HostShowMessageBox(HostWindow* owner, bool errorIcon, const std::string& captionUtf8,
                       const std::string& textUtf8);

// True when no desktop can show a message box.
bool HostIsHeadless();

}  // namespace hs
