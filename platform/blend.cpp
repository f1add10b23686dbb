#include "platform/blend.h"

#include "platform/alpha_plane.h"
#include "platform/cpu_features.h"
#include "platform/work_meter.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hs {
namespace {

struct Channel {
    uint32_t mask;  // one pixel's mask
    uint32_t shift;
    uint32_t max;   // mask >> shift
};

struct Channels {
    Channel c[3];
};

Channels ChannelsOf(const PixelFormatInfo& f) {
    Channels ch{};
    const uint32_t masks[3] = {SingleMask(f, f.redMask), SingleMask(f, f.greenMask), SingleMask(f, f.blueMask)};
    const uint32_t shifts[3] = {f.redShift, f.greenShift, f.blueShift};
    for (int i = 0; i < 3; ++i) ch.c[i] = Channel{masks[i], shifts[i], masks[i] >> shifts[i]};
    return ch;
}

inline uint32_t MixChannel(uint32_t a, uint32_t b, uint32_t factor, uint32_t max, bool additive) {
    if (additive) {
        const uint32_t v = a + ((b * factor) >> 8);
        return v > max ? max : v;
    }
    // a * 256 + (b - a) * factor lies in 0 .. max * 256, so the shift is a floor.
    return uint32_t(int32_t(a * 256) + (int32_t(b) - int32_t(a)) * int32_t(factor)) >> 8;
}

inline uint32_t BlendWith(const Channels& ch, uint32_t pa, uint32_t pb, uint32_t factor, bool additive) {
    uint32_t out = 0;
    for (const Channel& c : ch.c) {
        const uint32_t a = (pa & c.mask) >> c.shift;
        const uint32_t b = (pb & c.mask) >> c.shift;
        out |= (MixChannel(a, b, factor, c.max, additive) << c.shift) & c.mask;
    }
    return out;
}

// The key comparison looks at the low 24 bits at 24/32 bits per pixel and the
// whole pixel at 16.
inline uint32_t KeyBits(int32_t depth) { return depth == 16 ? 0xFFFFu : 0xFFFFFFu; }

// One row, pixel by pixel: every depth, and the tails of the vector rows.
void BlendRowScalar(const PixelFormatInfo& f, const Channels& ch, uint8_t* d, const uint8_t* a, const uint8_t* b,
                    const uint8_t* m, int32_t count, uint32_t alpha, uint32_t key, uint32_t flags) {
    const int32_t bpp = BytesPerPixel(f);
    const bool additive = (flags & kBlendAdditive) != 0;
    const bool keyed = (flags & kBlendColorKey) != 0;
    const uint32_t keyBits = KeyBits(f.depth);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t pa = LoadPixel(f, a + i * bpp);
        const uint32_t pb = LoadPixel(f, b + i * bpp);
        uint32_t out;
        if (keyed && (pb & keyBits) == (key & keyBits)) {
            out = pa;
        } else {
            const uint32_t factor = (flags & kBlendMask) ? MaskFactor(m[i]) : alpha;
            out = BlendWith(ch, pa, pb, factor, additive);
        }
        StorePixel(f, d + i * bpp, out);
    }
}

#if defined(__SSE2__)

// 16-bit lanes: a * 256 + (b - a) * factor is exact modulo 2^16 because the
// true value lies in 0 .. 65280, so the low halves of the products suffice.
inline __m128i Linear16(__m128i a, __m128i b, __m128i factor) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), factor)), 8);
}
inline __m128i AdditiveTerm16(__m128i b, __m128i factor) {
    return _mm_srli_epi16(_mm_mullo_epi16(b, factor), 8);
}
// Mask bytes (already widened to 16-bit lanes) to factors: v + 1, 0 stays 0.
inline __m128i MaskFactors16(__m128i v) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_cmpeq_epi16(v, zero));
}

