/*
 * Writes default values straight into the global settings record and, where a value also has a
 * live counterpart, calls the subsystem that holds it: display, fonts, sound. Old sound settings
 * are read before they are overwritten, since they decide whether the device is recreated and
 * whether music and effects restart. Without a mixer the volumes are still stored and only the
 * slides are skipped.
 */
#include "screens/settings_defaults.h"

#include <cstdint>
#include <cstring>

#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/sound_manager.h"
#include "platform/string_table.h"
#include "platform/window.h"
#include "script/slot_save.h"
#include "state/config_screen.h"
#include "state/screen_modes.h"
#include "state/script_sound.h"
#include "state/sound_channels.h"
#include "state/wait_flags.h"
#include "text/font_faces.h"
#include "text/glyph_cache.h"

namespace hs {

namespace {

int32_t& Value(int index) { return g_settings.values[index]; }
int32_t& Volume(int group) { return g_settings.values[kVolume + group]; }
int32_t& Mute(int group) { return g_settings.values[kMute + group]; }

constexpr int kThirdGroup = 20;
constexpr int32_t kDefaultMusicVolume = 600;

// FontName back to the string table's face, the face list on it.
void ResetFontName() {
    const char* face = GetResourceText(1);
    std::strncpy(g_settings.FontName, face, sizeof g_settings.FontName - 1);
    // strncpy writes no terminator when the name fills the buffer; a longer name is cut here.
    g_settings.FontName[sizeof g_settings.FontName - 1] = '\0';
    FontFaceList& list = g_fontFaceList;
    // A face missing from the list leaves the selection as it was.
    for (size_t i = 0; i < list.faces.size(); ++i)
        if (list.faces[i] == g_settings.FontName) list.selected = int32_t(i);
}

}  // namespace

void ResetSettingsToDefaults(void* /*window*/) {
    // The call toggles, so without this test a windowed game would go full screen.
    if (g_shell.FullScreenMode) ToggleFullScreen();
    if (ScreenGeometry* g = GetScreenGeometry()) {
        g->aspectMode = 0;
        UpdateScreenGeometry(*g);
    }
    Value(kEffectSkip) = 0;
    // The message window keeps the skin it has until one is chosen.
    Value(kSimpleWindow) = 0;
    Value(kCursorHide) = 0;
    Value(kRButtonMode) = 0;
    Value(kMsgSpeed) = 2;
    Value(kAutoMsg) = 7;
    Value(kSkipType) = 1;
    g_settings.SysVoice = 0;
    Value(kUseDefaultFont) = 0;
    ResetFontName();
    // Emptied only after the font name is set, so the refill follows the new face.
    ClearGlyphCache();
    AddMessageFaceToGlyphCache();
    Value(kMsgAlpha) = 7;
    Value(kSelSkip) = 0;
    Value(kSelAuto) = 0;

    const bool locked = g_waitFlags.inputLock != 0;
    // Must be worked out before the next line stores 1, or the old value would be lost.
    const bool recreated = Value(kDeactivePlay) == 0 || locked;
    Value(kDeactivePlay) = 1;
    if (recreated) RecreateSoundManager(g_soundManager, locked ? 0 : 1);

    const bool musicWasMuted = Mute(kMusicGroup) != 0;
    Mute(kMusicGroup) = 0;
    if (musicWasMuted || recreated) RestartMusic();
    Value(kDisablePan) = 0;
    const bool effectsWereMuted = Mute(kEffectGroup) != 0;
    Mute(kEffectGroup) = 0;
    if (effectsWereMuted || recreated) RestartSoundEffects();
    Mute(kThirdGroup) = 0;
    for (int g = 0; g <= 17; ++g) Mute(g) = 0;

    SoundManager* sm = g_soundManager && g_soundManager->device.mixer ? g_soundManager : nullptr;
    Volume(kMusicGroup) = kDefaultMusicVolume;
    if (sm) {
        // The balance splits the volume in tenths between two slides: at 7 they get 420 and 180,
        // together 600.
        const int32_t m = g_scriptSound.music.balance;
        sm->SlideBgmVolume(0, 0, kDefaultMusicVolume * m / 10);
        sm->SlideBgmVolume(0, 1, (10 - m) * kDefaultMusicVolume / 10);
    }
    Volume(kEffectGroup) = 1000;
    // With the group at 1000, a channel volume of 7 slides to 700.
    if (sm)
        for (int c = 0; c < kEffectChannelCount; ++c)
            sm->SlideSlotVolume(c, 0, g_soundChannels.effects[c].volume * 100);
    Volume(kThirdGroup) = 1000;
    for (int g = 0; g <= 17; ++g) Volume(g) = 1000;
    if (sm) {
        for (int channel = 0; channel < 8; ++channel) sm->SlideSlotVolume(kVoiceSlotFirst + channel, 0, 1000);
        sm->SlideSlotVolume(kSystemVoiceSlot, 0, 1000);
    }

    Value(kSkipIcon) = 1;
    Value(kDialog) = 1;
    Value(kVoiceSkip) = 0;
    Value(kDisableCursor) = 0;
    Value(kDisableQuick) = 0;
    g_screenModes.configRedraw = 1;
}

}  // namespace hs
