#include "screens/screen_pictures.h"

#include "platform/archive.h"
#include "platform/blend.h"
#include "platform/kept_slot_copies.h"
#include "platform/screen_size.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "platform/yip.h"
#include "scene/frame_overlays.h"
#include "scene/transition.h"
#include "text/text_render.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace hs {

namespace {

// A screen's picture set as its files gave it: the frames (slot copies the
// render device holds), their records, the mask's frames and the id masks
// read for it (a screen whose pages have their own keeps each page's).
struct KeptScreenPictures {
    std::string picture, mask;
    bool firstFrameOnly = false;
    bool frameAlphas = false;
    std::vector<ScreenElementRect> frames;
    std::shared_ptr<std::vector<MaskPlane>> maskFrames;
    std::vector<std::pair<std::string, MaskPlane>> idMasks;
};

struct KeptScreenPictureSets {
    std::vector<KeptScreenPictures> sets;  // the oldest first
    void Reset();
};
KeptScreenPictureSets g_keptScreenPictures;

std::string FrameCopyPrefix(const std::string& picture) { return "screen/" + picture + "/"; }
std::string FrameCopyKey(const std::string& picture, int32_t k) {
    return FrameCopyPrefix(picture) + std::to_string(k);
}

void KeptScreenPictureSets::Reset() {
    for (const KeptScreenPictures& kept : sets) ForgetSlotCopies(FrameCopyPrefix(kept.picture));
    sets.clear();
}

bool SameNames(const KeptScreenPictures& kept, const ScreenPictureNames& names) {
    return kept.picture == names.picture && kept.mask == names.mask && kept.firstFrameOnly == names.firstFrameOnly &&
           kept.frameAlphas == names.frameAlphas;
}

// A set to be kept under these names, nothing of it read yet.
KeptScreenPictures NewKeptSet(const ScreenPictureNames& names) {
    KeptScreenPictures kept;
    kept.picture = names.picture;
    kept.mask = names.mask;
    kept.firstFrameOnly = names.firstFrameOnly;
    kept.frameAlphas = names.frameAlphas;
    return kept;
}

// The picture's frame count; 0 when it has none or more than the screen's
// slots hold.
int FrameCountToLoad(const ScreenPictureNames& names, const char* archive) {
    const int count = GetYipFrameCount(archive, names.picture);
    const int32_t room = kScreenFrameSlotLast - kScreenFrameSlotFirst + 1;
    return count <= 0 || count > names.maxFrames || count > room ? 0 : count;
}

ScreenElementRect FramePlace(const YipFrame& info) {
    return ScreenElementRect{info.width, info.height, info.x, info.y,
                             {int32_t(info.keyFlag), int32_t(info.packedSize)}};
}

// The mask's frames the set composes with: its every frame where the screen
// takes its frames' alphas from it.
bool ReadMaskFrames(const ScreenPictureNames& names, std::span<const ScreenElementRect> frames,
                    std::vector<MaskPlane>& read) {
    return ReadScreenMaskFrames(frames, names.mask, names.firstFrameOnly && !names.frameAlphas ? 1 : 0, read);
}

KeptScreenPictures* FindKeptSet(const ScreenPictureNames& names) {
    if (!names.keep) return nullptr;
    auto& sets = g_keptScreenPictures.sets;
    const auto kept = std::find_if(sets.begin(), sets.end(), [&](const auto& k) { return SameNames(k, names); });
    return kept == sets.end() ? nullptr : &*kept;
}

void ForgetKeptSet(const ScreenPictureNames& names) {
    auto& sets = g_keptScreenPictures.sets;
    for (auto it = sets.begin(); it != sets.end();) {
        if (it->picture != names.picture) {
            ++it;
            continue;
        }
        ForgetSlotCopies(FrameCopyPrefix(it->picture));
        it = sets.erase(it);
    }
}

bool CopyMaskPlane(const MaskPlane& from, MaskPlane& to) {
    if (!from || !MakeMaskPlane(from.width, from.height, to)) return false;
    std::memcpy(to.plane, from.plane, size_t(from.width) * size_t(from.height));
    return true;
}

// The id mask into `set`: a copy of the one `kept` holds under its name, else
// read from its file (and kept there when `kept` is given). The ids are read
// with the background's row length: a mask of any other size would be read
// past its end or askew, and is refused.
bool LoadIdMask(const ScreenPictureNames& names, ScreenPictureSet& set, KeptScreenPictures* kept) {
    set.idMask = MaskPlane();
    if (set.frames.empty() || !names.idMask) return false;
    const int32_t idWidth = names.idWidth ? names.idWidth : set.frames[0].width;
    const int32_t idHeight = names.idHeight ? names.idHeight : set.frames[0].height;
    const MaskPlane* from = nullptr;
    if (kept)
        for (const auto& [name, plane] : kept->idMasks)
            if (name == names.idMask) from = &plane;
    if (from) {
        if (!CopyMaskPlane(*from, set.idMask)) return false;
    } else {
        if (!LoadMaskPlane(1, FindPictureArchive(names.idMask), names.idMask, &set.idMask)) return false;
        if (kept && set.idMask.width == idWidth && set.idMask.height == idHeight) {
            MaskPlane copy;
            if (CopyMaskPlane(set.idMask, copy)) kept->idMasks.emplace_back(names.idMask, std::move(copy));
        }
    }
    if (set.idMask.width != idWidth || set.idMask.height != idHeight) {
        set.idMask = MaskPlane();
        return false;
    }
    return true;
}

// The frames composed over the frozen game through the mask's frames (its
// first only, where the screen blends the others itself at draw time, and
// then holds them as its frames' alphas).
bool ComposeSet(const ScreenPictureNames& names, ScreenPictureSet& set,
                std::shared_ptr<std::vector<MaskPlane>> maskFrames) {
    std::span<const MaskPlane> compose = *maskFrames;
    if (names.firstFrameOnly) compose = compose.first(std::min<size_t>(compose.size(), 2));
    if (!ComposeScreenMask(set.frames, compose)) return false;
    if (names.frameAlphas) set.maskFrames = std::move(maskFrames);
    return true;
}

// The kept set into the slots and `set`, composed over the frozen game.
bool PutKeptSet(KeptScreenPictures& kept, const ScreenPictureNames& names, ScreenPictureSet& set) {
    const int32_t count = int32_t(kept.frames.size());
    if (count <= 0 || count > names.maxFrames || !kept.maskFrames) return false;
    set.frames = kept.frames;
    for (int32_t k = 0; k < count; ++k) {
        if (!PutSlotCopy(FrameCopyKey(kept.picture, k), kScreenFrameSlotFirst + k)) return false;
        set.frameCount = k + 1;
    }
    return LoadIdMask(names, set, &kept) && ComposeSet(names, set, kept.maskFrames);
}

// The set among the kept ones, the oldest going first past their number.
KeptScreenPictures* AddKeptSet(KeptScreenPictures&& kept) {
    auto& sets = g_keptScreenPictures.sets;
    while (sets.size() >= kKeptScreenSets) {
        ForgetSlotCopies(FrameCopyPrefix(sets.front().picture));
        sets.erase(sets.begin());
    }
    sets.push_back(std::move(kept));
    return &sets.back();
}

// Keeps the frames as read, before the mask composes them, with the mask's
// frames and the id mask; the kept set, or null when memory ran short (and
// nothing is kept).
KeptScreenPictures* KeepSet(const ScreenPictureNames& names, const ScreenPictureSet& set,
                            std::shared_ptr<std::vector<MaskPlane>> maskFrames) {
    ForgetKeptSet(names);
    KeptScreenPictures kept = NewKeptSet(names);
    kept.frames = set.frames;
    for (int32_t k = 0; k < set.frameCount; ++k)
        if (!KeepSlotCopy(FrameCopyKey(kept.picture, k), kScreenFrameSlotFirst + k)) {
            ForgetSlotCopies(FrameCopyPrefix(kept.picture));
            return nullptr;
        }
    MaskPlane idMask;
    if (!CopyMaskPlane(set.idMask, idMask)) {
        ForgetSlotCopies(FrameCopyPrefix(kept.picture));
        return nullptr;
    }
    kept.idMasks.emplace_back(names.idMask, std::move(idMask));
    kept.maskFrames = std::move(maskFrames);
    return AddKeptSet(std::move(kept));
}

}  // namespace