template <bool kMask, bool kAdd, bool kKey>
void BlendRow32(const PixelFormatInfo& f, const Channels& ch, uint8_t* d, const uint8_t* a, const uint8_t* b,
                const uint8_t* m, int32_t count, uint32_t alpha, uint32_t key, uint32_t flags) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgb = _mm_set1_epi32(int32_t(ch.c[0].mask | ch.c[1].mask | ch.c[2].mask));
    const __m128i low24 = _mm_set1_epi32(0xFFFFFF);
    const __m128i keyVec = _mm_set1_epi32(int32_t(key & 0xFFFFFFu));
    const __m128i constFactor = _mm_set1_epi16(int16_t(alpha));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        if constexpr (kMask && !kAdd && !kKey) {
            // Clear and opaque runs, the bulk of any picture's mask: A or B as
            // they stand, reading only the side that shows.
            uint32_t bytes;
            std::memcpy(&bytes, m + i, 4);
            if (bytes == 0xFFFFFFFFu) {
                const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i * 4));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), _mm_and_si128(pb, rgb));
                continue;
            }
            if (bytes == 0u) {
                const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i * 4));
                const __m128i clean = _mm_and_si128(pa, rgb);
                if (d != a || _mm_movemask_epi8(_mm_cmpeq_epi8(clean, pa)) != 0xFFFF)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), clean);
                continue;
            }
        }
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i * 4));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i * 4));
        __m128i fLo = constFactor, fHi = constFactor;
        if constexpr (kMask) {
            uint32_t bytes;
            std::memcpy(&bytes, m + i, 4);
            // Masks are mostly empty or full: factor 0 gives A, 256 gives B.
            // Additively a clear mask leaves A too.
            if (bytes == 0 || (!kAdd && bytes == 0xFFFFFFFFu)) {
                __m128i out = _mm_and_si128(bytes == 0 ? pa : pb, rgb);
                if constexpr (kKey) {
                    const __m128i hit = _mm_cmpeq_epi32(_mm_and_si128(pb, low24), keyVec);
                    out = _mm_or_si128(_mm_and_si128(hit, pa), _mm_andnot_si128(hit, out));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), out);
                continue;
            }
            const __m128i v = MaskFactors16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(bytes)), zero));
            const __m128i pairs = _mm_unpacklo_epi16(v, v);  // f0 f0 f1 f1 f2 f2 f3 f3
            fLo = _mm_unpacklo_epi32(pairs, pairs);          // f0 x4, f1 x4
            fHi = _mm_unpackhi_epi32(pairs, pairs);          // f2 x4, f3 x4
        }
        const __m128i aLo = _mm_unpacklo_epi8(pa, zero), aHi = _mm_unpackhi_epi8(pa, zero);
        const __m128i bLo = _mm_unpacklo_epi8(pb, zero), bHi = _mm_unpackhi_epi8(pb, zero);
        __m128i rLo, rHi;
        if constexpr (kAdd) {
            rLo = _mm_add_epi16(aLo, AdditiveTerm16(bLo, fLo));  // packus saturates at 255
            rHi = _mm_add_epi16(aHi, AdditiveTerm16(bHi, fHi));
        } else {
            rLo = Linear16(aLo, bLo, fLo);
            rHi = Linear16(aHi, bHi, fHi);
        }
        __m128i out = _mm_and_si128(_mm_packus_epi16(rLo, rHi), rgb);
        if constexpr (kKey) {
            const __m128i hit = _mm_cmpeq_epi32(_mm_and_si128(pb, low24), keyVec);
            out = _mm_or_si128(_mm_and_si128(hit, pa), _mm_andnot_si128(hit, out));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), out);
    }
    if (i < count) {
        // The last one to three pixels through the same lanes, from copies.
        alignas(16) uint8_t ta[16] = {}, tb[16] = {}, td[16];
        uint8_t tm[4] = {};
        const int32_t n = count - i;
        std::memcpy(ta, a + i * 4, size_t(n) * 4);
        std::memcpy(tb, b + i * 4, size_t(n) * 4);
        if constexpr (kMask) std::memcpy(tm, m + i, size_t(n));
        BlendRow32<kMask, kAdd, kKey>(f, ch, td, ta, tb, tm, 4, alpha, key, flags);
        std::memcpy(d + i * 4, td, size_t(n) * 4);
    }
}

