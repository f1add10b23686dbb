#include "screens/screen_pictures.h"

#include "platform/archive.h"
#include "platform/blend.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "platform/yip.h"
#include "scene/frame_overlays.h"
#include "scene/transition.h"
#include "text/text_render.h"

namespace hs {

namespace {

constexpr int32_t kW = slot::kScreenWidth;
constexpr int32_t kH = slot::kScreenHeight;

void CopyScreenSlot(int32_t dest, int32_t src) {
    const Rect all{0, 0, kW, kH};
    const BlitListEntry list[2] = {{dest, src, &all, &all, 0}, {}};
    RunBlitList(list);
}

}  // namespace

bool LoadScreenPictures(const ScreenPictureNames& names, ScreenPictureSet& set) {
    FreeScreenPictures(set);
    const char* archive = FindPictureArchive(names.picture);
    const int count = GetYipFrameCount(archive, names.picture);
    const int32_t room = kScreenFrameSlotLast - kScreenFrameSlotFirst + 1;
    if (count <= 0 || count > names.maxFrames || count > room) return false;
    set.frames.resize(size_t(count));
    for (int k = 0; k < count; ++k) {
        YipFrame info;
        int32_t depth = 0;
        if (!LoadImageToSlotWithInfo(names.picture, kScreenFrameSlotFirst + k, k + 1, &info, &depth, archive)) {
            FreeScreenPictures(set);
            return false;
        }
        set.frameCount = k + 1;
        set.frames[size_t(k)] = ScreenElementRect{info.width, info.height, info.x, info.y,
                                                  {int32_t(info.keyFlag), int32_t(info.packedSize)}};
    }
    if (!LoadScreenMask(set.frames, names.mask, names.firstFrameOnly ? 1 : 0)) {
        FreeScreenPictures(set);
        return false;
    }
    const int32_t idWidth = names.idWidth ? names.idWidth : set.frames[0].width;
    const int32_t idHeight = names.idHeight ? names.idHeight : set.frames[0].height;
    // The ids are read with the background's row length: a mask of any other
    // size would be read past its end or askew.
    if (!LoadMaskPlane(1, FindPictureArchive(names.idMask), names.idMask, &set.idMask) ||
        set.idMask.width != idWidth || set.idMask.height != idHeight) {
        FreeScreenPictures(set);
        return false;
    }
    return true;
}

void FreeScreenPictures(ScreenPictureSet& set) {
    for (int32_t s = kScreenFrameSlotFirst; s <= kScreenFrameSlotLast; ++s) FreeSlotSurface(s);
    set.Reset();
}

int32_t HitTestIdMask(const ScreenPictureSet& set, int32_t x, int32_t y) {
    const MaskPlane& m = set.idMask;
    if (!m || x < 0 || y < 0 || x >= m.width || y >= m.height) return 0;
    return m.plane[size_t(y) * size_t(m.width) + size_t(x)];
}

void DrawScreenFrame(const ScreenPictureSet& set, int32_t k) {
    if (k < 0 || k >= set.frameCount || size_t(k) >= set.frames.size()) return;
    const ScreenElementRect& f = set.frames[size_t(k)];
    Surface* dest = SlotSurface(g_transitionState.backPage);
    const Surface* from = SlotSurface(kScreenFrameSlotFirst + k);
    if (!dest || !from) return;
    const Rect placed{f.x, f.y, f.x + f.width, f.y + f.height};
    if (placed.left < 0 || placed.top < 0 || placed.right > dest->width || placed.bottom > dest->height) return;
    CopySurfaceRect(*dest, f.x, f.y, *from, Rect{0, 0, f.width, f.height}, k > 0 && f.extra[0] != 0);
}

void PutTextLayerOnPage(int32_t slot, const MaskPlane& plane) {
    const int32_t page = g_transitionState.backPage;
    if (plane && UseGlyphOutlines)
        BlendSurfaces(Size{kW, kH}, Point{0, 0}, page, page, slot, Point{0, 0}, Point{0, 0}, 0, plane.plane,
                      kBlendMask);
    else
        BlendSurfaces(Size{kW, kH}, Point{0, 0}, page, page, slot, Point{0, 0}, Point{0, 0}, 255, nullptr,
                      kBlendColorKey);
}

bool BeginScreenOpen() {
    if (!CreateSlotSurface(kScreenSnapshotSlot, kW, kH)) return false;
    CopyScreenSlot(kScreenSnapshotSlot, slot::kScreenImage);
    PauseGameClock();
    ComposeScreen(0, 0);
    return true;
}

void FinishScreenOpen() {
    CopyScreenSlot(g_transitionState.shownPage, kScreenSnapshotSlot);
    StartTransition(kScreenWipeKind, kScreenWipeMs);
    StartFrameOverlayFade(kScreenWipeMs);
    FreeSlotSurface(kScreenSnapshotSlot);
}

void FailScreenOpen(ScreenPictureSet& set) {
    FreeScreenPictures(set);
    FreeSlotSurface(kScreenSnapshotSlot);
    ResumeGameClock(0);
}

void ReturnToGame() { ReturnFromOverlayScreen(); }

}  // namespace hs
