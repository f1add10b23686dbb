#include "platform/scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

// OpenCV's headers trip C++20's enum-arithmetic warning; not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

#include "platform/cpu_features.h"
#include "platform/render_device_state.h"
#include "platform/work_meter.h"

namespace hs {
namespace {

// Widest destination rectangle the scalers accept (far beyond any surface;
// keeps the fixed-point positions inside 64 bits with room to spare).
constexpr int64_t kMaxScaleSide = 65536;
// Largest image the OpenCV path builds for one destination rectangle.
constexpr int64_t kMaxCvPixels = int64_t(1) << 26;

struct ChannelSet {
    uint32_t mask[3];  // red, green, blue; one pixel's masks
    uint32_t shift[3];
    uint32_t loss[3];
};

ChannelSet ChannelsOf(const PixelFormatInfo& f) {
    return ChannelSet{{SingleMask(f, f.redMask), SingleMask(f, f.greenMask), SingleMask(f, f.blueMask)},
                      {f.redShift, f.greenShift, f.blueShift},
                      {f.redLoss, f.greenLoss, f.blueLoss}};
}

bool SameLayout(const PixelFormatInfo& x, const PixelFormatInfo& y) {
    return x.depth == y.depth && x.redMask == y.redMask && x.greenMask == y.greenMask && x.blueMask == y.blueMask;
}

bool Inside(const Rect& r, const Surface& s) {
    return r.left >= 0 && r.top >= 0 && r.right <= s.width && r.bottom <= s.height;
}

// The processor's rounding: nearest, ties to even (what lrintf does, without
// the library call).
inline int32_t RoundNearest(float v) {
#if defined(__SSE__)
    return _mm_cvtss_si32(_mm_set_ss(v));
#else
    return int32_t(std::lrintf(v));
#endif
}

// ---- The own scaler ---------------------------------------------------------
//
// Every output row mixes two source rows (py and qy), each sampled at every
// column's near and far offsets (px and qx). A source row is sampled once and
// kept while the output rows next to each other use it. Samples are words:
// the channels, in ascending order of their shift, at bits 0, 8 and 16 and
// the alpha byte at 24.
//
// Smoothing first mixes along each sampled row: per column four floats, one a
// byte of the word, each a + fx (b - a). That value is exact in single
// precision (a sample of 8 bits plus a fraction of 14 bits times a difference
// of 9 bits needs 22 bits), so it is formed in integers, a (16384 - F) + b F
// with F the fraction's 14 bits, and scaled by 2^-14. The step down then runs
// over whole rows: the single-precision variant t + fy (b - t) in floats,
// rounded to nearest; the extended one exact in double (36 bits), truncated.
// That is the rule BilinearChannel states pixel by pixel. Where the colour key
// is kept out of the mix, the columns next to a key-coloured sample are mixed
// once more, one by one, with the key's substitutions.

typedef float VF __attribute__((vector_size(16)));
typedef int32_t VI __attribute__((vector_size(16)));
typedef uint32_t VU __attribute__((vector_size(16)));

constexpr float kFractionUnit = 1.0f / 16384.0f;
// The mixed rows hold whole groups of eight columns.
constexpr size_t kGroup = 8;

template <class V, class T>
inline V LoadV(const T* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V, class T>
inline void StoreV(T* p, V v) {
    std::memcpy(p, &v, sizeof v);
}
inline uint32_t LoadWord(const uint32_t* words, int64_t x) {
    uint32_t w;
    std::memcpy(&w, words + x, 4);  // a surface's rows need not be aligned
    return w;
}
inline uint64_t LoadPair(const uint32_t* words, int64_t x) {
    uint64_t w;
    std::memcpy(&w, words + x, 8);
    return w;
}

// One column mixed along: the four bytes of the near and far samples.
inline void MixAlongOne(uint32_t p, uint32_t q, int32_t f, float* out) {
    for (int c = 0; c < 4; ++c) {
        const int32_t a = int32_t((p >> (8 * c)) & 0xFFu), b = int32_t((q >> (8 * c)) & 0xFFu);
        out[c] = float(a * 16384 + f * (b - a)) * kFractionUnit;
    }
}

// One column mixed down into a word; `sse` picks the variant.
inline uint32_t MixDownOne(const float* t, const float* b, float fy, bool sse) {
    uint32_t word = 0;
    for (int c = 0; c < 4; ++c) {
        int32_t v;
        if (sse) {
            v = RoundNearest(t[c] + fy * (b[c] - t[c]));  // between t and b: inside 0..255
        } else {
            v = int32_t(double(t[c]) + double(fy) * (double(b[c]) - double(t[c])));
        }
        word |= uint32_t(v) << (8 * c);
    }
    return word;
}

// Columns [from, n) mixed along one at a time, their samples from `load`.
template <class Loader>
void MixAlongPortable(Loader load, const int32_t* fractions, size_t from, size_t n, float* out) {
    for (size_t k = from; k < n; ++k) {
        const uint64_t pq = load(k);
        MixAlongOne(uint32_t(pq), uint32_t(pq >> 32), fractions[k], out + 4 * k);
    }
}

#if defined(__x86_64__)
// The wide kernels work on four columns at a time. Their sample words are
// paired near with far, byte by byte in 16-bit lanes, columns 0 and 2 in one
// register and 1 and 3 in another; one multiply-add per channel against
// (16384 - F, F) then mixes a column along.
//
// Where the four columns' samples lie within four words of the first near
// one (enlarging, or a slight shrink), one load of those words and a byte
// shuffle made for the group do the gathering.
struct GroupPlan {
    int32_t window = -1;     // the first word of the window, or -1: gathered word by word
    int8_t shuffle[2][32];   // columns 0 and 2, then 1 and 3, from the window
};

__attribute__((target("avx2"))) inline void MixFourAvx2(__m256i even, __m256i odd, const int16_t* weights,
                                                      float* out) {
    const __m256 unit = _mm256_set1_ps(kFractionUnit);
    const __m256i w02 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights));
    const __m256i w13 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16));
    const __m256 m02 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(even, w02)), unit);
    const __m256 m13 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(odd, w13)), unit);
    _mm256_storeu_ps(out, _mm256_permute2f128_ps(m02, m13, 0x20));
    _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(m02, m13, 0x31));
}