#if defined(__x86_64__)
// The 32-bit rows eight pixels a step, where the processor has 256-bit
// vectors: the same lanes as above, twice as wide; the last pixels go
// through the four-pixel row.
template <bool kMask, bool kAdd, bool kKey>
__attribute__((target("avx2"))) void BlendRow32Wide(const PixelFormatInfo& f, const Channels& ch, uint8_t* d,
                                                  const uint8_t* a, const uint8_t* b, const uint8_t* m,
                                                  int32_t count, uint32_t alpha, uint32_t key, uint32_t flags) {
    CountVectorPixels<VectorKernel::BlendRows, KernelWidth::Wide>(uint64_t(count));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rgb = _mm256_set1_epi32(int32_t(ch.c[0].mask | ch.c[1].mask | ch.c[2].mask));
    const __m256i low24 = _mm256_set1_epi32(0xFFFFFF);
    const __m256i keyVec = _mm256_set1_epi32(int32_t(key & 0xFFFFFFu));
    const __m256i constFactor = _mm256_set1_epi16(int16_t(alpha));
    // Each pixel's factor over its four channels: pixels 0, 1 | 4, 5 and 2, 3 | 6, 7,
    // as the bytes unpack into 16-bit lanes.
    const __m256i spreadLo = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3,  //
                                              8, 9, 8, 9, 8, 9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11);
    const __m256i spreadHi = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7,  //
                                              12, 13, 12, 13, 12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i fLo = constFactor, fHi = constFactor;
        if constexpr (kMask) {
            uint64_t bytes;
            std::memcpy(&bytes, m + i, 8);
            {
                // Clear and opaque runs, the bulk of any picture's mask: A or B
                // as they stand, reading only the side that shows (additively
                // only a clear run: an opaque one still adds B).
                if (bytes == 0 || (!kAdd && bytes == ~uint64_t(0))) {
                    const uint8_t* side = bytes == 0 ? a : b;
                    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(side + i * 4));
                    __m256i out = _mm256_and_si256(p, rgb);
                    if constexpr (kKey) {
                        // Where B has the key, A's pixel stays as it is.
                        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i * 4));
                        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i * 4));
                        const __m256i hit = _mm256_cmpeq_epi32(_mm256_and_si256(pb, low24), keyVec);
                        out = _mm256_blendv_epi8(out, pa, hit);
                    }
                    if (bytes != 0 || kKey || d != a ||
                        _mm256_movemask_epi8(_mm256_cmpeq_epi8(out, p)) != -1)
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4), out);
                    continue;
                }
            }
            // Mask bytes to factors (v + 1, 0 stays 0), one per pixel in
            // 16-bit lanes, then spread over the pixel's channels.
            const __m128i v = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(bytes)), _mm_setzero_si128());
            const __m256i factors = _mm256_broadcastsi128_si256(
                _mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_cmpeq_epi16(v, _mm_setzero_si128())));
            fLo = _mm256_shuffle_epi8(factors, spreadLo);
            fHi = _mm256_shuffle_epi8(factors, spreadHi);
        }
        const __m256i pa = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i * 4));
        const __m256i pb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i * 4));
        const __m256i aLo = _mm256_unpacklo_epi8(pa, zero), aHi = _mm256_unpackhi_epi8(pa, zero);
        const __m256i bLo = _mm256_unpacklo_epi8(pb, zero), bHi = _mm256_unpackhi_epi8(pb, zero);
        __m256i rLo, rHi;
        if constexpr (kAdd) {
            // packus saturates at 255.
            rLo = _mm256_add_epi16(aLo, _mm256_srli_epi16(_mm256_mullo_epi16(bLo, fLo), 8));
            rHi = _mm256_add_epi16(aHi, _mm256_srli_epi16(_mm256_mullo_epi16(bHi, fHi), 8));
        } else {
            // a * 256 + (b - a) * factor is exact modulo 2^16 (the true value
            // lies in 0 .. 65280), so the low halves of the products suffice.
            rLo = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_slli_epi16(aLo, 8), _mm256_mullo_epi16(_mm256_sub_epi16(bLo, aLo), fLo)), 8);
            rHi = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_slli_epi16(aHi, 8), _mm256_mullo_epi16(_mm256_sub_epi16(bHi, aHi), fHi)), 8);
        }
        __m256i out = _mm256_and_si256(_mm256_packus_epi16(rLo, rHi), rgb);
        if constexpr (kKey) {
            const __m256i hit = _mm256_cmpeq_epi32(_mm256_and_si256(pb, low24), keyVec);
            out = _mm256_blendv_epi8(out, pa, hit);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4), out);
    }
    if (i < count)
        BlendRow32<kMask, kAdd, kKey>(f, ch, d + i * 4, a + i * 4, b + i * 4, kMask ? m + i : nullptr, count - i,
                                      alpha, key, flags);
}
#endif

template <bool kMask, bool kAdd, bool kKey>
void BlendRow16(const PixelFormatInfo& f, const Channels& ch, uint8_t* d, const uint8_t* a, const uint8_t* b,
                const uint8_t* m, int32_t count, uint32_t alpha, uint32_t key, uint32_t flags) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i keyVec = _mm_set1_epi16(int16_t(key & 0xFFFFu));
    const __m128i constFactor = _mm_set1_epi16(int16_t(alpha));
    __m128i masks[3], shifts[3], maxes[3];
    for (int c = 0; c < 3; ++c) {
        masks[c] = _mm_set1_epi16(int16_t(ch.c[c].mask));
        shifts[c] = _mm_cvtsi32_si128(int32_t(ch.c[c].shift));
        maxes[c] = _mm_set1_epi16(int16_t(ch.c[c].max));
    }
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i * 2));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i * 2));
        __m128i factor = constFactor;
        if constexpr (kMask)
            factor = MaskFactors16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + i)), zero));
        __m128i out = zero;
        for (int c = 0; c < 3; ++c) {
            const __m128i ca = _mm_srl_epi16(_mm_and_si128(pa, masks[c]), shifts[c]);
            const __m128i cb = _mm_srl_epi16(_mm_and_si128(pb, masks[c]), shifts[c]);
            __m128i r;
            if constexpr (kAdd)
                r = _mm_min_epi16(_mm_add_epi16(ca, AdditiveTerm16(cb, factor)), maxes[c]);
            else
                r = Linear16(ca, cb, factor);
            out = _mm_or_si128(out, _mm_sll_epi16(r, shifts[c]));
        }
        if constexpr (kKey) {
            const __m128i hit = _mm_cmpeq_epi16(pb, keyVec);
            out = _mm_or_si128(_mm_and_si128(hit, pa), _mm_andnot_si128(hit, out));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 2), out);
    }
    if (i < count)
        BlendRowScalar(f, ch, d + i * 2, a + i * 2, b + i * 2, kMask ? m + i : nullptr, count - i, alpha, key, flags);
}

