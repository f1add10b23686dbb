/*
 * Puts a configuration control's new value into force and answers which options are in force and
 * what a point on a slider means. CarryOutConfigControl hands a page's control id to that page's
 * handler, which writes the setting and, where sound, font or window depend on it, applies it in
 * the same call. The in-force tests read the same settings back with the same id arithmetic, so a
 * handler and its test must change together. The slider readers turn a mouse position into the
 * value the handlers take, and the knob tests work the other way, from the stored value to a box
 * of pixels. Settings, mixer and screen state are shared globals, so nothing here is held between
 * calls.
 */
#include "screens/config_settings.h"

#include <cmath>

#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/sound_manager.h"
#include "platform/system_mixer.h"
#include "platform/window.h"
#include "script/slot_save.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "state/config_screen.h"
#include "state/screen_modes.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "state/save_requests.h"
#include "state/script_sound.h"
#include "state/script_variables.h"
#include "state/sound_channels.h"
#include "state/wait_flags.h"
#include "text/font_faces.h"
#include "text/glyph_cache.h"
#include "text/message_window.h"

namespace hs {

namespace {

// Counted on the same scale as kMusicGroup and kEffectGroup: it is added to kVolume or kMute to
// find the setting.
constexpr int kThirdGroup = 20;
constexpr int32_t kVolumeStep = 100;
constexpr int32_t kVolumeTop = 1000;

// Hands out a reference, so an assignment to Value(...) writes straight into the settings; Volume
// and Mute do the same.
int32_t& Value(int index) { return g_settings.values[index]; }
int32_t& Volume(int group) { return g_settings.values[kVolume + group]; }
int32_t& Mute(int group) { return g_settings.values[kMute + group]; }

bool InputLocked() { return g_waitFlags.inputLock != 0; }

// EffectSkip and DeactivePlay count as off while the script locks the input.
int32_t EffectSkipInForce() { return InputLocked() ? 0 : Value(kEffectSkip); }
int32_t DeactivePlayInForce() { return InputLocked() ? 0 : Value(kDeactivePlay); }
int32_t AspectMode() {
    const ScreenGeometry* g = GetScreenGeometry();
    return g ? g->aspectMode : 0;
}

// Null unless there is a manager with a mixer behind it. The callers store the setting first, so a
// change made without a device is kept and just not heard.
SoundManager* Device() { return g_soundManager && g_soundManager->device.mixer ? g_soundManager : nullptr; }

// ---- Values stepped by the keys ----------------------------------------------

int32_t NextTextStep(int32_t v) { return v + 1 > 11 ? 1 : v + 1; }
// Rounds down to a ten after adding ten, so a mixer level set elsewhere falls onto the grid: 37
// gives 40, 95 gives 100, and 100 wraps to 0.
int32_t NextPercent(int32_t p) {
    const int32_t next = (p + 10) / 10 * 10;
    return next > 100 ? 0 : next;
}
// Wraps to 0 as soon as the next step would pass the top: 900 gives 1000, while 950 and 1000 both
// give 0.
int32_t NextVolume(int32_t v) { return v + kVolumeStep > kVolumeTop ? 0 : v + kVolumeStep; }
// The slider readers also return -1, for a point off the row. Passed on as a value it would be
// taken for a key step, so a caller has to drop it first.
int32_t SliderValue(int32_t value, int32_t current, int32_t (*next)(int32_t)) {
    return value == kConfigStepByKeys ? next(current) : value;
}

// ---- What the sound controls set off --------------------------------------------

void MusicOn() {
    Mute(kMusicGroup) = 0;
    RestartMusic();
}

// The volume setting stays as it is, so MusicOn comes back at the old level.
void MusicOff() {
    Mute(kMusicGroup) = 1;
    if (SoundManager* sm = Device()) {
        sm->StopBgm(0);
        sm->StopBgm(1);
    }
}

// Both tracks at once to the music volume by the script's balance.
void LevelMusic() {
    if (SoundManager* sm = Device()) {
        // A balance of 7 with a volume of 600 sends 600 * 7 / 10 = 420 to one track and 3 * 600 /
        // 10 = 180 to the other. Multiplying before dividing keeps the integer division from
        // losing the share.
        const int32_t m = g_scriptSound.music.balance;
        sm->SlideBgmVolume(0, 0, Volume(kMusicGroup) * m / 10);
        sm->SlideBgmVolume(0, 1, (10 - m) * Volume(kMusicGroup) / 10);
    }
}

void EffectsOn() {
    Mute(kEffectGroup) = 0;
    RestartSoundEffects();
}

void EffectsOff() {
    Mute(kEffectGroup) = 1;
    DeleteSoundEffectChannels();
}

// The script's five effect channels at once to their levels of the effect volume.
void LevelEffects() {
    if (SoundManager* sm = Device())
        for (int c = 0; c < kEffectChannelCount; ++c)
            sm->SlideSlotVolume(c, 0, ScriptVolume(g_soundChannels.effects[c].volume, kEffectGroup));
}

// The device keeps sounding while the window is inactive as DeactivePlay
// says (never while the input is locked); what the script plays starts again
// on the new device.
void RecreateSoundDevice() {
    // Uses the value in force, not the stored one, so the setting has to be written before this is
    // called.
    RecreateSoundManager(g_soundManager, DeactivePlayInForce());
    RestartMusic();
    // Effects that are switched off stay silent: only an unmuted group is started again.
    if (!Mute(kEffectGroup)) RestartSoundEffects();
}

void SetDisablePan(int32_t value) {
    // Choosing the value already stored touches neither the channels nor the voices.
    if (Value(kDisablePan) == value) return;
    Value(kDisablePan) = value;
    if (SoundManager* sm = Device())
        for (int c = 0; c < kEffectChannelCount; ++c) {
            const SoundEffectChannel& e = g_soundChannels.effects[c];
            // Both the script's record and the device must say the slot is playing. The channel's
            // own pan stays in the record while panning is disabled, which is how it can be put
            // back later.
            if (e.playing && sm->IsSlotPlaying(c)) sm->SetSlotPan(c, value ? 0 : e.pan);
        }
    ApplyVoicePan();
}

// Set 2 is the one the all-voices buttons work on, and the second argument is the mute state asked
// about. With some voices on and some off, neither this nor AllVoicesOff holds, so both buttons
// can be chosen.
bool AllVoicesOn() { return AreVoiceGroupsMuted(2, 0) != 0; }
bool AllVoicesOff() { return AreVoiceGroupsMuted(2, 1) != 0; }

void AllVoicesOnAgain() {
    Mute(kVoiceMasterGroup) = 0;
    for (int g = 1; g <= 16; ++g) Mute(g) = 0;
}

// ---- The font ------------------------------------------------------------------

void UseFontInForce() {
    // The old glyphs go before the face is added, and the preview starts over so that the sample
    // is drawn with the new face. The font setting must already be written.
    ClearGlyphCache();
    AddMessageFaceToGlyphCache();
    g_configScreen.RestartPreview();
}

// ---- The pages -----------------------------------------------------------------

bool CarryOutScreenPage(int32_t id) {
    switch (id) {
    case 1:
    case 2:
        // The call flips the mode rather than setting it, so it is made only when the mode
        // differs; otherwise choosing the current mode would leave it. Id 1 stands for mode 0 and
        // id 2 for mode 1.
        if (g_shell.FullScreenMode != id - 1) ToggleFullScreen();
        return true;
    case 3: case 4: case 5: case 6:
        // Ids 3 to 6 are aspect modes 0 to 3. Without a geometry nothing changes, yet the control
        // still counts as carried out.
        if (ScreenGeometry* g = GetScreenGeometry(); g && g->aspectMode != id - 3) {
            g->aspectMode = id - 3;
            UpdateScreenGeometry(*g);
        }
        return true;
    case 7:
    case 8:
        Value(kSimpleWindow) = id - 7;
        LoadMessageWindowSkin(id - 7);
        return true;
    case 9: case 10: case 11: Value(kEffectSkip) = id - 9; return true;
    // Two conventions meet on this page: here the first button of the pair stores 1 and the second
    // 0, while pairs such as 14 and 15 store 0 and then 1. ScreenOptionInForce repeats the choice
    // for each pair.
    case 12: case 13: Value(kSkipIcon) = id == 12; return true;
    case 14: case 15: Value(kDisableCursor) = id - 14; return true;
    case 16: case 17: Value(kDialog) = id == 16; return true;
    case 18: case 19: case 20: Value(kCursorHide) = id - 18; return true;
    case 21:
    case 22:
        // Written first, because RecreateSoundDevice reads it back through DeactivePlayInForce.
        Value(kDeactivePlay) = id == 21;
        RecreateSoundDevice();
        return true;
    case 23: case 24: case 25: Value(kRButtonMode) = id - 23; return true;
    default: return false;
    }
}

bool CarryOutTextPage(int32_t id, int32_t value) {
    switch (id) {
    case 1: case 2: case 3: case 4: case 5:
        // Compared with the speed in force, which can differ from the stored one. Choosing the
        // speed already in force leaves both the setting and the preview alone.
        if (GetEffectiveMsgSpeed(g_waitFlags.inputLock) != id - 1) {
            Value(kMsgSpeed) = id - 1;
            g_configScreen.RestartPreview();
        }
        return true;
    case 6: Value(kMsgAlpha) = SliderValue(value, Value(kMsgAlpha), NextTextStep); return true;
    case 7:
    case 8:
        // Id 7 stores 0, with which the font arrows are refused; id 8 stores 1, which allows them.
        // The glyph cache is rebuilt only on a real change.
        if (Value(kUseDefaultFont) != id - 7) {
            Value(kUseDefaultFont) = id - 7;
            UseFontInForce();
        }
        return true;
    case 9:
    case 10:
        // The cache is emptied before the face changes and filled after it, so glyphs of two faces
        // never mix.
        ClearGlyphCache();
        if (id == 9)
            SelectNextFontFace();
        else
            SelectPreviousFontFace();
        AddMessageFaceToGlyphCache();
        g_configScreen.RestartPreview();
        return true;
    case 11:
        Value(kSkipType) = 1;
        DropSkipAfterChoice();
        return true;
    case 12: Value(kSkipType) = 0; return true;
    case 13: Value(kAutoMsg) = SliderValue(value, Value(kAutoMsg), NextTextStep); return true;
    case 14: case 15: Value(kSelSkip) = id == 14; return true;
    case 16: case 17: Value(kSelAuto) = id == 16; return true;
    default: return false;
    }
}

bool CarryOutSoundPage(int32_t id, int32_t value) {
    ConfigScreenState& cs = g_configScreen;
    switch (id) {
    case 1:
    case 2:
        if (g_systemMixer) SetMasterMute(*g_systemMixer, id - 1);
        return true;
    case 3:
        if (g_systemMixer) {
            SetMasterMute(*g_systemMixer, 0);
            // The keys step from the level the mixer reports at this moment, since no setting of
            // this program holds it. Unmuting comes first so that the new level can be heard.
            SetMasterVolume(*g_systemMixer, SliderValue(value, MixerPercent(), NextPercent));
        }
        return true;
    case 4: MusicOn(); return true;
    case 5: MusicOff(); return true;
    case 6:
        // Moving the slider also switches the music on, but only when it was off: MusicOn restarts
        // the music, which a drag would otherwise do at each step.
        if (Mute(kMusicGroup)) MusicOn();
        Volume(kMusicGroup) = SliderValue(value, Volume(kMusicGroup), NextVolume);
        LevelMusic();
        return true;
    case 7: EffectsOn(); return true;
    case 8: EffectsOff(); return true;
    case 9:
        if (Mute(kEffectGroup)) EffectsOn();
        Volume(kEffectGroup) = SliderValue(value, Volume(kEffectGroup), NextVolume);
        LevelEffects();
        return true;
    case 10: case 11: Mute(kThirdGroup) = id - 10; return true;
    case 12:
        // Mute and volume are just stored for this group; no sound call follows, unlike for music
        // and effects.
        Mute(kThirdGroup) = 0;
        Volume(kThirdGroup) = SliderValue(value, Volume(kThirdGroup), NextVolume);
        return true;
    case 13: AllVoicesOnAgain(); return true;
    case 14:
        SetVoiceGroupsMuted(2, 1);
        StopVoice(-1);
        return true;
    case 15: SetAllVoiceVolumes(SliderValue(value, Volume(kVoiceMasterGroup), NextVolume)); return true;
    case 16: case 17: Value(kVoiceSkip) = id - 16; return true;
    case 18: case 19: SetDisablePan(id - 18); return true;
    default: break;
    }
    // One button per group that flips its mute: id 20 is group 1 and id 32 is group 13.
    if (id >= 20 && id <= 32) {
        const int group = id - 19;
        SetVoiceGroupMuted(group, Mute(group) ? 0 : 1);
        return true;
    }
    if (id >= 33 && id <= 35) {
        const int32_t set = id - 33;
        // A set that is wholly on is muted; any other state, a mixed one included, is switched on.
        SetVoiceGroupsMuted(set, AreVoiceGroupsMuted(set, 0) ? 1 : 0);
        return true;
    }
    if (id == 37) {
        // Characters count from 0 and voice groups from 1, group 0 being no character's: character
        // 4 has its volume in group 5.
        const int group = cs.selectedCharacter + 1;
        Mute(group) = 0;
        SetVoiceGroupVolume(group, SliderValue(value, Volume(group), NextVolume));
        return true;
    }
    if (id == 38) {
        // SysVoice holds the character plus one, with 0 for none, and choosing the same character
        // again clears it: character 2 stores 3, then 0. The limit to the first four characters is
        // kept by IsConfigControlSelectable, not here.
        g_settings.SysVoice = g_settings.SysVoice == cs.selectedCharacter + 1 ? 0 : cs.selectedCharacter + 1;
        return true;
    }
    if (id >= 39 && id <= 54) {
        cs.selectedCharacter = id - 39;
        return true;
    }
    // Id 36, and ids outside 1 to 54, end here and cause no redraw.
    return false;
}

// Whether a radio option is the value in force.
bool ScreenOptionInForce(int32_t id) {
    switch (id) {
    case 1: case 2: return g_shell.FullScreenMode == id - 1;
    case 3: case 4: case 5: case 6: return AspectMode() == id - 3;
    case 7: case 8: return Value(kSimpleWindow) == id - 7;
    case 9: case 10: case 11: return EffectSkipInForce() == id - 9;
    // A number is compared with a true/false result here, so the setting must be exactly 0 or 1;
    // with any other value neither button of the pair lights.
    case 12: case 13: return Value(kSkipIcon) == (id == 12);
    case 14: case 15: return Value(kDisableCursor) == id - 14;
    case 16: case 17: return Value(kDialog) == (id == 16);
    case 18: case 19: case 20: return Value(kCursorHide) == id - 18;
    case 21: case 22: return DeactivePlayInForce() == (id == 21);
    case 23: case 24: case 25: return Value(kRButtonMode) == id - 23;
    default: return false;
    }
}

bool TextOptionInForce(int32_t id) {
    switch (id) {
    case 1: case 2: case 3: case 4: case 5: return GetEffectiveMsgSpeed(g_waitFlags.inputLock) == id - 1;
    case 7: case 8: return Value(kUseDefaultFont) == id - 7;
    case 11: case 12: return Value(kSkipType) == (id == 11);
    case 14: case 15: return Value(kSelSkip) == (id == 14);
    case 16: case 17: return Value(kSelAuto) == (id == 16);
    default: return false;
    }
}

bool SoundOptionInForce(int32_t id) {
    switch (id) {
    case 1: case 2: return MixerMuted() == (id == 2);
    // Any nonzero mute counts as off, so one button of the pair is lit whatever the number.
    case 4: case 5: return (Mute(kMusicGroup) != 0) == (id == 5);
    case 7: case 8: return (Mute(kEffectGroup) != 0) == (id == 8);
    case 10: case 11: return (Mute(kThirdGroup) != 0) == (id == 11);
    case 16: case 17: return Value(kVoiceSkip) == id - 16;
    case 18: case 19: return Value(kDisablePan) == id - 18;
    default: return false;
    }
}

// ---- Slider geometry --------------------------------------------------------------

constexpr double kTextStep = 15.5;

bool InRow(int32_t y, int32_t top) { return y >= top && y < top + 20; }
bool InBox(int32_t x, int32_t y, double left, int32_t top) {
    const int32_t l = int32_t(std::trunc(left));
    return x >= l && x < l + 20 && InRow(y, top);
}

// The value of a track that starts at `start` and is 145 pixels long, with
// its first step `lead` pixels before the track's start; steps of `unit`.
// Every one of the eleven steps has pixels of its own.
int32_t TrackValue(int32_t x, int32_t start, int32_t unit) {
    // With the start at 0, x up to 5 gives step 0, x 6 to 20 step 1 (16 / 15.5 is just over 1), x
    // 130 to 144 step 9 and x 145 step 10 (155 / 15.5). Points beyond either end give the end
    // value, so a drag may overshoot sideways.
    if (x <= start) return 0;
    if (x > start + 145) return 10 * unit;
    return int32_t(std::trunc((x - start + 10) / kTextStep)) * unit;
}

// Volume rows 0..3: music, effects, the third group, the voices' master.
int32_t VolumeRowGroup(int32_t row) {
    // The order of the rows on the screen, which is not that of the group numbers. The row is not
    // checked here; the two callers' functions refuse rows outside 0 to 3.
    static constexpr int32_t kGroups[4] = {kMusicGroup, kEffectGroup, kThirdGroup, kVoiceMasterGroup};
    return kGroups[row];
}

}  // namespace

// A missing mixer and a failed reading both give 0, so the slider then stands at its left end.
int32_t MixerPercent() {
    int32_t percent = 0;
    if (!g_systemMixer || !GetMasterVolume(*g_systemMixer, &percent)) return 0;
    return percent;
}

bool MixerMuted() {
    int32_t state = 0;
    return g_systemMixer && GetMasterMute(*g_systemMixer, &state) && state != 0;
}

// Does not ask whether the control is selectable; that is the caller's to check first. A known
// control sets the redraw flag even when its value stayed the same.
bool CarryOutConfigControl(int32_t page, int32_t id, int32_t value) {
    bool done = false;
    switch (page) {
    case kConfigPageScreen: done = CarryOutScreenPage(id); break;
    case kConfigPageText: done = CarryOutTextPage(id, value); break;
    case kConfigPageSound: done = CarryOutSoundPage(id, value); break;
    default: break;
    }
    if (done) g_screenModes.configRedraw = 1;
    return done;
}

bool IsConfigOptionInForce(int32_t page, int32_t id) {
    switch (page) {
    case kConfigPageScreen: return ScreenOptionInForce(id);
    case kConfigPageText: return TextOptionInForce(id);
    case kConfigPageSound:
        // The all-voices buttons and the characters are answered here because SoundOptionInForce
        // has no case for them and would say false.
        if (id == 13) return AllVoicesOn();
        if (id == 14) return AllVoicesOff();
        if (id >= 39 && id <= 54) return id - 39 == g_configScreen.selectedCharacter;
        return SoundOptionInForce(id);
    default: return false;
    }
}

bool IsConfigControlSelectable(int32_t page, int32_t id) {
    // These two common buttons have conditions of their own, so they must be tested before the
    // general answer for ids above 100.
    if (id == 104) return !TitleMode();
    if (id == 105) return g_saveFacts.anySaveExists != 0;
    if (id > 100) return true;
    if (page == kConfigPageText && (id == 9 || id == 10)) return Value(kUseDefaultFont) != 0;
    if (page == kConfigPageSound && id == 38) {
        const int32_t c = g_configScreen.selectedCharacter;
        return c >= 0 && c <= 3;
    }
    // Sliders and the buttons that flip a value are never in force, so they stay selectable. An id
    // that belongs to no control also reads true.
    return !IsConfigOptionInForce(page, id);
}

// The track counts from 0 and the setting from 1, hence the added one. With the track at x 30, x
// 100 gives (70 + 10) / 15.5, cut to 5, and so the value 6.
int32_t MsgAlphaValueAt(SliderOrigin t, int32_t x, int32_t y) {
    return InRow(y, t.y) ? TrackValue(x, t.x, 1) + 1 : -1;
}

int32_t AutoMsgValueAt(SliderOrigin t, int32_t x, int32_t y) {
    // The second text slider's track begins 263 pixels on, its first step
    // ten pixels before that.
    return InRow(y, t.y + 164) ? TrackValue(x, t.x + 263, 1) + 1 : -1;
}

// The sound sliders measure their steps as the text sliders do, ten pixels
// ahead of the track, so that the ninth step has pixels of its own.
int32_t MasterVolumeValueAt(SliderOrigin s, int32_t x, int32_t y) {
    return InRow(y, s.y) ? TrackValue(x, s.x + 130, 10) : -1;
}

int32_t VolumeSliderValueAt(SliderOrigin s, int32_t row, int32_t x, int32_t y) {
    if (row < 0 || row > 3) return -1;
    // Rows lie 27 pixels apart and are 20 high, leaving 7 pixels between them that give -1. With
    // the sheet at y 40, row 2 covers y 127 to 146.
    return InRow(y, s.y + 33 + 27 * row) ? TrackValue(x, s.x, kVolumeStep) : -1;
}

int32_t CharacterVolumeValueAt(SliderOrigin s, int32_t x, int32_t y) {
    return InRow(y, s.y + 286) ? TrackValue(x, s.x + 158, kVolumeStep) : -1;
}

bool HitTestMsgAlphaKnob(SliderOrigin t, int32_t x, int32_t y) {
    // With the track at x 30 and the value 6, the left edge is 30 + 77.5 - 11 = 96.5, so the knob
    // is hit from x 96 to 115.
    return InBox(x, y, t.x + (Value(kMsgAlpha) - 1) * kTextStep - 11, t.y);
}

bool HitTestAutoMsgKnob(SliderOrigin t, int32_t x, int32_t y) {
    // The 252 is this track's offset of 263 less the 11 pixels by which the knob's box starts
    // ahead of its value.
    return InBox(x, y, t.x + (Value(kAutoMsg) - 1) * kTextStep + 252, t.y + 164);
}

bool HitTestMasterVolumeKnob(SliderOrigin s, int32_t x, int32_t y) {
    // 1.55 pixels for each percent are the same 15.5 for each step of ten that TrackValue uses.
    return InBox(x, y, s.x + 130 + MixerPercent() * 1.55 - 11, s.y);
}

bool HitTestVolumeKnob(SliderOrigin s, int32_t row, int32_t x, int32_t y) {
    if (row < 0 || row > 3) return false;
    // 0.155 pixels for each unit make 15.5 for a step of 100: with the sheet at x 40, a volume of
    // 500 puts the box at x 117 to 136.
    return InBox(x, y, s.x + Volume(VolumeRowGroup(row)) * 0.155, s.y + 33 + 27 * row);
}

bool HitTestCharacterVolumeKnob(SliderOrigin s, int32_t x, int32_t y) {
    return InBox(x, y, s.x + 158 + Volume(g_configScreen.selectedCharacter + 1) * 0.155, s.y + 286);
}

// The same ids are listed in ConfigSliderValueAt; a slider added to one must be added to the
// other.
bool IsConfigSlider(int32_t page, int32_t id) {
    if (page == kConfigPageText) return id == 6 || id == 13;
    if (page == kConfigPageSound) return id == 3 || id == 6 || id == 9 || id == 12 || id == 15 || id == 37;
    return false;
}

int32_t ConfigSliderValueAt(int32_t page, int32_t id, SliderOrigin o, int32_t x, int32_t y) {
    if (page == kConfigPageText) {
        if (id == 6) return MsgAlphaValueAt(o, x, y);
        if (id == 13) return AutoMsgValueAt(o, x, y);
    } else if (page == kConfigPageSound) {
        if (id == 3) return MasterVolumeValueAt(o, x, y);
        // Ids 6, 9, 12 and 15 become rows 0, 1, 2 and 3.
        if (id == 6 || id == 9 || id == 12 || id == 15) return VolumeSliderValueAt(o, (id - 6) / 3, x, y);
        if (id == 37) return CharacterVolumeValueAt(o, x, y);
    }
    return -1;
}

}  // namespace hs
