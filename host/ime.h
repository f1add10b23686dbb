// The input method as the host sees it: SDL text input, switched off while
// the game runs, and its editing and input events in host terms. No SDL type
// appears here.
#pragma once

#include <cstdint>
#include <string>

namespace hs {

// Keys that the text field edits with.
enum class HostImeKey : int32_t {
    kOther, kBackspace, kDelete, kReturn, kEscape, kEnd, kHome, kLeft, kRight,
};

struct HostImeEvent {
    enum Kind {
        kKeyDown,      // key
        kTextEditing,  // textUtf8: the composition ("" when it ended); start, length: the selection in characters
        kTextInput,    // textUtf8: committed text
    };
    Kind kind = kKeyDown;
    HostImeKey key = HostImeKey::kOther;
    std::string textUtf8;
    int32_t start = 0;
    int32_t length = 0;
};

// One receiver of the IME events, called on the main thread from the
// window's pump (nullptr stops them).
using HostImeListener = void (*)(const HostImeEvent& event, void* user);
void SetHostImeListener(HostImeListener listener, void* user);

struct HostImeStatus {
    bool open = false;      // text input is on
    bool capsLock = false;
    bool kanaLock = false;  // no such lock is reported here
};
HostImeStatus ReadHostImeStatus();

// Text input on and off (off: the input method takes no keys).
void HostSetTextInput(bool on);


}  // namespace hs
