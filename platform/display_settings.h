// Display settings (their own key file beside the game settings) and the
// start-up display dialog.
#pragma once

#include <cstdint>
#include <string>

namespace hs {

struct DisplaySettings {
    int32_t Adapter = 0;             // monitor used in full screen
    int32_t DisplayMode_Window = 0;  // window-size step n
    struct Size {
        int32_t Width = 0;
        int32_t Height = 0;
    };
    Size Size_Full;                  // full-screen output size
    Size Size_Window;                // window client size
    int32_t FullScreen = 0;
    Size BackBuffer;                 // size of surface slot 0
    int32_t KeepAspectRatio = 0;     // aspect mode 0..3
    int32_t JoyPad = 0;              // 0 none, 1..3 key assignments
    int32_t VSync = 1;
    int32_t UnDivideTexture = 0;
    int32_t DisableDialog = 0;
    int32_t UseCV = 0;
};

// Process-wide: 1 once the dialog's safe-mode button was pressed.
extern int32_t SafeMode;

// Fills `settings` in every case; 1 when a saved configuration exists.
int32_t LoadDisplaySettings(DisplaySettings& settings);
// Writes the fifteen values; nothing in safe mode. A failure is reported on
// standard error (and gives false); the game goes on with what it has.
bool SaveDisplaySettings(const DisplaySettings& settings);

// (800 + 32 * step) x (600 + 24 * step).
void WindowSizeForStep(int32_t* width, int32_t* height, int32_t step);

// 0 go on, -1 the player cancelled. `forceDialog` is the command line's /s.
int32_t ShowStartupDialog(bool forceDialog);

// Where the key file lives (UTF-8 path), beside the game settings' key.
std::string DisplaySettingsPath();

}  // namespace hs
