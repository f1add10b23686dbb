// What the configuration screen's controls change: each control's setting,
// made to take effect at once (the sound device, the music and the script's
// effects, the voice groups, the font, the window and the screen picture),
// and where on its slider the mouse sets a value. The settings reach the
// settings file when the window closes.
#pragma once

#include <cstdint>

namespace hs {

// Pages of the screen (ConfigScreenState::page).
inline constexpr int32_t kConfigPageScreen = 0;
inline constexpr int32_t kConfigPageText = 1;
inline constexpr int32_t kConfigPageSound = 2;

// A control stepped by the keys rather than set from a point of its slider.
inline constexpr int32_t kConfigStepByKeys = -1;

// Carries out the control `id` of `page`: a button sets its value; a slider
// takes `value` (the setting's own value, as the *ValueAt readers give it),
// or steps one unit and wraps with kConfigStepByKeys. Sets the screen's
// redraw flag. False when the page has no such control.
bool CarryOutConfigControl(int32_t page, int32_t id, int32_t value);

// 1 when the control may be chosen now: a radio option already in force,
// the font arrows with the standard face, the all-voices buttons with
// nothing to change, the system voice beyond the first four characters and
// the character already selected are refused. Ids of the common buttons are
// the screen's own and read 1 here.
bool IsConfigControlSelectable(int32_t page, int32_t id);

// 1 when a button shows its value in force: the radio option of the
// setting's value (EffectSkip and DeactivePlay count as off while the input
// is locked), the all-voices buttons when every voice is on or off, the
// character selected.
bool IsConfigOptionInForce(int32_t page, int32_t id);

// ---- Sliders -----------------------------------------------------------------
// The text page's sliders stand on the origin of its track picture (x30,
// y30), the sound page's on its knob sheet's (x40, y40).
struct SliderOrigin {
    int32_t x = 0;
    int32_t y = 0;
};

// The setting's value at (x, y), or -1 when y is off the slider's row:
// MsgAlpha and AutoMsg 1..11, the mixer 0..100 in tens, the volumes 0..1000
// in hundreds. Every step of every slider is under some pixel of its track.
int32_t MsgAlphaValueAt(SliderOrigin track, int32_t x, int32_t y);
int32_t AutoMsgValueAt(SliderOrigin track, int32_t x, int32_t y);
int32_t MasterVolumeValueAt(SliderOrigin sheet, int32_t x, int32_t y);
// Rows 0 music, 1 effects, 2 the third group, 3 the voices' master.
int32_t VolumeSliderValueAt(SliderOrigin sheet, int32_t row, int32_t x, int32_t y);
int32_t CharacterVolumeValueAt(SliderOrigin sheet, int32_t x, int32_t y);

// Whether (x, y) lies on the knob of the slider at its current value (a
// press there starts a drag).
bool HitTestMsgAlphaKnob(SliderOrigin track, int32_t x, int32_t y);
bool HitTestAutoMsgKnob(SliderOrigin track, int32_t x, int32_t y);
bool HitTestMasterVolumeKnob(SliderOrigin sheet, int32_t x, int32_t y);
bool HitTestVolumeKnob(SliderOrigin sheet, int32_t row, int32_t x, int32_t y);
bool HitTestCharacterVolumeKnob(SliderOrigin sheet, int32_t x, int32_t y);

// The slider control behind a knob or track id of a page, with its value
// reader; -1 from the reader for ids that are no slider.
int32_t ConfigSliderValueAt(int32_t page, int32_t id, SliderOrigin origin, int32_t x, int32_t y);
bool IsConfigSlider(int32_t page, int32_t id);

// The system mixer's state for the sound page (0 and unmuted without one).
int32_t MixerPercent();
bool MixerMuted();

}  // namespace hs
