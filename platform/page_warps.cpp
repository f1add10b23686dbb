#include "platform/page_warps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/cpu_features.h"

namespace hs {

namespace {

template <int B>
inline void CopyPixel(uint8_t* d, const uint8_t* s) {
    std::memcpy(d, s, B);
}

// The source index under each destination pixel's centre, (2d + 1) srcLen
// div 2 destLen, stepped in 32.32 fixed point without a division or a
// table: the factor srcLen / destLen is rounded up, and what that adds over
// a line, below destLen / 2^32, stays under the least distance of such a
// quotient from the next whole number, 1 / (2 destLen), for lines up to
// 46,000 pixels.
struct CentreStep {
    CentreStep() = default;
    CentreStep(int32_t srcLen, int32_t destLen) {
        const uint64_t k = ((uint64_t(srcLen) << 32) + uint64_t(destLen) - 1) / uint64_t(destLen);
        at = k;
        step = 2 * k;
    }
    int32_t Next() {
        const int32_t i = int32_t(at >> 33);
        at += step;
        return i;
    }
    uint64_t at = 0, step = 0;
};

#if defined(__x86_64__)
// The first pixels of StretchRow at 32 bits, eight a step while the row
// shrinks by less than half: the eight source pixels then lie among the
// sixteen from the first one's, picked out of two vector loads. The places
// are the stepper's own, worked out in 64-bit lanes. Returns how many
// pixels it drew; `at` is left at the next.
__attribute__((target("avx2"))) int32_t StretchRow32Wide(uint8_t* dest, const uint8_t* src, int32_t srcLen,
                                                         int32_t destLen, CentreStep& at) {
    if (2 * int64_t(destLen) <= int64_t(srcLen)) return 0;
    const __m256i step4 = _mm256_set1_epi64x(int64_t(4 * at.step)), step8 = _mm256_set1_epi64x(int64_t(8 * at.step));
    __m256i lo = _mm256_setr_epi64x(int64_t(at.at), int64_t(at.at + at.step), int64_t(at.at + 2 * at.step),
                            int64_t(at.at + 3 * at.step));
    __m256i hi = _mm256_add_epi64(lo, step4);
    const __m256i pack = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i seven = _mm256_set1_epi32(7);
    int32_t i = 0;
    for (; i + 8 <= destLen; i += 8) {
        const int32_t first = int32_t(uint64_t(_mm256_extract_epi64(lo, 0)) >> 33);
        if (first + 16 > srcLen) break;
        // The eight places, less the first, as 32-bit lanes 0..7.
        const __m128i a = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_srli_epi64(lo, 33), pack));
        const __m128i b = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_srli_epi64(hi, 33), pack));
        const __m256i rel = _mm256_sub_epi32(_mm256_set_m128i(b, a), _mm256_set1_epi32(first));
        const __m256i p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + size_t(first) * 4));
        const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + size_t(first) * 4 + 32));
        const __m256i from0 = _mm256_permutevar8x32_epi32(p0, rel);
        const __m256i from1 = _mm256_permutevar8x32_epi32(p1, rel);
        const __m256i px = _mm256_blendv_epi8(from0, from1, _mm256_cmpgt_epi32(rel, seven));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + size_t(i) * 4), px);
        lo = _mm256_add_epi64(lo, step8);
        hi = _mm256_add_epi64(hi, step8);
    }
    at.at += uint64_t(i) * at.step;
    return i;
}

// StretchRow32Wide sixteen pixels a step: the sixteen source pixels lie
// among the thirty-two from the first one's, picked out of two 512-bit
// loads. (The masked forms keep the compiler from warning of the plain
// ones' undefined fill.)
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) int32_t StretchRow32Widest(uint8_t* dest,
                                                                                     const uint8_t* src,
                                                                                     int32_t srcLen, int32_t destLen,
                                                                                     CentreStep& at) {
    if (2 * int64_t(destLen) <= int64_t(srcLen)) return 0;
    constexpr __mmask8 kAll8 = 0xFF;
    const uint64_t p = at.at, d = at.step;
    const __m512i step16 = _mm512_set1_epi64(int64_t(16 * d));
    __m512i lo = _mm512_setr_epi64(int64_t(p), int64_t(p + d), int64_t(p + 2 * d), int64_t(p + 3 * d),
                                   int64_t(p + 4 * d), int64_t(p + 5 * d), int64_t(p + 6 * d), int64_t(p + 7 * d));
    __m512i hi = _mm512_add_epi64(lo, _mm512_set1_epi64(int64_t(8 * d)));
    const __m512i lows = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    int32_t i = 0;
    for (uint64_t place = p; i + 16 <= destLen; i += 16, place += 16 * d) {
        const int32_t from = int32_t(place >> 33);
        if (from + 32 > srcLen) break;
        // The sixteen places, less the first, as 32-bit lanes.
        const __m512i rel =
            _mm512_sub_epi32(_mm512_permutex2var_epi32(_mm512_maskz_srli_epi64(kAll8, lo, 33), lows,
                                                       _mm512_maskz_srli_epi64(kAll8, hi, 33)),
                             _mm512_set1_epi32(from));
        const __m512i p0 = _mm512_loadu_si512(src + size_t(from) * 4);
        const __m512i p1 = _mm512_loadu_si512(src + size_t(from) * 4 + 64);
        _mm512_storeu_si512(dest + size_t(i) * 4, _mm512_permutex2var_epi32(p0, rel, p1));
        lo = _mm512_add_epi64(lo, step16);
        hi = _mm512_add_epi64(hi, step16);
    }
    at.at += uint64_t(i) * at.step;
    return i;
}
#endif

