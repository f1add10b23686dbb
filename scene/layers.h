// The seven scene layers: the scrollable, zoomable background (layer 0) and
// picture layers 0..5 (records 1..6, picture layer 0 frontmost), their
// companion records, loading pictures into their slots, the zoom and rotation
// geometry, drawing one picture layer, filters and swapping two layers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/bytes.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"

namespace hs {

inline constexpr int kLayerCount = 7;         // record 0 background, 1..6 picture layers 0..5
inline constexpr int kPictureLayerCount = 6;
inline constexpr int kLayerNameBytes = 16;    // 15 characters and the terminator
inline constexpr int kLayerToneCount = 21;    // colour tones 0..20
inline constexpr int kLayerFilterKinds = 2;   // 0 sharpen, 1 blur
inline constexpr int32_t kToneNoiseBands = 18;
inline constexpr int32_t kToneMonitorNoise = 19;
inline constexpr int32_t kToneMonitor = 20;
inline constexpr uint32_t kFillWhite = 0xFFFFFF;

// The slot of layer L's picture (frame 1); its animation cel n is slot + n.
int32_t LayerBaseSlot(int layer);
inline bool IsLayerIndex(int32_t layer) { return layer >= 0 && layer < kLayerCount; }
inline bool IsPictureLayerIndex(int32_t k) { return k >= 0 && k < kPictureLayerCount; }

struct LayerRecord {
    int32_t changed = 0;
    int32_t visible = 0;
    int32_t animated = 0;
    int32_t additive = 0;
    uint32_t frameMask = 0;
    Rect srcRect;
    Rect dstRect;
    MaskPlane mask;             // the opacity mask, rows of the picture's width
    uint32_t fillColour = 0;    // background only: the page colour while it is hidden
    char name[kLayerNameBytes] = {};
    int32_t tone = 0;
    int32_t filterKind = 0;
    int32_t filterStrength = 0;
    int32_t moveFade = 0;       // 0 none, above 0 fade in, -1 out to black, -2 out to white
    int32_t moving = 0;
    int32_t shake = 0;
    int32_t moveDirection = 0;
    int16_t moveDx = 0;
    int16_t moveDy = 0;
    Rect moveStartRect;
    uint32_t moveDuration = 0;
    uint32_t fadeDuration = 0;
    uint32_t moveDelay = 0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double angle = 0.0;
    int32_t zoomed = 0;
    int32_t zoomFade = 0;
    int32_t rebuild = 0;
    int32_t onScreen = 0;
    Rect zoomSrcRect;
    Rect zoomDstRect;
    MaskPlane zoomMask;         // the mask zoomed with the picture, rows of zoomDstRect's width
    double pivotSrcX = 0.0;
    double pivotSrcY = 0.0;
    double pivotDstX = 0.0;
    double pivotDstY = 0.0;
    int32_t zooming = 0;
    double zoomFromX = 0.0;
    double zoomToX = 0.0;
    double zoomFromY = 0.0;
    double zoomToY = 0.0;
    int32_t zoomFromCentreX = 0;
    int32_t zoomFromCentreY = 0;
    uint32_t zoomDuration = 0;
    uint32_t zoomFadeDuration = 0;
    uint32_t zoomDelay = 0;
    int32_t rotateForward = 0;
    double angleFrom = 0.0;
    double angleAmount = 0.0;
};
inline constexpr size_t kLayerRecordSize = 336;

struct SpriteOverlay {
    int32_t shown = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    MaskPlane mask;
    char name[kLayerNameBytes] = {};
};
inline constexpr size_t kSpriteOverlaySize = 44;

inline constexpr int32_t kFramePictureBehindAll = 6;  // as given; drawn behind every picture layer
inline constexpr int32_t kFramePictureBehindLayers = -1;
inline constexpr int kFramePictureNameBytes = 20;
struct FramePicture {
    int32_t shown = 0;
    int32_t layerIndex = 0;  // drawn just in front of picture layer n; -1 behind them all
    MaskPlane mask;
    char name[kFramePictureNameBytes] = {};
};
inline constexpr size_t kFramePictureSize = 36;

struct LayerDefaultTone {
    int32_t tone[kPictureLayerCount] = {};
};
inline constexpr size_t kLayerDefaultToneSize = 24;

// Where layers zoom about.
struct LayerZoomAnchors {
    int32_t layerZoomAnchorMode = 0;            // 1: picture layers about layerZoomCentre
    Point layerZoomCentre{400, 300};
    Point backgroundZoomCentre{400, 300};       // screen coordinates
    Point backgroundZoomTarget{400, 300};       // where a background zoom tween takes the centre
};
inline constexpr size_t kLayerZoomAnchorsSize = 28;

// Everything the layer component owns.
struct SceneLayers {
    LayerRecord layers[kLayerCount];
    SpriteOverlay overlays[kPictureLayerCount];
    FramePicture framePicture;
    LayerDefaultTone defaultTone;
    LayerZoomAnchors anchors;
    // The return to the title: records cleared, zoom factors 1.0, centres (400, 300).
    // Slot surfaces are left to their next user.
    void Reset();
};
extern SceneLayers g_sceneLayers;

inline LayerRecord& Layer(int layer) { return g_sceneLayers.layers[layer]; }
inline LayerRecord& PictureLayer(int k) { return g_sceneLayers.layers[k + 1]; }

// ---- Records as slot saves hold them ---------------------------------------
// Field by field, little endian; run-time references written as 0. Reading
// refuses (false) a tone, filter kind or fade code no drawing could use and
// re-terminates every name.
void WriteLayerRecord(ByteWriter& out, const LayerRecord& layer);
bool ReadLayerRecord(ByteReader& in, LayerRecord& layer);
void WriteSpriteOverlay(ByteWriter& out, const SpriteOverlay& overlay);
bool ReadSpriteOverlay(ByteReader& in, SpriteOverlay& overlay);
void WriteFramePicture(ByteWriter& out, const FramePicture& frame);
bool ReadFramePicture(ByteReader& in, FramePicture& frame);
void WriteLayerDefaultTone(ByteWriter& out, const LayerDefaultTone& tones);
bool ReadLayerDefaultTone(ByteReader& in, LayerDefaultTone& tones);
void WriteLayerZoomAnchors(ByteWriter& out, const LayerZoomAnchors& anchors);
bool ReadLayerZoomAnchors(ByteReader& in, LayerZoomAnchors& anchors);

// ---- Loading ---------------------------------------------------------------

enum class LayerLoadResult {
    kOk,
    kMissingFile,  // the picture or its mask cannot be loaded (message: text 15 with `file`)
    kNoMemory,     // a mask could not be allocated (message: text 14)
};
struct LayerLoadOutcome {
    LayerLoadResult result = LayerLoadResult::kOk;
    char file[32] = {};  // the file that failed
    bool pictureLoaded = false;  // the picture was read anew (not the one already shown)
    bool ok() const { return result == LayerLoadResult::kOk; }
};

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

// Rectangles of the scene records: moved, and as saves hold them (four i32).
Rect OffsetRect(const Rect& r, int32_t dx, int32_t dy);
void WriteRect(ByteWriter& out, const Rect& r);
Rect ReadRect(ByteReader& in);

// The places and moves a save can hold: scripts make them of 16-bit amounts
// over pictures of at most kYipMaxSide pixels. A value past this bound comes
// from a damaged save; within it, the sums the drawing takes of a few of them
// stay far inside 32 bits.
inline constexpr int32_t kMaxSavedCoordinate = 1 << 20;
inline bool IsSavedCoordinate(int32_t v) { return v >= -kMaxSavedCoordinate && v <= kMaxSavedCoordinate; }
bool IsSavedRect(const Rect& r);

// Shared by the layer code: the smoothing the player chose for scaled pictures.
int32_t ScaleSmoothing();
// Fills `out` with "<base><ext>" (cut to the buffer); false when it does not fit.
bool JoinFileName(char* out, size_t size, const char* base, const char* ext);
// A name field copied with its terminator kept.
void CopyName(char* dest, size_t size, const char* src);

}  // namespace hs
