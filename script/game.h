// Game start-up and shutdown: the fixed slots, system pictures, work planes,
// cleared records and long-lived objects every frame relies on, then the
// first script or the saved game named on the command line.
#pragma once

#include "platform/slot_loaders.h"
#include "platform/small_data.h"
#include "platform/system_mixer.h"
#include "script/script_file.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hs {

class HostWindow;

// 1 on success, 0 on failure (the program then shows text 10 and ends).
int StartGame(HostWindow* mainWindow, const char* name, int32_t isSave);
void ShutdownGame();

// The slot save a "/l" path names: the file title cut at its last dot, then
// "save<n>" (slot n) or "asave<n>" (autosave n), without regard to case.
// False when the title is neither.
bool ParseLaunchSaveName(std::string_view path, int32_t& number, int32_t& autosave);

// Slots start-up makes that have no role name elsewhere.
inline constexpr int32_t kSlotStartupFill = 2002;  // 800 x 600, filled with kStartupFillColour
inline constexpr int32_t kSlotWork2015 = 2015;     // 800 x 600
// Red 0, green 0x20, blue 0x40 as a fill word (red in the low byte).
inline constexpr uint32_t kStartupFillColour = 0x00402000;

// Weather masks: the table of eight the weather reads, in start-up order.
enum WeatherMask : int32_t {
    kWeatherMaskSnow, kWeatherMaskRain, kWeatherMaskRain3, kWeatherMaskSun,
    kWeatherMaskSakuraL, kWeatherMaskSakuraM, kWeatherMaskSakuraS,
    kWeatherMaskCount = 8,
};

// The masks and work planes start-up loads and allocates; each is empty
// (plane null) before start-up and after shutdown. A mask keeps its frame's
// width and height.
struct SystemPlanes {
    MaskPlane messageWindow;   // 800 x 222, zero-filled (message text)
    MaskPlane fullScreenWork;  // 800 x 600 (transitions)
    MaskPlane ruleImage;       // "SaveEf.msk"
    MaskPlane weather[kWeatherMaskCount];
    MaskPlane sakuraWork[3];   // one work plane per sakura mask, of its size
    MaskPlane novel;           // "novel.msk"
    MaskPlane novelPage;       // 800 x 600
    MaskPlane filter;          // "tdfilt.msk", the menu backdrop's filter
    MaskPlane clickWait;       // "clkwait.msk"
    MaskPlane newMark;         // "new.msk"
    MaskPlane fog;             // "fog.msk"
    MaskPlane chatWindow;      // "chatwnd.msk"
};
extern SystemPlanes g_systemPlanes;
// The loaded system mask of that file name (any letter case); null when
// start-up has not loaded it.
const MaskPlane* FindSystemMask(std::string_view fileName);

// Long-lived objects; each null when it does not exist (before start-up,
// after shutdown, or its allocation failed).
extern ScriptTrailerTotals* g_scriptTrailerTotals;
extern TipsData* g_tipsData;
extern PanTable* g_panTable;
extern SystemMixer* g_systemMixer;

// The steps of start-up and shutdown that belong to parts of the game still
// to come. Each owner sets its step once, before StartGame; an unset step
// counts as done. Start-up steps return false when they failed.
struct GameStartupSteps {
    // Step 7: the message window's button state and the block it shares with
    // the image map zeroed, and the skin of style SimpleWindow loaded.
    std::function<bool()> loadMessageWindowSkin;
    std::function<void()> releaseMessageWindowSkin;
    // Step 11: the system-menu state and the filter-mask words zeroed.
    std::function<void()> clearSystemMenuState;
    // Step 15: the chapter title, read flags, the two counter tables and the
    // keyword states cleared (the script variables and play time are cleared
    // here), then the system file read.
    std::function<void()> clearSystemFileRecords;
    std::function<void()> readSystemFile;
    // Step 16: the records of the game not cleared here, in their order.
    std::function<void()> clearGameRecords;
    // Steps 18 and 19: the save screen's facts; the text colours.
    std::function<void()> findSaveScreenFacts;
    std::function<void()> loadTextColorTable;
    // Step 20, the long-lived objects of later parts, in their order around
    // the ones made here.
    std::function<void()> createEffectAnimPlayer;
    std::function<void()> createTicker;
    std::function<void()> createChipManager;
    std::function<void()> createGlyphCache;
    std::function<void()> addGlyphCacheFace;  // FontName, or string-table text 1
    std::function<void()> createFogEffect;
    std::function<void()> createFairyEffect;
    // Step 21.
    std::function<void()> enumerateFontFaces;
    // Loads slot save n (autosave: 1 for the autosave). 1 / 0.
    std::function<int(int32_t number, int32_t autosave)> loadGame;
    // Loads the first script by base name. 1 / 0.
    std::function<int(std::string_view name)> loadScript;
    // After the script loaded: the message window is cleared before it draws.
    std::function<void()> requestMessageClear;

    // Shutdown, in its order around what is freed here.
    std::function<void()> writeSystemFile;
    std::function<void()> freeFontsAndThumbnail;
    std::function<void()> freeSaveBlock;
    std::function<void()> destroyChipManager;
    std::function<void()> freeScreenBuffers;
    std::function<void()> destroyFairyEffect;
    std::function<void()> destroyFogEffect;
    std::function<void()> destroyGlyphCache;
    std::function<void()> destroyTicker;
    std::function<void()> destroyEffectAnimPlayer;
    // Step 9: the running game's planes and buffers (layer masks, weather
    // clips, backlog and dictionary buffers, system-menu pictures).
    std::function<void()> freeRunningGameBuffers;
};
GameStartupSteps& GetGameStartupSteps();

}  // namespace hs