// The whole source row stretched nearest-pixel into `destLen` pixels.
template <int B>
void StretchRow(uint8_t* dest, const uint8_t* src, int32_t srcLen, int32_t destLen) {
    if (srcLen == destLen) {
        std::memcpy(dest, src, size_t(destLen) * B);
        return;
    }
    CentreStep at(srcLen, destLen);
    int32_t i = 0;
#if defined(__x86_64__)
    if (B == 4 && WidestVectorKernels())
        i = int32_t(CountVectorPixels<VectorKernel::StretchedRows, KernelWidth::Widest>(
            StretchRow32Widest(dest, src, srcLen, destLen, at)));
    // Where sixteen a step stop (the row's last pixels), eight a step go on.
    if (B == 4 && WideVectorKernels())
        i += int32_t(CountVectorPixels<VectorKernel::StretchedRows, KernelWidth::Wide>(
            StretchRow32Wide(dest + size_t(i) * B, src, srcLen, destLen - i, at)));
#endif
    for (; i < destLen; ++i) CopyPixel<B>(dest + size_t(i) * B, src + size_t(at.Next()) * B);
}

}  // namespace

void StretchRowAny(int32_t bpp, uint8_t* dest, const uint8_t* src, int32_t srcLen, int32_t destLen) {
    switch (bpp) {
    case 4: StretchRow<4>(dest, src, srcLen, destLen); break;
    case 3: StretchRow<3>(dest, src, srcLen, destLen); break;
    default: StretchRow<2>(dest, src, srcLen, destLen); break;
    }
}

ColumnWave::ColumnWave(int32_t height, const std::vector<int32_t>& shifts)
    : tops(shifts.size()), bottoms(shifts.size()), places(shifts.size()), steps(shifts.size()), inner1(height) {
    const int32_t h = height;
    for (size_t x = 0; x < shifts.size(); ++x) {
        const int32_t shift = shifts[x];
        tops[x] = std::max(shift, 0);
        bottoms[x] = std::min(h + shift, h);
        if (bottoms[x] > tops[x]) {
            const CentreStep at(h, bottoms[x] - tops[x]);
            places[x] = at.at;
            steps[x] = at.step;
        }
        inner0 = std::max(inner0, tops[x]);
        inner1 = std::min(inner1, bottoms[x]);
    }
}

namespace {

#if defined(__x86_64__)
// The first columns of ColumnWaveRow at 32 bits, eight a step: the
// steppers' places in 64-bit lanes, each column's pixel read from its row
// through a gather. A column outside its rows neither reads, writes nor
// steps. Returns how many columns it drew.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) int32_t ColumnWaveRow32Widest(ColumnWave& wave,
                                                                                        const Surface& src, int32_t y,
                                                                                        uint8_t* out) {
    constexpr __mmask8 kAll = 0xFF;
    const uint8_t* const base = src.pixels.data();
    const __m512i pitch = _mm512_set1_epi64(src.pitch);
    const __m512i columns = _mm512_setr_epi64(0, 4, 8, 12, 16, 20, 24, 28);
    const __m256i row = _mm256_set1_epi32(y);
    uint64_t* const places = wave.places.data();
    const uint64_t* const steps = wave.steps.data();
    const int32_t w = src.width;
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i tops = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wave.tops.data() + x));
        const __m256i bottoms = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wave.bottoms.data() + x));
        const __mmask8 m = _mm256_cmple_epi32_mask(tops, row) & _mm256_cmpgt_epi32_mask(bottoms, row);
        if (!m) continue;
        const __m512i now = _mm512_loadu_si512(places + x);
        const __m512i offset = _mm512_maskz_add_epi64(
            kAll, _mm512_maskz_mul_epu32(kAll, _mm512_maskz_srli_epi64(kAll, now, 33), pitch),
            _mm512_maskz_add_epi64(kAll, _mm512_set1_epi64(int64_t(x) * 4), columns));
        const __m256i pixels = _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), m, offset, base, 1);
        if (m == kAll)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(x) * 4), pixels);
        else
            _mm256_mask_storeu_epi32(out + size_t(x) * 4, m, pixels);
        _mm512_storeu_si512(places + x, _mm512_mask_add_epi64(now, m, now, _mm512_loadu_si512(steps + x)));
    }
    return x;
}
#endif