// A narrow rectangle at 32 bits with 8-bit channels, pixel by pixel by the
// lanes' own rule, all its rows in one call: a narrow column (a rain drop is
// one pixel wide) costs less so than padded out to the vector lanes row by row.
template <bool kMask, bool kAdd, bool kKey>
void BlendNarrow32(const Channels& ch, uint8_t* d, int32_t dPitch, const uint8_t* a, int32_t aPitch,
                   const uint8_t* b, int32_t bPitch, const uint8_t* m, int32_t mStride, int32_t width,
                   int32_t height, uint32_t alpha, uint32_t key) {
    const uint32_t rgb = ch.c[0].mask | ch.c[1].mask | ch.c[2].mask;
    for (int32_t y = 0; y < height; ++y, d += dPitch, a += aPitch, b += bPitch, m += kMask ? mStride : 0) {
        for (int32_t i = 0; i < width; ++i) {
            uint32_t pa, pb;
            std::memcpy(&pa, a + i * 4, 4);
            std::memcpy(&pb, b + i * 4, 4);
            uint32_t out = pa;
            if (!kKey || (pb & 0xFFFFFFu) != (key & 0xFFFFFFu))
                out = BlendPixel32<kAdd>(pa, pb, kMask ? MaskFactor(m[i]) : alpha, rgb);
            std::memcpy(d + i * 4, &out, 4);
        }
    }
}

using NarrowFn = void (*)(const Channels&, uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                          const uint8_t*, int32_t, int32_t, int32_t, uint32_t, uint32_t);

NarrowFn PickNarrow32(uint32_t flags) {
    static constexpr NarrowFn table[8] = {
        BlendNarrow32<false, false, false>, BlendNarrow32<false, false, true>, BlendNarrow32<true, false, false>,
        BlendNarrow32<true, false, true>,   BlendNarrow32<false, true, false>, BlendNarrow32<false, true, true>,
        BlendNarrow32<true, true, false>,   BlendNarrow32<true, true, true>,
    };
    return table[flags & 7];
}

using RowFn = void (*)(const PixelFormatInfo&, const Channels&, uint8_t*, const uint8_t*, const uint8_t*,
                       const uint8_t*, int32_t, uint32_t, uint32_t, uint32_t);

RowFn PickRow32(uint32_t flags) {
    static constexpr RowFn table[8] = {
        BlendRow32<false, false, false>, BlendRow32<false, false, true>, BlendRow32<true, false, false>,
        BlendRow32<true, false, true>,   BlendRow32<false, true, false>, BlendRow32<false, true, true>,
        BlendRow32<true, true, false>,   BlendRow32<true, true, true>,
    };
#if defined(__x86_64__)
    static constexpr RowFn wide[8] = {
        BlendRow32Wide<false, false, false>, BlendRow32Wide<false, false, true>, BlendRow32Wide<true, false, false>,
        BlendRow32Wide<true, false, true>,   BlendRow32Wide<false, true, false>, BlendRow32Wide<false, true, true>,
        BlendRow32Wide<true, true, false>,   BlendRow32Wide<true, true, true>,
    };
    if (WideVectorKernels()) return wide[flags & 7];
#endif
    // Index bits: 1 key, 2 mask, 4 additive, as the flags.
    return table[flags & 7];
}
RowFn PickRow16(uint32_t flags) {
    static constexpr RowFn table[8] = {
        BlendRow16<false, false, false>, BlendRow16<false, false, true>, BlendRow16<true, false, false>,
        BlendRow16<true, false, true>,   BlendRow16<false, true, false>, BlendRow16<false, true, true>,
        BlendRow16<true, true, false>,   BlendRow16<true, true, true>,
    };
    return table[flags & 7];
}

// Rows narrower than this go pixel by pixel.
constexpr int32_t kNarrowRow = 4;

// The vector rows assume 8-bit channels on byte boundaries at 32 bits.
bool ByteChannels(const Channels& ch) {
    for (const Channel& c : ch.c)
        if (c.max != 0xFF || c.shift % 8 != 0) return false;
    return true;
}

