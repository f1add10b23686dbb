#include "scene/page_operations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "host/random.h"
#include "platform/blend.h"
#include "platform/page_warps.h"
#include "platform/render_device.h"
#include "platform/slot_numbers.h"
#include "platform/work_meter.h"

namespace hs {

namespace {

constexpr int32_t kWork = slot::kTransitionWork;

// Cell sides of mosaic levels 1..17.
constexpr int32_t kMosaicCells[17] = {12, 16, 20, 24, 28, 32, 40, 48, 40, 36, 32, 28, 24, 20, 16, 12, 8};

bool SameLayout(const Surface& a, const Surface& b) {
    return a.format.depth == b.format.depth && a.format.redMask == b.format.redMask &&
           a.format.greenMask == b.format.greenMask && a.format.blueMask == b.format.blueMask;
}

bool SameShape(const Surface& a, const Surface& b) {
    return a.width == b.width && a.height == b.height && SameLayout(a, b);
}

// The slot's surface when it matches `like` (or when `like` is null).
Surface* Matching(int32_t slotNo, const Surface* like) {
    Surface* s = SlotSurface(slotNo);
    if (!s || (like && !SameShape(*s, *like))) return nullptr;
    return s;
}

// A work surface the size of `like`; an existing one of that size is kept.
Surface* WorkSurface(int32_t slotNo, const Surface& like) {
    if (!CreateSlotSurface(slotNo, like.width, like.height)) return nullptr;
    return Matching(slotNo, &like);
}

void CopyWhole(Surface& dest, const Surface& src) {
    const size_t rowBytes = size_t(src.width) * size_t(src.BytesPerPixel());
    if (dest.pitch == src.pitch) {
        std::memcpy(dest.pixels.data(), src.pixels.data(), size_t(src.pitch) * size_t(src.height));
        return;
    }
    for (int32_t y = 0; y < src.height; ++y) std::memcpy(dest.Row(y), src.Row(y), rowBytes);
}

// A row of `count` pixels, each the source pixel map[i] of `srcRow`.
template <int B>
void GatherRow(uint8_t* destRow, const uint8_t* srcRow, const int32_t* map, int32_t count) {
    for (int32_t i = 0; i < count; ++i) std::memcpy(destRow + size_t(i) * B, srcRow + size_t(map[i]) * B, B);
}

void GatherRowAny(int32_t bpp, uint8_t* destRow, const uint8_t* srcRow, const int32_t* map, int32_t count) {
    switch (bpp) {
    case 4: GatherRow<4>(destRow, srcRow, map, count); break;
    case 3: GatherRow<3>(destRow, srcRow, map, count); break;
    default: GatherRow<2>(destRow, srcRow, map, count); break;
    }
}

// Nearest source index of each destination index: the pixel under its
// centre, srcStart + (2d + 1) * srcLen div 2 destLen, stepped along without
// a division per pixel.
void NearestMap(int32_t srcStart, int32_t srcLen, int32_t destLen, int32_t first, int32_t count, int32_t* out) {
    if (count <= 0) return;
    const int64_t den = 2 * int64_t(destLen);
    const int64_t num = (2 * int64_t(first) + 1) * srcLen;
    int64_t q = num / den, r = num % den;
    const int64_t stepQ = (2 * int64_t(srcLen)) / den, stepR = (2 * int64_t(srcLen)) % den;
    for (int32_t i = 0; i < count; ++i) {
        out[i] = srcStart + int32_t(q);
        q += stepQ;
        r += stepR;
        if (r >= den) {
            r -= den;
            ++q;
        }
    }
}

}  // namespace

Rect ZoomCrop(int32_t width, int32_t height, int32_t r) {
    const int32_t dx = (width / 64) * r;
    const int32_t dy = int32_t((int64_t(height) * r) / 64);
    return Rect{dx, dy, width - dx, height - dy};
}

bool StretchSurfaceRect(Surface& dest, const Rect& destRect, const Surface& src, const Rect& srcRect) {
    if (!SameLayout(dest, src)) return false;
    if (srcRect.Empty() || destRect.Empty()) return false;
    if (srcRect.left < 0 || srcRect.top < 0 || srcRect.right > src.width || srcRect.bottom > src.height) return false;
    const int32_t x0 = std::max(destRect.left, 0), x1 = std::min(destRect.right, dest.width);
    const int32_t y0 = std::max(destRect.top, 0), y1 = std::min(destRect.bottom, dest.height);
    if (x0 >= x1 || y0 >= y1) return true;
    const int32_t bpp = src.BytesPerPixel();
    std::vector<int32_t> columns(size_t(x1 - x0));
    NearestMap(srcRect.left, srcRect.Width(), destRect.Width(), x0 - destRect.left, x1 - x0, columns.data());
    int32_t rowMap = 0;
    for (int32_t y = y0; y < y1; ++y) {
        NearestMap(srcRect.top, srcRect.Height(), destRect.Height(), y - destRect.top, 1, &rowMap);
        GatherRowAny(bpp, dest.Row(y) + size_t(x0) * size_t(bpp), src.Row(rowMap), columns.data(), x1 - x0);
    }
    return true;
}

bool CopyPage(int32_t dest, int32_t source) {
    const Surface* s = SlotSurface(source);
    Surface* d = s ? Matching(dest, s) : nullptr;
    if (!d) return false;
    if (d != s) CopyWhole(*d, *s);
    return true;
}

int32_t BlendPages(int32_t dest, int32_t a, int32_t b, int32_t alpha) {
    const Surface* s = SlotSurface(a);
    if (!s) return 0;
    return BlendSurfaces(Size{s->width, s->height}, Point{}, dest, a, b, Point{}, Point{}, alpha, nullptr, 0);
}

int32_t AddPages(int32_t dest, int32_t a, int32_t b, int32_t alpha) {
    const Surface* s = SlotSurface(a);
    if (!s) return 0;
    return BlendSurfaces(Size{s->width, s->height}, Point{}, dest, a, b, Point{}, Point{}, alpha, nullptr,
                         kBlendAdditive);
}

int32_t MaskPages(int32_t dest, int32_t a, int32_t b, const uint8_t* mask, bool additive) {
    const Surface* s = SlotSurface(a);
    if (!s || !mask) return 0;
    return BlendSurfaces(Size{s->width, s->height}, Point{}, dest, a, b, Point{}, Point{}, 0, mask,
                         kBlendMask | (additive ? kBlendAdditive : 0u));
}

int32_t MosaicPage(int32_t dest, int32_t source, int32_t plain, int32_t level) {
    level = std::clamp(level, 0, kMosaicLevels);
    if (level == 0) return CopyPage(dest, plain) ? 1 : 0;
    if (level == kMosaicLevels) return CopyPage(dest, source) ? 1 : 0;
    const Surface* src = SlotSurface(source);
    Surface* d = src ? Matching(dest, src) : nullptr;
    if (!d) return 0;
    const int32_t cell = kMosaicCells[level - 1];
    const int32_t bpp = src->BytesPerPixel();
    for (int32_t top = 0; top < src->height; top += cell) {
        const int32_t bottom = std::min(top + cell, src->height);
        // The first row of the band, then copied down the band.
        uint8_t* first = d->Row(top);
        uint8_t colour[4];
        for (int32_t left = 0; left < src->width; left += cell) {
            const int32_t right = std::min(left + cell, src->width);
            std::memcpy(colour, src->At(left, top), size_t(bpp));
            uint8_t* p = first + size_t(left) * size_t(bpp);
            if (bpp == 4) {
                uint32_t v;
                std::memcpy(&v, colour, 4);
                for (int32_t x = left; x < right; ++x, p += 4) std::memcpy(p, &v, 4);
            } else {
                for (int32_t x = left; x < right; ++x, p += bpp) std::memcpy(p, colour, size_t(bpp));
            }
        }
        const size_t rowBytes = size_t(src->width) * size_t(bpp);
        for (int32_t y = top + 1; y < bottom; ++y) std::memcpy(d->Row(y), first, rowBytes);
    }
    return 1;
}

int32_t ZoomFadePage(int32_t newPage, int32_t oldPage, int32_t step) {
    step = std::clamp(step, 0, kZoomSteps);
    const Surface* n = SlotSurface(newPage);
    Surface* o = n ? Matching(oldPage, n) : nullptr;
    Surface* screen = n ? Matching(slot::kScreenImage, n) : nullptr;
    if (!o || !screen) return 0;
    Surface* work = WorkSurface(kWork, *n);
    if (!work) return 0;
    const Rect crop = ZoomCrop(n->width, n->height, kZoomSteps - step);
    if (!StretchSurfaceRect(*work, work->Bounds(), *n, crop)) {
        CopyWhole(*screen, *o);
        return 0;
    }
    return BlendPages(slot::kScreenImage, oldPage, kWork, 8 * step);
}

int32_t RuleThresholdPage(const MaskPlane* rule, int32_t newPage, int32_t oldPage, int32_t threshold,
                          int32_t direction) {
    if (!rule || !*rule) return 0;
    const Surface* n = SlotSurface(newPage);
    const Surface* o = n ? Matching(oldPage, n) : nullptr;
    Surface* screen = n ? Matching(slot::kScreenImage, n) : nullptr;
    if (!o || !screen || rule->width != n->width || rule->height != n->height) return 0;
    const int32_t bpp = n->BytesPerPixel();
    for (int32_t y = 0; y < n->height; ++y) {
        const uint8_t* r = rule->plane + size_t(y) * size_t(rule->width);
        const uint8_t* nr = n->Row(y);
        const uint8_t* orow = o->Row(y);
        uint8_t* out = screen->Row(y);
        if (bpp == 4) {
            for (int32_t x = 0; x < n->width; ++x) {
                const bool takeNew = direction == 0 ? int32_t(r[x]) < threshold : int32_t(r[x]) > threshold;
                std::memcpy(out + 4 * x, (takeNew ? nr : orow) + 4 * x, 4);
            }
        } else {
            for (int32_t x = 0; x < n->width; ++x) {
                const bool takeNew = direction == 0 ? int32_t(r[x]) < threshold : int32_t(r[x]) > threshold;
                std::memcpy(out + bpp * x, (takeNew ? nr : orow) + bpp * x, size_t(bpp));
            }
        }
    }
    return 1;
}

int32_t RuleZoomPage(int32_t first, int32_t second, int32_t step, const MaskPlane* rule, int32_t direction) {
    step = std::clamp(step, 0, kZoomSteps);
    if (!rule || !*rule) return 0;
    const Surface* p = SlotSurface(first);
    Surface* q = p ? Matching(second, p) : nullptr;
    Surface* screen = p ? Matching(slot::kScreenImage, p) : nullptr;
    if (!q || !screen || rule->width != p->width || rule->height != p->height) return 0;
    Surface* work = WorkSurface(kWork, *p);
    if (!work) return 0;
    const int32_t z = direction == 0 ? kZoomSteps - step : step;
    if (!StretchSurfaceRect(*work, work->Bounds(), *p, ZoomCrop(p->width, p->height, z))) {
        CopyWhole(*screen, *q);
        return 0;
    }
    BlendPages(kWork, kWork, second, 8 * z);
    return MaskPages(slot::kScreenImage, kWork, first, rule->plane, false);
}

int32_t RotatePage(int32_t dest, int32_t source, int32_t angle, int32_t wrap) {
    const Surface* src = SlotSurface(source);
    Surface* d = src ? Matching(dest, src) : nullptr;
    if (!d || d == src) return 0;
    const ReadyTurn turn(TurnOf(*src, angle), src->BytesPerPixel(), wrap != 0);
    for (int32_t y = 0; y < src->height; ++y) turn.Row(y, d->Row(y));
    return 1;
}

// Rows of a band of BlendTurnsOfPage: eight rows of eight turns of an
// 800-pixel page take 200 KB of turned rows.
constexpr int32_t kTurnBand = 8;
constexpr size_t kLine = 64;

struct LineAlignedDelete {
    void operator()(uint8_t* p) const { operator delete[](p, std::align_val_t(kLine)); }
};

int32_t BlendTurnsOfPage(int32_t dest, int32_t source, const int32_t* angles, int32_t count, int32_t alpha,
                         int32_t wrap) {
    const Surface* src = SlotSurface(source);
    Surface* d = src ? Matching(dest, src) : nullptr;
    if (!d || d == src) return 0;
    const int32_t bpp = src->BytesPerPixel(), w = src->width;
    const size_t rowBytes = size_t(w) * size_t(bpp);
    const uint32_t factor = std::min<uint32_t>(uint16_t(alpha), 255u);
    // Each distinct turn is made once a row; a whole turn reads the source
    // as it stands (-1).
    std::vector<Turn> turns;
    std::vector<int32_t> turnOf(size_t(std::max(count, 0)), -1);
    for (int32_t i = 0; i < count; ++i) {
        const Turn t = TurnOf(*src, angles[i]);
        if (t.c == 1024 && t.s == 0) continue;
        const auto same = std::find_if(turns.begin(), turns.end(), [&](const Turn& u) { return u.c == t.c && u.s == t.s; });
        turnOf[size_t(i)] = int32_t(same - turns.begin());
        if (same == turns.end()) turns.push_back(t);
    }
    // A band of rows at a time, each turn down the band before the next: a
    // turn by a small angle reads, for the next row, nearly the source rows
    // it read for this one, which are then still in the nearest cache.
    // Each turned row starts on a cache line, so that no vector written or
    // read back straddles two.
    const size_t rowStride = (rowBytes + kLine - 1) / kLine * kLine;
    const size_t bandBytes = turns.size() * rowStride;
    // Every byte is drawn before it is read: none is cleared first.
    const std::unique_ptr<uint8_t[], LineAlignedDelete> turned(
        new (std::align_val_t(kLine)) uint8_t[size_t(kTurnBand) * bandBytes]);
    std::vector<const uint8_t*> rows(turnOf.size());
    std::deque<ReadyTurn> ready;
    for (const Turn& t : turns) ready.emplace_back(t, bpp, wrap != 0);
    for (int32_t top = 0; top < src->height; top += kTurnBand) {
        const int32_t bottom = std::min(top + kTurnBand, src->height);
        for (size_t k = 0; k < turns.size(); ++k)
            for (int32_t y = top; y < bottom; ++y) ready[k].Row(y, &turned[size_t(y - top) * bandBytes + k * rowStride]);
        for (int32_t y = top; y < bottom; ++y) {
            const uint8_t* const band = &turned[size_t(y - top) * bandBytes];
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i] = turnOf[i] < 0 ? src->Row(y) : band + size_t(turnOf[i]) * rowStride;
            BlendRowSeries(src->format, d->Row(y), rows.data(), count, w, factor);
        }
    }
    AddWork(uint64_t(count) * uint64_t(w) * uint64_t(src->height) * 4);
    return 1;
}