// Row y of the column wave of `src` into `out`.
template <int B>
void ColumnWaveRow(ColumnWave& wave, const Surface& src, int32_t y, uint8_t* out) {
    const uint8_t* const base = src.pixels.data();
    const size_t pitch = size_t(src.pitch);
    const int32_t w = src.width;
    int32_t first = 0;
#if defined(__x86_64__)
    if (B == 4 && WidestVectorKernels())
        first = int32_t(CountVectorPixels<VectorKernel::ColumnWaves, KernelWidth::Widest>(
            ColumnWaveRow32Widest(wave, src, y, out)));
#endif
    if (y >= wave.inner0 && y < wave.inner1) {
        for (int32_t x = first; x < w; ++x)
            std::memcpy(out + size_t(x) * B, base + size_t(wave.Next(x)) * pitch + size_t(x) * B, B);
        return;
    }
    const int32_t* const tops = wave.tops.data();
    const int32_t* const bottoms = wave.bottoms.data();
    for (int32_t x = first; x < w; ++x) {
        if (y < tops[x] || y >= bottoms[x]) continue;
        std::memcpy(out + size_t(x) * B, base + size_t(wave.Next(x)) * pitch + size_t(x) * B, B);
    }
}

}  // namespace

void ColumnWaveRowAny(int32_t bpp, ColumnWave& wave, const Surface& src, int32_t y, uint8_t* out) {
    switch (bpp) {
    case 4: ColumnWaveRow<4>(wave, src, y, out); break;
    case 3: ColumnWaveRow<3>(wave, src, y, out); break;
    default: ColumnWaveRow<2>(wave, src, y, out); break;
    }
}

namespace {

// Pixels [x0, x1) of row y of the turned picture, into the same places of `out`.
template <int B, bool Wrap>
void TurnRowFrom(const Turn& t, int32_t y, int32_t x0, int32_t x1, uint8_t* out) {
    const int32_t w = t.w, h = t.h, cx = w / 2, cy = h / 2, c = t.c, s = t.s;
    const int32_t dy = y - cy;
    int32_t numX = c * (x0 - cx) - s * dy;
    int32_t numY = s * (x0 - cx) + c * dy;
    out += size_t(x0) * B;
    for (int32_t x = x0; x < x1; ++x, numX += c, numY += s, out += B) {
        int32_t sx = cx + (numX >> 10);
        int32_t sy = cy + (numY >> 10);
        if (Wrap) {
            if (sx < 0) sx += w;
            else if (sx >= w) sx -= w;
            if (sy < 0) sy += h;
            else if (sy >= h) sy -= h;
        }
        if (uint32_t(sx) >= uint32_t(w) || uint32_t(sy) >= uint32_t(h)) {
            std::memset(out, 0, B);
            continue;
        }
        CopyPixel<B>(out, t.base + size_t(sy) * t.pitch + size_t(sx) * B);
    }
}

}  // namespace

// Sixteen pixels a step at 32 bits, as TurnRow32Wide takes eight: at these
// angles the sixteen read at most six neighbouring rows, one load each, put
// in place two rows to a permute by the columns (the same for every row).
// Every step reads the `Rows` rows after its first that the steepest step
// of the turn reads: a count that changed from step to step would be a
// branch the processor cannot foretell. A step whose rows do not all lie
// in the page goes through TurnStepOfRows, one that leaves the page through
// TurnStepOfLanes16; the last pixels through TurnRow32Wide.
struct WidestTurnRow {
    const Turn* t;
    // Held as plain lanes, so that the record keeps no vector alignment
    // (a list of them is made by code built for any processor).
    int32_t laneX[16], laneY[16];
    // Each lane's column numerator with `spread` in, and its row numerator
    // away from the first row (the sign of s taken off).
    int32_t laneColumn[16], laneDown[16];
    int32_t firstLess, spread, sense;
    // Turns the first lane's row fraction into its distance from the next
    // row up where the rows go up: 1023 - f is f ^ 1023.
    int32_t flip;
    ptrdiff_t next;
    // InverseOfStep of a step's numerators.
    uint64_t inverseX, inverseY;
};

// A turn made ready for TurnSpan32Widest once, for all the rows it draws:
// `steps` null where the turn is too steep for the few-row steps.
struct WidestTurnPlan {
    WidestTurnRow r;
    int32_t (*steps)(const WidestTurnRow&, int32_t, int32_t, int32_t, uint8_t*);
    bool wrap;
};

