// Layers glide: the move tween (move, shake, fade) and the zoom tween (zoom,
// rotate, the background's zoom centre, fade) drive all seven layers at once;
// the picture view glides on its own. Also hurrying and finishing tweens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/bytes.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "platform/yip.h"
#include "state/scene_tweens.h"

namespace hs {

inline constexpr uint32_t kTweenMove = 1;
inline constexpr uint32_t kTweenZoom = 2;

// p eased: 1 ease-out, 2 ease-in, else as it is.
double EaseProgress(int32_t easing, double p);

// ---- Setting up and committing ---------------------------------------------

// Layer code 0..6 moves that layer, 101..106 shakes layer code - 100. False
// for any other code (nothing stored).
bool SetLayerMove(int32_t layerCode, int16_t dx, int16_t dy, uint32_t duration, int32_t fade,
                  uint32_t fadeDuration, uint32_t delay);
void SetLayerZoom(int layer, double toX, double toY, int32_t rotateForward, double angleAmount,
                  uint32_t duration, int32_t fade, uint32_t fadeDuration, uint32_t delay);

// Commits the tweens of `bits` (kTweenMove, kTweenZoom or both) at `now`.
// `hurried`: skip or read-skip, or EffectSkip without the input lock. Prepares
// the fade source slot, hides the message window unless variable 996 is set
// and clears every layer's `changed`.
void CommitLayerTweens(uint32_t bits, uint32_t delay, int32_t scriptMayRun, int32_t easing, int32_t hurryMode,
                       bool hurried, uint32_t now);
// Slot 2015 as the background's fade needs it: the shown page for a fade in,
// else a colour chosen by the committed tweens.
void PrepareFadeSource(uint32_t bits);

// ---- Running ---------------------------------------------------------------

// 0 while the common delay is pending, else 1: the layers moved, and the
// voices that follow a speaker's layer are to take their pans again.
int32_t UpdateLayerTweens(uint32_t now);
int32_t UpdateLayerZooms(uint32_t now);
void UpdatePictureView(uint32_t now);
bool PictureViewMoving();

void HurryLayerTweens(int32_t mode, uint32_t bits);
// The message window reached its armed character: every waiting participant
// starts now (easing variable 955, hurry mode variable 954).
void StartTweensOnTextTrigger(uint32_t now);
// After the message window's draw: when its reveal passed the armed
// character, the participants start at this moment of the clock.
void StartTweensIfTextTriggered();
// A click or the decide key: tweens the player may finish are put at their
// end for the next update. True when one was.
bool FinishTweensOnClick(int32_t messageActive);
// The move or the zoom tween runs and lets the script run meanwhile.
bool TweenLetsScriptRun();
// A tween holds the script (the interpreter's gate).
bool TweenHoldsScript();

}  // namespace hs
