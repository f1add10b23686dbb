#include "platform/sprite_blend.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/blend.h"
#include "platform/cpu_features.h"
#include "platform/surface_slots.h"
#include "platform/work_meter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace hs {

namespace {

// One row of the occlusion: v = (255 - K) * v >> 8, K scaled first when
// asked. Every product stays below 2^16 with bytes for the plane, the alpha
// and the scale, so 16-bit lanes hold them.
template <bool kScaled>
void OccludeRow(uint8_t* v, const uint8_t* k, int32_t n, int32_t scale) {
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), s16 = _mm_set1_epi16(int16_t(scale));
    const auto lanes = [&](__m128i kv, __m128i vv) {
        if (kScaled) kv = _mm_srli_epi16(_mm_mullo_epi16(kv, s16), 8);
        return _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, kv), vv), 8);
    };
    for (; x + 16 <= n; x += 16) {
        const __m128i kb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + x));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + x));
        const __m128i lo = lanes(_mm_unpacklo_epi8(kb, zero), _mm_unpacklo_epi8(vb, zero));
        const __m128i hi = lanes(_mm_unpackhi_epi8(kb, zero), _mm_unpackhi_epi8(vb, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x) {
        int32_t kv = k[x];
        if (kScaled) kv = (kv * scale) >> 8;
        v[x] = uint8_t(((255 - kv) * v[x]) >> 8);
    }
}

}  // namespace

void OccludeAlpha(uint8_t* out, int32_t stride, const Rect& r, const uint8_t* plane, int32_t planeStride,
                  int32_t planeRows, int64_t originX, int64_t originY, const Rect& cover, int32_t scale) {
    const int64_t left = std::max<int64_t>({r.left, cover.left, originX});
    const int64_t top = std::max<int64_t>({r.top, cover.top, originY});
    const int64_t right = std::min<int64_t>({r.right, cover.right, originX + planeStride});
    const int64_t bottom = std::min<int64_t>({r.bottom, cover.bottom, originY + planeRows});
    if (right <= left || bottom <= top) return;
    const int32_t n = int32_t(right - left);
    for (int64_t y = top; y < bottom; ++y) {
        const uint8_t* k = plane + (y - originY) * planeStride + (left - originX);
        uint8_t* v = out + (y - r.top) * stride + (left - r.left);
        if (scale >= 0)
            OccludeRow<true>(v, k, n, scale);
        else
            OccludeRow<false>(v, k, n, 0);
    }
}

namespace {

// Columns and rows of a cell, its top left corner at (0, 0).
struct AlphaBlock {
    int32_t left, right, top, bottom;
};

// The pixels of a cell's narrow blocks, read once a frame: each one's place
// in the cell, the sheet's pixel and the mask's byte, side by side so that
// the vector kernels load a run of any of them at once.
struct CellPixels {
    std::vector<int32_t> x, y;
    std::vector<uint32_t> colour, alpha;
    void Resize(size_t n) {
        x.resize(n);
        y.resize(n);
        colour.resize(n);
        alpha.resize(n);
    }
};

// Blocks at least this wide are blended through the row kernels, narrower
// ones pixel by pixel.
constexpr int32_t kWideBlock = 16;
// Screen rows a band of sprites drawn in place holds.
constexpr int32_t kBandRows = 32;

struct CellBlocks {
    int32_t slot = 0;
    const uint8_t* plane = nullptr;
    int32_t maskWidth = 0;
    Rect rect;
    std::vector<AlphaBlock> blocks;
    std::vector<size_t> open, next;  // blocks the row above ended, and this row's
    // For drawing in place, once the frame first does: the narrow blocks'
    // pixels row by row (row y's are pixels[rowStart[y]] up to
    // pixels[rowStart[y + 1]]) and the wide blocks.
    bool pixelsRead = false;
    CellPixels pixels;
    std::vector<uint32_t> rowStart;
    std::vector<AlphaBlock> wide;
};

// A gap this long between two runs of a row splits them; a shorter one is
// blended through (its zeros cost less than a second run).
constexpr int32_t kRunGap = 16;

// Adds row `y`'s runs, each to the block of the row above in the same columns
// or as a block of its own.
void AddRowRuns(CellBlocks& c, const uint8_t* row, int32_t w, int32_t y) {
    c.next.clear();
    const auto add = [&](int32_t left, int32_t right) {
        for (size_t i : c.open) {
            AlphaBlock& b = c.blocks[i];
            if (b.left == left && b.right == right) {
                b.bottom = y + 1;
                c.next.push_back(i);
                return;
            }
        }
        c.next.push_back(c.blocks.size());
        c.blocks.push_back(AlphaBlock{left, right, y, y + 1});
    };
    int32_t x = 0;
    while (x < w) {
        while (x + 8 <= w) {
            uint64_t v;
            std::memcpy(&v, row + x, 8);
            if (v) break;
            x += 8;
        }
        while (x < w && row[x] == 0) ++x;
        if (x >= w) break;
        const int32_t left = x;
        int32_t last = x;
        for (; x < w && x - last < kRunGap; ++x)
            if (row[x]) last = x;
        add(left, last + 1);
        x = last + 1;
    }
    std::swap(c.open, c.next);
}

// A plane that hides sprites where it covers `box`, or a rectangle where
// all is hidden.
struct SpriteOccluder {
    const uint8_t* plane;  // byte (0, 0) at screen (x, y)
    int32_t stride;
    int64_t x, y;
    int64_t bytes;  // all the plane holds
    Rect box;       // where it hides anything, inside its plane
    int32_t scale;  // K scaled by scale / 256, or -1 as it stands
    bool clears;    // no plane: alpha 0
};

// A sprite's cell: its sheet, its mask and its rectangle in both.
struct Cell {
    int32_t slot = 0;
    const MaskPlane* mask = nullptr;
    Rect rect;
};

// A sprite kept to be blended in place, in drawing order: its cell, sheet,
// place and visible rectangle, and the first of its wide blocks not yet
// wholly drawn.
struct PendingSprite {
    size_t cell;
    const Surface* sheet;
    Point at;
    Rect r;
    bool additive;
    size_t wideBlock;
};

// An occluder as one sprite meets it in one band: whether it covers all of
// the sprite's part there, or only some of it.
struct MetOccluder {
    const SpriteOccluder* o;
    bool whole;
};

}  // namespace