#endif  // __SSE2__

bool SameLayout(const PixelFormatInfo& x, const PixelFormatInfo& y) {
    return x.depth == y.depth && x.redMask == y.redMask && x.greenMask == y.greenMask && x.blueMask == y.blueMask;
}

// Cuts the span [pos[k], pos[k] + len) to [0, limit), moving all positions
// alike. False when nothing is left.
bool ClipAxis(int64_t pos[3], int64_t& len, int k, int64_t limit) {
    if (len <= 0) return false;
    if (pos[k] < 0) {
        if (pos[k] + len <= 0) return false;
        const int64_t cut = -pos[k];
        len -= cut;
        for (int i = 0; i < 3; ++i) pos[i] += cut;
    }
    if (pos[k] >= limit) return false;
    if (pos[k] + len > limit) len = limit - pos[k];
    return len > 0;
}

}  // namespace

namespace {

#if defined(__x86_64__)
// 32 bytes less 128 each: as signed bytes.
__attribute__((target("avx2"))) inline __m256i LoadLess128(const uint8_t* p) {
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi8(int8_t(0x80)));
}

// A series of linear blends sixteen pixels a step. a + (b - a) f / 256 is
// (b f + a (256 - f)) >> 8, which one multiply-add of a byte pair gives when
// both bytes are taken less 128 (as signed bytes): the sum is then the true
// one less 32768, which fits 16 bits, and its high byte is the blended value
// less 128, in place for the next pair, whose low byte takes the next row's
// byte. Factor 1..255.
__attribute__((target("avx2"))) int32_t BlendSeries32Wide(uint8_t* dest, const uint8_t* const* rows, int32_t count,
                                                           int32_t width, uint32_t factor, uint32_t keep) {
    // The pairs' weights: f for the low byte, 256 - f for the high one.
    const __m256i weights = _mm256_set1_epi16(int16_t(((256 - factor) << 8) | factor));
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i rgb = _mm256_set1_epi32(int32_t(keep));
    int32_t i = 0;
    for (; i + 16 <= width; i += 16) {
        const size_t at = size_t(i) * 4;
        __m256i b0 = LoadLess128(rows[0] + at), b1 = LoadLess128(rows[0] + at + 32);
        const __m256i d0 = LoadLess128(dest + at), d1 = LoadLess128(dest + at + 32);
        __m256i r0 = _mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(b0, d0));
        __m256i r1 = _mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(b0, d0));
        __m256i r2 = _mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(b1, d1));
        __m256i r3 = _mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(b1, d1));
        for (int32_t k = 1; k < count; ++k) {
            b0 = LoadLess128(rows[k] + at), b1 = LoadLess128(rows[k] + at + 32);
            // The unpack's high bytes are dropped by the blend.
            r0 = _mm256_maddubs_epi16(weights, _mm256_blendv_epi8(r0, _mm256_unpacklo_epi8(b0, b0), lowBytes));
            r1 = _mm256_maddubs_epi16(weights, _mm256_blendv_epi8(r1, _mm256_unpackhi_epi8(b0, b0), lowBytes));
            r2 = _mm256_maddubs_epi16(weights, _mm256_blendv_epi8(r2, _mm256_unpacklo_epi8(b1, b1), lowBytes));
            r3 = _mm256_maddubs_epi16(weights, _mm256_blendv_epi8(r3, _mm256_unpackhi_epi8(b1, b1), lowBytes));
        }
        const __m256i bias = _mm256_set1_epi8(int8_t(0x80));
        const __m256i out0 = _mm256_packus_epi16(_mm256_srli_epi16(r0, 8), _mm256_srli_epi16(r1, 8));
        const __m256i out1 = _mm256_packus_epi16(_mm256_srli_epi16(r2, 8), _mm256_srli_epi16(r3, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + at), _mm256_and_si256(_mm256_xor_si256(out0, bias), rgb));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + at + 32),
                            _mm256_and_si256(_mm256_xor_si256(out1, bias), rgb));
    }
    return i;
}

