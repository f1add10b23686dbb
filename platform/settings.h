// The player's settings record, loaded at start-up and written back at close.
#pragma once

#include "host/paths.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hs {

// Index of each value in GameSettings::values.
enum SettingIndex : int {
    kVolume = 0,        // 21 sound groups, 0..1000
    kVolumeCount = 21,
    kMsgSpeed = 21,
    kAutoMsg = 22,
    kMsgAlpha = 23,
    kSkipType = 24,
    kRButtonMode = 25,
    kSelSkip = 26,
    kSelAuto = 27,
    kUseDefaultFont = 28,
    kUseFilt = 29,
    kAutoSkip = 30,
    kDisplayMode = 31,
    kMute = 32,         // 21 mute flags, same order as kVolume
    kFontEdge = 53,
    kJoyPad = 54,       // copied from the display settings at load
    kEffectSkip = 55,
    kDeactivePlay = 56,
    kDisablePan = 57,
    kVoiceSkip = 58,
    kCursorHide = 59,
    kSkipIcon = 60,
    kDialog = 61,
    kDisableCursor = 62,
    kDisableQuick = 63,
    kSimpleWindow = 64,
    kD3DTex16 = 65,
    kD3DDisableTnL = 66,
    kWndPosX = 67,
    kWndPosY = 68,
    kSettingValueCount = 69,
};

struct GameSettings {
    int32_t InstallType = 0;
    int32_t values[kSettingValueCount] = {};
    int32_t MsgPos[2] = {};
    char FontName[1024] = {};
    char SpecialFontName[1024] = {};
    char InstallDir[260] = {};  // CP932, the engine's working folder
    char InstallSrc[260] = {};
    int32_t SysVoice = 0;
};

// The one settings record of the program.
extern GameSettings g_settings;

// Shell fields beside the record.
extern int32_t MsgPosBase[2];         // MsgPos as loaded; resets restore MsgPos from it
extern int32_t PrevWndPos[2];         // the window position before the last move
extern char SaveFileExtension[256];   // CP932, "HOLLOW\x81\xF5SIGNALSave-Yolvane"
extern char SaveFolder[260];          // CP932 engine path of the saved games

// The game-settings key below "software\" (must exist: the installer makes it).
inline constexpr char kSettingsSubkey[] = "Yolvane\\HOLLOWSIGNAL";
inline constexpr char kDisplaySettingsSubkey[] = "Yolvane\\HOLLOWSIGNAL_Disp";

// Reads the settings key into g_settings. `adapter` and `joyPad` come from the
// display settings: the monitor a missing window position is centred on, and
// the value copied into values[kJoyPad]. Returns 1, or 0 when the key cannot
// be opened (`there`: what stood in its file's place).
int LoadSettings(int32_t adapter, int32_t joyPad, StandingThing* there = nullptr);
// Writes the 28 values the player can change, merged with everything else the
// key holds, in one replace. Returns 1 (as before, a key that cannot be opened
// is not written; the failure is reported on standard error).
int SaveSettings();
// The same, telling whether the file was written.
bool SaveSettingsChecked(std::string* error = nullptr);

// 2 while the script's input lock is on, else MsgSpeed.
int32_t GetEffectiveMsgSpeed(int32_t inputLock);
// MsgPos with x above 0 replaced by 0 and y above 378 by 378.
void GetMessageWindowPos(int32_t& x, int32_t& y);
// At start, while this copy of the game holds the instance lock (no other
// copy writes the game's files then): removes from `folder` the temporary
// files of `names` that writes cut off by a kill left there, and nothing
// else (RemoveLeftoverTemporaries); each one removed is said on the error
// output.
void RemoveLeftoverFiles(const std::string& folder, const std::vector<std::string>& names, NameCase letterCase);
// The same for the two settings files, in the settings folder.
void RemoveLeftoverSettingsFiles();

// Sets SaveFolder (created when missing) and SaveFileExtension.
void PrepareSaveFolder();
// SaveFolder as a UTF-8 file-system path.
std::string SaveFolderPath();

// Value names of the key, as the installer and the store use them.
inline constexpr const char* kWrittenSettingNames[28] = {
    "AutoSkip", "DisplayMode", "WndPos", "Volume", "Mute", "MsgSpeed", "FontEdge",
    "EffectSkip", "FontName", "SpecialFontName", "AutoMsg", "SkipType", "UseFilt",
    "RButtonMode", "DeactivePlay", "DisableCursor", "DisableQuick", "DisablePan",
    "UseDefaultFont", "MsgAlpha", "SelSkip", "SelAuto", "VoiceSkip", "CursorHide",
    "SkipIcon", "Dialog", "SysVoice", "SimpleWindow"};

static_assert(sizeof(GameSettings) == 4 + 69 * 4 + 8 + 1024 + 1024 + 260 + 260 + 4,
              "GameSettings keeps its field layout");

}  // namespace hs