namespace {

// h = trunc(sin((phase + line) * 4 pi / lines) * amplitude) mod length: how far
// line `line` of a wave is moved (the remainder keeps the sign).
int32_t WaveShift(int32_t phase, int32_t line, int32_t lines, int32_t amplitude, int32_t length) {
    const double k = 4.0 * std::numbers::pi / double(lines);
    return int32_t(std::trunc(std::sin(double(phase + line) * k) * double(amplitude))) % length;
}

// Row y of a row wave: the whole `w`-pixel source row stretched into the
// part of dest's row its shift leaves it; the rest of dest's row keeps its
// pixels.
void WaveRowInto(int32_t bpp, uint8_t* destRow, const uint8_t* srcRow, int32_t w, int32_t h, int32_t y,
                 int32_t amplitude, int32_t phase) {
    const int32_t shift = WaveShift(phase, y, h, amplitude, w);
    const int32_t left = std::max(shift, 0), right = std::min(w + shift, w);
    if (left < right) StretchRowAny(bpp, destRow + size_t(left) * bpp, srcRow, w, right - left);
}

// The blend of the two turns row by row; with `wave`, each blended row is
// stretched into the part of dest's row the row wave leaves it instead of
// being stored whole.
struct RowWave {
    int32_t amplitude, phase;
};

int32_t BlendTurns(int32_t dest, int32_t a, int32_t angleA, int32_t b, int32_t angleB, int32_t wrap, int32_t alpha,
                   const RowWave* wave) {
    const Surface* pa = SlotSurface(a);
    const Surface* pb = pa ? Matching(b, pa) : nullptr;
    Surface* d = pa ? Matching(dest, pa) : nullptr;
    if (!pb || !d || d == pa || d == pb) return 0;
    if (wave && !g_renderDevice.ready) return 0;
    const int32_t bpp = pa->BytesPerPixel(), w = pa->width, h = pa->height;
    const uint32_t factor = std::min<uint32_t>(uint16_t(alpha), 255u);
    const ReadyTurn ta(TurnOf(*pa, angleA), bpp, wrap != 0), tb(TurnOf(*pb, angleB), bpp, wrap != 0);
    std::vector<uint8_t> turned(size_t(w) * size_t(bpp)), blended(wave ? turned.size() : 0);
    for (int32_t y = 0; y < h; ++y) {
        // The first turn straight into the row, the second blended over it.
        uint8_t* row = wave ? blended.data() : d->Row(y);
        ta.Row(y, row);
        tb.Row(y, turned.data());
        BlendRows(pa->format, row, 0, row, 0, turned.data(), 0, nullptr, 0, w, 1, factor, 0, 0);
        if (wave) WaveRowInto(bpp, d->Row(y), row, w, h, y, wave->amplitude, wave->phase);
    }
    AddWork(uint64_t(w) * uint64_t(h) * 4);
    return 1;
}

}  // namespace

