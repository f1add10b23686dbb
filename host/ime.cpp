/*
 * Translates SDL key presses and text events into the engine's input-method events for one
 * listener, and reports or switches the text input state. SetHostImeListener keeps the listener
 * and hooks the translator into the host's events while one is set. Without SDL's video part the
 * status keeps its default values and the switch does nothing.
 */
#include "host/ime.h"

#include <SDL.h>

#include "host/window.h"

namespace hs {

namespace {

HostImeListener g_listener = nullptr;
void* g_user = nullptr;
bool g_registered = false;

HostImeKey KeyFromScancode(SDL_Scancode sc) {
    switch (sc) {
        case SDL_SCANCODE_BACKSPACE: return HostImeKey::kBackspace;
        case SDL_SCANCODE_DELETE: return HostImeKey::kDelete;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return HostImeKey::kReturn;
        case SDL_SCANCODE_ESCAPE: return HostImeKey::kEscape;
        case SDL_SCANCODE_END: return HostImeKey::kEnd;
        case SDL_SCANCODE_HOME: return HostImeKey::kHome;
        case SDL_SCANCODE_LEFT: return HostImeKey::kLeft;
        case SDL_SCANCODE_RIGHT: return HostImeKey::kRight;
        default: return HostImeKey::kOther;
    }
}

void Listener(const void* sdlEvent, void*) {
    if (!g_listener) return;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    HostImeEvent ev;
    switch (e.type) {
        case SDL_KEYDOWN:
            ev.kind = HostImeEvent::kKeyDown;
            // A scancode stands for the key's place on the keyboard, so the result does not depend
            // on the layout.
            ev.key = KeyFromScancode(e.key.keysym.scancode);
            break;
        case SDL_TEXTEDITING:
            ev.kind = HostImeEvent::kTextEditing;
            ev.textUtf8 = e.edit.text;
            ev.start = e.edit.start;
            ev.length = e.edit.length;
            break;
        case SDL_TEXTINPUT:
            ev.kind = HostImeEvent::kTextInput;
            ev.textUtf8 = e.text.text;
            break;
        default:
            return;
    }
    g_listener(ev, g_user);
}

}  // namespace

void SetHostImeListener(HostImeListener listener, void* user) {
    g_listener = listener;
    g_user = user;
    // The flag keeps the hook from being added twice: replacing one listener by another only swaps
    // the stored pointers. A null listener takes the hook out again.
    if (listener && !g_registered) {
        AddHostEventListener(&Listener, nullptr);
        g_registered = true;
    } else if (!listener && g_registered) {
        RemoveHostEventListener(&Listener, nullptr);
        g_registered = false;
    }
}

HostImeStatus ReadHostImeStatus() {
    HostImeStatus s;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        s.open = SDL_IsTextInputActive() == SDL_TRUE;
        s.capsLock = (SDL_GetModState() & KMOD_CAPS) != 0;
    }
    return s;
}

void HostSetTextInput(bool on) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

}  // namespace hs