// What one frame's drawing shares between its sprites.
struct SpriteFrame : SpriteClip {
    int32_t screenSlot = 0;
    // The fade, and whether it scales anything (below 256).
    int32_t fade = 256;
    bool fading = false;
    std::vector<SpriteOccluder> occluders;  // in the order they lower the alpha
    std::vector<CellBlocks> cells;
    size_t cellCount = 0;
    std::vector<AlphaSpan> spans;
    // The screen when its layout lets the blocks be blended in place (32
    // bits, byte channels, the whole screen), and its channel bits.
    Surface* screen = nullptr;
    uint32_t channels = 0;
    std::vector<PendingSprite> pending;
    std::vector<const SpriteOccluder*> bandOccluders;
    std::vector<MetOccluder> spriteOccluders;
    // Every place the narrow pixels read (the screen's rows, the clip bits,
    // the occluders' planes) lies within 32-bit offsets of its start, each
    // plane holding a whole word: the vector kernels may draw them.
    bool laneOffsets = false;
    // The alpha of the wide blocks of one sprite, or of all the blocks of one
    // sprite blended as it comes.
    std::vector<uint8_t> scratch;
};

namespace {

uint8_t* Scratch(SpriteFrame& f, size_t bytes) {
    if (f.scratch.size() < bytes) f.scratch.resize(bytes);
    return f.scratch.data();
}

Rect OccluderBox(const Rect& cover, int64_t x, int64_t y, int32_t stride, int32_t rows) {
    return Rect{int32_t(std::clamp<int64_t>(std::max<int64_t>(cover.left, x), 0, kScreenW)),
                int32_t(std::clamp<int64_t>(std::max<int64_t>(cover.top, y), 0, kScreenH)),
                int32_t(std::clamp<int64_t>(std::min<int64_t>(cover.right, x + stride), 0, kScreenW)),
                int32_t(std::clamp<int64_t>(std::min<int64_t>(cover.bottom, y + rows), 0, kScreenH))};
}

// The vector kernels read words through 32-bit offsets: a word at the last
// byte of a plane is read from the plane's last word instead, so a plane
// must hold one.
bool LaneOffsetsFit(const SpriteFrame& f) {
    constexpr int64_t kNear = int64_t(1) << 24;
    const auto fits = [](int64_t bytes, int64_t x, int64_t y) {
        return bytes >= 4 && bytes <= INT32_MAX && x > -kNear && x < kNear && y > -kNear && y < kNear;
    };
    if (!f.screen || int64_t(f.screen->pitch) * kScreenH > INT32_MAX) return false;
    if (f.bits && !fits(int64_t(f.bitBytes), f.bitsX, f.bitsY)) return false;
    for (const SpriteOccluder& o : f.occluders)
        if (!o.clears && !fits(o.bytes, o.x, o.y)) return false;
    return true;
}

// The index of the cell's blocks in f.cells, read from its sheet the first
// time a frame draws it.
size_t BlocksOf(SpriteFrame& f, const Cell& cell) {
    for (size_t i = 0; i < f.cellCount; ++i) {
        const CellBlocks& c = f.cells[i];
        if (c.slot == cell.slot && c.plane == cell.mask->plane && c.maskWidth == cell.mask->width &&
            c.rect.left == cell.rect.left &&
            c.rect.top == cell.rect.top && c.rect.right == cell.rect.right && c.rect.bottom == cell.rect.bottom)
            return i;
    }
    if (f.cellCount == f.cells.size()) f.cells.emplace_back();
    CellBlocks& c = f.cells[f.cellCount++];
    c.slot = cell.slot;
    c.pixelsRead = false;
    c.plane = cell.mask->plane;
    c.maskWidth = cell.mask->width;
    c.rect = cell.rect;
    c.blocks.clear();
    c.open.clear();
    const int32_t w = cell.rect.Width();
    for (int32_t y = 0; y < cell.rect.Height(); ++y)
        AddRowRuns(c, c.plane + size_t(cell.rect.top + y) * size_t(c.maskWidth) + size_t(cell.rect.left), w, y);
    return f.cellCount - 1;
}

// ---- Sprites blended in place ------------------------------------------------------
//
// A streak's block is a pixel or two over two or three rows: handed to the
// blend as a rectangle of its own, its calls, clipping and short loops cost
// far more than its pixels. When the screen and the sheet share a 32-bit
// layout the sprites are blended here instead, by the same per-pixel rules:
// each pixel of the narrow blocks in one go from a list the cell makes once
// a frame (its place, alpha and sheet pixel), sixteen or eight of them at
// once in vector lanes where the processor has them, the wide blocks through
// the row kernels. The sprites are kept until the frame's last one, then drawn band
// by band down the screen, every sprite in its drawing order in each band: a
// pixel still meets the sprites in their order, and the screen and occluder
// rows of a band stay near at hand while all its sprites go by.

// Reads the cell's narrow pixels and wide blocks out of its blocks, its
// sheet and its mask.
void ReadCellPixels(CellBlocks& c, const Surface& sheet) {
    c.wide.clear();
    const int32_t h = c.rect.Height();
    c.rowStart.assign(size_t(h) + 1, 0);
    for (const AlphaBlock& b : c.blocks) {
        if (b.right - b.left >= kWideBlock) {
            c.wide.push_back(b);
            continue;
        }
        for (int32_t y = b.top; y < b.bottom; ++y) c.rowStart[size_t(y) + 1] += uint32_t(b.right - b.left);
    }
    for (int32_t y = 0; y < h; ++y) c.rowStart[size_t(y) + 1] += c.rowStart[size_t(y)];
    c.pixels.Resize(c.rowStart[size_t(h)]);
    c.next.assign(c.rowStart.begin(), c.rowStart.end() - 1);
    for (const AlphaBlock& b : c.blocks) {
        if (b.right - b.left >= kWideBlock) continue;
        for (int32_t y = b.top; y < b.bottom; ++y) {
            const uint8_t* m = c.plane + size_t(c.rect.top + y) * size_t(c.maskWidth) + size_t(c.rect.left);
            const uint8_t* s = sheet.At(c.rect.left, c.rect.top + y);
            for (int32_t x = b.left; x < b.right; ++x) {
                uint32_t colour;
                std::memcpy(&colour, s + size_t(x) * 4, 4);
                const size_t i = c.next[size_t(y)]++;
                c.pixels.x[i] = x;
                c.pixels.y[i] = y;
                c.pixels.colour[i] = colour;
                c.pixels.alpha[i] = m[x];
            }
        }
    }
    c.pixelsRead = true;
}

template <bool kAdditive>
uint64_t BlendWideBlocks(SpriteFrame& f, PendingSprite& sprite, const Rect& r, const MetOccluder* occluders,
                         size_t occluderCount);

#if defined(__x86_64__)
#define HS_WIDEST __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

// The whole-register forms of these leave their unused source undefined,
// which the compiler takes for a read before a write; the masked forms say
// what they take.
constexpr __mmask16 kAllLanes = 0xFFFF;
HS_WIDEST inline __m512i LanesSrlv(__m512i a, __m512i n) { return _mm512_maskz_srlv_epi32(kAllLanes, a, n); }
HS_WIDEST inline __m512i LanesSlli(__m512i a, unsigned n) { return _mm512_maskz_slli_epi32(kAllLanes, a, n); }
HS_WIDEST inline __m512i LanesSrli(__m512i a, unsigned n) { return _mm512_maskz_srli_epi32(kAllLanes, a, n); }
HS_WIDEST inline __m512i LanesMin(__m512i a, __m512i b) { return _mm512_maskz_min_epi32(kAllLanes, a, b); }
HS_WIDEST inline __m512i LanesUnpackLo(__m512i a, __m512i b) { return _mm512_maskz_unpacklo_epi32(kAllLanes, a, b); }
HS_WIDEST inline __m512i LanesUnpackHi(__m512i a, __m512i b) { return _mm512_maskz_unpackhi_epi32(kAllLanes, a, b); }

// The word at `offset` from `base` in the lanes of `m` (0 elsewhere), shifted
// right so that its first byte, and bit `bit` from its top, comes first: an
// offset within the last word reads that word, so no lane reads past `last`,
// the offset of the plane's last word.
HS_WIDEST inline __m512i GatherByteAt(const uint8_t* base, __m512i offset, __m512i last, __mmask16 m) {
    const __m512i at = LanesMin(offset, last);
    const __m512i word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, at, base, 1);
    return LanesSrlv(word, LanesSlli(_mm512_sub_epi32(offset, at), 3));
}