int32_t BlendTurnedPages(int32_t dest, int32_t a, int32_t angleA, int32_t b, int32_t angleB, int32_t wrap,
                         int32_t alpha) {
    return BlendTurns(dest, a, angleA, b, angleB, wrap, alpha, nullptr);
}

int32_t WaveTurnedPages(int32_t dest, int32_t a, int32_t angleA, int32_t b, int32_t angleB, int32_t wrap,
                        int32_t alpha, int32_t amplitude, int32_t phase) {
    const RowWave wave{amplitude, phase};
    return BlendTurns(dest, a, angleA, b, angleB, wrap, alpha, &wave);
}

namespace {

// The push along one axis: `leaving` moved back by `offset` lines, then the
// first `offset` lines of `entering` after it.
int32_t PushScroll(int32_t offset, int32_t entering, int32_t leaving, bool vertical) {
    const Surface* p = SlotSurface(entering);
    const Surface* q = p ? Matching(leaving, p) : nullptr;
    Surface* screen = p ? Matching(slot::kScreenImage, p) : nullptr;
    if (!q || !screen) return 0;
    const int32_t w = p->width, h = p->height, length = vertical ? h : w;
    const int32_t a = std::clamp(offset, 0, length);
    const auto band = [&](int32_t from, int32_t to) { return vertical ? Rect{0, from, w, to} : Rect{from, 0, to, h}; };
    int32_t ok = 1;
    if (a < length && !CopySurfaceRect(*screen, 0, 0, *q, band(a, length), false)) ok = 0;
    if (a > 0 && !CopySurfaceRect(*screen, vertical ? 0 : w - a, vertical ? h - a : 0, *p, band(0, a), false)) ok = 0;
    return ok;
}

}  // namespace

