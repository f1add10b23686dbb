// The scene's layer records: the seven layers (the background and picture
// layers 0..5), the sprite overlays, the frame picture, the layers' default
// tones and zoom anchors, with their one reset and the field-by-field form
// slot saves give them. The scene loads, moves and draws what they describe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"

namespace hs {

inline constexpr int kLayerCount = 7;         // record 0 background, 1..6 picture layers 0..5
inline constexpr int kPictureLayerCount = 6;
inline constexpr int kLayerNameBytes = 16;    // 15 characters and the terminator
inline constexpr int kLayerToneCount = 21;    // colour tones 0..20
inline constexpr int kLayerFilterKinds = 2;   // 0 sharpen, 1 blur

inline bool IsLayerIndex(int32_t layer) { return layer >= 0 && layer < kLayerCount; }
inline bool IsPictureLayerIndex(int32_t k) { return k >= 0 && k < kPictureLayerCount; }
inline bool IsLayerTone(int32_t tone) { return tone >= 0 && tone < kLayerToneCount; }

// The slot of layer L's picture (frame 1); its animation cel n is slot + n.
int32_t LayerBaseSlot(int layer);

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

struct SpriteOverlay {
    int32_t shown = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    MaskPlane mask;
    char name[kLayerNameBytes] = {};
};

inline constexpr int32_t kFramePictureBehindAll = 6;  // as given; drawn behind every picture layer
inline constexpr int32_t kFramePictureBehindLayers = -1;
inline constexpr int kFramePictureNameBytes = 20;
struct FramePicture {
    int32_t shown = 0;
    int32_t layerIndex = 0;  // drawn just in front of picture layer n; -1 behind them all
    MaskPlane mask;
    char name[kFramePictureNameBytes] = {};
};

struct LayerDefaultTone {
    int32_t tone[kPictureLayerCount] = {};
};

// Where layers zoom about.
struct LayerZoomAnchors {
    int32_t layerZoomAnchorMode = 0;            // 1: picture layers about layerZoomCentre
    Point layerZoomCentre{400, 300};
    Point backgroundZoomCentre{400, 300};       // screen coordinates
    Point backgroundZoomTarget{400, 300};       // where a background zoom tween takes the centre
};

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
// refuses a tone, filter kind or number no drawing could use and
// re-terminates every name.
void Sync(RecordSync& io, LayerRecord& layer);
void Sync(RecordSync& io, SpriteOverlay& overlay);
void Sync(RecordSync& io, FramePicture& frame);
void Sync(RecordSync& io, LayerDefaultTone& tones);
void Sync(RecordSync& io, LayerZoomAnchors& anchors);
// Rectangles as saves hold them (four i32).
void Sync(RecordSync& io, Rect& r);

// The places and moves a save can hold: scripts make them of 16-bit amounts
// over pictures of at most kYipMaxSide pixels. A value past this bound comes
// from a damaged save; within it, the sums the drawing takes of a few of them
// stay far inside 32 bits.
inline constexpr int32_t kMaxSavedCoordinate = 1 << 20;
inline bool IsSavedCoordinate(int32_t v) { return v >= -kMaxSavedCoordinate && v <= kMaxSavedCoordinate; }
bool IsSavedRect(const Rect& r);

// A name field copied with its terminator kept.
void CopyName(char* dest, size_t size, const char* src);
// Fills `out` with "<base><ext>" (cut to the buffer); false when it does not fit.
bool JoinFileName(char* out, size_t size, const char* base, const char* ext);

}  // namespace hs
