/*
 * Holds the global window state and loaded skin, and syncs the face record with saves. A reset
 * clears the state, then looks up each button's pictures in the skin, so the skin must be loaded
 * beforehand.
 */
#include "state/message_window.h"

#include <cstring>

#include "host/record_sync.h"

namespace hs {

MessageWindowSkin g_windowSkin;
MessageWindowState g_messageWindow;

namespace {

// Skin frames of each button state (off, normal, under the cursor, on).
constexpr int32_t ButtonFrame(int32_t index, int32_t state) {
    switch (state) {
    case kButtonOff: return kFrameButtonOff + index;
    case kButtonNormal: return kFrameButtonNormal + index;
    case kButtonHover: return kFrameButtonHover + index;
    // Just three buttons have an "on" picture, so index 6 gives 32 and index 2 gives -1, which
    // HasFrame refuses.
    default: return index == 1 ? 31 : index == 6 ? 32 : index == 7 ? 33 : -1;
    }
}

}  // namespace

void MessageWindowState::Reset() {
    *this = MessageWindowState();
    for (int32_t i = 0; i < kWindowButtonCount; ++i) InitWindowButton(i);
}

void InitWindowButton(int32_t index) {
    if (index < 0 || index >= kWindowButtonCount) return;
    WindowButton& b = g_messageWindow.buttons[index];
    b = WindowButton();
    for (int32_t s = 0; s < 4; ++s) {
        FadeEntry& e = b.entries[s];
        const int32_t k = ButtonFrame(index, s);
        if (!g_windowSkin.HasFrame(k)) continue;
        e.frame = k;
        // Index 2 under the cursor: frame 23, slot 1047.
        e.slot = kSkinFirstSlot + k;
        e.rect = g_windowSkin.frameRect[k];
    }
}

void Sync(RecordSync& io, FacePicture& f) {
    io.Field(f.loaded);
    io.Field(f.drawn);
    io.Zeros(8);
    io.Text(f.name);  // a save may hold sixteen bytes without an end
}

}  // namespace hs
