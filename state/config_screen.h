// The configuration screen's record: the page it shows (kept from one opening
// to the next), the control under the mouse or the cursor, the character the
// sound page is on, the knob being dragged, and the text page's sample. Its
// open and redraw flags are the screens' (state/screen_modes.h).
#pragma once

#include <cstdint>

namespace hs {

inline constexpr int32_t kConfigPageCount = 3;  // 0 screen and system, 1 text, 2 sound

struct ConfigScreenState {
    int32_t page = 0;               // 0..2
    int32_t selectedId = 0;         // the hovered or cursor control, 0 none
    int32_t selectedCharacter = 0;  // 0..15 on the sound page
    int32_t dragging = 0;           // a knob follows the mouse while the left button is held
    int32_t dragId = 0;             // the slider whose knob is dragged
    int32_t openedByScript = 0;     // the back button is not offered
    int32_t cursorColumn = 0;
    int32_t cursorRow = 0;
    int32_t drawnId = -1;           // the selected id at the last draw

    // The text page's sample: bytes shown, whether all of it is, and the
    // 15 ms steps counted towards the next character and while it is held.
    int32_t previewBytes = 0;
    int32_t previewDone = 0;
    int32_t previewRevealSteps = 0;
    int32_t previewHoldSteps = 0;

    // The sample starts again from nothing.
    void RestartPreview() {
        previewBytes = 0;
        previewDone = 0;
        previewRevealSteps = 0;
        previewHoldSteps = 0;
    }
    void Reset() { *this = ConfigScreenState{}; }
};
extern ConfigScreenState g_configScreen;

}  // namespace hs