// BlendPixel32's blend of bytes widened to 16-bit lanes, by factors 0..256.
template <bool kAdditive>
HS_WIDEST inline __m512i MixLanes(__m512i a, __m512i b, __m512i factor) {
    if (kAdditive) return _mm512_add_epi16(a, _mm512_srli_epi16(_mm512_mullo_epi16(b, factor), 8));
    const __m512i scaled = _mm512_mullo_epi16(_mm512_sub_epi16(b, a), factor);
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_slli_epi16(a, 8), scaled), 8);
}

// The narrow pixels from..to of one sprite within `r`, sixteen at once by the
// rules of BlendSpriteInPlace's own loop: the clip bit, the occluders in
// their order, the fade, then BlendPixel32's blend in 16-bit lanes. A
// sprite's pixels lie at distinct places, so its lanes never meet.
template <bool kAdditive>
HS_WIDEST uint64_t BlendNarrowPixelsWidest(const SpriteFrame& f, const CellBlocks& c, Point at, const Rect& r,
                                           uint32_t from, uint32_t to, const MetOccluder* occluders,
                                           size_t occluderCount) {
    uint8_t* screen = f.screen->pixels.data();
    const __m512i zero = _mm512_setzero_si512(), byte = _mm512_set1_epi32(0xFF), full = byte;
    const __m512i atX = _mm512_set1_epi32(at.x), atY = _mm512_set1_epi32(at.y);
    const __m512i left = _mm512_set1_epi32(r.left), width = _mm512_set1_epi32(r.Width());
    const __m512i pitch = _mm512_set1_epi32(f.screen->pitch);
    const __m512i channels = _mm512_set1_epi32(int32_t(f.channels));
    const __m512i fade = _mm512_set1_epi32(f.fade);
    const __m512i bitsX = _mm512_set1_epi32(int32_t(f.bitsX)), bitsY = _mm512_set1_epi32(int32_t(f.bitsY));
    const __m512i bitStride = _mm512_set1_epi32(f.bitStride);
    const __m512i bitsLast = _mm512_set1_epi32(int32_t(f.bitBytes) - 4);
    uint64_t pixels = 0;
    for (uint32_t i = from; i < to; i += 16) {
        const __mmask16 rest = to - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (to - i)) - 1);
        const __m512i x = _mm512_add_epi32(atX, _mm512_maskz_loadu_epi32(rest, c.pixels.x.data() + i));
        const __mmask16 m = _mm512_mask_cmplt_epu32_mask(rest, _mm512_sub_epi32(x, left), width);
        if (!m) continue;
        const __m512i y = _mm512_add_epi32(atY, _mm512_maskz_loadu_epi32(m, c.pixels.y.data() + i));
        __m512i a = _mm512_maskz_loadu_epi32(m, c.pixels.alpha.data() + i);
        if (f.bits) {
            const __m512i bx = _mm512_sub_epi32(x, bitsX);
            const __m512i offset = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(y, bitsY), bitStride),
                                                    LanesSrli(bx, 3));
            const __mmask16 shown = _mm512_mask_test_epi32_mask(m, a, a);
            const __m512i bits = GatherByteAt(f.bits, offset, bitsLast, shown);
            const __m512i seven = _mm512_set1_epi32(7);
            const __m512i bit = LanesSrlv(bits, _mm512_sub_epi32(seven, _mm512_and_si512(bx, seven)));
            a = _mm512_mask_mov_epi32(a, _mm512_mask_test_epi32_mask(shown, bit, _mm512_set1_epi32(1)), zero);
        }
        for (size_t k = 0; k < occluderCount; ++k) {
            const SpriteOccluder& o = *occluders[k].o;
            __mmask16 in = m;
            if (!occluders[k].whole) {
                in = _mm512_mask_cmplt_epu32_mask(in, _mm512_sub_epi32(x, _mm512_set1_epi32(o.box.left)),
                                                 _mm512_set1_epi32(o.box.Width()));
                in = _mm512_mask_cmplt_epu32_mask(in, _mm512_sub_epi32(y, _mm512_set1_epi32(o.box.top)),
                                                 _mm512_set1_epi32(o.box.Height()));
            }
            if (!in) continue;
            if (o.clears) {
                a = _mm512_mask_mov_epi32(a, in, zero);
                continue;
            }
            const __m512i offset =
                _mm512_add_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(y, _mm512_set1_epi32(int32_t(o.y))),
                                                    _mm512_set1_epi32(o.stride)),
                                 _mm512_sub_epi32(x, _mm512_set1_epi32(int32_t(o.x))));
            const __m512i last = _mm512_set1_epi32(int32_t(o.bytes - 4));
            __m512i kv = _mm512_and_si512(GatherByteAt(o.plane, offset, last, in), byte);
            if (o.scale >= 0) kv = LanesSrli(_mm512_mullo_epi32(kv, _mm512_set1_epi32(o.scale)), 8);
            a = _mm512_mask_mov_epi32(a, in, LanesSrli(_mm512_mullo_epi32(_mm512_sub_epi32(full, kv), a), 8));
        }
        if (f.fading) a = LanesSrli(_mm512_mullo_epi32(a, fade), 8);
        // MaskFactor of the alpha's low byte, copied into both 16-bit halves.
        a = _mm512_and_si512(a, byte);
        __m512i factor = _mm512_mask_add_epi32(zero, _mm512_test_epi32_mask(a, a), a, _mm512_set1_epi32(1));
        factor = _mm512_or_si512(factor, LanesSlli(factor, 16));
        const __m512i place = _mm512_add_epi32(_mm512_mullo_epi32(y, pitch), LanesSlli(x, 2));
        const __m512i pa = _mm512_mask_i32gather_epi32(zero, m, place, screen, 1);
        const __m512i pb = _mm512_maskz_loadu_epi32(m, c.pixels.colour.data() + i);
        const __m512i lo = MixLanes<kAdditive>(_mm512_unpacklo_epi8(pa, zero), _mm512_unpacklo_epi8(pb, zero),
                               LanesUnpackLo(factor, factor));
        const __m512i hi = MixLanes<kAdditive>(_mm512_unpackhi_epi8(pa, zero), _mm512_unpackhi_epi8(pb, zero),
                               LanesUnpackHi(factor, factor));
        const __m512i out = _mm512_and_si512(_mm512_packus_epi16(lo, hi), channels);
        _mm512_mask_i32scatter_epi32(screen, m, place, out, 1);
        pixels += uint64_t(__builtin_popcount(m));
    }
    return pixels * 4;
}