namespace {

#if defined(__x86_64__)
// Eight pixels of a row at 32 bits from their places' numerators: the places
// worked out in vector lanes, the pixels read one by one (the gather
// instruction is slower than that on some processors).
template <bool Wrap>
__attribute__((target("avx2"))) __m256i TurnLanes32(const Turn& t, __m256i numX, __m256i numY) {
    const int32_t w = t.w, h = t.h;
    const __m256i vw = _mm256_set1_epi32(w), vh = _mm256_set1_epi32(h);
    const __m256i minus1 = _mm256_set1_epi32(-1), zero = _mm256_setzero_si256();
    __m256i sx = _mm256_add_epi32(_mm256_set1_epi32(w / 2), _mm256_srai_epi32(numX, 10));
    __m256i sy = _mm256_add_epi32(_mm256_set1_epi32(h / 2), _mm256_srai_epi32(numY, 10));
    if (Wrap) {
        const __m256i lastX = _mm256_set1_epi32(w - 1), lastY = _mm256_set1_epi32(h - 1);
        sx = _mm256_add_epi32(sx, _mm256_and_si256(_mm256_cmpgt_epi32(zero, sx), vw));
        sx = _mm256_sub_epi32(sx, _mm256_and_si256(_mm256_cmpgt_epi32(sx, lastX), vw));
        sy = _mm256_add_epi32(sy, _mm256_and_si256(_mm256_cmpgt_epi32(zero, sy), vh));
        sy = _mm256_sub_epi32(sy, _mm256_and_si256(_mm256_cmpgt_epi32(sy, lastY), vh));
    }
    const __m256i inside =
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(sx, minus1), _mm256_cmpgt_epi32(vw, sx)),
                         _mm256_and_si256(_mm256_cmpgt_epi32(sy, minus1), _mm256_cmpgt_epi32(vh, sy)));
    // The outside lanes read pixel 0 and are blacked out after.
    const __m256i offset = _mm256_and_si256(
        inside, _mm256_add_epi32(_mm256_mullo_epi32(sy, _mm256_set1_epi32(int32_t(t.pitch))), _mm256_slli_epi32(sx, 2)));
    const __m128i lo = _mm256_castsi256_si128(offset), hi = _mm256_extracti128_si256(offset, 1);
    const uint8_t* const base = t.base;
    const auto at = [base](int32_t o) {
        int32_t v;
        std::memcpy(&v, base + o, 4);
        return v;
    };
    __m128i p0 = _mm_cvtsi32_si128(at(_mm_cvtsi128_si32(lo)));
    __m128i p1 = _mm_cvtsi32_si128(at(_mm_cvtsi128_si32(hi)));
    p0 = _mm_insert_epi32(p0, at(_mm_extract_epi32(lo, 1)), 1);
    p1 = _mm_insert_epi32(p1, at(_mm_extract_epi32(hi, 1)), 1);
    p0 = _mm_insert_epi32(p0, at(_mm_extract_epi32(lo, 2)), 2);
    p1 = _mm_insert_epi32(p1, at(_mm_extract_epi32(hi, 2)), 2);
    p0 = _mm_insert_epi32(p0, at(_mm_extract_epi32(lo, 3)), 3);
    p1 = _mm_insert_epi32(p1, at(_mm_extract_epi32(hi, 3)), 3);
    return _mm256_and_si256(_mm256_set_m128i(p1, p0), inside);
}

// Where a line of the page moves to the next by less than 2048 / 7 in the
// numerator of its row (within about 16 degrees of upright or upside down),
// eight neighbouring pixels of the result read eight neighbouring columns
// of at most three neighbouring rows: when all eight lie inside (after the
// wrap, which then moves them all alike), they are taken from one vector
// load per row, put in place by their column less the first's.
constexpr int32_t kFewRowsTurn = 292;

// Eight pixels through TurnLanes32, out of the way of the loop below.
template <bool Wrap>
__attribute__((target("avx2"), noinline)) void TurnStepOfLanes(const Turn& t, int32_t numX, int32_t numY,
                                                               uint8_t* out) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i px =
        TurnLanes32<Wrap>(t, _mm256_add_epi32(_mm256_set1_epi32(numX), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(t.c))),
                          _mm256_add_epi32(_mm256_set1_epi32(numY), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(t.s))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), px);
}

