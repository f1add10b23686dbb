#include "scene/screen_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host/random.h"
#include "platform/archive.h"
#include "platform/blend.h"
#include "platform/image_ops.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "state/scene_layers.h"
#include "scene/page_operations.h"
#include "scene/weather.h"
#include "state/compositor_state.h"
#include "state/system_planes.h"
#include "state/screen_modes.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/message_text_draw.h"
#include "text/message_window.h"

namespace hs {

namespace {

constexpr int32_t kOverlaySlot = 2041;
constexpr int32_t kHazeScratch = 2003;
constexpr int32_t kWaveGrowth = 8;   // amplitude per step
constexpr int32_t kWavePhase = 4;    // phase per step
constexpr int32_t kSingleJitter = 128;
constexpr uint32_t kFlashStepMs = 15;

// The shake's offsets by counter, times the strength + 1.
constexpr int32_t kShakeY[kShakeLastStep + 1] = {-2, -4, -1, 2, 4, 1, -2, -4, -1, 2, 4, 1};
constexpr int32_t kShakeX[kShakeLastStep + 1] = {-2, -4, -1, 2, 4, 1, 2, 4, 1, -2, -4, -1};

ScreenEffectState& Effect() { return g_screenEffects.effect; }

void RestoreWindowPosition() {
    g_settings.MsgPos[0] = MsgPosBase[0];
    g_settings.MsgPos[1] = MsgPosBase[1];
}

// The window lies on a changed screen: its text and face are laid again.
void RedrawWindowOver() {
    RedrawMessageText(1);
    RequestMessageRebuild();
    MarkFaceForRedraw();
}

// A positive count uses up one cycle; the effect ends with the last.
void CountDownCycle(ScreenEffectState& e) {
    if (e.repeat > 0 && --e.repeat == 0) e.type = 0;
}

void FillJitterTable(ScreenEffectState& e) {
    std::fill(std::begin(e.jitterTable), std::end(e.jitterTable), 0);
    // A density at or below 0 has no stride to walk the table by.
    if (e.paramA <= 0) return;
    e.paramA = std::min(e.paramA, kJitterTableSize);
    const int32_t s = kJitterTableSize / e.paramA;
    for (int32_t i = 0; i < kJitterTableSize; i += s) {
        const int32_t at = std::min(NextRandom() % s + i, kJitterTableSize - 1);
        e.jitterTable[at] = NextRandom() % 255;
    }
}

// Type 1: the clean screen shifted, with itself laid again at half strength.
void DrawDoubleImage(const ScreenEffectState& e) {
    const int64_t ox = (e.paramA != 0 && e.paramC != 0) ? e.paramC - (int64_t(e.counter) * e.paramA % e.paramC) : 0;
    const int64_t oy = (e.paramB != 0 && e.paramD != 0) ? e.paramD - (int64_t(e.counter) * e.paramB % e.paramD) : 0;
    const Rect shifted = PlacedRect(-ox, -oy, kScreenW, kScreenH);
    const BlitListEntry list[2] = {{slot::kScreenImage, slot::kEffectScratch, &kScreenRect, &shifted, 0}, {}};
    RunBlitList(list);
    const Point at{FarClamp(ox), FarClamp(oy)};
    BlendSurfaces(Size{kScreenW, kScreenH}, Point{0, 0}, slot::kScreenImage, slot::kScreenImage, slot::kEffectScratch,
                  at, at, 128, nullptr, 0);
}

void AdvanceDoubleImage(ScreenEffectState& e, int32_t u) {
    int64_t h = 1;
    if (e.paramA != 0) h = std::max<int64_t>(h, e.paramC / e.paramA);
    if (e.paramB != 0) h = std::max<int64_t>(h, e.paramD / e.paramB);
    const int64_t before = e.counter / h;
    e.counter += u;
    if (e.counter / h != before) CountDownCycle(e);
}

// Types 2, 3 and 8 grow to their strength while cycles are left, then fade
// back and end at nothing.
void AdvanceWave(ScreenEffectState& e, int32_t u, int32_t phaseEnd) {
    const int32_t grow = kWaveGrowth * u;
    if (e.repeat != 0) {
        if (e.type == 8) {
            // The haze keeps growing while it differs from its strength: its
            // scroll is drawn from the amplitude.
            if (e.amplitude != e.paramA) e.amplitude = int32_t(uint32_t(e.amplitude) + uint32_t(grow));
        } else {
            e.amplitude = int32_t(std::min<int64_t>(int64_t(e.amplitude) + grow, e.paramA));
        }
    } else {
        e.amplitude = int32_t(uint32_t(e.amplitude) - uint32_t(grow));
        if (e.amplitude <= 0) {
            e.amplitude = 0;
            e.type = 0;
        }
    }
    e.counter += kWavePhase * u;
    if (e.repeat > 0 && int64_t(e.counter) >= int64_t(e.repeat) * phaseEnd) e.repeat = 0;
}

// Type 8: the haze colour scrolled up through the fog mask onto the clean
// screen, then waved by columns and by rows.
bool HazeColourFits() { return MaskFits(g_systemPlanes.fog, slot::kStartupFill); }

// Rows [from, to) of the effects' scratch: the clean screen with the haze
// colour added through the fog mask, both scrolled up by `scroll` rows and
// wrapped.
void BlendHazeRows(int32_t scroll, int32_t from, int32_t to) {
    const uint32_t flags = kBlendMask | kBlendAdditive;
    const uint8_t* fog = g_systemPlanes.fog.plane;
    const int32_t wrap = kScreenH - scroll;
    if (from < std::min(to, wrap))
        BlendSurfaces(Size{kScreenW, std::min(to, wrap) - from}, Point{0, from + scroll}, slot::kEffectScratch,
                      slot::kScreenImage, slot::kStartupFill, Point{0, from}, Point{0, from}, 0, fog, flags);
    const int32_t second = std::max(from, wrap);
    if (second < to)
        BlendSurfaces(Size{kScreenW, to - second}, Point{0, second - wrap}, slot::kEffectScratch, slot::kScreenImage,
                      slot::kStartupFill, Point{0, second}, Point{0, second}, 0, fog, flags);
}

// The scratch made as the waves come to its rows, a band ahead: its rows
// are still in the cache when the column wave reads them, and each is made
// from the clean screen before the row wave draws over that row.
struct HazeBands {
    int32_t scroll = 0;
    int32_t done = 0;
};

void MakeHazeRows(void* context, int32_t rows) {
    constexpr int32_t kBand = 32;
    HazeBands& bands = *static_cast<HazeBands*>(context);
    if (rows <= bands.done) return;
    const int32_t to = std::min(kScreenH, std::max(rows, bands.done + kBand));
    BlendHazeRows(bands.scroll, bands.done, to);
    bands.done = to;
}

// The clean screen's copy is made by the colour's blend itself, read from
// the screen image: its rows made as the waves need them.
void DrawHaze(const ScreenEffectState& e) {
    HazeBands bands;
    bands.scroll = ((e.amplitude >> 2) % kScreenH + kScreenH) % kScreenH;
    const RowsOnDemand onDemand{MakeHazeRows, &bands};
    const bool coloured = HazeColourFits();
    if (!CreateSlotSurface(kHazeScratch, kScreenW, kScreenH)) {
        if (coloured) MakeHazeRows(&bands, kScreenH);
        return;
    }
    WaveColumnsThenRows(slot::kScreenImage, kHazeScratch, slot::kEffectScratch, std::min(e.amplitude, e.paramB),
                        std::min(e.amplitude, e.paramA), e.counter, coloured ? &onDemand : nullptr);
    // Rows the waves did not come to (they draw nothing on a surface of
    // another shape) are made all the same.
    if (coloured) MakeHazeRows(&bands, kScreenH);
}

// Type 6: a piece of the clean screen stretched over the whole of it.
void DrawShake(const ScreenEffectState& e) {
    const int64_t dy = int64_t(kShakeY[e.counter]) * (int64_t(e.paramD) + 1);
    const int64_t dx = int64_t(kShakeX[e.counter]) * (int64_t(e.paramC) + 1);
    const Rect piece{int32_t(std::max<int64_t>(dx, 0)), int32_t(std::max<int64_t>(dy, 0)),
                     int32_t(std::min<int64_t>(dx + kScreenW, kScreenW)),
                     int32_t(std::min<int64_t>(dy + kScreenH, kScreenH))};
    if (piece.Empty()) return;
    const BlitListEntry list[2] = {{slot::kScreenImage, slot::kEffectScratch, &piece, &kScreenRect, 0}, {}};
    RunScaledBlitList(list);
}

void DrawAndAdvanceEffect(ScreenEffectState& e, int32_t u) {
    switch (e.type) {
        case 1:
            DrawDoubleImage(e);
            AdvanceDoubleImage(e, u);
            break;
        case 2:
        case 3:
            WaveRows(slot::kScreenImage, slot::kEffectScratch, e.type == 3 ? 1 : 0, e.amplitude, e.counter);
            AdvanceWave(e, u, e.type == 2 ? kScreenH : kScreenW);
            break;
        case 4: {
            CopyPage(slot::kScreenImage, slot::kEffectScratch);
            if (e.repeat % 2 != 0) {
                Rect all = kScreenRect;
                InvertSlotRect(all, slot::kScreenImage);
            }
            e.counter += u;
            if (e.counter >= kInvertCycle) {
                e.counter = 0;
                if (e.repeat < 0)
                    e.repeat = e.repeat == -1 ? -2 : -1;
                else
                    CountDownCycle(e);
            }
            break;
        }
        case 5:
            if (e.repeat == -2) {
                JitterRows(kSingleJitter, slot::kScreenImage, slot::kScreenImage, slot::kScreenImage);
                e.type = 0;
                break;
            }
            if (e.jitterTable[e.counter] != 0)
                JitterRows(e.jitterTable[e.counter], slot::kScreenImage, slot::kScreenImage, slot::kScreenImage);
            e.counter += u;
            if (e.counter >= kJitterCycle) {
                e.counter = 0;
                CountDownCycle(e);
            }
            break;
        case 6:
            e.counter += u;
            if (e.counter > kShakeLastStep) {
                e.counter = 0;
                CountDownCycle(e);
                if (e.type == 0) {
                    RedrawWindowOver();
                    break;
                }
            }
            DrawShake(e);
            break;
        case 7:
            g_settings.MsgPos[0] = MsgPosBase[0] + NextRandom() % 32 - 16;
            g_settings.MsgPos[1] = MsgPosBase[1] + NextRandom() % 32 - 16;
            RedrawWindowOver();
            e.counter += u;
            if (e.counter >= kWindowShakeCycle) {
                e.counter = 0;
                CountDownCycle(e);
                if (e.type == 0) RestoreWindowPosition();
            }
            break;
        case 8:
            DrawHaze(e);
            AdvanceWave(e, u, kScreenH);
            break;
        default:
            e.type = 0;
            break;
    }
}

// The flash over slot 1 at this frame's alpha, then the next frame's alpha:
// a pulse that peaks half way through the period.
void DrawAndAdvanceFlash(ScreenFlash& f, ProgressCounter& c, int32_t steps) {
    FillSlot(slot::kEffectScratch, f.colour);
    BlendSurfaces(Size{kScreenW, kScreenH}, Point{0, 0}, slot::kScreenImage, slot::kScreenImage, slot::kEffectScratch,
                  Point{0, 0}, Point{0, 0}, f.alpha & 0xFFFF, nullptr, f.additive ? kBlendAdditive : 0);
    AdvanceProgressCounter(c, kFlashStepMs * uint32_t(steps));
    const double x = 2.0 * GetProgressRatio(c);
    const double peak = f.peakAlpha;
    f.alpha = int32_t(x <= 1.0 ? std::trunc(x * peak) : std::trunc(peak - (x - 1.0) * peak));
}

bool OverlayNameFits(const char* name) { return name && std::strlen(name) < size_t(kOverlayPictureNameBytes); }

}  // namespace

void StartScreenEffect(int32_t type, int32_t repeat, int32_t paramA, int32_t paramB, int32_t noWait, int32_t paramC,
                       int32_t paramD) {
    RestoreWindowPosition();
    ScreenEffectState& e = Effect();
    e.type = (type >= 1 && type <= kScreenEffectTypeCount) ? type : 0;
    e.repeat = repeat;
    e.paramA = paramA;
    e.paramB = paramB;
    e.noWait = noWait;
    e.paramC = paramC;
    e.paramD = paramD;
    e.counter = 0;
    e.amplitude = 0;
    if (e.type == 5) FillJitterTable(e);
}

void StopScreenEffect() {
    Effect().type = 0;
    RestoreWindowPosition();
    RequestMessageRebuild();
}

void EndScreenEffect() { Effect().type = 0; }

bool IsScreenEffectRunning() { return Effect().type != 0; }

bool ScreenEffectRepeating() { return Effect().type != 0 && Effect().repeat > 0; }

bool ClickableScreenEffectRuns() { return Effect().type != 0 && Effect().repeat >= 0; }

void UpdateScreenEffect(int32_t steps) {
    ScreenEffectState& e = Effect();
    ScreenFlash& f = g_screenEffects.flash;
    if (e.type == 0 && !f.active) return;
    // The clean screen is copied over the whole of it: a spare of its size serves unzeroed.
    if (!CreateScratchSlotSurface(slot::kEffectScratch, kScreenW, kScreenH)) return;
    if (e.type != 8 || !HazeColourFits()) CopyPage(slot::kEffectScratch, slot::kScreenImage);
    const int32_t u = std::max(steps, 0);
    if (e.type != 0) DrawAndAdvanceEffect(e, u);
    if (f.active) DrawAndAdvanceFlash(f, g_screenEffects.flashCounter, u);
    FreeSlotSurface(slot::kEffectScratch);
    if (!IsWeatherOn()) RedrawWindowOver();
}

// ---- The colour flash ----------------------------------------------------------

void StartFlash(int32_t periodTenths, int32_t peakAlpha, int32_t additive, uint32_t colour, bool activate) {
    ScreenFlash& f = g_screenEffects.flash;
    if (activate) f.active = 1;
    f.alpha = 0;
    f.unused = 0;
    f.periodTenths = periodTenths;
    f.peakAlpha = uint8_t(peakAlpha);
    f.additive = additive != 0 ? 1 : 0;
    f.colour = colour;
    ProgressCounter& c = g_screenEffects.flashCounter;
    StartProgressCounter(c, -1, uint32_t(periodTenths) * 100, 0);
    c.running = c.duration != 0 ? 1 : 0;
}

void UpdateFlash(int32_t periodTenths, int32_t peakAlpha, int32_t additive, uint32_t colour) {
    ScreenFlash& f = g_screenEffects.flash;
    if (!f.active) return;
    f.periodTenths = periodTenths;
    f.peakAlpha = uint8_t(peakAlpha);
    f.additive = additive != 0 ? 1 : 0;
    f.colour = colour;
    g_screenEffects.flashCounter.duration = uint32_t(periodTenths) * 100;
}

void EndFlash() {
    g_screenEffects.flash.active = 0;
    RedrawMessageText(1);
    RequestMessageRebuild();
    MarkFaceForRedraw();
    ProgressCounter& c = g_screenEffects.flashCounter;
    c.running = 0;
    c.position = 0;
    c.duration = 0;
}

void RestartFlashAfterLoad() {
    const ScreenFlash& f = g_screenEffects.flash;
    ProgressCounter& c = g_screenEffects.flashCounter;
    c = ProgressCounter{};
    if (!f.active) return;
    StartProgressCounter(c, -1, uint32_t(f.periodTenths) * 100, 0);
    c.running = c.duration != 0 ? 1 : 0;
}

// ---- The overlay picture ---------------------------------------------------------

int32_t ShowOverlayPicture(int32_t x, int32_t y, const char* name, const char** failedFile) {
    static std::string failed;
    OverlayPicture& o = g_screenEffects.overlay;
    o.mask = MaskPlane{};
    o.shown = 0;
    const std::string base = name ? name : "";
    const std::string picture = base + ".yip", maskFile = base + ".msk";
    const auto fail = [&](const std::string& file) {
        FreeSlotSurface(kOverlaySlot);
        o.mask = MaskPlane{};
        failed = file;
        if (failedFile) *failedFile = failed.c_str();
        return 0;
    };
    if (!OverlayNameFits(name)) return fail(picture);
    if (!LoadImageToSlot(picture.c_str(), kOverlaySlot, 1, FindPictureArchive(picture.c_str()), 0))
        return fail(picture);
    if (!LoadMaskPlane(1, FindPictureArchive(maskFile.c_str()), maskFile.c_str(), &o.mask) ||
        !MaskFits(o.mask, kOverlaySlot))
        return fail(maskFile);
    int32_t w = 0, h = 0;
    GetSlotSize(kOverlaySlot, &w, &h);
    CopyName(o.name, sizeof o.name, name);
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    o.unused = 0;
    o.shown = 1;
    return 1;
}

void HideOverlayPicture() {
    OverlayPicture& o = g_screenEffects.overlay;
    if (!o.shown) return;
    FreeSlotSurface(kOverlaySlot);
    o.mask = MaskPlane{};
    o.shown = 0;
}

void MoveOverlayPicture(int32_t x, int32_t y, uint32_t duration, uint32_t now) {
    OverlayPicture& o = g_screenEffects.overlay;
    o.fromX = o.x;
    o.fromY = o.y;
    o.toX = x;
    o.toY = y;
    o.moveDuration = duration;
    o.moveStart = now;
    o.moving = 1;
}

bool IsOverlayPictureShown() { return g_screenEffects.overlay.shown != 0; }

void DrawOverlayPicture(uint32_t now) {
    // The picture lies over the game, not over the screens that stand over
    // the game: while one is up, or its return wipe runs, it is not drawn.
    if (IsSystemScreenOpen() || g_compositor.ScreenReturning) return;
    OverlayPicture& o = g_screenEffects.overlay;
    if (o.moving) {
        const uint32_t e = now - o.moveStart;
        if (e < o.moveDuration) {
            const double q = double(e) / double(o.moveDuration);
            o.x = FarClamp(int64_t(o.fromX) + int64_t(std::trunc(q * (double(o.toX) - double(o.fromX)))));
            o.y = FarClamp(int64_t(o.fromY) + int64_t(std::trunc(q * (double(o.toY) - double(o.fromY)))));
        } else {
            o.x = o.toX;
            o.y = o.toY;
            o.moving = 0;
        }
    }
    if (!o.mask) return;
    BlendSurfaces(Size{o.width, o.height}, Point{0, 0}, slot::kScreenImage, slot::kScreenImage, kOverlaySlot,
                  Point{o.x, o.y}, Point{o.x, o.y}, 0, o.mask.plane, kBlendMask);
}

void ShiftOverlayPictureTimer(uint32_t span) {
    OverlayPicture& o = g_screenEffects.overlay;
    if (o.shown && o.moving) o.moveStart += span;
}

int32_t ReloadOverlayPictureAfterLoad() {
    OverlayPicture& o = g_screenEffects.overlay;
    if (!o.shown) return 1;
    const std::string name(o.name);
    const int32_t moving = o.moving;
    if (!ShowOverlayPicture(o.x, o.y, name.c_str())) return 0;
    o.moving = moving;
    return 1;
}

void ReleaseOverlayPicture() {
    FreeSlotSurface(kOverlaySlot);
    g_screenEffects.overlay.mask = MaskPlane{};
    g_screenEffects.overlay.shown = 0;
}

}  // namespace hs
