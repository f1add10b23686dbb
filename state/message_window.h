// The message window's records: its buttons and indicators with their fades,
// the face picture beside it, the flags of its showing and squeezing, and the
// pictures of the loaded skin they are drawn from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/record_sync.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "state/progress_counter.h"

namespace hs {

inline constexpr int32_t kSkinFirstSlot = 1024;
inline constexpr int32_t kSkinFrameCount = 45;  // frames 0..44; a skin with more keeps only these
inline constexpr int32_t kWindowWidth = 800;
inline constexpr int32_t kWindowHeight = 222;
inline constexpr int32_t kWindowButtonCount = 10;
inline constexpr int32_t kClickIconSlot = 2046;
inline constexpr int32_t kClickIconFrameWidth = 34;
inline constexpr int32_t kFacePictureNameSize = 16;
inline constexpr uint32_t kButtonFadeMs = 150;
inline constexpr uint32_t kIndicatorFadeMs = 250;
inline constexpr int32_t kDefaultWindowAnimationSteps = 10;

// Skin frames by role.
enum SkinFrame : int32_t {
    kFrameBase = 0,
    kFrameButtonOff = 1,      // + button index
    kFrameButtonNormal = 11,
    kFrameButtonHover = 21,
    kFrameOverlay = 34,
    kFrameNameBox = 35,       // and 36
    kFrameSkip = 37,          // 38/39 by SelSkip, 43/44 by SkipType
    kFrameAuto = 40,          // 41/42 by SelAuto
};

enum ButtonStateIndex : int32_t { kButtonOff = 0, kButtonNormal = 1, kButtonHover = 2, kButtonOn = 3 };

// Buttons by number (1..10).
enum WindowButtonNumber : int32_t {
    kButtonQuickLoad = 1,
    kButtonQuickSave,
    kButtonLoad,
    kButtonSave,
    kButtonBacklog,
    kButtonVoiceReplay,
    kButtonAuto,
    kButtonSkip,
    kButtonConfig,
    kButtonHide,
};

// One picture of a button or indicator and its fade.
struct FadeEntry {
    int32_t slot = -1;  // none: the state has no frame
    int32_t frame = -1;
    Rect rect;          // the frame's own place and size, in the window
    int32_t fadeStartAlpha = 0;
    uint32_t fadeSpan = 0;
    int32_t fadeIn = 0;
    ProgressCounter fade;
    int32_t running = 0;
};

struct WindowButton {
    int32_t state = kButtonNormal;
    FadeEntry entries[4];
};

// The pictures of the loaded skin (the choice window loads its own entry
// pictures of the same style); a long-lived object, not game state.
struct MessageWindowSkin {
    int32_t style = -1;  // -1: none loaded
    int32_t frameCount = 0;
    Rect frameRect[kSkinFrameCount] = {};
    MaskPlane frameMask[kSkinFrameCount];
    MaskPlane hitMask;                 // 800 x 222, values are button numbers
    bool Loaded() const { return style >= 0; }
    bool HasFrame(int32_t k) const { return Loaded() && k >= 0 && k < frameCount; }
};
extern MessageWindowSkin g_windowSkin;

// The face picture beside the window, 32 bytes in slot saves.
struct FacePicture {
    int32_t loaded = 0;
    int32_t drawn = 0;  // laid into slot 2035 since the window was last cleared
    char name[kFacePictureNameSize] = {};
};

// The steps of the novel page's dim: ten of a tenth.
inline constexpr int32_t kNovelPageDimSteps = 10;

// The window's game state.
struct MessageWindowState {
    int32_t shown = 0;             // the window-shown flag
    int32_t animRunning = 0;
    int32_t animOpening = 0;
    int32_t animSteps = 0;         // steps so far
    int32_t animTotal = 0;
    int32_t animEndedThisFrame = 0;
    int32_t hoveredButton = 0;     // 1..10 under the cursor (the input routing sets it), 0 none
    WindowButton buttons[kWindowButtonCount];
    FadeEntry skipIndicator;       // alpha carried by fadeStartAlpha when not running
    FadeEntry autoIndicator;
    int32_t skipIndicatorOn = 0;
    int32_t autoIndicatorOn = 0;
    FacePicture face;
    MaskPlane faceMask;
    int32_t windowNovelMode = 0;   // the novel-mode flag as it stood when the window was last shown
    // The novel page over the scene, in steps of a tenth: the player's hide
    // dims the page (its text and its dim) away to the scene and back.
    int32_t novelPageSteps = kNovelPageDimSteps;
    void Reset();
};
extern MessageWindowState g_messageWindow;

// A button's four pictures (off, normal, under the cursor, on) from the
// loaded skin, no fade running.
void InitWindowButton(int32_t index);
// The face is laid into slot 2035 again before it is next drawn (the screen
// under it changed).
inline void MarkFaceForRedraw() { g_messageWindow.face.drawn = 0; }
// The novel page stands whole over the scene at once, without the steps of
// the player's hide: what a load, the title or a switch of mode shows next
// never fades in, nor stays dimmed.
inline void StandNovelPageWhole() { g_messageWindow.novelPageSteps = kNovelPageDimSteps; }

// The face record as slot saves keep it, and back (the name is always ended).
void Sync(RecordSync& io, FacePicture& f);

}  // namespace hs