#undef HS_WIDEST

#define HS_WIDE __attribute__((target("avx2")))

// GatherByteAt in eight lanes, `m` a mask of whole lanes.
HS_WIDE inline __m256i GatherByteAt8(const uint8_t* base, __m256i offset, __m256i last, __m256i m) {
    const __m256i at = _mm256_min_epi32(offset, last);
    const __m256i word =
        _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(base), at, m, 1);
    return _mm256_srlv_epi32(word, _mm256_slli_epi32(_mm256_sub_epi32(offset, at), 3));
}

// The lanes where 0 <= v < n (n positive).
HS_WIDE inline __m256i Below8(__m256i v, int32_t n) {
    const __m256i negative = _mm256_cmpgt_epi32(_mm256_setzero_si256(), v);
    return _mm256_andnot_si256(negative, _mm256_cmpgt_epi32(_mm256_set1_epi32(n), v));
}

template <bool kAdditive>
HS_WIDE inline __m256i MixLanes8(__m256i a, __m256i b, __m256i factor) {
    if (kAdditive) return _mm256_add_epi16(a, _mm256_srli_epi16(_mm256_mullo_epi16(b, factor), 8));
    const __m256i scaled = _mm256_mullo_epi16(_mm256_sub_epi16(b, a), factor);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(a, 8), scaled), 8);
}

