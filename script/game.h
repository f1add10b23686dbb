// Game start-up and shutdown: the fixed slots, system pictures, work planes,
// cleared records and long-lived objects every frame relies on, then the
// first script or the saved game named on the command line.
#pragma once

#include "platform/slot_loaders.h"
#include "platform/small_data.h"
#include "platform/system_mixer.h"
#include "script/script_file.h"
#include "script/startup_data.h"
#include "state/system_planes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hs {

class HostWindow;

// 1 on success, 0 on failure (the program then shows text 10 and ends).
int StartGame(HostWindow* mainWindow, const char* name, int32_t isSave);
// The shutdown in two halves, with the screens' own between them (run by the
// layer above): the system file, the thumbnail, the chip manager and the
// display choices; then the mixer and every remaining object and buffer.
void ShutdownGameBeforeScreens();
void ShutdownGameAfterScreens();

// The slot save a "/l" path names: the file title cut at its last dot, then
// "save<n>" (slot n) or "asave<n>" (autosave n), without regard to case.
// False when the title is neither.
bool ParseLaunchSaveName(std::string_view path, int32_t& number, int32_t& autosave);

// Slots start-up makes that have no role name elsewhere.
inline constexpr int32_t kSlotStartupFill = 2002;  // 800 x 600, filled with kStartupFillColour
inline constexpr int32_t kSlotWork2015 = 2015;     // 800 x 600
// Red 0, green 0x20, blue 0x40 as a fill word (red in the low byte).
inline constexpr uint32_t kStartupFillColour = 0x00402000;

}  // namespace hs
