// What is laid over the finished screen image (slot 1) after the scene: the
// animated full-screen effect (a drifting double image, row or column waves,
// an inverting flash, row jitter, a screen shake, a message-window shake and
// a wavy coloured haze), the colour flash that pulses over everything, and
// the overlay picture the script places on top and may glide.
#pragma once

#include <cstdint>

#include "state/progress_counter.h"
#include "state/screen_effect_records.h"

namespace hs {

// ---- The animated effect -----------------------------------------------------

// Stores a new effect (the message window back at its own place first):
// type (outside 1..8: none), repeat and the four parameters in operand
// order; the row jitter's strength table is drawn from the generator, with a
// density (paramA) of 1..256, none at or below 0.
void StartScreenEffect(int32_t type, int32_t repeat, int32_t paramA, int32_t paramB, int32_t noWait, int32_t paramC,
                       int32_t paramD);
// Stops the effect where it is: type 0, the window back at its own place, its
// picture under it taken again.
void StopScreenEffect();
// The effect ends as a click or the Return key ends it: type 0 only (the
// callers put the window back).
void EndScreenEffect();
bool IsScreenEffectRunning();
// An effect with cycles left: the script waits for it.
bool ScreenEffectRepeating();
// An effect a click or a key may end: any with a count that is not negative.
bool ClickableScreenEffectRuns();

// Draws the running effect and the flash onto slot 1 from a clean copy of it
// and advances both by `steps` 15 ms steps (0: drawn where they are).
void UpdateScreenEffect(int32_t steps);

// ---- The colour flash --------------------------------------------------------

// A flash pulsing `colour` (0x00BBGGRR) up to `peakAlpha` and back every
// `periodTenths` tenths of a second, for ever. Without `activate` (the effect
// skip hurries the game) the flash takes the values but is not switched on.
void StartFlash(int32_t periodTenths, int32_t peakAlpha, int32_t additive, uint32_t colour, bool activate);
// A running flash takes the new period, peak, mode and colour.
void UpdateFlash(int32_t periodTenths, int32_t peakAlpha, int32_t additive, uint32_t colour);
void EndFlash();
// After a saved game was read: a flash that was running pulses again from
// the start of its period.
void RestartFlashAfterLoad();

// ---- The overlay picture -----------------------------------------------------

// Frame 1 of "<name>.yip" into slot 2041 and frame 1 of "<name>.msk" as its
// mask, shown at (x, y). 1, or 0 (nothing shown) when either cannot be
// loaded, the mask does not cover the picture or the name does not fit its
// record; `failedFile` then names the file.
int32_t ShowOverlayPicture(int32_t x, int32_t y, const char* name, const char** failedFile = nullptr);
void HideOverlayPicture();
// A straight glide from where it stands to (x, y) over `duration` ms from `now`.
void MoveOverlayPicture(int32_t x, int32_t y, uint32_t duration, uint32_t now);
bool IsOverlayPictureShown();
// Glides it and lays it onto the screen image; nothing while a system screen
// stands over the game or its return wipe runs.
void DrawOverlayPicture(uint32_t now);
void ShiftOverlayPictureTimer(uint32_t span);
// After a saved game was read: the shown picture loaded again where it
// stands. 1, or 0 when it cannot be.
int32_t ReloadOverlayPictureAfterLoad();
// The picture's surface and mask given back (at shutdown).
void ReleaseOverlayPicture();

}  // namespace hs