// BlendNarrowPixelsWidest eight at a time, for processors without the
// 512-bit vectors: gathered likewise, the pixels stored one by one.
template <bool kAdditive>
HS_WIDE uint64_t BlendNarrowPixelsWide(const SpriteFrame& f, const CellBlocks& c, Point at, const Rect& r, uint32_t from,
                                       uint32_t to, const MetOccluder* occluders, size_t occluderCount) {
    uint8_t* screen = f.screen->pixels.data();
    const __m256i zero = _mm256_setzero_si256(), byte = _mm256_set1_epi32(0xFF), one = _mm256_set1_epi32(1);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i atX = _mm256_set1_epi32(at.x), atY = _mm256_set1_epi32(at.y), left = _mm256_set1_epi32(r.left);
    const __m256i pitch = _mm256_set1_epi32(f.screen->pitch), channels = _mm256_set1_epi32(int32_t(f.channels));
    const __m256i bitsX = _mm256_set1_epi32(int32_t(f.bitsX)), bitsY = _mm256_set1_epi32(int32_t(f.bitsY));
    const __m256i bitStride = _mm256_set1_epi32(f.bitStride), bitsLast = _mm256_set1_epi32(int32_t(f.bitBytes) - 4);
    alignas(32) uint32_t out[8];
    alignas(32) int32_t places[8];
    uint64_t pixels = 0;
    for (uint32_t i = from; i < to; i += 8) {
        const __m256i rest = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(std::min<uint32_t>(to - i, 8))), lane);
        const __m256i x = _mm256_add_epi32(atX, _mm256_maskload_epi32(c.pixels.x.data() + i, rest));
        const __m256i m = _mm256_and_si256(rest, Below8(_mm256_sub_epi32(x, left), r.Width()));
        const uint32_t lanes = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(m)));
        if (!lanes) continue;
        const __m256i y = _mm256_add_epi32(atY, _mm256_maskload_epi32(c.pixels.y.data() + i, m));
        __m256i a = _mm256_maskload_epi32(reinterpret_cast<const int*>(c.pixels.alpha.data() + i), m);
        if (f.bits) {
            const __m256i bx = _mm256_sub_epi32(x, bitsX);
            const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(y, bitsY), bitStride),
                                                    _mm256_srli_epi32(bx, 3));
            const __m256i shown = _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), m);
            const __m256i bits = GatherByteAt8(f.bits, offset, bitsLast, shown);
            const __m256i seven = _mm256_set1_epi32(7);
            const __m256i bit = _mm256_srlv_epi32(bits, _mm256_sub_epi32(seven, _mm256_and_si256(bx, seven)));
            a = _mm256_andnot_si256(_mm256_and_si256(shown, _mm256_cmpeq_epi32(_mm256_and_si256(bit, one), one)), a);
        }
        for (size_t k = 0; k < occluderCount; ++k) {
            const SpriteOccluder& o = *occluders[k].o;
            __m256i in = m;
            if (!occluders[k].whole)
                in = _mm256_and_si256(
                    in, _mm256_and_si256(Below8(_mm256_sub_epi32(x, _mm256_set1_epi32(o.box.left)), o.box.Width()),
                                         Below8(_mm256_sub_epi32(y, _mm256_set1_epi32(o.box.top)), o.box.Height())));
            if (_mm256_testz_si256(in, in)) continue;
            if (o.clears) {
                a = _mm256_andnot_si256(in, a);
                continue;
            }
            const __m256i offset =
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(y, _mm256_set1_epi32(int32_t(o.y))),
                                                    _mm256_set1_epi32(o.stride)),
                                 _mm256_sub_epi32(x, _mm256_set1_epi32(int32_t(o.x))));
            const __m256i last = _mm256_set1_epi32(int32_t(o.bytes - 4));
            __m256i kv = _mm256_and_si256(GatherByteAt8(o.plane, offset, last, in), byte);
            if (o.scale >= 0) kv = _mm256_srli_epi32(_mm256_mullo_epi32(kv, _mm256_set1_epi32(o.scale)), 8);
            a = _mm256_blendv_epi8(a, _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(byte, kv), a), 8), in);
        }
        if (f.fading) a = _mm256_srli_epi32(_mm256_mullo_epi32(a, _mm256_set1_epi32(f.fade)), 8);
        a = _mm256_and_si256(a, byte);
        __m256i factor = _mm256_add_epi32(a, _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), one));
        factor = _mm256_or_si256(factor, _mm256_slli_epi32(factor, 16));
        const __m256i place = _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), _mm256_slli_epi32(x, 2));
        const __m256i pa = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(screen), place, m, 1);
        const __m256i pb = _mm256_maskload_epi32(reinterpret_cast<const int*>(c.pixels.colour.data() + i), m);
        const __m256i lo = MixLanes8<kAdditive>(_mm256_unpacklo_epi8(pa, zero), _mm256_unpacklo_epi8(pb, zero),
                                                _mm256_unpacklo_epi32(factor, factor));
        const __m256i hi = MixLanes8<kAdditive>(_mm256_unpackhi_epi8(pa, zero), _mm256_unpackhi_epi8(pb, zero),
                                                _mm256_unpackhi_epi32(factor, factor));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out), _mm256_and_si256(_mm256_packus_epi16(lo, hi), channels));
        _mm256_store_si256(reinterpret_cast<__m256i*>(places), place);
        for (uint32_t bits = lanes; bits; bits &= bits - 1) {
            const int j = __builtin_ctz(bits);
            std::memcpy(screen + places[j], &out[j], 4);
        }
        pixels += uint64_t(__builtin_popcount(lanes));
    }
    return pixels * 4;
}

