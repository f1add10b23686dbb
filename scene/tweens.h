// Layers glide: the move tween (move, shake, fade) and the zoom tween (zoom,
// rotate, the background's zoom centre, fade) drive all seven layers at once;
// the picture view glides on its own. Also hurrying and finishing tweens, and
// shifting every scene timer after the game clock stood still.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/bytes.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "platform/yip.h"

namespace hs {

// MoveTween and ZoomTween share one layout.
struct LayerTween {
    int32_t easing = 0;        // 1 ease-out, 2 ease-in, other linear
    int32_t delayPending = 0;
    int32_t active = 0;
    int32_t scriptMayRun = 0;  // 0: the script waits until the tween ends
    uint32_t delay = 0;        // ms before any layer starts
    uint32_t start = 0;        // clock at the commit, moved to the delay's end
};
using MoveTween = LayerTween;
using ZoomTween = LayerTween;
inline constexpr size_t kLayerTweenSize = 24;

struct PictureView {
    int32_t shown = 0;
    uint32_t frameMask = 0;
    Rect pictureRect;
    Rect srcRect;
    Rect dstRect;
    char name[16] = {};
    YipFrame frame;            // frame 1's record; its width is the mask's row length
    MaskPlane mask;
    int32_t srcMoving = 0;
    int32_t srcStartX = 0;
    int32_t srcStartY = 0;
    int32_t srcDx = 0;
    int32_t srcDy = 0;
    uint32_t srcDuration = 0;
    uint32_t srcStart = 0;
    int32_t dstMoving = 0;
    int32_t dstStartX = 0;
    int32_t dstStartY = 0;
    int32_t dstDx = 0;
    int32_t dstDy = 0;
    uint32_t dstDuration = 0;
    uint32_t dstStart = 0;
    int32_t easing = 0;
    int32_t fadeDirection = 0;  // 0 none, above 0 in, -1 out and hide
    uint32_t fadeDuration = 0;
};
inline constexpr size_t kPictureViewSize = 172;

struct SceneTweens {
    MoveTween move;
    ZoomTween zoom;
    PictureView view;
    void Reset();
};
extern SceneTweens g_sceneTweens;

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

// Adds span + extra to every running scene timer.
void ShiftSceneTimers(uint32_t span, uint32_t extra);

// ---- Slot saves ------------------------------------------------------------
void WriteLayerTween(ByteWriter& out, const LayerTween& tween);
bool ReadLayerTween(ByteReader& in, LayerTween& tween);
void WritePictureView(ByteWriter& out, const PictureView& view);
bool ReadPictureView(ByteReader& in, PictureView& view);

}  // namespace hs
