/*
 * Moves the settings record between memory and its key, value by value under fixed names, and
 * prepares the folder for saved games. LoadSettings fills g_settings and remembers the message
 * position in MsgPosBase; saving first puts that position back, then collects the values and
 * writes them in one go when the key closes. PrepareSaveFolder may fall back on InstallDir, so the
 * settings should be loaded before it runs. Leftover temporary files are removed only under the
 * instance lock.
 */
#include "platform/settings.h"

#include "host/cp932.h"
#include "host/instance_lock.h"
#include "host/paths.h"
#include "platform/monitors.h"
#include "platform/settings_key.h"
#include "resources/names.h"

#include <cstdio>
#include <cstring>

namespace hs {

GameSettings g_settings;
int32_t MsgPosBase[2] = {};
int32_t PrevWndPos[2] = {};
char SaveFileExtension[256] = {};
char SaveFolder[260] = {};

namespace {

// Empty until PrepareSaveFolder has run.
std::string g_saveFolderUtf8;

// A single int32 value of the record by its index.
struct NamedValue {
    const char* name;
    // From 0 up an index into GameSettings::values; the codes -1 to -6 stand for fields outside
    // that array, which ReadValue tells apart.
    int index;
    // Used only with an index from 0 up; the other fields are bounded by their own size.
    int count;  // ints
};

// The values after "WndPos", in the order they are read.
constexpr NamedValue kReadLater[] = {
    {"Volume", kVolume, kVolumeCount}, {"Mute", kMute, kVolumeCount},
    {"MsgPos", -1, 2},  // the record's own field
    {"MsgSpeed", kMsgSpeed, 1}, {"FontEdge", kFontEdge, 1}, {"EffectSkip", kEffectSkip, 1},
    {"FontName", -2, 0}, {"SpecialFontName", -3, 0}, {"InstallDir", -4, 0}, {"InstallSrc", -5, 0},
    {"AutoMsg", kAutoMsg, 1}, {"SkipType", kSkipType, 1}, {"UseFilt", kUseFilt, 1},
    {"RButtonMode", kRButtonMode, 1}, {"DeactivePlay", kDeactivePlay, 1},
    {"DisableCursor", kDisableCursor, 1}, {"DisableQuick", kDisableQuick, 1},
    {"D3D.Tex16", kD3DTex16, 1}, {"D3D.DisableTnL", kD3DDisableTnL, 1},
    {"DisablePan", kDisablePan, 1}, {"MsgAlpha", kMsgAlpha, 1}, {"SelSkip", kSelSkip, 1},
    {"SelAuto", kSelAuto, 1}, {"UseDefaultFont", kUseDefaultFont, 1}, {"VoiceSkip", kVoiceSkip, 1},
    {"CursorHide", kCursorHide, 1}, {"SkipIcon", kSkipIcon, 1}, {"Dialog", kDialog, 1},
    {"SysVoice", -6, 1}, {"SimpleWindow", kSimpleWindow, 1},
};

// Carries the array's size along with the pointer, since sizeof on a bare char pointer would not
// give it.
struct TextField {
    char* field;
    size_t size;
};

// The default stands for code -5. A further text code needs its own case, or its value would land
// in InstallSrc.
TextField TextFieldOf(int code) {
    switch (code) {
    case -2: return {g_settings.FontName, sizeof g_settings.FontName};
    case -3: return {g_settings.SpecialFontName, sizeof g_settings.SpecialFontName};
    case -4: return {g_settings.InstallDir, sizeof g_settings.InstallDir};
    default: return {g_settings.InstallSrc, sizeof g_settings.InstallSrc};
    }
}

// A value that is missing or longer than its field leaves the field as it was. A shorter one
// overwrites only its own bytes: 4 bytes under "Volume" set the first group and leave the other
// 20.
void ReadValue(const SettingsKey& key, const NamedValue& v) {
    if (v.index >= 0) {
        key.Query(v.name, &g_settings.values[v.index], size_t(v.count) * 4);
    } else if (v.index == -1) {
        key.Query(v.name, g_settings.MsgPos, sizeof g_settings.MsgPos);
    } else if (v.index == -6) {
        key.Query(v.name, &g_settings.SysVoice, sizeof g_settings.SysVoice);
    } else {
        TextField t = TextFieldOf(v.index);
        key.QueryString(v.name, t.field, t.size);
    }
}

// Stores each value as four bytes, lowest first, whatever the machine's byte order: 800 becomes 20
// 03 00 00 in hex. The buffer holds kVolumeCount values, so count must not exceed 21.
void WriteInts(SettingsKey& key, const char* name, const int32_t* p, int count) {
    uint8_t bytes[kVolumeCount * 4];
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = uint8_t(uint32_t(p[i]) >> (8 * b));
    key.SetBinary(name, bytes, size_t(count) * 4);
}

// Field contents are terminated before they are written.
std::string Terminated(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

// When the key cannot be opened the record stays untouched, MsgPosBase and the joypad value
// included. The file is not created here.
int LoadSettings(int32_t adapter, int32_t joyPad, StandingThing* there) {
    auto key = SettingsKey::Open(kSettingsSubkey, nullptr, there);
    if (!key) return 0;
    key->Query("InstallType", &g_settings.InstallType, 4);
    key->Query("AutoSkip", &g_settings.values[kAutoSkip], 4);
    key->Query("DisplayMode", &g_settings.values[kDisplayMode], 4);
    // The 8 bytes fill kWndPosX and kWndPosY together, so these two indexes must stay neighbours;
    // saving relies on the same.
    if (!key->Query("WndPos", &g_settings.values[kWndPosX], 8)) {
        // The client area is where the window is placed here, so the outer
        // size of an 800 x 600 window is its client size.
        CenterOnAdapterMonitor(adapter, 800, 600, g_settings.values[kWndPosX], g_settings.values[kWndPosY]);
    }
    for (const NamedValue& v : kReadLater) ReadValue(*key, v);
    // Not one of the key's values: it comes from the caller at each load, and saving leaves it
    // out.
    g_settings.values[kJoyPad] = joyPad;
    // Nothing was set on the key, so closing it writes no file.
    key->Close();
    MsgPosBase[0] = g_settings.MsgPos[0];
    MsgPosBase[1] = g_settings.MsgPos[1];
    return 1;
}

// The setters only gather changes in memory. Closing merges them into the file as it stands then,
// so values not listed here, such as InstallDir or the D3D ones, keep what the file holds.
bool SaveSettingsChecked(std::string* error) {
    // Drops any move of the message window since the load. MsgPos is not among the values written
    // below either.
    g_settings.MsgPos[0] = MsgPosBase[0];
    g_settings.MsgPos[1] = MsgPosBase[1];
    auto key = SettingsKey::Open(kSettingsSubkey);
    if (!key) {
        if (error) *error = "the settings key " + SettingsKey::FilePath(kSettingsSubkey) + " cannot be opened";
        return false;
    }
    const int32_t* v = g_settings.values;
    WriteInts(*key, "AutoSkip", &v[kAutoSkip], 1);
    WriteInts(*key, "DisplayMode", &v[kDisplayMode], 1);
    WriteInts(*key, "WndPos", &v[kWndPosX], 2);
    WriteInts(*key, "Volume", &v[kVolume], kVolumeCount);
    WriteInts(*key, "Mute", &v[kMute], kVolumeCount);
    WriteInts(*key, "MsgSpeed", &v[kMsgSpeed], 1);
    WriteInts(*key, "FontEdge", &v[kFontEdge], 1);
    WriteInts(*key, "EffectSkip", &v[kEffectSkip], 1);
    key->SetString("FontName", Terminated(g_settings.FontName, sizeof g_settings.FontName).c_str());
    key->SetString("SpecialFontName", Terminated(g_settings.SpecialFontName, sizeof g_settings.SpecialFontName).c_str());
    WriteInts(*key, "AutoMsg", &v[kAutoMsg], 1);
    WriteInts(*key, "SkipType", &v[kSkipType], 1);
    WriteInts(*key, "UseFilt", &v[kUseFilt], 1);
    WriteInts(*key, "RButtonMode", &v[kRButtonMode], 1);
    WriteInts(*key, "DeactivePlay", &v[kDeactivePlay], 1);
    WriteInts(*key, "DisableCursor", &v[kDisableCursor], 1);
    WriteInts(*key, "DisableQuick", &v[kDisableQuick], 1);
    WriteInts(*key, "DisablePan", &v[kDisablePan], 1);
    WriteInts(*key, "UseDefaultFont", &v[kUseDefaultFont], 1);
    WriteInts(*key, "MsgAlpha", &v[kMsgAlpha], 1);
    WriteInts(*key, "SelSkip", &v[kSelSkip], 1);
    WriteInts(*key, "SelAuto", &v[kSelAuto], 1);
    WriteInts(*key, "VoiceSkip", &v[kVoiceSkip], 1);
    WriteInts(*key, "CursorHide", &v[kCursorHide], 1);
    WriteInts(*key, "SkipIcon", &v[kSkipIcon], 1);
    WriteInts(*key, "Dialog", &v[kDialog], 1);
    WriteInts(*key, "SysVoice", &g_settings.SysVoice, 1);
    WriteInts(*key, "SimpleWindow", &v[kSimpleWindow], 1);
    // The file is written only here, so this result is the result of the whole save.
    return key->Close(error);
}

// Returns 1 after a failure too; a caller that must know uses SaveSettingsChecked.
int SaveSettings() {
    std::string error;
    if (!SaveSettingsChecked(&error)) std::fprintf(stderr, "settings not saved: %s\n", error.c_str());
    return 1;
}

int32_t GetEffectiveMsgSpeed(int32_t inputLock) { return inputLock ? 2 : g_settings.values[kMsgSpeed]; }

// Each coordinate is limited on one side only: (40, 500) gives (0, 378), while (-120, 200) stays
// as it is.
void GetMessageWindowPos(int32_t& x, int32_t& y) {
    x = g_settings.MsgPos[0] > 0 ? 0 : g_settings.MsgPos[0];
    y = g_settings.MsgPos[1] > 378 ? 378 : g_settings.MsgPos[1];
}

void RemoveLeftoverFiles(const std::string& folder, const std::vector<std::string>& names, NameCase letterCase) {
    // Without the lock another copy may be in the middle of a write, and its temporary file would
    // look like a leftover.
    if (!HoldsInstanceLock()) return;
    for (const std::string& name : RemoveLeftoverTemporaries(folder, names, letterCase))
        std::fprintf(stderr, "%s/%s: removed, left by a write that was cut off\n", folder.c_str(), name.c_str());
}

void RemoveLeftoverSettingsFiles() {
    for (const char* subkey : {kSettingsSubkey, kDisplaySettingsSubkey}) {
        const std::string path = SettingsKey::FilePath(subkey);
        // FilePath joins its parts with slashes, so one is always found. A subkey a\b gives the
        // folder ending in a and the name b.reg.
        const size_t slash = path.rfind('/');
        // Written under exactly that name.
        RemoveLeftoverFiles(path.substr(0, slash), {path.substr(slash + 1)}, NameCase::kExact);
    }
}

void PrepareSaveFolder() {
    std::string folder = UserDataDir() + "/" + kMakerName;
    bool ok = MakeDirectories(folder);
    folder += "/" + Cp932ToUtf8(kWindowTitle);
    // Once the first folder has failed, the second is not tried and the fallback below takes over.
    ok = ok && MakeDirectories(folder);
    if (!ok) {
        // No user data folder: beside the game, as systems without one did.
        std::string base = ResolvePath("", g_settings.InstallDir);
        // With no resolved install folder this becomes ./savedata, relative to the working folder.
        folder = (base.empty() ? std::string(".") : base) + "/savedata";
        MakeDirectories(folder);
    }
    // The UTF-8 form is kept beside the CP932 one because CP932 cannot express every character a
    // user's folder name may contain.
    g_saveFolderUtf8 = folder;
    std::snprintf(SaveFolder, sizeof SaveFolder, "%s", Utf8ToCp932(folder).c_str());
    std::snprintf(SaveFileExtension, sizeof SaveFileExtension, "%sSave-%s", kWindowTitle, kMakerName);
}

std::string SaveFolderPath() { return g_saveFolderUtf8; }

}  // namespace hs