// BlendSeries32Wide's rule sixteen pixels to a register, over `Registers`
// registers a pass from pixel i on while they fit: the pairs' low bytes take
// the next row's bytes by a masked unpack. Each register's blends are a
// chain, one waiting on the last, and several chains at once keep the
// multipliers busy. Returns the first pixel left.
template <int Registers>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"), always_inline)) inline int32_t BlendSeriesPasses(
    uint8_t* dest, const uint8_t* const* rows, int32_t count, int32_t width, int32_t i, __m512i weights,
    __m512i rgb) {
    const __mmask64 lowBytes = 0x5555555555555555ull;
    const __m512i bias = _mm512_set1_epi8(int8_t(0x80));
    for (; i + 16 * Registers <= width; i += 16 * Registers) {
        const size_t at = size_t(i) * 4;
        __m512i lo[Registers], hi[Registers];
#pragma GCC unroll 4
        for (int q = 0; q < Registers; ++q) {
            const __m512i b = _mm512_xor_si512(_mm512_loadu_si512(rows[0] + at + 64 * q), bias);
            const __m512i d = _mm512_xor_si512(_mm512_loadu_si512(dest + at + 64 * q), bias);
            lo[q] = _mm512_maddubs_epi16(weights, _mm512_unpacklo_epi8(b, d));
            hi[q] = _mm512_maddubs_epi16(weights, _mm512_unpackhi_epi8(b, d));
        }
        for (int32_t k = 1; k < count; ++k) {
            const uint8_t* const row = rows[k] + at;
#pragma GCC unroll 4
            for (int q = 0; q < Registers; ++q) {
                const __m512i b = _mm512_xor_si512(_mm512_loadu_si512(row + 64 * q), bias);
                lo[q] = _mm512_maddubs_epi16(weights, _mm512_mask_unpacklo_epi8(lo[q], lowBytes, b, b));
                hi[q] = _mm512_maddubs_epi16(weights, _mm512_mask_unpackhi_epi8(hi[q], lowBytes, b, b));
            }
        }
#pragma GCC unroll 4
        for (int q = 0; q < Registers; ++q) {
            const __m512i out = _mm512_packus_epi16(_mm512_srli_epi16(lo[q], 8), _mm512_srli_epi16(hi[q], 8));
            _mm512_storeu_si512(dest + at + 64 * q, _mm512_and_si512(_mm512_xor_si512(out, bias), rgb));
        }
    }
    return i;
}

// Sixty-four pixels a pass, the last ones thirty-two or sixteen.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))) int32_t BlendSeries32Widest(uint8_t* dest,
                                                                                     const uint8_t* const* rows,
                                                                                     int32_t count, int32_t width,
                                                                                     uint32_t factor, uint32_t keep) {
    const __m512i weights = _mm512_set1_epi16(int16_t(((256 - factor) << 8) | factor));
    const __m512i rgb = _mm512_set1_epi32(int32_t(keep));
    int32_t i = BlendSeriesPasses<4>(dest, rows, count, width, 0, weights, rgb);
    i = BlendSeriesPasses<2>(dest, rows, count, width, i, weights, rgb);
    return BlendSeriesPasses<1>(dest, rows, count, width, i, weights, rgb);
}
#endif

}  // namespace

void BlendRowSeries(const PixelFormatInfo& format, uint8_t* dest, const uint8_t* const* rows, int32_t count,
                    int32_t width, uint32_t alpha) {
    if (count <= 0 || width <= 0) return;
    alpha = std::min(alpha, 255u);
    int32_t done = 0;
#if defined(__x86_64__)
    const Channels ch = ChannelsOf(format);
    if (format.depth == 32 && ByteChannels(ch) && alpha > 0 && WidestVectorKernels()) {
        done = BlendSeries32Widest(dest, rows, count, width, alpha, ch.c[0].mask | ch.c[1].mask | ch.c[2].mask);
        CountVectorPixels<VectorKernel::BlendSeries, KernelWidth::Widest>(uint64_t(done));
    } else if (format.depth == 32 && ByteChannels(ch) && alpha > 0 && WideVectorKernels()) {
        done = BlendSeries32Wide(dest, rows, count, width, alpha, ch.c[0].mask | ch.c[1].mask | ch.c[2].mask);
        CountVectorPixels<VectorKernel::BlendSeries, KernelWidth::Wide>(uint64_t(done));
    }
#endif
    if (done == width) return;
    const int32_t bpp = BytesPerPixel(format);
    for (int32_t k = 0; k < count; ++k)
        BlendRows(format, dest + size_t(done) * bpp, 0, dest + size_t(done) * bpp, 0, rows[k] + size_t(done) * bpp, 0,
                  nullptr, 0, width - done, 1, alpha, 0, 0);
}

bool HasByteChannels32(const PixelFormatInfo& format) {
    if (format.depth != 32) return false;
    for (const Channel& c : ChannelsOf(format).c)
        if (c.max != 0xFF || c.shift % 8 != 0) return false;
    return true;
}

uint32_t BlendPixel(const PixelFormatInfo& format, uint32_t pixelA, uint32_t pixelB, uint32_t factor,
                    bool additive) {
    return BlendWith(ChannelsOf(format), pixelA, pixelB, factor, additive);
}

