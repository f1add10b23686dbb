// The seven scene layers: the scrollable, zoomable background (layer 0) and
// picture layers 0..5 (records 1..6, picture layer 0 frontmost): loading
// pictures into their slots, the zoom and rotation geometry, drawing one
// picture layer, filters and swapping two layers. Their records lie beneath.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/bytes.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "scene/layer_load.h"
#include "state/scene_layers.h"

namespace hs {

inline constexpr int32_t kToneNoiseBands = 18;
inline constexpr int32_t kToneMonitorNoise = 19;
inline constexpr int32_t kToneMonitor = 20;
inline constexpr uint32_t kFillWhite = 0xFFFFFF;

// ---- Loading ---------------------------------------------------------------

// The background from "<name>.yip" (picture-archive choice), scrolled to (x, y).
LayerLoadOutcome LoadBackground(const char* name, uint32_t frameMask, int32_t scrollX, int32_t scrollY);
// Picture layer k from "<name>.yip" and "<name>.msk" (layer-picture archive choice).
LayerLoadOutcome LoadPictureLayer(int k, const char* name, uint32_t frameMask, int32_t x, int32_t y,
                                  int32_t noDefaultTone);
// A name longer than a record holds cannot be a layer's picture (the archive
// keeps 12 characters before the extension anyway).
bool IsStorableLayerName(const char* name);

void SetBackgroundScroll(int32_t x, int32_t y);
// Picture layer k at (x, y) with its base picture's size.
void SetPictureLayerPosition(int k, int32_t x, int32_t y);

// ---- Geometry --------------------------------------------------------------

// Each coordinate times its factor, rounded half up.
Rect ScaleRect(double sx, double sy, const Rect& rect);
void SetBackgroundZoom(double sx, double sy, int32_t cx, int32_t cy);
void SetLayerGeometry(int k, double sx, double sy, double angle);
// True when the factors and angle leave the picture as it is (a whole turn counts as none).
bool IsIdentityZoom(double sx, double sy, double angle);
// Zoom off: factors 1.0, angle 0; picture layers free their zoom mask and work slot.
void SwitchLayerZoomOff(int layer);
// The zoom instruction of a picture layer: geometry, then on or off.
void ZoomPictureLayerNow(int k, double sx, double sy, double angle);
// The zoom instruction of the background: factors below 1 become 1 (the
// caller shows its message first, when IsBackgroundZoomRefused says so); the
// zoom is on only when both factors are above 1.
bool IsBackgroundZoomRefused(double sx, double sy);
void ZoomBackgroundNow(double sx, double sy, int32_t cx, int32_t cy);
void SetLayerZoomCentre(int32_t x, int32_t y);

// ---- Drawing ---------------------------------------------------------------

// Draws picture layer k into `target` (the layers' fades from the move tween
// unless noFade), then the frame picture standing in front of it.
void DrawLayer(int32_t target, int k, uint32_t now, int32_t noFade);
// The move tween's fade of picture layer `l` at `now` (0..255, counted down
// for a fade out), or -1 when the layer does not fade.
int32_t MoveFadeAlpha(const LayerRecord& l, uint32_t now);
// Where tones 19 and 20 draw the monitor frame around a layer at `dstRect`.
Rect MonitorFrameRect(const Rect& dstRect);
// Fade states of the six picture layers in `order`: 0, 2 (fades while it
// moves), or its fade code. 1 when a cross-fade pass is needed.
int32_t GetLayerFadeStates(uint32_t now, const int order[kPictureLayerCount], int32_t states[kPictureLayerCount]);

// The weather clip mask seen through the zoomed background: 800 x 600 bits,
// 100 bytes a row, MSB leftmost. Filter bits outside the filter's own
// width x height count as clear.
void BuildScaledFilterMask(const Rect& viewport, const uint8_t* filterBits, int32_t filterStride,
                           int32_t filterWidth, int32_t filterHeight, uint8_t* outBits);

// Layer 0..6; kind 0 sharpen, 1 blur. 1 done, 0 refused or failed.
int32_t FilterLayerPicture(int layer, int32_t kind, int32_t strength, int32_t reapply);
// 1 done, 0 a reload failed.
int32_t SwapLayers(int k1, int k2);
// Loads layer L's pictures again from its record after a saved game was read
// (the animation's cels, or the picture and, for picture layers, its mask and
// work slot; the filter applied again). True also when the layer names none.
bool ReloadLayerFromRecord(int layer);

// ---- Frame picture and sprite overlays -------------------------------------

int32_t ShowFramePicture(const char* name, int32_t layerIndex);
void HideFramePicture();
void DrawFramePicture(int32_t target, int32_t layerIndex);

// Picture layer k's overlay from "<name>.yip"/".msk" (picture-archive choice),
// loaded only when the name changes.
LayerLoadOutcome ShowSpriteOverlay(int k, int32_t offsetX, int32_t offsetY, const char* name);

// Rectangles moved.
Rect OffsetRect(const Rect& r, int32_t dx, int32_t dy);

// Shared by the layer code: the smoothing the player chose for scaled pictures.
int32_t ScaleSmoothing();

}  // namespace hs
