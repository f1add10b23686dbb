/*
 * Draws two kinds of decoration onto the screen image: a full-screen framing overlay that can
 * fade, and crosshairs that glide to a target. SetFrameOverlay loads the picture and arms a fade,
 * StartFrameOverlayFade sets its counter running, and DrawFrameOverlay advances it, draws at the
 * resulting strength and ends it. Crosshairs are split differently: moves set a target,
 * DrawCrosshair only interpolates, and AdvanceCrosshair moves time on. Both keep their state in
 * g_frameOverlays.
 */
#include "scene/frame_overlays.h"

#include <cmath>
#include <string>

#include "platform/alpha_plane.h"
#include "platform/archive.h"
#include "platform/blend.h"
#include "platform/pen_drawing.h"
#include "platform/screen_size.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/message_text_draw.h"

namespace hs {

namespace {

constexpr int32_t kOverlaySlot = 2013;
// A frame's time past a multiple of this is all the fade takes of it.
constexpr uint32_t kFadeFrameMs = 120;
constexpr uint32_t kGlideMs = 200;
constexpr uint32_t kCrosshairGreen = 0x00E100;  // RGB(0, 225, 0)
constexpr int32_t kPenWidth = 2;
constexpr int32_t kRingRadius = 110;
constexpr double kPi = 3.14159265358979323846;

// Null for the kinds that have no picture, none and letterbox; SetFrameOverlay then makes a plain
// surface instead.
const char* OverlayName(int32_t kind) {
    return kind == kFrameOverlaySepia ? "sepfrm" : kind == kFrameOverlayTv ? "tvfrm" : nullptr;
}

// Leaves the counter at 0 of 0, which DrawFrameOverlay treats as a fade not yet started rather
// than one that is finished.
void StopFade(ProgressCounter& c) {
    c.running = 0;
    c.position = 0;
    c.duration = 0;
}

// A framing picture and its mask; false (neither kept) when either is
// missing or the mask does not cover the picture.
bool LoadFramingPicture(FrameOverlay& f, const char* name) {
    const std::string picture = std::string(name) + ".yip", mask = std::string(name) + ".msk";
    f.mask = MaskPlane{};
    // The order matters: the mask can be checked against the slot only once the picture is in it.
    // Any failure frees both, so a picture is not left without its mask.
    if (!LoadImageToSlot(picture.c_str(), kOverlaySlot, 1, FindPictureArchive(picture.c_str()), 0) ||
        !LoadMaskPlane(1, FindPictureArchive(mask.c_str()), mask.c_str(), &f.mask) ||
        !MaskFits(f.mask, kOverlaySlot)) {
        FreeSlotSurface(kOverlaySlot);
        f.mask = MaskPlane{};
        return false;
    }
    return true;
}

// Part of the overlay picture laid over slot 1 through the mask, the mask
// dimmed by b / 256 while the fade runs.
void DrawMaskedPart(FrameOverlay& f, const Rect& part, bool fading, int32_t b) {
    AlphaPlaneBackup backup;
    // The dimming changes the shared mask plane itself, so the backup has to be restored after the
    // blend; otherwise each frame of a fade would dim an already dimmed mask.
    if (fading) ScaleAlphaRect(part, backup, uint16_t(b), f.mask.plane, f.mask.width, f.mask.height);
    const Point at{part.left, part.top};
    BlendSurfaces(Size{part.Width(), part.Height()}, at, slot::kScreenImage, slot::kScreenImage, kOverlaySlot, at, at,
                  0, f.mask.plane, kBlendMask);
    RestoreAlphaRect(backup);
}

// The crosshair functions look up their entry here, so an index out of range makes each of them do
// nothing.
Crosshair* Item(int32_t n) { return IsCrosshairIndex(n) ? &g_frameOverlays.crosshairs.items[n] : nullptr; }

// The fields x and y take the new target at once, and only the from fields remember the start. A
// move made during a glide therefore starts from the previous target, not from where the lines
// stand at that moment.
void StartGlide(Crosshair& h, Point to) {
    h.fromX = h.x;
    h.fromY = h.y;
    h.x = to.x;
    h.y = to.y;
    StartProgressCounter(h.moveCounter, 0, kGlideMs, 0);
}

// Goes through 64 bits because a sum such as x + r can exceed the 32-bit range before FarClamp
// narrows it.
int32_t Trunc(double v) { return FarClamp(int64_t(std::trunc(v))); }

}  // namespace

// ---- The frame overlay -------------------------------------------------------

int32_t SetFrameOverlay(int32_t kind) {
    FrameOverlay& f = g_frameOverlays.overlay;
    if (kind < 0 || kind >= kFrameOverlayKindCount) kind = kFrameOverlayNone;
    StopFade(f.fadeCounter);
    // Choosing the overlay already shown drops any fade and keeps the loaded picture, so it is
    // drawn at full strength from then on.
    if (kind == f.current) {
        f.fading = 0;
        return 1;
    }
    f.previous = f.current;
    FreeSlotSurface(kOverlaySlot);
    // Set before loading, so that a failed load returns 0 with no overlay selected.
    f.current = kFrameOverlayNone;
    if (const char* name = OverlayName(kind)) {
        if (!LoadFramingPicture(f, name)) return 0;
    } else {
        // The letterbox fade needs this surface to hold the black bars it blends from.
        CreateSlotSurface(kOverlaySlot, kScreenW, kScreenH);
    }
    f.current = kind;
    f.fading = 1;
    // Only a change to none fades out. A change from one overlay to another fades the new one in,
    // and the old one is no longer drawn.
    f.direction = kind != kFrameOverlayNone ? 1 : -1;
    return 1;
}

int32_t DrawFrameOverlay(uint32_t elapsedMs) {
    FrameOverlay& f = g_frameOverlays.overlay;
    ProgressCounter& c = f.fadeCounter;
    if (f.current == kFrameOverlayNone && !c.running) {
        f.fading = 0;
        return 0;
    }
    // Long frames hardly move the fade: 250 ms counts as 10, and exactly 120 counts as 0.
    AdvanceProgressCounter(c, elapsedMs % kFadeFrameMs);
    // A running fade whose transition was cut to nothing is over at once.
    const bool cut = c.running && c.duration == 0;
    // Stopping the counter also keeps the division by the duration below from meeting a zero.
    if (cut) c.running = 0;
    int32_t b = 255;
    if (f.fading && c.running) {
        // At 50 of 200 ms this gives 63 when fading in and 192 when fading out.
        b = int32_t(std::trunc(double(c.position) / double(c.duration) * 255.0));
        if (f.direction == -1) b = 255 - b;
    }
    // While fading out, current is already none, so the previous kind is drawn until the counter
    // stops.
    const int32_t kind = f.current != kFrameOverlayNone ? f.current : (c.running ? f.previous : kFrameOverlayNone);
    const bool fading = f.fading != 0;
    if (kind == kFrameOverlayLetterbox) {
        for (const Rect& bar : kLetterboxBars) {
            // A fading bar is cleared in the overlay slot and blended from there at strength b; a
            // settled one is cleared directly on the screen image.
            if (fading) {
                ClearSlotRect(kOverlaySlot, bar);
                const Point at{bar.left, bar.top};
                BlendSurfaces(Size{bar.Width(), bar.Height()}, at, slot::kScreenImage, slot::kScreenImage, kOverlaySlot,
                              at, at, b, nullptr, 0);
            } else {
                ClearSlotRect(slot::kScreenImage, bar);
            }
        }
    } else if ((kind == kFrameOverlaySepia || kind == kFrameOverlayTv) && MaskFits(f.mask, kOverlaySlot)) {
        // The mask is checked against the picture now in the slot: fading out
        // to none leaves the slot blank at the screen's size.
        if (kind == kFrameOverlaySepia) {
            DrawMaskedPart(f, kScreenRect, fading, b);
        } else {
            for (const Rect& band : kTvFrameBands) DrawMaskedPart(f, band, fading, b);
        }
    }
    if (!fading) return 0;
    // The duration test keeps an armed fade, whose counter still reads 0 of 0, from ending before
    // it starts. The frame that ends a fade still returns 1.
    if (cut || (c.duration != 0 && c.position >= c.duration)) f.fading = 0;
    return 1;
}

// Works once per armed fade: a second call while the counter runs is ignored. With a duration of 0
// the counter stays stopped, and a change to none then ends at the next draw.
void StartFrameOverlayFade(uint32_t duration) {
    FrameOverlay& f = g_frameOverlays.overlay;
    if (!f.fading || f.fadeCounter.running) return;
    StartProgressCounter(f.fadeCounter, 0, duration, 0);
    f.fadeCounter.running = duration != 0 ? 1 : 0;
}

// The position is kept, so a fade at 100 of 400 ms jumps from a quarter to half when the duration
// becomes 200. A duration of 0 is the cut that DrawFrameOverlay handles.
void SetFrameOverlayFadeDuration(uint32_t duration) {
    FrameOverlay& f = g_frameOverlays.overlay;
    if (f.fading && f.fadeCounter.running) f.fadeCounter.duration = duration;
}

void ReleaseFrameOverlay() {
    FreeSlotSurface(kOverlaySlot);
    g_frameOverlays.overlay.mask = MaskPlane{};
}

// ---- The crosshairs ----------------------------------------------------------

void ShowCrosshair(int32_t n, int32_t x, int32_t y) {
    Crosshair* h = Item(n);
    if (!h) return;
    h->enabled = 1;
    h->x = x;
    h->y = y;
}

void MoveCrosshair(int32_t n, Point to) {
    if (Crosshair* h = Item(n)) StartGlide(*h, to);
}

// The ring stays on through later plain moves until HideCrosshair clears it.
void MoveCrosshairWithRing(int32_t n, Point to) {
    Crosshair* h = Item(n);
    if (!h) return;
    StartGlide(*h, to);
    h->ringOn = 1;
}

// The position x and y is kept, so a later glide starts from the last target.
void HideCrosshair(int32_t n) {
    Crosshair* h = Item(n);
    if (!h) return;
    h->enabled = 0;
    h->ringOn = 0;
    h->moveCounter = ProgressCounter{};
    h->fromX = 0;
    h->fromY = 0;
    RedrawMessageText(1);
    RequestMessageRebuild();
}

int32_t DrawCrosshair(int32_t n) {
    const Crosshair* h = Item(n);
    if (!h || !h->enabled || !SlotSurface(slot::kScreenImage)) return 0;
    const int32_t screen = slot::kScreenImage;
    const bool gliding = h->moveCounter.running != 0;
    const double q = GetProgressRatio(h->moveCounter);
    // The lines glide; the ring stands on the target at once.
    const int32_t cx = gliding ? Trunc(q * (double(h->x) - h->fromX) + h->fromX) : h->x;
    const int32_t cy = gliding ? Trunc(q * (double(h->y) - h->fromY) + h->fromY) : h->y;
    DrawPenLine(screen, Point{0, cy}, Point{kScreenW, cy}, kPenWidth, kCrosshairGreen);
    DrawPenLine(screen, Point{cx, 0}, Point{cx, kScreenH}, kPenWidth, kCrosshairGreen);
    if (h->ringOn) {
        // The ring shrinks from 220 to 110 during the glide (165 half way) and so meets the
        // resting radius without a jump.
        const int32_t r = gliding ? int32_t(std::trunc(220.0 - q * 110.0)) : kRingRadius;
        const double x = h->x, y = h->y;
        DrawPenEllipse(screen, Rect{Trunc(x - r), Trunc(y - r), Trunc(x + r), Trunc(y + r)}, kPenWidth,
                       kCrosshairGreen);
        if (!gliding) {
            // Once at rest, a second ring appears at radius 117.7, and four diagonal ticks cross
            // both rings, from 93.5 to 126.5 pixels from the centre.
            const double outer = 1.07 * r;
            DrawPenEllipse(screen, Rect{Trunc(x - outer), Trunc(y - outer), Trunc(x + outer), Trunc(y + outer)},
                           kPenWidth, kCrosshairGreen);
            for (int degrees : {45, 135, 225, 315}) {
                const double s = std::sin(degrees * kPi / 180.0), c = std::cos(degrees * kPi / 180.0);
                DrawPenLine(screen, Point{Trunc(x + 1.15 * r * s), Trunc(y + 1.15 * r * c)},
                            Point{Trunc(x + 0.85 * r * s), Trunc(y + 0.85 * r * c)}, kPenWidth, kCrosshairGreen);
            }
        }
    }
    return 1;
}

// Kept apart from drawing, so DrawCrosshair can be repeated without moving the glide on.
void AdvanceCrosshair(int32_t n, uint32_t elapsedMs) {
    if (Crosshair* h = Item(n)) AdvanceProgressCounter(h->moveCounter, elapsedMs);
}

}  // namespace hs