void BlendRows(const PixelFormatInfo& format, uint8_t* dest, int32_t destPitch, const uint8_t* a, int32_t aPitch,
               const uint8_t* b, int32_t bPitch, const uint8_t* mask, int32_t maskStride, int32_t width,
               int32_t height, uint32_t alpha, uint32_t colorKey, uint32_t flags) {
    if (width <= 0 || height <= 0) return;
    const Channels ch = ChannelsOf(format);
    flags &= 7;
    if (!(flags & kBlendMask)) mask = nullptr;
    void (*row)(const PixelFormatInfo&, const Channels&, uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                int32_t, uint32_t, uint32_t, uint32_t) = BlendRowScalar;
#if defined(__SSE2__)
    if (format.depth == 32 && ByteChannels(ch) && width < kNarrowRow) {
        PickNarrow32(flags)(ch, dest, destPitch, a, aPitch, b, bPitch, mask, maskStride, width, height, alpha,
                            colorKey);
        return;
    }
    if (format.depth == 32 && ByteChannels(ch))
        row = PickRow32(flags);
    else if (format.depth == 16)
        row = PickRow16(flags);
#endif
    for (int32_t y = 0; y < height; ++y) {
        row(format, ch, dest + ptrdiff_t(y) * destPitch, a + ptrdiff_t(y) * aPitch, b + ptrdiff_t(y) * bPitch,
            mask ? mask + ptrdiff_t(y) * maskStride : nullptr, width, alpha, colorKey, flags);
    }
}

int32_t BlendSurfaces(Size size, Point pointB, int32_t dest, int32_t slotA, int32_t slotB, Point pointDest,
                      Point pointA, int32_t alpha, const uint8_t* maskPlane, uint32_t flags) {
    Surface* sd = SlotSurface(dest);
    Surface* sa = SlotSurface(slotA);
    Surface* sb = SlotSurface(slotB);
    if (!sd || !sa || !sb) return 0;
    if (!SameLayout(sd->format, sa->format) || !SameLayout(sd->format, sb->format)) return 0;
    if ((flags & kBlendMask) && !maskPlane) return 0;
    if (BytesPerPixel(sd->format) == 0) return 0;

    const uint32_t factor = std::min<uint32_t>(uint16_t(alpha), 255u);

    // Index 0 the destination (the blitter's own clipping), then A and B so that
    // no pixel or mask byte outside them is read.
    int64_t xs[3] = {pointDest.x, pointA.x, pointB.x};
    int64_t ys[3] = {pointDest.y, pointA.y, pointB.y};
    int64_t w = size.width, h = size.height;
    const Surface* surfaces[3] = {sd, sa, sb};
    for (int k = 0; k < 3; ++k) {
        if (!ClipAxis(xs, w, k, surfaces[k]->width)) return 1;
        if (!ClipAxis(ys, h, k, surfaces[k]->height)) return 1;
    }
    // A later cut never moves an earlier surface's span outside it (it only
    // moves the start right and shortens), so all three now lie inside.

    AddWork(uint64_t(w) * uint64_t(h) * 4);
    const uint8_t* mask = nullptr;
    if (flags & kBlendMask) mask = maskPlane + ys[2] * int64_t(sb->width) + xs[2];
    BlendRows(sd->format, sd->At(int32_t(xs[0]), int32_t(ys[0])), sd->pitch, sa->At(int32_t(xs[1]), int32_t(ys[1])),
              sa->pitch, sb->At(int32_t(xs[2]), int32_t(ys[2])), sb->pitch, mask, sb->width, int32_t(w),
              int32_t(h), factor, sb->colorKey, flags);
    return 1;
}

int32_t BlendThroughRectAlpha(Size size, Point pointB, int32_t dest, int32_t slotB, Point pointDest,
                              const uint8_t* alpha, int32_t alphaStride, uint32_t flags) {
    Surface* sd = SlotSurface(dest);
    Surface* sb = SlotSurface(slotB);
    if (!sd || !sb || !alpha) return 0;
    if (!SameLayout(sd->format, sb->format) || BytesPerPixel(sd->format) == 0) return 0;
    // Index 0 the destination, 1 B, 2 the alpha's own origin (never cut).
    int64_t xs[3] = {pointDest.x, pointB.x, 0};
    int64_t ys[3] = {pointDest.y, pointB.y, 0};
    int64_t w = size.width, h = size.height;
    const Surface* surfaces[2] = {sd, sb};
    for (int k = 0; k < 2; ++k) {
        if (!ClipAxis(xs, w, k, surfaces[k]->width)) return 1;
        if (!ClipAxis(ys, h, k, surfaces[k]->height)) return 1;
    }
    AddWork(uint64_t(w) * uint64_t(h) * 4);
    uint8_t* d = sd->At(int32_t(xs[0]), int32_t(ys[0]));
    BlendRows(sd->format, d, sd->pitch, d, sd->pitch, sb->At(int32_t(xs[1]), int32_t(ys[1])), sb->pitch,
              alpha + ys[2] * int64_t(alphaStride) + xs[2], alphaStride, int32_t(w), int32_t(h), 0, 0,
              kBlendMask | (flags & kBlendAdditive));
    return 1;
}