// Pixels [x0, x1) of row y of the turned picture eight pixels a step at 32
// bits; the last pixels go through the portable row.
template <bool Wrap>
__attribute__((target("avx2"))) void TurnRow32Wide(const Turn& t, int32_t y, int32_t x0, int32_t x1, uint8_t* out) {
    const int32_t w = t.w, h = t.h, cx = w / 2, cy = h / 2, c = t.c, s = t.s;
    const uint8_t* const base = t.base;
    const ptrdiff_t pitch = ptrdiff_t(t.pitch);
    const int32_t dy = y - cy;
    // The numerators at the first pixel of each step of eight.
    int32_t numX = c * (x0 - cx) - s * dy, numY = s * (x0 - cx) + c * dy;
    int32_t x = x0;
    if (s >= -kFewRowsTurn && s <= kFewRowsTurn && w >= 8) {
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i laneX = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(c));
        const __m256i laneY = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(s));
        // The eight columns lie within [first, first + 8): from the first
        // lane's on when the columns grow, else from seven before it;
        // `spread` puts each lane's column less `first` in bits 10 and up.
        const int32_t firstLess = c >= 0 ? 0 : 7, spread = firstLess << 10, lastRow = 7 * s;
        // The wrap's shift of the last steps is taken until a step's places
        // leave the page with it.
        int32_t firstAt = cx - firstLess, topAt = cy;
        for (; x + 8 <= x1; x += 8, numX += 8 * c, numY += 8 * s) {
            int32_t first = firstAt + (numX >> 10), top = topAt + (numY >> 10);
            // The last lane's row less the first's: 0, +-1 or +-2.
            const int32_t rows = ((numY & 1023) + lastRow) >> 10;
            bool inside = uint32_t(first) <= uint32_t(w - 8) && uint32_t(top) < uint32_t(h) &&
                          uint32_t(top + rows) < uint32_t(h);
            if (Wrap && !inside) {
                // The first lane's own shift; every lane inside with it has the same.
                const int32_t ax = cx + (numX >> 10), ay = cy + (numY >> 10);
                firstAt = cx - firstLess + (ax < 0 ? w : ax >= w ? -w : 0);
                topAt = cy + (ay < 0 ? h : ay >= h ? -h : 0);
                first = firstAt + (numX >> 10), top = topAt + (numY >> 10);
                inside = uint32_t(first) <= uint32_t(w - 8) && uint32_t(top) < uint32_t(h) &&
                         uint32_t(top + rows) < uint32_t(h);
            }
            if (!inside) {
                TurnStepOfLanes<Wrap>(t, numX, numY, out + size_t(x) * 4);
                continue;
            }
            const __m256i column =
                _mm256_srai_epi32(_mm256_add_epi32(_mm256_set1_epi32((numX & 1023) + spread), laneX), 10);
            const uint8_t* const row = base + ptrdiff_t(top) * pitch + ptrdiff_t(first) * 4;
            __m256i px = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)), column);
            // The neighbouring row the last lanes read (the same row when
            // all read one: that is as quick as a branch the processor
            // cannot foretell).
            const __m256i rowOf = _mm256_srai_epi32(_mm256_add_epi32(_mm256_set1_epi32(numY & 1023), laneY), 10);
            const ptrdiff_t next = rows > 0 ? pitch : rows < 0 ? -pitch : 0;
            const __m256i second =
                _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + next)), column);
            px = _mm256_blendv_epi8(second, px, _mm256_cmpeq_epi32(rowOf, _mm256_setzero_si256()));
            if (rows == 2 || rows == -2) {
                const __m256i third = _mm256_permutevar8x32_epi32(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 2 * next)), column);
                px = _mm256_blendv_epi8(px, third, _mm256_cmpeq_epi32(rowOf, _mm256_set1_epi32(rows)));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(x) * 4), px);
        }
    } else {
        for (; x + 8 <= x1; x += 8, numX += 8 * c, numY += 8 * s) TurnStepOfLanes<Wrap>(t, numX, numY, out + size_t(x) * 4);
    }
    if (x < x1) TurnRowFrom<4, Wrap>(t, y, x, x1, out);
}

// The unmasked forms of a few 512-bit instructions leave the compiler
// warning of an undefined operand; under a full mask they are the same.
constexpr __mmask16 kAllLanes = 0xFFFF;


__attribute__((target("avx2,avx512f,avx512bw,avx512vl"), always_inline)) inline __m512i ColumnsOfStep(
    const WidestTurnRow& r, int32_t numX) {
    return _mm512_maskz_srai_epi32(
        kAllLanes, _mm512_add_epi32(_mm512_set1_epi32((numX & 1023) + r.spread), _mm512_loadu_si512(r.laneX)), 10);
}

__attribute__((target("avx2,avx512f,avx512bw,avx512vl"), always_inline)) inline __m512i RowsOfStep(
    const WidestTurnRow& r, int32_t numY) {
    return _mm512_maskz_srai_epi32(
        kAllLanes, _mm512_add_epi32(_mm512_set1_epi32(numY & 1023), _mm512_loadu_si512(r.laneY)), 10);
}

// A step at the page's top or bottom, whose `more` rows after its first lie
// in the page (fewer than the steepest step reads): each row under the mask
// of the lanes that read it, joined by an or.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"), noinline)) void TurnStepOfRows(const WidestTurnRow& r,
                                                                                         const uint8_t* row,
                                                                                         int32_t numX, int32_t numY,
                                                                                         int32_t more, uint8_t* out) {
    const __m512i column = ColumnsOfStep(r, numX), rowOf = RowsOfStep(r, numY);
    __m512i px = _mm512_maskz_permutexvar_epi32(_mm512_cmpeq_epi32_mask(rowOf, _mm512_setzero_si512()), column,
                                                _mm512_loadu_si512(row));
    for (int32_t k = 1; k <= more; ++k) {
        const __mmask16 readers = _mm512_cmpeq_epi32_mask(rowOf, _mm512_set1_epi32(k * r.sense));
        px = _mm512_or_si512(px, _mm512_maskz_permutexvar_epi32(readers, column, _mm512_loadu_si512(row + k * r.next)));
    }
    _mm512_storeu_si512(out, px);
}