// The sample words in order near, far of columns 0 and 1 in the low half,
// of columns 2 and 3 in the high half, split into the two pairings.
__attribute__((target("avx2"))) inline void PairUp(__m256i pq, __m256i& even, __m256i& odd) {
    const __m256i evenOrder = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,  //
                                               0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m256i oddOrder = _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1,  //
                                              8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    even = _mm256_shuffle_epi8(pq, evenOrder);
    odd = _mm256_shuffle_epi8(pq, oddOrder);
}

// Columns [0, n) of a source row, n a multiple of four, every far sample the
// word after its near one.
__attribute__((target("avx2"))) void MixAlongRowAvx2(const uint32_t* row, const int32_t* px,
                                                   const GroupPlan* plans, const int16_t* weights, size_t n,
                                                   float* out) {
    for (size_t k = 0; k < n; k += 4) {
        const GroupPlan& plan = plans[k / 4];
        __m256i even, odd;
        if (plan.window >= 0) {
            const __m256i words =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + plan.window)));
            even = _mm256_shuffle_epi8(words, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.shuffle[0])));
            odd = _mm256_shuffle_epi8(words, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.shuffle[1])));
        } else {
            const __m128i lo = _mm_set_epi64x(int64_t(LoadPair(row, px[k + 1])), int64_t(LoadPair(row, px[k])));
            const __m128i hi = _mm_set_epi64x(int64_t(LoadPair(row, px[k + 3])), int64_t(LoadPair(row, px[k + 2])));
            PairUp(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), even, odd);
        }
        MixFourAvx2(even, odd, weights + 8 * k, out + 4 * k);
    }
}

// Columns [0, n) from the box means, n a multiple of four.
__attribute__((target("avx2"))) void MixAlongMeansAvx2(const uint32_t* near, const uint32_t* far,
                                                     const int16_t* weights, size_t n, float* out) {
    for (size_t k = 0; k < n; k += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(near + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(far + k));
        __m256i even, odd;
        PairUp(_mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi32(a, b)), _mm_unpackhi_epi32(a, b), 1),
               even, odd);
        MixFourAvx2(even, odd, weights + 8 * k, out + 4 * k);
    }
}

// Two columns: t + fy (b - t) rounded to nearest by the conversion.
__attribute__((target("avx2"))) inline __m256i MixDownTwo(const float* upper, const float* lower, __m256 f) {
    const __m256 t = _mm256_loadu_ps(upper);
    const __m256 b = _mm256_loadu_ps(lower);
    return _mm256_cvtps_epi32(_mm256_add_ps(t, _mm256_mul_ps(f, _mm256_sub_ps(b, t))));
}

// Eight columns a pass: t + fy (b - t) rounded to nearest by the conversion,
// the words packed with saturation (the values lie in 0..255 already) and
// cut to `keep`. Columns past a multiple of eight are left.
__attribute__((target("avx2"))) void MixDownAvx2(const float* upper, const float* lower, float fy, size_t n,
                                               uint32_t keep, uint32_t* out) {
    const __m256 f = _mm256_set1_ps(fy);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i bits = _mm256_set1_epi32(int32_t(keep));
    for (size_t k = 0; k + 8 <= n; k += 8) {
        const __m256i v0 = MixDownTwo(upper + 4 * k, lower + 4 * k, f);
        const __m256i v1 = MixDownTwo(upper + 4 * k + 8, lower + 4 * k + 8, f);
        const __m256i v2 = MixDownTwo(upper + 4 * k + 16, lower + 4 * k + 16, f);
        const __m256i v3 = MixDownTwo(upper + 4 * k + 24, lower + 4 * k + 24, f);
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(v0, v1), _mm256_packus_epi32(v2, v3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_and_si256(_mm256_permutevar8x32_epi32(bytes, order), bits));
    }
}
#endif

// Columns [from, n) one at a time, cut to `keep`.
void MixDownPortable(const float* upper, const float* lower, float fy, size_t from, size_t n, bool sse,
                     uint32_t keep, uint32_t* out) {
    if (!sse) {
        for (size_t k = from; k < n; ++k) out[k] = MixDownOne(upper + 4 * k, lower + 4 * k, fy, false) & keep;
        return;
    }
    // 1.5 * 2^23: adding it leaves a value of 0..2^22 rounded to a whole
    // number (to nearest, ties to even) in the low bits of the float.
    const VF bias = VF{} + 12582912.0f;
    const VF f = VF{} + fy;
    for (size_t k = from; k < n; ++k) {
        const VF t = LoadV<VF>(upper + 4 * k), b = LoadV<VF>(lower + 4 * k);
        const VI v = VI(t + f * (b - t) + bias) - VI(bias);
        out[k] = (uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24) & keep;
    }
}

// Whether one of n words has the colour `key` in its low 24 bits.
bool HoldsWord(const uint32_t* words, int64_t n, uint32_t key) {
    int64_t x = 0;
#if defined(__SSE2__)
    const __m128i rgb = _mm_set1_epi32(0xFFFFFF), k = _mm_set1_epi32(int32_t(key));
    __m128i hit = _mm_setzero_si128();
    for (; x + 4 <= n; x += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + x));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi32(_mm_and_si128(w, rgb), k));
    }
    if (_mm_movemask_epi8(hit)) return true;
#endif
    for (; x < n; ++x)
        if ((LoadWord(words, x) & 0xFFFFFFu) == key) return true;
    return false;
}

// One source row, sampled (and mixed along, when smoothing).
struct SampledRow {
    int64_t index = -1;
    const uint32_t* words = nullptr;  // the row as words (its own, or the surface's)
    std::vector<uint32_t> own;        // words converted from the surface (boxH rows when boxing)
    std::vector<uint32_t> near, far;  // block means at px and qx, when shrinking by boxes
    std::vector<float> mix;           // four floats a column
    std::vector<uint8_t> keys;        // per column: bit 0 near, bit 1 far has the key's colour
    bool anyKey = false;
};

