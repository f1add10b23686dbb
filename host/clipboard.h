// The desktop's clipboard, one line of text at a time.
#pragma once

#include <string>

namespace hs {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool SetText(const std::string& utf8) = 0;
};

Clipboard& SdlClipboard();
// The clipboard the program writes to: the one installed, SDL's when none is.
void SetClipboard(Clipboard* clipboard);
Clipboard& CurrentClipboard();

}  // namespace hs