// How many steps from this one on keep floor(num / 1024) within [lo, hi],
// num growing by `step` a step: this one does. `inverse` is 2^40 / |step|
// rounded up: the quotient by it is the true one for every distance below
// 2^26 (|step| lies in 16 .. 16384), without a division.
inline int64_t StepsWithin(int64_t num, int64_t step, uint64_t inverse, int64_t lo, int64_t hi) {
    if (step == 0) return INT64_MAX;
    const uint64_t room = uint64_t(step > 0 ? hi * 1024 + 1023 - num : num - lo * 1024);
    return int64_t((room * inverse) >> 40) + 1;
}

inline uint64_t InverseOfStep(int32_t step) {
    return step == 0 ? 0 : ((uint64_t(1) << 40) + uint64_t(std::abs(step)) - 1) / uint64_t(std::abs(step));
}

// `steps` steps whose rows all lie in the page under one shift of the wrap,
// `origin` the pixel the numerators' whole parts count from. Two rows a
// permute: the lane's row less the step's first, in bit 10 of `down`, picks
// the row of the pair in bit 4 of the index, and the later pairs overwrite
// the lanes that read them. `down` counts the rows away from the first
// whichever way the turn goes, so that no lane needs its sign taken off.
template <int32_t Rows>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"), always_inline)) inline void TurnRun32Widest(
    const WidestTurnRow& r, const uint8_t* origin, int32_t numX, int32_t numY, int64_t steps, uint8_t* out) {
    const ptrdiff_t pitch = ptrdiff_t(r.t->pitch), next = r.next;
    const int32_t stepX = 16 * r.t->c, stepY = 16 * r.t->s, flip = r.flip;
    const __m512i laneColumn = _mm512_loadu_si512(r.laneColumn), laneDown = _mm512_loadu_si512(r.laneDown);
    const __m512i rowBit = _mm512_set1_epi32(16);
    __m512i pairs[3];
#pragma GCC unroll 4
    for (int32_t k = 0; k < 3; ++k) pairs[k] = _mm512_set1_epi32((2 * k + 2) << 10);
    // The numerators in full registers: no widening of the places a step.
    ptrdiff_t fromX = numX, fromY = numY;
    // One register for the origin (the compiler would otherwise add its
    // parts to every step's row).
    __asm__("" : "+r"(origin));
    for (const uint8_t* const end = out + steps * 64; out != end; fromX += stepX, fromY += stepY, out += 64) {
        const uint8_t* const row = origin + (fromY >> 10) * pitch + (fromX >> 10) * 4;
        const __m512i column = _mm512_maskz_srli_epi32(
            kAllLanes, _mm512_add_epi32(_mm512_set1_epi32(int32_t(fromX) & 1023), laneColumn), 10);
        __m512i px;
        if constexpr (Rows == 0) {
            px = _mm512_maskz_permutexvar_epi32(kAllLanes, column, _mm512_loadu_si512(row));
        } else {
            const __m512i down = _mm512_add_epi32(_mm512_set1_epi32((int32_t(fromY) & 1023) ^ flip), laneDown);
            // column | (down >> 6 & 16)
            const __m512i index =
                _mm512_ternarylogic_epi32(column, _mm512_maskz_srli_epi32(kAllLanes, down, 6), rowBit, 0xF8);
            px = _mm512_permutex2var_epi32(_mm512_loadu_si512(row), index, _mm512_loadu_si512(row + next));
#pragma GCC unroll 4
            for (int32_t k = 2; k <= Rows; k += 2) {
                const __mmask16 readers = _mm512_cmpge_epi32_mask(down, pairs[k / 2 - 1]);
                px = k + 1 <= Rows
                         ? _mm512_mask_mov_epi32(px, readers,
                                                 _mm512_permutex2var_epi32(_mm512_loadu_si512(row + k * next), index,
                                                                           _mm512_loadu_si512(row + (k + 1) * next)))
                         : _mm512_mask_permutexvar_epi32(px, readers, index, _mm512_loadu_si512(row + k * next));
            }
        }
        _mm512_storeu_si512(out, px);
    }
}

// Sixteen pixels whose places leave the page (or wrap) within the step,
// each lane's place worked out on its own and read by one masked gather:
// at the page's edges only, where the lanes would take sixteen loads.
template <bool Wrap>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"), noinline)) void TurnStepOfLanes16(const WidestTurnRow& r,
                                                                                            int32_t numX, int32_t numY,
                                                                                            uint8_t* out) {
    const Turn& t = *r.t;
    const __m512i vw = _mm512_set1_epi32(t.w), vh = _mm512_set1_epi32(t.h);
    const __m512i nx = _mm512_add_epi32(_mm512_set1_epi32(numX), _mm512_loadu_si512(r.laneX));
    const __m512i ny = _mm512_add_epi32(_mm512_set1_epi32(numY), _mm512_loadu_si512(r.laneY));
    __m512i sx = _mm512_add_epi32(_mm512_set1_epi32(t.w / 2), _mm512_maskz_srai_epi32(kAllLanes, nx, 10));
    __m512i sy = _mm512_add_epi32(_mm512_set1_epi32(t.h / 2), _mm512_maskz_srai_epi32(kAllLanes, ny, 10));
    if (Wrap) {
        const __m512i zero = _mm512_setzero_si512();
        sx = _mm512_mask_add_epi32(sx, _mm512_cmplt_epi32_mask(sx, zero), sx, vw);
        sx = _mm512_mask_sub_epi32(sx, _mm512_cmpge_epi32_mask(sx, vw), sx, vw);
        sy = _mm512_mask_add_epi32(sy, _mm512_cmplt_epi32_mask(sy, zero), sy, vh);
        sy = _mm512_mask_sub_epi32(sy, _mm512_cmpge_epi32_mask(sy, vh), sy, vh);
    }
    const __mmask16 inside = _mm512_cmplt_epu32_mask(sx, vw) & _mm512_cmplt_epu32_mask(sy, vh);
    const __m512i offset = _mm512_add_epi32(_mm512_mullo_epi32(sy, _mm512_set1_epi32(int32_t(t.pitch))),
                                            _mm512_maskz_slli_epi32(kAllLanes, sx, 2));
    _mm512_storeu_si512(out, _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), inside, offset, t.base, 1));
}