class OwnScaler {
public:
    OwnScaler(const Surface& src, const Rect& srcRect, const uint8_t* srcAlpha, int64_t w, int64_t h, int64_t i0,
              int64_t i1, bool smooth, bool ownCode)
        : src_(src), rect_(srcRect), alpha_(srcAlpha), smooth_(smooth) {
        W_ = srcRect.right - int64_t(srcRect.left);
        H_ = srcRect.bottom - int64_t(srcRect.top);
        stepX_ = int64_t(double(W_) / double(w) * 16384.0);
        stepY_ = int64_t(double(H_) / double(h) * 16384.0);
        boxW_ = stepX_ < 32768 ? 1 : stepX_ / 32768;
        boxH_ = stepY_ < 32768 ? 1 : stepY_ / 32768;
        box_ = boxW_ > 1 || boxH_ > 1;
        keyOut_ = smooth && ownCode && !srcAlpha;
        wide_ = WideVectorKernels();

        const ChannelSet ch = ChannelsOf(src.format);
        int order[3] = {0, 1, 2};
        std::sort(order, order + 3, [&](int a, int b) { return ch.shift[a] < ch.shift[b]; });
        bool bytes = src.format.depth >= 24;
        for (int c = 0; c < 3; ++c) {
            mask_[c] = ch.mask[order[c]];
            shift_[c] = ch.shift[order[c]];
            bytes = bytes && shift_[c] == uint32_t(8 * c) && mask_[c] == 0xFFu << (8 * c);
        }
        // 32-bit pixels with their channels in bytes 0 to 2 serve as words as
        // they stand: what their fourth byte holds is mixed along in the
        // fourth lane and cut off at the end (with an alpha plane the byte
        // is the plane's, on the converted path).
        direct_ = bytes && src.format.depth == 32 && !srcAlpha;
        bytesAlready_ = bytes;
        if (keyOut_) key_ = Word(src.colorKey) & 0xFFFFFFu;

        cols_ = size_t(i1 - i0);
        padded_ = (cols_ + kGroup - 1) / kGroup * kGroup;
        px_.resize(padded_);
        qx_.resize(padded_);
        fraction_.resize(padded_);
        weights_.resize(padded_ * 8);
        for (size_t k = 0; k < padded_; ++k) {
            const int64_t X = (i0 + int64_t(std::min(k, cols_ - 1))) * stepX_;
            px_[k] = int32_t(X >> 14);
            qx_[k] = int32_t(std::min(int64_t(px_[k]) + boxW_, W_ - 1));
            int32_t f = int32_t(X & 0x3FFF);
            if (f == 0 && !(srcAlpha && X == 0)) f = 8192;  // a fraction of 0 counts as 0.5
            fraction_[k] = f;
            // The wide kernel's order: per four columns, 0 and 2, then 1 and 3.
            const size_t g = k & ~size_t(3), i = k & 3;
            int16_t* wk = &weights_[8 * (g + (i & 1) * 2 + (i >> 1))];
            for (int c = 0; c < 4; ++c) {
                wk[2 * c] = int16_t(16384 - f);
                wk[2 * c + 1] = int16_t(f);
            }
        }
        // Columns whose far sample is the next word, from the left: all but
        // those at the rectangle's last pixel.
        pairs_ = 0;
        if (!box_)
            while (pairs_ < padded_ && qx_[pairs_] == px_[pairs_] + 1) ++pairs_;
#if defined(__x86_64__)
        if (wide_ && !box_) PlanGroups();
#endif
        for (SampledRow& r : rows_) {
            if (!direct_) r.own.resize(size_t(W_) * size_t(boxH_));
            if (box_) {
                r.near.resize(padded_);
                r.far.resize(padded_);
            }
            if (!smooth) continue;
            r.mix.resize(padded_ * 4);
            if (keyOut_) r.keys.resize(padded_);
        }
        if (box_) columnSums_.resize(size_t(W_) * 4);
    }

    size_t cols() const { return cols_; }

    // Output row j as words (columns 0..cols-1), cut to `keep`.
    void Row(int64_t j, bool sse, uint32_t keep, uint32_t* words) {
        const int64_t Y = j * stepY_;
        const int64_t py = Y >> 14;
        if (!smooth_) {
            const SampledRow& r = Sampled(py, -1);
            for (size_t k = 0; k < cols_; ++k) words[k] = Near(r, k) & keep;
            return;
        }
        const int64_t qy = std::min(py + boxH_, H_ - 1);
        int32_t g = int32_t(Y & 0x3FFF);
        if (g == 0 && !(alpha_ && Y == 0)) g = 8192;
        const float fy = float(g) * kFractionUnit;
        const SampledRow& upper = Sampled(py, qy);
        const SampledRow& lower = Sampled(qy, py);
        size_t from = 0;
#if defined(__x86_64__)
        if (wide_ && sse) {
            MixDownAvx2(upper.mix.data(), lower.mix.data(), fy, cols_, keep, words);
            from = size_t(CountVectorPixels<VectorKernel::ScaleMixDown, KernelWidth::Wide>(cols_ / 8 * 8));
        }
#endif
        MixDownPortable(upper.mix.data(), lower.mix.data(), fy, from, cols_, sse, keep, words);
        if (keyOut_ && (upper.anyKey || lower.anyKey)) KeepKeyOut(upper, lower, fy, sse, keep, words);
    }

private:
    uint32_t Word(uint32_t pixel) const {
        if (bytesAlready_) return pixel & 0xFFFFFFu;
        uint32_t w = 0;
        for (int c = 0; c < 3; ++c) w |= ((pixel & mask_[c]) >> shift_[c]) << (8 * c);
        return w;
    }

