// The player's settings record, loaded at start-up and written back at close.
#pragma once

#include <cstdint>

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

}  // namespace hs
