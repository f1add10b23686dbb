#include "state/message_window.h"

#include <cstring>

#include "host/bytes.h"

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
        e.slot = kSkinFirstSlot + k;
        e.rect = g_windowSkin.frameRect[k];
    }
}

void WriteFacePicture(const FacePicture& f, std::vector<uint8_t>& out) {
    uint8_t b[kFacePictureSize] = {};
    StoreU32(b, uint32_t(f.loaded));
    StoreU32(b + 4, uint32_t(f.drawn));
    std::memcpy(b + 16, f.name, kFacePictureNameSize);
    out.insert(out.end(), b, b + kFacePictureSize);
}

bool ReadFacePicture(const uint8_t* data, size_t size, FacePicture& f) {
    if (!data || size < kFacePictureSize) return false;
    FacePicture r;
    r.loaded = int32_t(LoadU32(data));
    r.drawn = int32_t(LoadU32(data + 4));
    std::memcpy(r.name, data + 16, kFacePictureNameSize);
    r.name[kFacePictureNameSize - 1] = 0;  // a save may hold sixteen bytes without an end
    f = r;
    return true;
}

}  // namespace hs