    // Source row y (within the rectangle) as words, into `out`.
    void Words(int64_t y, uint32_t* out) const {
        const int64_t sy = rect_.top + y;
        const uint8_t* row = src_.At(rect_.left, int32_t(sy));
        const int bpp = src_.BytesPerPixel();
        if (bytesAlready_ && bpp == 4) {
            std::memcpy(out, row, size_t(W_) * 4);
            for (int64_t x = 0; x < W_; ++x) out[x] &= 0xFFFFFFu;
        } else if (bpp == 2) {
            // Four pixels at a time: the channels of 5 or 6 bits into bytes.
            typedef uint16_t VH __attribute__((vector_size(8)));
            int64_t x = 0;
            for (; x + 4 <= W_; x += 4) {
                VH hw;
                std::memcpy(&hw, row + x * 2, sizeof hw);
                const VU p = __builtin_convertvector(hw, VU);
                StoreV(out + x, ((p & mask_[0]) >> shift_[0]) | (((p & mask_[1]) >> shift_[1]) << 8u) |
                                    (((p & mask_[2]) >> shift_[2]) << 16u));
            }
            for (; x < W_; ++x) out[x] = Word(LoadPixel(src_.format, row + x * 2));
        } else {
            for (int64_t x = 0; x < W_; ++x) out[x] = Word(LoadPixel(src_.format, row + x * bpp));
        }
        if (alpha_) {
            const uint8_t* a = alpha_ + sy * src_.width + rect_.left;
            for (int64_t x = 0; x < W_; ++x) out[x] |= uint32_t(a[x]) << 24;
        }
    }

    // The truncated block means at every column's near and far offsets, over
    // the bh rows of words from `rows` (`stride` words apart), each block cut
    // at the rectangle's far edge.
    void BoxMeans(SampledRow& r, const uint32_t* rows, size_t stride, int64_t bh) {
        // Per pixel and channel the sum down the bh rows.
        uint32_t* sums = columnSums_.data();
        int64_t x = 0;
#if defined(__SSE2__)
        // Four pixels a step, summed in 16-bit lanes over up to 257 rows at a time.
        const __m128i zero = _mm_setzero_si128();
        for (; x + 4 <= W_; x += 4) {
            __m128i total[4] = {zero, zero, zero, zero};
            for (int64_t y0 = 0; y0 < bh; y0 += 257) {
                __m128i lo = zero, hi = zero;
                for (int64_t y = y0; y < std::min(bh, y0 + 257); ++y) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + size_t(y) * stride + x));
                    lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
                    hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
                }
                total[0] = _mm_add_epi32(total[0], _mm_unpacklo_epi16(lo, zero));
                total[1] = _mm_add_epi32(total[1], _mm_unpackhi_epi16(lo, zero));
                total[2] = _mm_add_epi32(total[2], _mm_unpacklo_epi16(hi, zero));
                total[3] = _mm_add_epi32(total[3], _mm_unpackhi_epi16(hi, zero));
            }
            for (int i = 0; i < 4; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * (x + i)), total[i]);
        }
#endif
        for (; x < W_; ++x)
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (int64_t y = 0; y < bh; ++y) sum += (LoadWord(rows + size_t(y) * stride, x) >> (8 * c)) & 0xFFu;
                sums[4 * x + c] = sum;
            }
        auto mean = [&](int64_t a) {
            const int64_t bw = std::max<int64_t>(1, std::min(boxW_, W_ - a));
            const int64_t n = bw * bh;
            VU s{};
            for (int64_t i = a; i < a + bw; ++i) s += LoadV<VU>(sums + 4 * i);
            VU m;
            if (n < 65536) {
                // Exact: the sum (below 2^24) and n are floats as they stand,
                // and a quotient 1/n short of a whole number stays short of it.
                m = __builtin_convertvector(__builtin_convertvector(VI(s), VF) / float(n), VU);
            } else {
                for (int c = 0; c < 4; ++c) m[c] = uint32_t(uint64_t(s[c]) / uint64_t(n));
            }
            return m[0] | m[1] << 8 | m[2] << 16 | m[3] << 24;
        };
        for (size_t k = 0; k < padded_; ++k) {
            r.near[k] = mean(px_[k]);
            r.far[k] = mean(qx_[k]);
        }
    }

    // The samples at column k of a sampled row.
    uint32_t Near(const SampledRow& r, size_t k) const { return box_ ? r.near[k] : LoadWord(r.words, px_[k]); }
    uint32_t Far(const SampledRow& r, size_t k) const { return box_ ? r.far[k] : LoadWord(r.words, qx_[k]); }

    // Source row b sampled (and mixed along, when smoothing); `keep` is the
    // other row the caller holds, which must stay.
    const SampledRow& Sampled(int64_t b, int64_t keep) {
        for (SampledRow& r : rows_)
            if (r.index == b) return r;
        SampledRow& r = rows_[0].index == keep ? rows_[1] : rows_[0];
        r.index = b;
        const int64_t bh = box_ ? std::max<int64_t>(1, std::min(boxH_, H_ - b)) : 1;
        size_t stride = size_t(W_);
        if (direct_) {
            r.words = reinterpret_cast<const uint32_t*>(src_.At(rect_.left, int32_t(rect_.top + b)));
            stride = size_t(src_.pitch) / 4;
        } else {
            for (int64_t y = 0; y < bh; ++y) Words(b + y, r.own.data() + size_t(y) * size_t(W_));
            r.words = r.own.data();
        }
        if (box_) BoxMeans(r, r.words, stride, bh);
        if (smooth_) MixAlong(r);
        return r;
    }

#if defined(__x86_64__)
    // The wide kernel's plan for each four columns with paired samples.
    void PlanGroups() {
        plans_.resize(padded_ / 4);
        for (size_t k = 0; k + 4 <= pairs_; k += 4) {
            GroupPlan& plan = plans_[k / 4];
            const int32_t base = px_[k];
            if (px_[k + 3] + 1 - base > 3 || int64_t(base) + 4 > W_) continue;
            plan.window = base;
            for (int half = 0; half < 2; ++half)
                for (int lane = 0; lane < 2; ++lane) {
                    const int32_t o = px_[k + size_t(lane * 2 + half)] - base;
                    int8_t* b = plan.shuffle[half] + 16 * lane;
                    for (int c = 0; c < 4; ++c) {
                        b[4 * c] = int8_t(4 * o + c);
                        b[4 * c + 1] = -1;
                        b[4 * c + 2] = int8_t(4 * (o + 1) + c);
                        b[4 * c + 3] = -1;
                    }
                }
        }
    }
