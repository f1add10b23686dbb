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

void ReadName(ByteReader& in, char* name, size_t n) {
    const std::string s = in.fixedString(n);
    CopyName(name, n, s.c_str());
}

}  // namespace

void WriteRect(ByteWriter& out, const Rect& r) {
    out.i32(r.left);
    out.i32(r.top);
    out.i32(r.right);
    out.i32(r.bottom);
}
Rect ReadRect(ByteReader& in) {
    Rect r;
    r.left = in.i32();
    r.top = in.i32();
    r.right = in.i32();
    r.bottom = in.i32();
    return r;
}

bool IsSavedRect(const Rect& r) {
    return IsSavedCoordinate(r.left) && IsSavedCoordinate(r.top) && IsSavedCoordinate(r.right) &&
           IsSavedCoordinate(r.bottom);
}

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

void CopyName(char* dest, size_t size, const char* src) {
    if (!size) return;
    const size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) std::memcpy(dest, src, n);
    std::memset(dest + n, 0, size - n);
}

bool JoinFileName(char* out, size_t size, const char* base, const char* ext) {
    const size_t b = std::strlen(base), e = std::strlen(ext);
    if (b + e + 1 > size) {
        if (size) out[0] = '\0';
        return false;
    }
    std::memcpy(out, base, b);
    std::memcpy(out + b, ext, e + 1);
    return true;
}

// ---- Saves -------------------------------------------------------------------

void WriteLayerRecord(ByteWriter& out, const LayerRecord& l) {
    out.i32(l.changed);
    out.i32(l.visible);
    out.i32(l.animated);
    out.i32(l.additive);
    out.u32(l.frameMask);
    WriteRect(out, l.srcRect);
    WriteRect(out, l.dstRect);
    out.u32(0);  // mask block
    out.u32(0);  // mask plane
    out.u32(l.fillColour);
    out.fixedName(l.name, kLayerNameBytes);
    out.i32(l.tone);
    out.i32(l.filterKind);
    out.i32(l.filterStrength);
    out.i32(l.moveFade);
    out.i32(l.moving);
    out.i32(l.shake);
    out.i32(l.moveDirection);
    out.i16(l.moveDx);
    out.i16(l.moveDy);
    WriteRect(out, l.moveStartRect);
    out.u32(l.moveDuration);
    out.u32(l.fadeDuration);
    out.u32(l.moveDelay);
    out.zeros(4);
    out.f64(l.scaleX);
    out.f64(l.scaleY);
    out.f64(l.angle);
    out.i32(l.zoomed);
    out.i32(l.zoomFade);
    out.i32(l.rebuild);
    out.i32(l.onScreen);
    WriteRect(out, l.zoomSrcRect);
    WriteRect(out, l.zoomDstRect);
    out.u32(0);  // zoom mask block
    out.u32(0);  // zoom mask plane
    out.f64(l.pivotSrcX);
    out.f64(l.pivotSrcY);
    out.f64(l.pivotDstX);
    out.f64(l.pivotDstY);
    out.i32(l.zooming);
    out.zeros(4);
    out.f64(l.zoomFromX);
    out.f64(l.zoomToX);
    out.f64(l.zoomFromY);
    out.f64(l.zoomToY);
    out.i32(l.zoomFromCentreX);
    out.i32(l.zoomFromCentreY);
    out.u32(l.zoomDuration);
    out.u32(l.zoomFadeDuration);
    out.u32(l.zoomDelay);
    out.i32(l.rotateForward);
    out.f64(l.angleFrom);
    out.f64(l.angleAmount);
}