bool LoadScreenPictures(const ScreenPictureNames& names, ScreenPictureSet& set) {
    FreeScreenPictures(set);
    if (KeptScreenPictures* kept = FindKeptSet(names)) {
        if (PutKeptSet(*kept, names, set)) return true;
        // The device dropped the copies (or memory ran short): read again.
        FreeScreenPictures(set);
        ForgetKeptSet(names);
    }
    const char* archive = FindPictureArchive(names.picture);
    const int count = FrameCountToLoad(names, archive);
    if (!count) return false;
    set.frames.resize(size_t(count));
    for (int k = 0; k < count; ++k) {
        YipFrame info;
        int32_t depth = 0;
        if (!LoadImageToSlotWithInfo(names.picture, kScreenFrameSlotFirst + k, k + 1, &info, &depth, archive)) {
            FreeScreenPictures(set);
            return false;
        }
        set.frameCount = k + 1;
        set.frames[size_t(k)] = FramePlace(info);
    }
    std::vector<MaskPlane> read;
    if (!ReadMaskFrames(names, set.frames, read) || !LoadIdMask(names, set, nullptr)) {
        FreeScreenPictures(set);
        return false;
    }
    auto maskFrames = std::make_shared<std::vector<MaskPlane>>(std::move(read));
    // Kept as read: composing changes the frames.
    if (names.keep) KeepSet(names, set, maskFrames);
    if (!ComposeSet(names, set, std::move(maskFrames))) {
        if (names.keep) ForgetKeptSet(names);
        FreeScreenPictures(set);
        return false;
    }
    return true;
}