int32_t PushScrollHorizontal(int32_t offset, int32_t entering, int32_t leaving) {
    return PushScroll(offset, entering, leaving, false);
}

int32_t PushScrollVertical(int32_t offset, int32_t entering, int32_t leaving) {
    return PushScroll(offset, entering, leaving, true);
}

int32_t JitterRows(int32_t amount, int32_t dest, int32_t newPage, int32_t oldPage) {
    const int32_t a = std::min(amount, 255);
    if (a <= 0) return 0;
    const Surface* o = SlotSurface(oldPage);
    Surface* d = o ? Matching(dest, o) : nullptr;
    if (!d || !Matching(newPage, o)) return 0;
    if (!BlendPages(dest, oldPage, newPage, a)) return 0;
    const int32_t j = a <= 127 ? a : 256 - a;
    const int32_t bpp = d->BytesPerPixel(), w = d->width;
    for (int32_t y = 0; y < d->height; ++y) {
        const int32_t shift = NextRandom() % j - j / 2;
        if (shift == 0 || shift >= w || shift <= -w) continue;
        uint8_t* row = d->Row(y);
        // The uncovered part keeps what it held.
        if (shift > 0)
            std::memmove(row + size_t(shift) * bpp, row, size_t(w - shift) * bpp);
        else
            std::memmove(row, row + size_t(-shift) * bpp, size_t(w + shift) * bpp);
    }
    return 1;
}