#undef HS_WIDE
#endif

// One sprite's part within `r` (inside one band): its narrow pixels, then
// its wide blocks from p.wideBlock on. The work done, as the blend counts it.
template <bool kAdditive>
uint64_t BlendSpriteInPlace(SpriteFrame& f, PendingSprite& sprite, const Rect& r, const MetOccluder* occluders,
                            size_t occluderCount) {
    Surface& screen = *f.screen;
    const CellBlocks& c = f.cells[sprite.cell];
    const Point at = sprite.at;
    const uint32_t channels = f.channels;
    const uint32_t rw = uint32_t(r.Width());
    uint64_t work = 0;
    const uint32_t from = c.rowStart[size_t(r.top - at.y)], to = c.rowStart[size_t(r.bottom - at.y)];
#if defined(__x86_64__)
    if (f.laneOffsets && WidestVectorKernels()) {
        CountVectorPixels<VectorKernel::SpritePixels, KernelWidth::Widest>(to - from);
        return BlendNarrowPixelsWidest<kAdditive>(f, c, at, r, from, to, occluders, occluderCount) +
               BlendWideBlocks<kAdditive>(f, sprite, r, occluders, occluderCount);
    }
    if (f.laneOffsets && WideVectorKernels()) {
        CountVectorPixels<VectorKernel::SpritePixels, KernelWidth::Wide>(to - from);
        return BlendNarrowPixelsWide<kAdditive>(f, c, at, r, from, to, occluders, occluderCount) +
               BlendWideBlocks<kAdditive>(f, sprite, r, occluders, occluderCount);
    }
#endif
    for (uint32_t i = from; i < to; ++i) {
        const int32_t x = at.x + c.pixels.x[i];
        if (uint32_t(x - r.left) >= rw) continue;
        const int32_t y = at.y + c.pixels.y[i];
        uint32_t a = c.pixels.alpha[i];
        if (f.bits && a && ClipBitSet(f.bits, f.bitStride, x - f.bitsX, y - f.bitsY)) a = 0;
        for (size_t k = 0; k < occluderCount; ++k) {
            const SpriteOccluder& o = *occluders[k].o;
            if (!occluders[k].whole && !(x >= o.box.left && x < o.box.right && y >= o.box.top && y < o.box.bottom))
                continue;
            if (o.clears) {
                a = 0;
                continue;
            }
            int32_t kv = o.plane[(y - o.y) * o.stride + (x - o.x)];
            if (o.scale >= 0) kv = (kv * o.scale) >> 8;
            a = (uint32_t(255 - kv) * a) >> 8;
        }
        if (f.fading) a = (a * uint32_t(f.fade)) >> 8;
        uint8_t* d = screen.Row(y) + size_t(x) * 4;
        uint32_t pa;
        std::memcpy(&pa, d, 4);
        const uint32_t out = BlendPixel32<kAdditive>(pa, c.pixels.colour[i], MaskFactor(uint8_t(a)), channels);
        std::memcpy(d, &out, 4);
        work += 4;
    }
    return work + BlendWideBlocks<kAdditive>(f, sprite, r, occluders, occluderCount);
}