#endif

    void MixAlong(SampledRow& r) const {
        size_t from = 0;
        if (box_) {
#if defined(__x86_64__)
            if (wide_) {
                MixAlongMeansAvx2(r.near.data(), r.far.data(), weights_.data(), padded_, r.mix.data());
                from = size_t(CountVectorPixels<VectorKernel::ScaleMixAlong, KernelWidth::Wide>(padded_));
            }
#endif
            const uint32_t* near = r.near.data();
            const uint32_t* far = r.far.data();
            MixAlongPortable([near, far](size_t k) { return uint64_t(near[k]) | uint64_t(far[k]) << 32; },
                             fraction_.data(), from, padded_, r.mix.data());
        } else {
#if defined(__x86_64__)
            if (wide_) {
                from = size_t(CountVectorPixels<VectorKernel::ScaleMixAlong, KernelWidth::Wide>(pairs_ / 4 * 4));
                MixAlongRowAvx2(r.words, px_.data(), plans_.data(), weights_.data(), from, r.mix.data());
            }
#endif
            const uint32_t* words = r.words;
            const int32_t* px = px_.data();
            const int32_t* qx = qx_.data();
            MixAlongPortable(
                [words, px, qx](size_t k) {
                    return uint64_t(LoadWord(words, px[k])) | uint64_t(LoadWord(words, qx[k])) << 32;
                },
                fraction_.data(), from, padded_, r.mix.data());
        }
        if (keyOut_) MarkKeys(r);
    }

    // Per column whether its near (bit 0) and far (bit 1) samples have the
    // key's colour; `anyKey` when one has.
    void MarkKeys(SampledRow& r) const {
        r.anyKey = false;
        // Most rows hold no pixel of the key's colour at all.
        if (!box_ && !HoldsWord(r.words, W_, key_)) return;
        uint32_t any = 0;
        for (size_t k = 0; k < cols_; ++k) {
            const uint32_t bits = ((Near(r, k) & 0xFFFFFFu) == key_ ? 1u : 0u) |
                                  ((Far(r, k) & 0xFFFFFFu) == key_ ? 2u : 0u);
            r.keys[k] = uint8_t(bits);
            any |= bits;
        }
        r.anyKey = any != 0;
    }

    // The columns next to a key-coloured sample, mixed again: a key-coloured
    // upper near sample lends its colour to all four, any other key-coloured
    // sample takes the upper near one's.
    void KeepKeyOut(const SampledRow& upper, const SampledRow& lower, float fy, bool sse, uint32_t keep,
                    uint32_t* words) const {
        auto isKey = [this](uint32_t w) { return (w & 0xFFFFFFu) == key_; };
        for (size_t k = 0; k < cols_; ++k) {
            if (!((upper.anyKey ? upper.keys[k] : 0) | (lower.anyKey ? lower.keys[k] : 0))) continue;
            const uint32_t p00 = Near(upper, k);
            uint32_t p10 = Far(upper, k), p01 = Near(lower, k), p11 = Far(lower, k);
            if (isKey(p00)) {
                p10 = p01 = p11 = p00;
            } else {
                if (isKey(p10)) p10 = p00;
                if (isKey(p01)) p01 = p00;
                if (isKey(p11)) p11 = p00;
            }
            float t[4], b[4];
            MixAlongOne(p00, p10, fraction_[k], t);
            MixAlongOne(p01, p11, fraction_[k], b);
            words[k] = MixDownOne(t, b, fy, sse) & keep;
        }
    }

    const Surface& src_;
    Rect rect_;
    const uint8_t* alpha_;
    bool smooth_;
    bool keyOut_ = false;
    bool box_ = false;
    bool direct_ = false;
    bool wide_ = false;
    bool bytesAlready_ = false;  // the channels already sit in bytes 0, 1 and 2
    uint32_t mask_[3] = {}, shift_[3] = {};
    uint32_t key_ = 0;
    int64_t W_ = 0, H_ = 0, stepX_ = 0, stepY_ = 0, boxW_ = 1, boxH_ = 1;
    size_t cols_ = 0, padded_ = 0, pairs_ = 0;
    std::vector<int32_t> px_, qx_, fraction_;
    std::vector<int16_t> weights_;
#if defined(__x86_64__)
    std::vector<GroupPlan> plans_;
#endif
    std::vector<uint32_t> columnSums_;
    SampledRow rows_[2];
};

// The unsmoothed copy of 32-bit rows: a source pixel per output pixel. Where
// eight output pixels take theirs from within eight words, one load and one
// permutation fetch them.
struct GatherPlan {
    bool wide = false;
    std::vector<int32_t> bases;  // per eight pixels the first word, -1 where they lie further apart
    std::vector<int32_t> picks;  // per eight pixels each one's word from the first
};

GatherPlan PlanGather(const std::vector<int32_t>& sxs, int32_t sourceWidth) {
    GatherPlan plan;
    plan.wide = WideVectorKernels();
    if (!plan.wide) return plan;
    const size_t groups = sxs.size() / 8;
    plan.bases.assign(groups, -1);
    plan.picks.resize(groups * 8);
    for (size_t g = 0; g < groups; ++g) {
        const int32_t base = sxs[8 * g];
        if (sxs[8 * g + 7] - base > 7 || int64_t(base) + 8 > sourceWidth) continue;
        plan.bases[g] = base;
        for (size_t i = 0; i < 8; ++i) plan.picks[8 * g + i] = sxs[8 * g + i] - base;
    }
    return plan;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void GatherGroupsAvx2(const GatherPlan& plan, const int32_t* sxs, const uint8_t* srow,
                                                    uint32_t rgb, uint8_t* drow) {
    const __m256i keep = _mm256_set1_epi32(int32_t(rgb));
    for (size_t g = 0; g < plan.bases.size(); ++g) {
        uint8_t* out = drow + 32 * g;
        if (plan.bases[g] < 0) {
            for (size_t i = 0; i < 8; ++i) {
                uint32_t v;
                std::memcpy(&v, srow + size_t(sxs[8 * g + i]) * 4, 4);
                v &= rgb;
                std::memcpy(out + 4 * i, &v, 4);
            }
            continue;
        }
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(srow + size_t(plan.bases[g]) * 4));
        const __m256i picks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&plan.picks[8 * g]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_and_si256(_mm256_permutevar8x32_epi32(words, picks), keep));
    }
}
#endif