bool ReadLayerRecord(ByteReader& in, LayerRecord& l) {
    LayerRecord r;
    const size_t start = in.pos();
    r.changed = in.i32();
    r.visible = in.i32();
    r.animated = in.i32();
    r.additive = in.i32();
    r.frameMask = in.u32();
    r.srcRect = ReadRect(in);
    r.dstRect = ReadRect(in);
    in.skip(8);
    r.fillColour = in.u32();
    ReadName(in, r.name, kLayerNameBytes);
    r.tone = in.i32();
    r.filterKind = in.i32();
    r.filterStrength = in.i32();
    r.moveFade = in.i32();
    r.moving = in.i32();
    r.shake = in.i32();
    r.moveDirection = in.i32();
    r.moveDx = in.i16();
    r.moveDy = in.i16();
    r.moveStartRect = ReadRect(in);
    r.moveDuration = in.u32();
    r.fadeDuration = in.u32();
    r.moveDelay = in.u32();
    in.skip(4);
    r.scaleX = in.f64();
    r.scaleY = in.f64();
    r.angle = in.f64();
    r.zoomed = in.i32();
    r.zoomFade = in.i32();
    r.rebuild = in.i32();
    r.onScreen = in.i32();
    r.zoomSrcRect = ReadRect(in);
    r.zoomDstRect = ReadRect(in);
    in.skip(8);
    r.pivotSrcX = in.f64();
    r.pivotSrcY = in.f64();
    r.pivotDstX = in.f64();
    r.pivotDstY = in.f64();
    r.zooming = in.i32();
    in.skip(4);
    r.zoomFromX = in.f64();
    r.zoomToX = in.f64();
    r.zoomFromY = in.f64();
    r.zoomToY = in.f64();
    r.zoomFromCentreX = in.i32();
    r.zoomFromCentreY = in.i32();
    r.zoomDuration = in.u32();
    r.zoomFadeDuration = in.u32();
    r.zoomDelay = in.u32();
    r.rotateForward = in.i32();
    r.angleFrom = in.f64();
    r.angleAmount = in.f64();
    if (!in.ok() || in.pos() - start != kLayerRecordSize) return false;
    // Factors, angles and pivots that are not numbers would reach the scaler
    // and its integer conversions.
    for (double v : {r.scaleX, r.scaleY, r.angle, r.pivotSrcX, r.pivotSrcY, r.pivotDstX, r.pivotDstY, r.zoomFromX,
                     r.zoomToX, r.zoomFromY, r.zoomToY, r.angleFrom, r.angleAmount})
        if (!std::isfinite(v)) return false;
    if (!IsLayerTone(r.tone) || r.filterKind < 0 || r.filterKind >= kLayerFilterKinds) return false;
    // Pictures are rebuilt from the names; the zoomed image with them.
    r.rebuild = r.zoomed;
    l = std::move(r);
    return true;
}

void WriteSpriteOverlay(ByteWriter& out, const SpriteOverlay& o) {
    out.i32(o.shown);
    out.i32(o.width);
    out.i32(o.height);
    out.i32(o.offsetX);
    out.i32(o.offsetY);
    out.u32(0);
    out.u32(0);
    out.fixedName(o.name, kLayerNameBytes);
}

bool ReadSpriteOverlay(ByteReader& in, SpriteOverlay& o) {
    SpriteOverlay r;
    r.shown = in.i32();
    r.width = in.i32();
    r.height = in.i32();
    r.offsetX = in.i32();
    r.offsetY = in.i32();
    in.skip(8);
    ReadName(in, r.name, kLayerNameBytes);
    if (!in.ok()) return false;
    o = std::move(r);
    return true;
}

void WriteFramePicture(ByteWriter& out, const FramePicture& f) {
    out.i32(f.shown);
    out.i32(f.layerIndex);
    out.u32(0);
    out.u32(0);
    out.fixedName(f.name, kFramePictureNameBytes);
}

bool ReadFramePicture(ByteReader& in, FramePicture& f) {
    FramePicture r;
    r.shown = in.i32();
    r.layerIndex = in.i32();
    in.skip(8);
    ReadName(in, r.name, kFramePictureNameBytes);
    if (!in.ok()) return false;
    f = std::move(r);
    return true;
}

void WriteLayerDefaultTone(ByteWriter& out, const LayerDefaultTone& t) {
    for (int32_t v : t.tone) out.i32(v);
}

bool ReadLayerDefaultTone(ByteReader& in, LayerDefaultTone& t) {
    LayerDefaultTone r;
    for (int32_t& v : r.tone) v = in.i32();
    if (!in.ok()) return false;
    for (int32_t v : r.tone)
        if (!IsLayerTone(v)) return false;
    t = r;
    return true;
}

void WriteLayerZoomAnchors(ByteWriter& out, const LayerZoomAnchors& a) {
    out.i32(a.layerZoomAnchorMode);
    out.i32(a.layerZoomCentre.x);
    out.i32(a.layerZoomCentre.y);
    out.i32(a.backgroundZoomCentre.x);
    out.i32(a.backgroundZoomCentre.y);
    out.i32(a.backgroundZoomTarget.x);
    out.i32(a.backgroundZoomTarget.y);
}

bool ReadLayerZoomAnchors(ByteReader& in, LayerZoomAnchors& a) {
    LayerZoomAnchors r;
    r.layerZoomAnchorMode = in.i32();
    r.layerZoomCentre.x = in.i32();
    r.layerZoomCentre.y = in.i32();
    r.backgroundZoomCentre.x = in.i32();
    r.backgroundZoomCentre.y = in.i32();
    r.backgroundZoomTarget.x = in.i32();
    r.backgroundZoomTarget.y = in.i32();
    if (!in.ok()) return false;
    a = r;
    return true;
}

}  // namespace hs