// One sprite's wide blocks within `r` from p.wideBlock on, through a scratch
// alpha laid over r; the blocks go down the cell by their first rows.
template <bool kAdditive>
uint64_t BlendWideBlocks(SpriteFrame& f, PendingSprite& sprite, const Rect& r, const MetOccluder* occluders,
                         size_t occluderCount) {
    const CellBlocks& c = f.cells[sprite.cell];
    if (c.wide.empty()) return 0;
    Surface& screen = *f.screen;
    const Point at = sprite.at;
    uint64_t work = 0;
    const Surface& sheet = *sprite.sheet;
    const int32_t width = r.Width();
    uint8_t* const scratch = Scratch(f, size_t(width) * size_t(r.Height()));
    const uint8_t* mask = c.plane + size_t(c.rect.top) * size_t(c.maskWidth) + size_t(c.rect.left);
    while (sprite.wideBlock < c.wide.size() && int64_t(at.y) + c.wide[sprite.wideBlock].bottom <= r.top)
        ++sprite.wideBlock;
    for (size_t k = sprite.wideBlock; k < c.wide.size(); ++k) {
        const AlphaBlock& b = c.wide[k];
        if (int64_t(at.y) + b.top >= r.bottom) break;
        const Rect q{std::max(at.x + b.left, r.left), std::max(at.y + b.top, r.top), std::min(at.x + b.right, r.right),
                     std::min(at.y + b.bottom, r.bottom)};
        if (q.Empty()) continue;
        const int32_t n = q.Width(), rows = q.Height();
        uint8_t* first = scratch + size_t(q.top - r.top) * size_t(width) + size_t(q.left - r.left);
        const uint8_t* m = mask + size_t(q.top - at.y) * size_t(c.maskWidth) + size_t(q.left - at.x);
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(first + size_t(y) * size_t(width), m + size_t(y) * size_t(c.maskWidth), size_t(n));
        if (f.bits)
            for (int32_t y = q.top; y < q.bottom; ++y) {
                uint8_t* a = first + size_t(y - q.top) * size_t(width);
                for (int32_t x = q.left; x < q.right; ++x)
                    if (a[x - q.left] && ClipBitSet(f.bits, f.bitStride, x - f.bitsX, y - f.bitsY)) a[x - q.left] = 0;
            }
        for (size_t j = 0; j < occluderCount; ++j) {
            const SpriteOccluder& o = *occluders[j].o;
            const Rect cut{std::max(q.left, o.box.left), std::max(q.top, o.box.top), std::min(q.right, o.box.right),
                           std::min(q.bottom, o.box.bottom)};
            if (cut.Empty()) continue;
            uint8_t* v = first + size_t(cut.top - q.top) * size_t(width) + size_t(cut.left - q.left);
            for (int32_t y = cut.top; y < cut.bottom; ++y, v += width) {
                if (o.clears) {
                    std::memset(v, 0, size_t(cut.Width()));
                    continue;
                }
                const uint8_t* kp = o.plane + (y - o.y) * o.stride + (cut.left - o.x);
                if (o.scale >= 0)
                    OccludeRow<true>(v, kp, cut.Width(), o.scale);
                else
                    OccludeRow<false>(v, kp, cut.Width(), 0);
            }
        }
        if (f.fading)
            for (int32_t y = 0; y < rows; ++y) {
                uint8_t* a = first + size_t(y) * size_t(width);
                for (int32_t i = 0; i < n; ++i) a[i] = uint8_t((a[i] * f.fade) >> 8);
            }
        uint8_t* d = screen.At(q.left, q.top);
        const uint8_t* s = sheet.At(c.rect.left + (q.left - at.x), c.rect.top + (q.top - at.y));
        BlendRows(screen.format, d, screen.pitch, d, screen.pitch, s, sheet.pitch, first, width, n, rows, 0, 0,
                  kBlendMask | (kAdditive ? kBlendAdditive : 0u));
        work += uint64_t(n) * uint64_t(rows) * 4;
    }
    return work;
}

// Blends the kept sprites band by band down the screen.
void BlendPendingSprites(SpriteFrame& f) {
    if (f.pending.empty()) return;
    int32_t top = kScreenH, bottom = 0;
    for (const PendingSprite& p : f.pending) {
        top = std::min(top, p.r.top);
        bottom = std::max(bottom, p.r.bottom);
    }
    uint64_t work = 0;
    std::vector<MetOccluder>& near = f.spriteOccluders;
    for (int32_t bandTop = top; bandTop < bottom; bandTop += kBandRows) {
        const int32_t bandBottom = std::min(bandTop + kBandRows, bottom);
        f.bandOccluders.clear();
        for (const SpriteOccluder& o : f.occluders)
            if (o.box.top < bandBottom && bandTop < o.box.bottom) f.bandOccluders.push_back(&o);
        for (PendingSprite& p : f.pending) {
            const Rect r{p.r.left, std::max(p.r.top, bandTop), p.r.right, std::min(p.r.bottom, bandBottom)};
            if (r.Empty()) continue;
            near.clear();
            for (const SpriteOccluder* o : f.bandOccluders) {
                const Rect& b = o->box;
                if (b.left >= r.right || r.left >= b.right || b.top >= r.bottom || r.top >= b.bottom) continue;
                near.push_back(MetOccluder{o, b.left <= r.left && b.right >= r.right && b.top <= r.top &&
                                                     b.bottom >= r.bottom});
            }
            work += p.additive ? BlendSpriteInPlace<true>(f, p, r, near.data(), near.size())
                               : BlendSpriteInPlace<false>(f, p, r, near.data(), near.size());
        }
    }
    f.pending.clear();
    AddWork(work);
}