void GatherRow(const GatherPlan& plan, const std::vector<int32_t>& sxs, const uint8_t* srow, uint32_t rgb,
               uint8_t* drow) {
    size_t k = 0;
#if defined(__x86_64__)
    if (plan.wide) {
        GatherGroupsAvx2(plan, sxs.data(), srow, rgb, drow);
        k = size_t(CountVectorPixels<VectorKernel::ScaleGather, KernelWidth::Wide>(plan.bases.size() * 8));
    }
#endif
    for (; k < sxs.size(); ++k) {
        uint32_t v;
        std::memcpy(&v, srow + size_t(sxs[k]) * 4, 4);
        v &= rgb;
        std::memcpy(drow + k * 4, &v, 4);
    }
}

int32_t RunOwnScaler(const Rect& src, Surface& ds, const Surface& ss, const Rect& dest, int64_t w, int64_t h,
                     uint8_t* destAlpha, const uint8_t* srcAlpha, bool smooth, bool ownCode) {
    // Only the part of the destination inside its surface is written; the
    // mapping stays that of the whole rectangle.
    const int64_t i0 = std::max<int64_t>(0, -int64_t(dest.left));
    const int64_t i1 = std::min<int64_t>(w, int64_t(ds.width) - dest.left);
    const int64_t j0 = std::max<int64_t>(0, -int64_t(dest.top));
    const int64_t j1 = std::min<int64_t>(h, int64_t(ds.height) - dest.top);
    if (i0 >= i1 || j0 >= j1) return 1;

    const ChannelSet ch = ChannelsOf(ds.format);
    {
        // Without smoothing or boxes each output is one source pixel with
        // its channels as they stand: a plain gather.
        const int64_t W = int64_t(src.right) - src.left, H = int64_t(src.bottom) - src.top;
        const int64_t stepX = int64_t(double(W) / double(w) * 16384.0);
        const int64_t stepY = int64_t(double(H) / double(h) * 16384.0);
        if (!smooth && stepX < 32768 && stepY < 32768) {
            const uint32_t rgb = ch.mask[0] | ch.mask[1] | ch.mask[2];
            if (ds.BytesPerPixel() == 4 && ss.BytesPerPixel() == 4) {
                // Four-byte pixels: the same gather over row pointers and a column table.
                std::vector<int32_t> sxs(size_t(i1 - i0));
                for (int64_t i = i0; i < i1; ++i) sxs[size_t(i - i0)] = int32_t(src.left + ((i * stepX) >> 14));
                const GatherPlan plan = PlanGather(sxs, ss.width);
                int64_t lastSy = -1;
                for (int64_t j = j0; j < j1; ++j) {
                    const int64_t sy = src.top + ((j * stepY) >> 14);
                    const int64_t dy = dest.top + j;
                    const uint8_t* srow = ss.Row(int32_t(sy));
                    uint8_t* drow = ds.Row(int32_t(dy)) + (dest.left + i0) * 4;
                    if (sy == lastSy) {
                        // Enlarging: the row above came from the same source row.
                        std::memcpy(drow, drow - ds.pitch, sxs.size() * 4);
                    } else {
                        GatherRow(plan, sxs, srow, rgb, drow);
                    }
                    lastSy = sy;
                    if (srcAlpha && destAlpha) {
                        uint8_t* arow = destAlpha + dy * ds.width + dest.left + i0;
                        const uint8_t* srowA = srcAlpha + sy * ss.width;
                        for (size_t k = 0; k < sxs.size(); ++k) arow[k] = srowA[sxs[k]];
                    }
                }
                return 1;
            }
            for (int64_t j = j0; j < j1; ++j) {
                const int64_t sy = src.top + ((j * stepY) >> 14);
                const int64_t dy = dest.top + j;
                for (int64_t i = i0; i < i1; ++i) {
                    const int64_t sx = src.left + ((i * stepX) >> 14);
                    ds.SetPixel(int32_t(dest.left + i), int32_t(dy), ss.GetPixel(int32_t(sx), int32_t(sy)) & rgb);
                    if (srcAlpha && destAlpha)
                        destAlpha[dy * ds.width + dest.left + i] = srcAlpha[sy * ss.width + sx];
                }
            }
            return 1;
        }
    }
    OwnScaler sc(ss, src, srcAlpha, w, h, i0, i1, smooth, ownCode);
    const bool sse = g_renderDevice.sseEnabled != 0;
    std::vector<uint32_t> line(sc.cols());
    const bool withAlpha = srcAlpha && destAlpha;
    const int bpp = ds.BytesPerPixel();
    // 32-bit pixels whose channels sit in bytes 0 to 2 take the words as
    // they stand, written straight into the row.
    const bool bytes = bpp == 4 && ch.shift[2] == 0 && ch.shift[1] == 8 && ch.shift[0] == 16 &&
                       ch.mask[0] == 0xFF0000u && ch.mask[1] == 0xFF00u && ch.mask[2] == 0xFFu;
    const uint32_t* shift = ch.shift;
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int x, int y) { return shift[x] < shift[y]; });
    for (int64_t j = j0; j < j1; ++j) {
        const int64_t dy = dest.top + j;
        uint8_t* out = ds.At(int32_t(dest.left + i0), int32_t(dy));
        if (bytes && !withAlpha) {
            // Rows of a surface are aligned to 4 bytes at 32 bits per pixel.
            sc.Row(j, sse, 0xFFFFFFu, reinterpret_cast<uint32_t*>(out));
            continue;
        }
        sc.Row(j, sse, 0xFFFFFFFFu, line.data());
        if (withAlpha) {
            uint8_t* a = destAlpha + dy * ds.width + dest.left + i0;
            for (size_t k = 0; k < sc.cols(); ++k) a[k] = uint8_t(line[k] >> 24);
        }
        if (bytes) {
            for (size_t k = 0; k < sc.cols(); ++k) line[k] &= 0xFFFFFFu;
            std::memcpy(out, line.data(), sc.cols() * 4);
            continue;
        }
        // The channels shifted into place: the word's bytes hold them in
        // ascending order of their shift.
        for (size_t k = 0; k < sc.cols(); ++k) {
            uint32_t p = 0;
            for (int c = 0; c < 3; ++c) p |= ((line[k] >> (8 * c)) & 0xFFu) << shift[order[c]];
            StorePixel(ds.format, out + k * size_t(bpp), p);
        }
    }
    return 1;
}