namespace {

// The column wave of a `w` x `h` page: column x moved by WaveShift of x.
ColumnWave WaveOfColumns(int32_t w, int32_t h, int32_t amplitude, int32_t phase) {
    std::vector<int32_t> shifts(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) shifts[size_t(x)] = WaveShift(phase, x, w, amplitude, h);
    return ColumnWave(h, shifts);
}

}  // namespace

int32_t WaveRows(int32_t dest, int32_t source, int32_t columns, int32_t amplitude, int32_t phase) {
    if (!g_renderDevice.ready) return 0;
    const Surface* src = SlotSurface(source);
    Surface* d = src ? Matching(dest, src) : nullptr;
    if (!d || d == src) return 0;
    const int32_t w = src->width, h = src->height, bpp = src->BytesPerPixel();
    if (!columns) {
        for (int32_t y = 0; y < h; ++y) WaveRowInto(bpp, d->Row(y), src->Row(y), w, h, y, amplitude, phase);
        return 1;
    }
    ColumnWave wave = WaveOfColumns(w, h, amplitude, phase);
    for (int32_t y = 0; y < h; ++y) ColumnWaveRowAny(bpp, wave, *src, y, d->Row(y));
    return 1;
}

int32_t WaveColumnsThenRows(int32_t dest, int32_t between, int32_t source, int32_t columnAmplitude,
                            int32_t rowAmplitude, int32_t phase, const RowsOnDemand* onDemand) {
    if (!g_renderDevice.ready) return 0;
    const Surface* src = SlotSurface(source);
    Surface* mid = src ? Matching(between, src) : nullptr;
    Surface* d = src ? Matching(dest, src) : nullptr;
    if (!mid || !d || mid == src || d == src || d == mid) return 0;
    const int32_t w = src->width, h = src->height, bpp = src->BytesPerPixel();
    ColumnWave wave = WaveOfColumns(w, h, columnAmplitude, phase);
    // Column x's row y reads source row (2 (y - top) + 1) h div 2 (bottom -
    // top), below (y + 1) h / (bottom - top): the shortest part bounds
    // them all (and, its length at most h, leaves the bound past y).
    int32_t shortest = h;
    for (int32_t x = 0; onDemand && x < w; ++x)
        if (wave.bottoms[size_t(x)] > wave.tops[size_t(x)])
            shortest = std::min(shortest, wave.bottoms[size_t(x)] - wave.tops[size_t(x)]);
    for (int32_t y = 0; y < h; ++y) {
        if (onDemand)
            onDemand->ready(onDemand->context,
                            int32_t(std::min<int64_t>(h, ((int64_t(y) + 1) * h + shortest - 1) / shortest)));
        // Row y of the column wave is all the row wave needs of it.
        uint8_t* row = mid->Row(y);
        ColumnWaveRowAny(bpp, wave, *src, y, row);
        WaveRowInto(bpp, d->Row(y), row, w, h, y, rowAmplitude, phase);
    }
    return 1;
}

}  // namespace hs