bool KeepScreenPicturesAhead(const ScreenPictureNames& names) {
    if (!names.keep) return false;
    if (KeptScreenPictures* kept = FindKeptSet(names); kept && KeptSlotCopyBytes(FrameCopyPrefix(kept->picture))) {
        // Kept already: only this page's id mask may be new.
        ScreenPictureSet page;
        page.frames = kept->frames;
        return LoadIdMask(names, page, kept);
    }
    ForgetKeptSet(names);
    const char* archive = FindPictureArchive(names.picture);
    const int count = FrameCountToLoad(names, archive);
    if (!count) return false;
    // Each frame straight into its kept copy, as an opening would load it
    // into its slot: the slots stay the open screen's.
    KeptScreenPictures kept = NewKeptSet(names);
    kept.frames.resize(size_t(count));
    const auto fail = [&] {
        ForgetSlotCopies(FrameCopyPrefix(kept.picture));
        return false;
    };
    for (int k = 0; k < count; ++k) {
        YipFrame info;
        SlotSource source;
        auto frame = LoadImageToSurface(names.picture, k + 1, archive, &info, source);
        if (!frame || !KeepSurfaceCopy(FrameCopyKey(kept.picture, k), std::move(frame), source)) return fail();
        kept.frames[size_t(k)] = FramePlace(info);
    }
    std::vector<MaskPlane> read;
    if (!ReadMaskFrames(names, kept.frames, read)) return fail();
    ScreenPictureSet page;
    page.frames = kept.frames;
    if (!LoadIdMask(names, page, &kept)) return fail();
    kept.maskFrames = std::make_shared<std::vector<MaskPlane>>(std::move(read));
    AddKeptSet(std::move(kept));
    return true;
}

bool LoadScreenIdMask(const ScreenPictureNames& names, ScreenPictureSet& set) {
    return LoadIdMask(names, set, FindKeptSet(names));
}

MaskPlane* ScreenFrameAlpha(const ScreenPictureSet& set, int32_t k) {
    if (!set.maskFrames || k < 1 || size_t(k) + 1 >= set.maskFrames->size()) return nullptr;
    MaskPlane& alpha = (*set.maskFrames)[size_t(k) + 1];
    return alpha ? &alpha : nullptr;
}

size_t KeptScreenPictureBytes() {
    const auto planeBytes = [](const MaskPlane& m) { return m ? size_t(m.width) * size_t(m.height) + 7 : 0; };
    size_t n = 0;
    for (const KeptScreenPictures& kept : g_keptScreenPictures.sets) {
        if (kept.maskFrames)
            for (const MaskPlane& m : *kept.maskFrames) n += planeBytes(m);
        for (const auto& idMask : kept.idMasks) n += planeBytes(idMask.second);
        n += KeptSlotCopyBytes(FrameCopyPrefix(kept.picture));
    }
    return n;
}

void ForgetKeptScreenPictures() { g_keptScreenPictures.Reset(); }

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
        BlendSurfaces(Size{kScreenW, kScreenH}, Point{0, 0}, page, page, slot, Point{0, 0}, Point{0, 0}, 0, plane.plane,
                      kBlendMask);
    else
        BlendSurfaces(Size{kScreenW, kScreenH}, Point{0, 0}, page, page, slot, Point{0, 0}, Point{0, 0}, 255, nullptr,
                      kBlendColorKey);
}

bool BeginScreenOpen() {
    if (!CreateSlotSurface(kScreenSnapshotSlot, kScreenW, kScreenH)) return false;
    CopySlot(kScreenSnapshotSlot, slot::kScreenImage);
    PauseGameClock();
    ComposeScreen(0, 0);
    return true;
}

void FinishScreenOpen() {
    CopySlot(g_transitionState.shownPage, kScreenSnapshotSlot);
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