// A 32-bit surface rectangle into a B, G, R (and alpha) image.
cv::Mat ToMat(const Surface& s, const Rect& r, const uint8_t* alpha) {
    const int cn = alpha ? 4 : 3;
    cv::Mat m(r.Height(), r.Width(), CV_8UC(cn));
    const ChannelSet ch = ChannelsOf(s.format);
    for (int32_t y = 0; y < r.Height(); ++y) {
        const uint8_t* row = s.At(r.left, r.top + y);
        uint8_t* out = m.ptr<uint8_t>(y);
        const uint8_t* arow = alpha ? alpha + int64_t(r.top + y) * s.width + r.left : nullptr;
        for (int32_t x = 0; x < r.Width(); ++x) {
            uint32_t p;
            std::memcpy(&p, row + x * 4, 4);
            out[0] = uint8_t((p & ch.mask[2]) >> ch.shift[2]);
            out[1] = uint8_t((p & ch.mask[1]) >> ch.shift[1]);
            out[2] = uint8_t((p & ch.mask[0]) >> ch.shift[0]);
            if (arow) out[3] = arow[x];
            out += cn;
        }
    }
    return m;
}

// The image's part that falls inside the surface, written at (left, top) of
// the full rectangle: 32-bit pixels, the fourth channel to the alpha plane.
void FromMat(const cv::Mat& m, Surface& s, int64_t left, int64_t top, uint8_t* alpha) {
    const int cn = m.channels();
    const int64_t i0 = std::max<int64_t>(0, -left), i1 = std::min<int64_t>(m.cols, s.width - left);
    const int64_t j0 = std::max<int64_t>(0, -top), j1 = std::min<int64_t>(m.rows, s.height - top);
    for (int64_t j = j0; j < j1; ++j) {
        const uint8_t* in = m.ptr<uint8_t>(int(j)) + i0 * cn;
        uint8_t* row = s.At(int32_t(left + i0), int32_t(top + j));
        uint8_t* arow = (alpha && cn == 4) ? alpha + (top + j) * s.width + left : nullptr;
        for (int64_t i = i0; i < i1; ++i) {
            const uint32_t p = PackRgb(s.format, in[2], in[1], in[0]);
            std::memcpy(row, &p, 4);
            if (arow) arow[i] = in[3];
            row += 4;
            in += cn;
        }
    }
}

// Every channel one whole byte of a 32-bit pixel: OpenCV can then read and
// write the surface's own memory as four channels, the fourth the X byte.
bool WholeByteChannels(const PixelFormatInfo& f) {
    if (f.depth != 32) return false;
    const ChannelSet ch = ChannelsOf(f);
    for (int c = 0; c < 3; ++c)
        if (ch.shift[c] % 8 != 0 || ch.mask[c] != (0xFFu << ch.shift[c])) return false;
    return true;
}

// The colour bytes scaled in place, straight from the source surface into
// the destination's memory: OpenCV mixes each channel on its own, so the
// three colour channels come out as the three-channel image gives them; the
// X byte it mixed along is cleared after. Only for a destination rectangle
// wholly inside a surface other than the source. False when it did not run.
bool RunCvScalerInPlace(const Rect& src, Surface& ds, const Surface& ss, const Rect& dest, int64_t w, int64_t h,
                        int interpolation) {
    if (&ds == &ss || !WholeByteChannels(ds.format) || !Inside(dest, ds)) return false;
    cv::Mat in(src.Height(), src.Width(), CV_8UC4, const_cast<uint8_t*>(ss.At(src.left, src.top)), size_t(ss.pitch));
    uint8_t* first = ds.At(dest.left, dest.top);
    cv::Mat out(int(h), int(w), CV_8UC4, first, size_t(ds.pitch));
    cv::resize(in, out, cv::Size(int(w), int(h)), 0, 0, interpolation);
    if (out.data != first) return false;  // never: the header fits, so OpenCV keeps it
    const uint32_t rgb = RgbBits(ds.format, 0xFFFFFFFFu);
    for (int64_t y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(ds.At(dest.left, int32_t(dest.top + y)));
        for (int64_t x = 0; x < w; ++x) row[x] &= rgb;
    }
    return true;
}