template <bool Wrap, int32_t Rows>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) int32_t TurnSteps32Widest(const WidestTurnRow& r, int32_t y,
                                                                                   int32_t x0, int32_t x1,
                                                                                   uint8_t* out) {
    const Turn& t = *r.t;
    const int32_t w = t.w, h = t.h, cx = w / 2, cy = h / 2, c = t.c, s = t.s;
    const uint8_t* const base = t.base;
    const ptrdiff_t pitch = ptrdiff_t(t.pitch);
    const int32_t dy = y - cy, firstLess = r.firstLess, sense = r.sense;
    int32_t numX = c * (x0 - cx) - s * dy, numY = s * (x0 - cx) + c * dy;
    // The first row of a step whose `Rows` rows after it all lie in the
    // page is `lowest` to `lowest + span`.
    const int32_t lowest = sense > 0 ? 0 : Rows, span = h - 1 - Rows;
    int32_t firstAt = cx - firstLess, topAt = cy;
    int32_t x = x0;
    while (x + 16 <= x1) {
        int32_t first = firstAt + (numX >> 10), top = topAt + (numY >> 10);
        bool inside = uint32_t(first) <= uint32_t(w - 16) && uint32_t(top - lowest) <= uint32_t(span);
        if (Wrap && !inside) {
            // The first lane's own shift; every lane inside with it has the same.
            const int32_t ax = cx + (numX >> 10), ay = cy + (numY >> 10);
            firstAt = cx - firstLess + (ax < 0 ? w : ax >= w ? -w : 0);
            topAt = cy + (ay < 0 ? h : ay >= h ? -h : 0);
            first = firstAt + (numX >> 10), top = topAt + (numY >> 10);
            inside = uint32_t(first) <= uint32_t(w - 16) && uint32_t(top - lowest) <= uint32_t(span);
        }
        if (!inside) {
            // The last lane's row less the first's.
            const int32_t rows = ((numY & 1023) + 15 * s) >> 10;
            if (uint32_t(first) <= uint32_t(w - 16) && uint32_t(top) < uint32_t(h) && uint32_t(top + rows) < uint32_t(h))
                TurnStepOfRows(r, base + ptrdiff_t(top) * pitch + ptrdiff_t(first) * 4, numX, numY, rows * sense,
                               out + size_t(x) * 4);
            else
                TurnStepOfLanes16<Wrap>(r, numX, numY, out + size_t(x) * 4);
            x += 16, numX += 16 * c, numY += 16 * s;
            continue;
        }
        // The places move along straight lines: the steps from here on that
        // stay in the page under the same shift are counted once, and run
        // without a test.
        const int64_t steps = std::min({StepsWithin(numX, 16 * c, r.inverseX, -firstAt, w - 16 - firstAt),
                                        StepsWithin(numY, 16 * s, r.inverseY, lowest - topAt, lowest + span - topAt),
                                        int64_t((x1 - x) / 16)});
        TurnRun32Widest<Rows>(r, base + ptrdiff_t(topAt) * pitch + ptrdiff_t(firstAt) * 4, numX, numY, steps,
                              out + size_t(x) * 4);
        x += int32_t(16 * steps), numX += int32_t(16 * steps) * c, numY += int32_t(16 * steps) * s;
    }
    return x;
}


