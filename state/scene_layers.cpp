/*
 * Keeps the scene's layer records, resets them and carries them through saves. One Sync per record
 * serves both directions, so the order of its calls is the saved layout. Masks are not stored:
 * zero bytes hold their place, and the pictures are rebuilt from the saved names. Layer factors,
 * tones and filter kinds are checked once their fields have passed.
 */
#include "state/scene_layers.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "platform/slot_numbers.h"

namespace hs {

SceneLayers g_sceneLayers;

namespace {

constexpr int32_t kPictureLayerBases[kPictureLayerCount] = {115, 216, 317, 418, 519, 620};

}  // namespace

void Sync(RecordSync& io, Rect& r) {
    io.Field(r.left);
    io.Field(r.top);
    io.Field(r.right);
    io.Field(r.bottom);
}

// Tests each edge alone, not their order: a rect with right below left passes if all four are in
// range.
bool IsSavedRect(const Rect& r) {
    return IsSavedCoordinate(r.left) && IsSavedCoordinate(r.top) && IsSavedCoordinate(r.right) &&
           IsSavedCoordinate(r.bottom);
}

// Layer 0 is the background; 1 to kPictureLayerCount index the table one lower, so layer 1 gives
// 115. The caller keeps to that range, as nothing here tests it.
int32_t LayerBaseSlot(int layer) {
    return layer == 0 ? slot::kBackgroundPicture : kPictureLayerBases[layer - 1];
}

void SceneLayers::Reset() {
    for (LayerRecord& l : layers) l = LayerRecord{};
    for (SpriteOverlay& o : overlays) o = SpriteOverlay{};
    framePicture = FramePicture{};
    defaultTone = LayerDefaultTone{};
    anchors = LayerZoomAnchors{};
}

// Cuts a long name to fit and always ends it: "abcdef" into 4 bytes leaves "abc" and a zero. A
// null source gives an empty name.
void CopyName(char* dest, size_t size, const char* src) {
    if (!size) return;
    const size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) std::memcpy(dest, src, n);
    // Clears the whole tail, so no bytes of a longer earlier name stay in the record.
    std::memset(dest + n, 0, size - n);
}

// Refuses a name that does not fit instead of cutting it, since a cut name could match another
// file. A base of 10 and an extension of 4 need 15 bytes.
bool JoinFileName(char* out, size_t size, const char* base, const char* ext) {
    const size_t b = std::strlen(base), e = std::strlen(ext);
    if (b + e + 1 > size) {
        if (size) out[0] = '\0';
        return false;
    }
    std::memcpy(out, base, b);
    // The extra byte copies the extension's own terminator, which ends the joined name.
    std::memcpy(out + b, ext, e + 1);
    return true;
}

// ---- Saves -------------------------------------------------------------------

void Sync(RecordSync& io, LayerRecord& l) {
    // Moving, adding or dropping a call here shifts every later field in existing saves.
    io.Field(l.changed);
    io.Field(l.visible);
    io.Field(l.animated);
    io.Field(l.additive);
    io.Field(l.frameMask);
    Sync(io, l.srcRect);
    Sync(io, l.dstRect);
    io.Zeros(8);  // the mask's block and plane
    io.Field(l.fillColour);
    io.Name(l.name);
    io.Field(l.tone);
    io.Field(l.filterKind);
    io.Field(l.filterStrength);
    io.Field(l.moveFade);
    io.Field(l.moving);
    io.Field(l.shake);
    io.Field(l.moveDirection);
    io.Field(l.moveDx);
    io.Field(l.moveDy);
    Sync(io, l.moveStartRect);
    io.Field(l.moveDuration);
    io.Field(l.fadeDuration);
    io.Field(l.moveDelay);
    io.Zeros(4);
    io.Field(l.scaleX);
    io.Field(l.scaleY);
    io.Field(l.angle);
    io.Field(l.zoomed);
    io.Field(l.zoomFade);
    io.Field(l.rebuild);
    io.Field(l.onScreen);
    Sync(io, l.zoomSrcRect);
    Sync(io, l.zoomDstRect);
    io.Zeros(8);  // the zoom mask's block and plane
    io.Field(l.pivotSrcX);
    io.Field(l.pivotSrcY);
    io.Field(l.pivotDstX);
    io.Field(l.pivotDstY);
    io.Field(l.zooming);
    io.Zeros(4);
    io.Field(l.zoomFromX);
    io.Field(l.zoomToX);
    io.Field(l.zoomFromY);
    io.Field(l.zoomToY);
    io.Field(l.zoomFromCentreX);
    io.Field(l.zoomFromCentreY);
    io.Field(l.zoomDuration);
    io.Field(l.zoomFadeDuration);
    io.Field(l.zoomDelay);
    io.Field(l.rotateForward);
    io.Field(l.angleFrom);
    io.Field(l.angleAmount);
    // Factors, angles and pivots that are not numbers would reach the scaler
    // and its integer conversions.
    for (double v : {l.scaleX, l.scaleY, l.angle, l.pivotSrcX, l.pivotSrcY, l.pivotDstX, l.pivotDstY, l.zoomFromX,
                     l.zoomToX, l.zoomFromY, l.zoomToY, l.angleFrom, l.angleAmount})
        io.Check(std::isfinite(v));
    io.Check(IsLayerTone(l.tone) && l.filterKind >= 0 && l.filterKind < kLayerFilterKinds);
    // Pictures are rebuilt from the names; the zoomed image with them.
    if (io.reading()) l.rebuild = l.zoomed;
}

void Sync(RecordSync& io, SpriteOverlay& o) {
    io.Field(o.shown);
    io.Field(o.width);
    io.Field(o.height);
    io.Field(o.offsetX);
    io.Field(o.offsetY);
    io.Zeros(8);  // the mask's block and plane
    io.Name(o.name);
}

void Sync(RecordSync& io, FramePicture& f) {
    io.Field(f.shown);
    io.Field(f.layerIndex);
    io.Zeros(8);  // the mask's block and plane
    io.Name(f.name);
}

void Sync(RecordSync& io, LayerDefaultTone& t) {
    io.Words(t.tone);
    for (int32_t v : t.tone) io.Check(IsLayerTone(v));
}

void Sync(RecordSync& io, LayerZoomAnchors& a) {
    io.Field(a.layerZoomAnchorMode);
    io.Field(a.layerZoomCentre.x);
    io.Field(a.layerZoomCentre.y);
    io.Field(a.backgroundZoomCentre.x);
    io.Field(a.backgroundZoomCentre.y);
    io.Field(a.backgroundZoomTarget.x);
    io.Field(a.backgroundZoomTarget.y);
}

}  // namespace hs