int32_t RunCvScaler(const Rect& src, Surface& ds, const Surface& ss, const Rect& dest, int64_t w, int64_t h,
                    uint8_t* destAlpha, const uint8_t* srcAlpha) {
    if (w * h > kMaxCvPixels) return 0;
    const int interpolation = (w > src.Width() && h > src.Height()) ? cv::INTER_CUBIC : cv::INTER_AREA;
    try {
        if (!destAlpha && !srcAlpha) {
            if (RunCvScalerInPlace(src, ds, ss, dest, w, h, interpolation)) return 1;
        }
        const cv::Mat in = ToMat(ss, src, srcAlpha);
        cv::Mat out(int(h), int(w), CV_8UC(destAlpha ? 4 : 3));
        cv::resize(in, out, cv::Size(int(w), int(h)), 0, 0, interpolation);
        FromMat(out, ds, dest.left, dest.top, destAlpha);
    } catch (const cv::Exception&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// ---- filters ----

int32_t CvFilterSlot(Surface& s, uint8_t* alpha, bool blur, int32_t n) {
    try {
        const Rect all = s.Bounds();
        const cv::Mat in = ToMat(s, all, alpha);
        cv::Mat out;
        if (blur) {
            const int64_t aperture = 2 * int64_t(n) + 3;
            if (aperture < 1 || aperture > 2 * int64_t(kMaxSurfaceSide) + 1) return 0;
            cv::blur(in, out, cv::Size(int(aperture), int(aperture)), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        } else {
            const float centre = 1.0f + float(n) * 0.8888889f;
            const float other = -float(n) * 0.11111111f;
            cv::Mat kernel(3, 3, CV_32F, cv::Scalar(other));
            kernel.at<float>(1, 1) = centre;
            cv::filter2D(in, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        }
        FromMat(out, s, 0, 0, alpha);
    } catch (const cv::Exception&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

uint8_t RoundFiltered(float sum, float divisor) {
    float v = sum / divisor;
    v = std::clamp(v, 0.0f, 255.0f);
    return uint8_t(RoundNearest(v));
}

// One pass of the 3x3 convolution at 16/24 bits per pixel. The colour is
// read from a copy taken before the pass: widened 8-bit planes with the edge
// pixels repeated one step outward.
int32_t Convolve3x3(Surface& s, uint8_t* alpha, const int weights[9], float divisor) {
    if (s.height < 3) return 0;
    const PixelFormatInfo& f = s.format;
    const ChannelSet ch = ChannelsOf(f);
    const int32_t W = s.width, H = s.height;
    const size_t PW = size_t(W) + 2;
    std::vector<uint8_t> planes[3];
    for (auto& p : planes) p.resize(PW * (size_t(H) + 2));
    for (int32_t y = -1; y <= H; ++y) {
        const int32_t sy = std::clamp(y, 0, H - 1);
        for (int32_t x = -1; x <= W; ++x) {
            const uint32_t p = s.GetPixel(std::clamp(x, 0, W - 1), sy);
            const size_t at = size_t(y + 1) * PW + size_t(x + 1);
            for (int c = 0; c < 3; ++c) planes[c][at] = uint8_t(((p & ch.mask[c]) >> ch.shift[c]) << ch.loss[c]);
        }
    }
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            uint8_t v[3];
            for (int c = 0; c < 3; ++c) {
                const uint8_t* p = planes[c].data() + size_t(y) * PW + size_t(x);
                const int sum = weights[0] * p[0] + weights[1] * p[1] + weights[2] * p[2] +
                                weights[3] * p[PW] + weights[4] * p[PW + 1] + weights[5] * p[PW + 2] +
                                weights[6] * p[2 * PW] + weights[7] * p[2 * PW + 1] + weights[8] * p[2 * PW + 2];
                v[c] = RoundFiltered(float(sum), divisor);
            }
            s.SetPixel(x, y, PackRgb(f, v[0], v[1], v[2]));
            if (alpha) {
                // The plane is worked in place: neighbours above and to the
                // left are already filtered.
                int sum = 0, k = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int32_t ax = std::clamp(x + dx, 0, W - 1), ay = std::clamp(y + dy, 0, H - 1);
                        sum += weights[k++] * alpha[size_t(ay) * size_t(W) + size_t(ax)];
                    }
                alpha[size_t(y) * size_t(W) + size_t(x)] = RoundFiltered(float(sum), divisor);
            }
        }
    }
    return 1;
}

constexpr int kBlurWeights[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr int kSharpenWeights[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};

int32_t FilterSlot(int32_t slot, uint8_t* alpha, int32_t n, bool blur) {
    Surface* s = SlotSurface(slot);
    if (!s) return 0;
    if (s->format.depth == 32) return CvFilterSlot(*s, alpha, blur, n);
    for (int32_t pass = 0; pass < n; ++pass) {
        const int32_t ok = blur ? Convolve3x3(*s, alpha, kBlurWeights, 9.0f)
                                : Convolve3x3(*s, alpha, kSharpenWeights, 7.0f);
        if (!ok) return 0;
    }
    return 1;
}

}  // namespace

uint32_t BilinearChannel(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, float fx, float fy, bool sse) {
    if (sse) {
        const float top = float(p00) + fx * (float(p10) - float(p00));
        const float bottom = float(p01) + fx * (float(p11) - float(p01));
        float v = top + fy * (bottom - top);
        v = std::clamp(v, 0.0f, 255.0f);
        return uint32_t(RoundNearest(v));
    }
    const long double a = p00, b = p10, c = p01, d = p11, x = fx, y = fy;
    const long double v = a + x * (b - a) + y * (c - a) + x * y * (a - b - c + d);
    return v <= 0 ? 0u : uint32_t(v);
}

int32_t ScaleBlit(const Rect& src, Surface* destSurface, Surface* srcSurface, const Rect& dest, uint8_t* destAlpha,
                  const uint8_t* srcAlpha, int32_t smooth, int32_t ownCode) {
    if (!destSurface || !srcSurface) return 0;
    if (!SameLayout(destSurface->format, srcSurface->format) || BytesPerPixel(destSurface->format) == 0) return 0;
    const int64_t W = int64_t(src.right) - src.left, H = int64_t(src.bottom) - src.top;
    const int64_t w = int64_t(dest.right) - dest.left, h = int64_t(dest.bottom) - dest.top;
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return 0;
    if (w > kMaxScaleSide || h > kMaxScaleSide) return 0;
    if (!Inside(src, *srcSurface)) return 0;
    if (srcAlpha && !destAlpha) return 0;
    AddWork(uint64_t(w) * uint64_t(h) * 4);

    if (ownCode == 0 && destSurface->format.depth == 32) {
        if (destAlpha && !srcAlpha) return 0;  // the two images would differ in channels
        return RunCvScaler(src, *destSurface, *srcSurface, dest, w, h, destAlpha, srcAlpha);
    }
    // Source and destination may be one surface: scale from a copy then.
    if (destSurface == srcSurface) {
        const Surface copy = *srcSurface;
        return RunOwnScaler(src, *destSurface, copy, dest, w, h, destAlpha, srcAlpha, smooth != 0, ownCode != 0);
    }
    return RunOwnScaler(src, *destSurface, *srcSurface, dest, w, h, destAlpha, srcAlpha, smooth != 0, ownCode != 0);
}

int32_t ScaleBlitSlots(int32_t smooth, const uint8_t* srcAlpha, int32_t destSlot, int32_t srcSlot, const Rect& dest,
                       const Rect& src, uint8_t* destAlpha) {
    return ScaleBlit(src, SlotSurface(destSlot), SlotSurface(srcSlot), dest, destAlpha, srcAlpha, smooth, 0);
}

int32_t BlurSlot(int32_t slot, uint8_t* alpha, int32_t n) { return FilterSlot(slot, alpha, n, true); }
int32_t SharpenSlot(int32_t slot, uint8_t* alpha, int32_t n) { return FilterSlot(slot, alpha, n, false); }

const SlotFilter kSlotFilters[kSlotFilterCount] = {SharpenSlot, BlurSlot};

}  // namespace hs