__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) void PlanWidestTurn(const Turn& t, bool wrap,
                                                                              WidestTurnPlan& plan) {
    const int32_t c = t.c, s = t.s;
    plan.wrap = wrap;
    plan.steps = nullptr;
    WidestTurnRow& r = plan.r;
    r.t = &t;
    if (!(s >= -kFewRowsTurn && s <= kFewRowsTurn && t.w >= 16)) return;
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i laneX = _mm512_mullo_epi32(lanes, _mm512_set1_epi32(c));
    _mm512_storeu_si512(r.laneX, laneX);
    _mm512_storeu_si512(r.laneY, _mm512_mullo_epi32(lanes, _mm512_set1_epi32(s)));
    // The sixteen columns lie within [first, first + 16): from the first
    // lane's on when the columns grow, else from fifteen before it;
    // `spread` puts each lane's column less `first` in bits 10 and up.
    r.firstLess = c >= 0 ? 0 : 15;
    r.spread = r.firstLess << 10;
    r.sense = s >= 0 ? 1 : -1;
    r.next = s >= 0 ? ptrdiff_t(t.pitch) : -ptrdiff_t(t.pitch);
    _mm512_storeu_si512(r.laneColumn, _mm512_add_epi32(laneX, _mm512_set1_epi32(r.spread)));
    _mm512_storeu_si512(r.laneDown, _mm512_mullo_epi32(lanes, _mm512_set1_epi32(std::abs(s))));
    r.flip = s >= 0 ? 0 : 1023;
    r.inverseX = InverseOfStep(16 * c);
    r.inverseY = InverseOfStep(16 * s);
    const int32_t rows = (15 * std::abs(s) + 1023) >> 10;
    // A page lower than a step's rows takes the narrower steps.
    if (rows >= t.h) return;
    static constexpr int32_t (*kSteps[2][6])(const WidestTurnRow&, int32_t, int32_t, int32_t, uint8_t*) = {
        {TurnSteps32Widest<false, 0>, TurnSteps32Widest<false, 1>, TurnSteps32Widest<false, 2>,
         TurnSteps32Widest<false, 3>, TurnSteps32Widest<false, 4>, TurnSteps32Widest<false, 5>},
        {TurnSteps32Widest<true, 0>, TurnSteps32Widest<true, 1>, TurnSteps32Widest<true, 2>,
         TurnSteps32Widest<true, 3>, TurnSteps32Widest<true, 4>, TurnSteps32Widest<true, 5>}};
    plan.steps = kSteps[wrap ? 1 : 0][std::min(rows, 5)];
}

void TurnSpan32Widest(const WidestTurnPlan& plan, int32_t y, int32_t x0, int32_t x1, uint8_t* out) {
    const int32_t x = plan.steps ? plan.steps(plan.r, y, x0, x1, out) : x0;
    CountVectorPixels<VectorKernel::TurnedRows, KernelWidth::Widest>(uint64_t(x - x0));
    if (x >= x1) return;
    CountVectorPixels<VectorKernel::TurnedRows, KernelWidth::Wide>(uint64_t(x1 - x));
    if (plan.wrap)
        TurnRow32Wide<true>(*plan.r.t, y, x, x1, out);
    else
        TurnRow32Wide<false>(*plan.r.t, y, x, x1, out);
}
#endif

// Pixels [x0, x1) of row y of the turned picture into the same places of
// `out` (a row of the source's width), up to the 256-bit kernels: the
// widest ones take a turn made ready (ReadyTurn).
void TurnSpan(const Turn& t, int32_t bpp, bool wrap, int32_t y, int32_t x0, int32_t x1, uint8_t* out) {
#if defined(__x86_64__)
    if (bpp == 4 && WideVectorKernels()) {
        CountVectorPixels<VectorKernel::TurnedRows, KernelWidth::Wide>(uint64_t(std::max(x1 - x0, 0)));
        if (wrap)
            TurnRow32Wide<true>(t, y, x0, x1, out);
        else
            TurnRow32Wide<false>(t, y, x0, x1, out);
        return;
    }
#endif
    switch (bpp * 2 + (wrap ? 1 : 0)) {
    case 9: TurnRowFrom<4, true>(t, y, x0, x1, out); break;
    case 8: TurnRowFrom<4, false>(t, y, x0, x1, out); break;
    case 7: TurnRowFrom<3, true>(t, y, x0, x1, out); break;
    case 6: TurnRowFrom<3, false>(t, y, x0, x1, out); break;
    case 5: TurnRowFrom<2, true>(t, y, x0, x1, out); break;
    default: TurnRowFrom<2, false>(t, y, x0, x1, out); break;
    }
}


}  // namespace

Turn TurnOf(const Surface& src, int32_t angle) {
    const double radians = double(angle) * std::numbers::pi / 180.0;
    return Turn{src.pixels.data(), size_t(src.pitch), src.width, src.height,
                int32_t(std::trunc(1024.0 * std::cos(radians))), int32_t(std::trunc(1024.0 * std::sin(radians)))};
}

ReadyTurn::ReadyTurn(const Turn& t, int32_t bpp, bool wrap) : t_(t), bpp_(bpp), wrap_(wrap) {
#if defined(__x86_64__)
    if (bpp == 4 && WidestVectorKernels()) {
        widest_ = std::make_unique<WidestTurnPlan>();
        PlanWidestTurn(t_, wrap, *widest_);
    }
#endif
}

ReadyTurn::~ReadyTurn() = default;

void ReadyTurn::Row(int32_t y, uint8_t* out) const {
#if defined(__x86_64__)
    if (widest_) {
        TurnSpan32Widest(*widest_, y, 0, t_.w, out);
        return;
    }
#endif
    TurnSpan(t_, bpp_, wrap_, y, 0, t_.w, out);
}

}  // namespace hs