int32_t BlendAlphaSpans(int32_t dest, int32_t slotB, Point offsetB, const AlphaSpan* spans, size_t count,
                        uint32_t flags) {
    Surface* sd = SlotSurface(dest);
    const Surface* sb = SlotSurface(slotB);
    if (!sd || !sb) return 0;
    if (!SameLayout(sd->format, sb->format) || BytesPerPixel(sd->format) == 0) return 0;
    const PixelFormatInfo& f = sd->format;
    const Channels ch = ChannelsOf(f);
    flags = kBlendMask | (flags & kBlendAdditive);
    decltype(&BlendRowScalar) row = BlendRowScalar;
#if defined(__SSE2__)
    NarrowFn narrow = nullptr;
    if (f.depth == 32 && ByteChannels(ch)) {
        row = PickRow32(flags);
        narrow = PickNarrow32(flags);
    } else if (f.depth == 16) {
        row = PickRow16(flags);
    }
#endif
    uint64_t work = 0;
    for (size_t i = 0; i < count; ++i) {
        const AlphaSpan& s = spans[i];
        if (!s.alpha) continue;
        int64_t xs[3] = {s.x, int64_t(s.x) + offsetB.x, 0};
        int64_t ys[3] = {s.y, int64_t(s.y) + offsetB.y, 0};
        int64_t w = s.width, h = s.height;
        const Surface* surfaces[2] = {sd, sb};
        bool inside = true;
        for (int k = 0; k < 2 && inside; ++k)
            inside = ClipAxis(xs, w, k, surfaces[k]->width) && ClipAxis(ys, h, k, surfaces[k]->height);
        if (!inside) continue;
        uint8_t* d = sd->At(int32_t(xs[0]), int32_t(ys[0]));
        const uint8_t* b = sb->At(int32_t(xs[1]), int32_t(ys[1]));
        const uint8_t* a = s.alpha + ys[2] * int64_t(s.stride) + xs[2];
        work += uint64_t(w) * uint64_t(h) * 4;
#if defined(__SSE2__)
        // A drop's block is often a pixel or two wide: no padding out to the lanes.
        if (narrow && w < kNarrowRow) {
            narrow(ch, d, sd->pitch, d, sd->pitch, b, sb->pitch, a, s.stride, int32_t(w), int32_t(h), 0, 0);
            continue;
        }
#endif
        for (int64_t y = 0; y < h; ++y)
            row(f, ch, d + y * sd->pitch, d + y * sd->pitch, b + y * sb->pitch, a + y * s.stride, int32_t(w), 0, 0,
                flags);
    }
    AddWork(work);
    return 1;
}

int32_t DrawGlyphBitmap(int32_t slot, uint32_t colour, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t rowStride, const uint8_t* coverage) {
    Surface* s = SlotSurface(slot);
    if (!s) return 0;
    if (!coverage || width <= 0 || height <= 0 || rowStride < width) return 1;
    int64_t left = x, top = y, w = width, h = height;
    const uint8_t* src = coverage;
    if (left < 0) {
        w += left;
        src += -left;
        left = 0;
    }
    if (top < 0) {
        h += top;
        src += -top * int64_t(rowStride);
        top = 0;
    }
    if (w <= 0 || h <= 0 || left >= s->width || top >= s->height) return 1;
    w = std::min<int64_t>(w, s->width - left);
    h = std::min<int64_t>(h, s->height - top);
    const uint32_t pixel = ColourToPixel(s->format, colour);
    const int32_t bpp = s->BytesPerPixel();
    for (int64_t j = 0; j < h; ++j) {
        uint8_t* row = s->At(int32_t(left), int32_t(top + j));
        const uint8_t* cov = src + j * rowStride;
        for (int64_t i = 0; i < w; ++i)
            if (cov[i]) StorePixel(s->format, row + i * bpp, pixel);
    }
    return 1;
}

void BlendThroughScaledMask(Size size, Point src, int32_t dest, int32_t srcSlot, Point at, uint8_t* mask,
                            int32_t maskWidth, int32_t maskHeight, uint16_t factor) {
    AlphaPlaneBackup backup;
    if (factor < 256) ScaleAlphaRect(Rect{0, 0, maskWidth, maskHeight}, backup, factor, mask, maskWidth, maskHeight);
    BlendSurfaces(size, src, dest, dest, srcSlot, at, at, 0, mask, kBlendMask);
    RestoreAlphaRect(backup);
}

}  // namespace hs