void DrawSpriteAlongRuns(SpriteFrame& f, const Cell& cell, Point at, bool additive) {
    if (!SpriteCellInside(cell.slot, cell.mask, cell.rect)) return;
    const int64_t right = int64_t(at.x) + cell.rect.Width(), bottom = int64_t(at.y) + cell.rect.Height();
    const Rect r{int32_t(std::clamp<int64_t>(at.x, f.area.left, f.area.right)),
                 int32_t(std::clamp<int64_t>(at.y, f.area.top, f.area.bottom)),
                 int32_t(std::clamp<int64_t>(right, f.area.left, f.area.right)),
                 int32_t(std::clamp<int64_t>(bottom, f.area.top, f.area.bottom))};
    if (r.Empty()) return;
    const size_t cellIndex = BlocksOf(f, cell);
    const CellBlocks& cb = f.cells[cellIndex];
    const int32_t rw = r.Width();
    uint8_t* const scratch = Scratch(f, size_t(rw) * size_t(r.Height()));
    const uint8_t* sheet = cb.plane + size_t(cell.rect.top) * size_t(cb.maskWidth) + size_t(cell.rect.left);
    if (const Surface* pixels = f.screen ? SlotSurface(cell.slot) : nullptr) {
        // A sheet of another layout draws nothing, as the blend refuses it.
        const PixelFormatInfo &x = pixels->format, &y = f.screen->format;
        if (x.depth != y.depth || x.redMask != y.redMask || x.greenMask != y.greenMask || x.blueMask != y.blueMask)
            return;
        if (!f.cells[cellIndex].pixelsRead) ReadCellPixels(f.cells[cellIndex], *pixels);
        f.pending.push_back(PendingSprite{cellIndex, pixels, at, r, additive, 0});
        return;
    }
    f.spans.clear();
    for (const AlphaBlock& b : cb.blocks) {
        const Rect q{std::max(at.x + b.left, r.left), std::max(at.y + b.top, r.top), std::min(at.x + b.right, r.right),
                     std::min(at.y + b.bottom, r.bottom)};
        if (q.Empty()) continue;
        const int32_t n = q.Width();
        uint8_t* first = scratch + size_t(q.top - r.top) * size_t(rw) + size_t(q.left - r.left);
        const uint8_t* from = sheet + size_t(q.top - at.y) * size_t(cb.maskWidth) + size_t(q.left - at.x);
        for (int32_t y = q.top; y < q.bottom; ++y) {
            uint8_t* a = first + size_t(y - q.top) * size_t(rw);
            const uint8_t* m = from + size_t(y - q.top) * size_t(cb.maskWidth);
            if (n == 1)
                a[0] = m[0];
            else
                std::memcpy(a, m, size_t(n));
            if (f.bits)
                for (int32_t x = q.left; x < q.right; ++x)
                    if (a[x - q.left] && ClipBitSet(f.bits, f.bitStride, x - f.bitsX, y - f.bitsY)) a[x - q.left] = 0;
        }
        for (const SpriteOccluder& o : f.occluders) {
            const Rect c{std::max(q.left, o.box.left), std::max(q.top, o.box.top), std::min(q.right, o.box.right),
                         std::min(q.bottom, o.box.bottom)};
            if (c.Empty()) continue;
            for (int32_t y = c.top; y < c.bottom; ++y) {
                uint8_t* v = first + size_t(y - q.top) * size_t(rw) + size_t(c.left - q.left);
                if (o.clears) {
                    std::memset(v, 0, size_t(c.Width()));
                    continue;
                }
                const uint8_t* kp = o.plane + (y - o.y) * o.stride + (c.left - o.x);
                if (c.Width() == 1) {
                    // A streak's column: one byte a row, no lanes to fill.
                    const int32_t kv = o.scale >= 0 ? (kp[0] * o.scale) >> 8 : kp[0];
                    v[0] = uint8_t(((255 - kv) * v[0]) >> 8);
                } else if (o.scale >= 0) {
                    OccludeRow<true>(v, kp, c.Width(), o.scale);
                } else {
                    OccludeRow<false>(v, kp, c.Width(), 0);
                }
            }
        }
        if (f.fading)
            for (int32_t y = q.top; y < q.bottom; ++y) {
                uint8_t* a = first + size_t(y - q.top) * size_t(rw);
                for (int32_t i = 0; i < n; ++i) a[i] = uint8_t((a[i] * f.fade) >> 8);
            }
        f.spans.push_back(AlphaSpan{q.left, q.top, n, q.Height(), first, rw});
    }
    const uint32_t flags = additive ? kBlendAdditive : 0u;
    BlendAlphaSpans(f.screenSlot, cell.slot, Point{cell.rect.left - at.x, cell.rect.top - at.y},
                    f.spans.data(), f.spans.size(), flags);
}

}  // namespace

bool SpriteCellInside(int32_t sheetSlot, const MaskPlane* mask, const Rect& cell) {
    int32_t w = 0, h = 0;
    if (!mask || !*mask || !GetSlotSize(sheetSlot, &w, &h)) return false;
    const Rect& r = cell;
    return !r.Empty() && r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.right <= mask->width &&
           r.bottom <= mask->height;
}

SpriteBlender::SpriteBlender() : frame_(std::make_unique<SpriteFrame>()) {}

SpriteBlender::~SpriteBlender() = default;

void SpriteBlender::BeginFrame(int32_t screenSlot, const SpriteClip& clip, int32_t fade) {
    SpriteFrame& f = *frame_;
    static_cast<SpriteClip&>(f) = clip;
    f.screenSlot = screenSlot;
    f.fade = fade;
    f.fading = fade < 256;
    f.cellCount = 0;
    f.occluders.clear();
    f.laneOffsets = false;
    f.pending.clear();
    f.screen = nullptr;
    if (Surface* screen = SlotSurface(screenSlot);
        screen && HasByteChannels32(screen->format) && screen->width >= kScreenW && screen->height >= kScreenH) {
        f.screen = screen;
        f.channels = screen->format.redMask | screen->format.greenMask | screen->format.blueMask;
    }
}

void SpriteBlender::AddOccluder(const uint8_t* plane, int32_t stride, int32_t rows, int64_t x, int64_t y,
                                const Rect& cover, int32_t scale) {
    const Rect box = OccluderBox(cover, x, y, stride, rows);
    if (!box.Empty())
        frame_->occluders.push_back(SpriteOccluder{plane, stride, x, y, int64_t(stride) * int64_t(rows), box, scale, false});
}

void SpriteBlender::AddClearing(const Rect& cover) {
    const Rect box = OccluderBox(cover, 0, 0, kScreenW, kScreenH);
    if (!box.Empty()) frame_->occluders.push_back(SpriteOccluder{nullptr, 0, 0, 0, 0, box, -1, true});
}

void SpriteBlender::Draw(int32_t sheetSlot, const MaskPlane* mask, const Rect& cell, Point at, bool additive) {
    DrawSpriteAlongRuns(*frame_, Cell{sheetSlot, mask, cell}, at, additive);
}

void SpriteBlender::EndFrame() {
    frame_->laneOffsets = LaneOffsetsFit(*frame_);
    BlendPendingSprites(*frame_);
}

}  // namespace hs
