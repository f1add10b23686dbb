#include "platform/scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// OpenCV's headers trip C++20's enum-arithmetic warning; not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

#include "platform/render_device.h"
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
// the alpha byte at 24. Per channel and column a sampled row holds two
// horizontal mixes, `top` (the colour key kept out, as the row serves as an
// upper row) and `raw` (as the lower row serves where no key is near); the
// vertical step then runs over whole rows, four columns at a time.
//
// The horizontal mixes are exact in single precision (a sample of 8 bits plus
// a fraction of 14 bits times a difference of 9 bits needs 22 bits), so both
// bilinear variants share them and differ only in the vertical step: the
// single-precision one rounds there, the extended one is exact (in double, 36
// bits) and truncates. That is the rule BilinearChannel states pixel by pixel.

typedef float VF __attribute__((vector_size(16)));
typedef int32_t VI __attribute__((vector_size(16)));
typedef uint32_t VU __attribute__((vector_size(16)));
constexpr size_t kLanes = 4;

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
inline VF Select(VI mask, VF yes, VF no) { return VF((mask & VI(yes)) | (~mask & VI(no))); }
inline VF ChannelOf(VU words, int c) { return __builtin_convertvector(VI((words >> uint32_t(8 * c)) & 0xFFu), VF); }
inline bool AnySet(VI mask) {
    uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}
inline uint32_t LoadWord(const uint32_t* words, int32_t x) {
    uint32_t w;
    std::memcpy(&w, words + x, 4);  // a surface's rows need not be aligned
    return w;
}

// One source row, sampled and mixed along.
struct SampledRow {
    int64_t index = -1;
    const uint32_t* words = nullptr;       // the row as words (its own, or the surface's)
    std::vector<uint32_t> own;             // words converted from the surface
    std::vector<uint32_t> near, far;       // block means at px and qx, when shrinking by boxes
    std::vector<int32_t> nearKey, farKey;  // -1 where the sample has the key's colour
    std::vector<float> raw[4];
    std::vector<float> top[3];  // only when keying: without, top is raw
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
        cn_ = srcAlpha ? 4 : 3;
        keyOut_ = smooth && ownCode && !srcAlpha;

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
        // they stand (the fourth byte is only read with an alpha plane, which
        // takes the converted path).
        direct_ = bytes && src.format.depth == 32 && !srcAlpha && !box_;
        bytesAlready_ = bytes;
        if (keyOut_) key_ = Word(src.colorKey) & 0xFFFFFFu;

        cols_ = size_t(i1 - i0);
        padded_ = (cols_ + kLanes - 1) / kLanes * kLanes;
        px_.resize(padded_);
        qx_.resize(padded_);
        fx_.resize(padded_);
        for (size_t k = 0; k < padded_; ++k) {
            const int64_t X = (i0 + int64_t(std::min(k, cols_ - 1))) * stepX_;
            px_[k] = int32_t(X >> 14);
            qx_[k] = int32_t(std::min(int64_t(px_[k]) + boxW_, W_ - 1));
            float fx = float(X & 0x3FFF) / 16384.0f;
            if (fx == 0.0f && !(srcAlpha && X == 0)) fx = 0.5f;
            fx_[k] = fx;
        }
        for (SampledRow& r : rows_) {
            if (!direct_) r.own.resize(size_t(W_) * size_t(boxH_));
            if (box_) {
                r.near.resize(padded_);
                r.far.resize(padded_);
            }
            if (!smooth) continue;
            for (int c = 0; c < cn_; ++c) r.raw[c].resize(padded_);
            if (!keyOut_) continue;
            r.nearKey.resize(padded_);
            r.farKey.resize(padded_);
            for (int c = 0; c < 3; ++c) r.top[c].resize(padded_);
        }
    }

    size_t cols() const { return cols_; }
    size_t padded() const { return padded_; }

    // Output row j: the packed pixels (in the surface's layout) and the alpha
    // bytes of columns 0..cols-1; `pixels` has room for padded() words.
    void Row(int64_t j, bool sse, uint32_t* pixels, uint8_t* alpha) {
        const int64_t Y = j * stepY_;
        const int64_t py = Y >> 14;
        if (!smooth_) {
            const SampledRow& r = Sampled(py, -1);
            for (size_t k = 0; k < cols_; ++k) {
                const uint32_t s = box_ ? r.near[k] : LoadWord(r.words, px_[k]);
                pixels[k] = Pack(s);
                if (alpha) alpha[k] = uint8_t(s >> 24);
            }
            return;
        }
        const int64_t qy = std::min(py + boxH_, H_ - 1);
        float fy = float(Y & 0x3FFF) / 16384.0f;
        if (fy == 0.0f && !(alpha_ && Y == 0)) fy = 0.5f;
        const SampledRow& upper = Sampled(py, qy);
        const SampledRow& lower = Sampled(qy, py);
        if (keyOut_) {
            if (sse) MixRows<true, true, 3>(upper, lower, fy, pixels, alpha);
            else MixRows<true, false, 3>(upper, lower, fy, pixels, alpha);
        } else if (cn_ == 4) {
            if (sse) MixRows<false, true, 4>(upper, lower, fy, pixels, alpha);
            else MixRows<false, false, 4>(upper, lower, fy, pixels, alpha);
        } else {
            if (sse) MixRows<false, true, 3>(upper, lower, fy, pixels, alpha);
            else MixRows<false, false, 3>(upper, lower, fy, pixels, alpha);
        }
    }

private:
    // 1.5 * 2^23: adding it leaves a value of 0..2^22 rounded to a whole
    // number (to nearest, ties to even) in the low bits of the float.
    static constexpr VF kRoundingBias = {12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f};

    uint32_t Word(uint32_t pixel) const {
        if (bytesAlready_) return pixel & 0xFFFFFFu;
        uint32_t w = 0;
        for (int c = 0; c < 3; ++c) w |= ((pixel & mask_[c]) >> shift_[c]) << (8 * c);
        return w;
    }
    uint32_t Pack(uint32_t word) const {
        uint32_t p = 0;
        for (int c = 0; c < 3; ++c) p |= ((word >> (8 * c)) & 0xFFu) << shift_[c];
        return p;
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
            for (; x + int64_t(kLanes) <= W_; x += int64_t(kLanes)) {
                VH h;
                std::memcpy(&h, row + x * 2, sizeof h);
                const VU p = __builtin_convertvector(h, VU);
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

    // The truncated mean of the block at offset a of the bh rows in `words`,
    // cut at the rectangle's far edge.
    uint32_t BlockMean(const uint32_t* words, int64_t a, int64_t bh) const {
        const int64_t bw = std::max<int64_t>(1, std::min(boxW_, W_ - a));
        const uint64_t n = uint64_t(bw) * uint64_t(bh);
        uint32_t word = 0;
        for (int c = 0; c < cn_; ++c) {
            uint64_t sum = 0;
            for (int64_t y = 0; y < bh; ++y) {
                const uint32_t* row = words + size_t(y) * size_t(W_) + size_t(a);
                for (int64_t x = 0; x < bw; ++x) sum += (row[x] >> (8 * c)) & 0xFFu;
            }
            word |= uint32_t(sum / n) << (8 * c);
        }
        return word;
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
        if (direct_) {
            r.words = reinterpret_cast<const uint32_t*>(src_.At(rect_.left, int32_t(rect_.top + b)));
        } else {
            const int64_t bh = box_ ? std::max<int64_t>(1, std::min(boxH_, H_ - b)) : 1;
            for (int64_t y = 0; y < bh; ++y) Words(b + y, r.own.data() + size_t(y) * size_t(W_));
            r.words = r.own.data();
            if (box_)
                for (size_t k = 0; k < padded_; ++k) {
                    r.near[k] = BlockMean(r.words, px_[k], bh);
                    r.far[k] = BlockMean(r.words, qx_[k], bh);
                }
        }
        if (!smooth_) return r;
        if (box_) {
            if (keyOut_) MixAlong<true, 3, true>(r);
            else if (cn_ == 4) MixAlong<false, 4, true>(r);
            else MixAlong<false, 3, true>(r);
        } else {
            if (keyOut_) MixAlong<true, 3, false>(r);
            else if (cn_ == 4) MixAlong<false, 4, false>(r);
            else MixAlong<false, 3, false>(r);
        }
        return r;
    }

    template <bool Keyed, int Cn, bool Box>
    void MixAlong(SampledRow& r) const {
        for (size_t k = 0; k < padded_; k += kLanes) {
            VU p, q;
            if (Box) {
                p = LoadV<VU>(&r.near[k]);
                q = LoadV<VU>(&r.far[k]);
            } else {
                uint32_t near[kLanes], far[kLanes];
                for (size_t l = 0; l < kLanes; ++l) {
                    near[l] = LoadWord(r.words, px_[k + l]);
                    far[l] = LoadWord(r.words, qx_[k + l]);
                }
                p = LoadV<VU>(near);
                q = LoadV<VU>(far);
            }
            const VF fx = LoadV<VF>(&fx_[k]);
            VI nearKey{}, farKey{};
            if (Keyed) {
                nearKey = VI((p & 0xFFFFFFu) == key_);
                farKey = VI((q & 0xFFFFFFu) == key_);
                StoreV(&r.nearKey[k], nearKey);
                StoreV(&r.farKey[k], farKey);
            }
#pragma GCC unroll 4
            for (int c = 0; c < Cn; ++c) {
                const VF a = ChannelOf(p, c), b = ChannelOf(q, c);
                const VF mix = a + fx * (b - a);
                StoreV(&r.raw[c][k], mix);
                // A keyed near sample keeps its colour whole; a keyed far one
                // takes the near one's.
                if (Keyed) StoreV(&r.top[c][k], Select(nearKey | farKey, a, mix));
            }
        }
    }

    // The vertical step of an output row between its two sampled rows.
    template <bool Keyed, bool Sse, int Cn>
    void MixRows(const SampledRow& upper, const SampledRow& lower, float fy, uint32_t* pixels,
                 uint8_t* alpha) const {
        const VF fyv = VF{} + fy;
        const std::vector<float>* tops = Keyed ? upper.top : upper.raw;
        for (size_t k = 0; k < padded_; k += kLanes) {
            VI upperKey{}, bent{};
            VF bentMix[3];  // the lower mix where a keyed lower sample takes the upper one's colour
            if (Keyed) {
                upperKey = LoadV<VI>(&upper.nearKey[k]);
                const VI lowerNearKey = LoadV<VI>(&lower.nearKey[k]), lowerFarKey = LoadV<VI>(&lower.farKey[k]);
                bent = ~upperKey & (lowerNearKey | lowerFarKey);
                if (AnySet(bent)) {
                    uint32_t p00[kLanes], p01[kLanes], p11[kLanes];
                    for (size_t l = 0; l < kLanes; ++l) {
                        p00[l] = Near(upper, k + l);
                        p01[l] = Near(lower, k + l);
                        p11[l] = Far(lower, k + l);
                    }
                    const VF fx = LoadV<VF>(&fx_[k]);
                    for (int c = 0; c < 3; ++c) {
                        const VF a = ChannelOf(LoadV<VU>(p00), c);
                        const VF b0 = Select(lowerNearKey, a, ChannelOf(LoadV<VU>(p01), c));
                        const VF b1 = Select(lowerFarKey, a, ChannelOf(LoadV<VU>(p11), c));
                        bentMix[c] = b0 + fx * (b1 - b0);
                    }
                }
            }
            const bool anyBent = Keyed && AnySet(bent);
            VI packed{}, alphaOut{};
#pragma GCC unroll 4
            for (int c = 0; c < Cn; ++c) {
                const VF t = LoadV<VF>(&tops[c][k]);
                VF b = LoadV<VF>(&lower.raw[c][k]);
                if (Keyed) {
                    b = Select(upperKey, t, b);  // a keyed upper sample keeps its colour whole
                    if (anyBent) b = Select(bent, bentMix[c], b);
                }
                VI v;
                if (Sse) {
                    // Between t and b, so inside 0..255 already.
                    v = VI(t + fyv * (b - t) + kRoundingBias) - VI(kRoundingBias);
                } else {
                    for (size_t l = 0; l < kLanes; ++l)
                        v[l] = int32_t(double(t[l]) + double(fy) * (double(b[l]) - double(t[l])));
                }
                if (c < 3) packed |= v << int(shift_[c]);
                else alphaOut = v;
            }
            StoreV(pixels + k, packed);
            if (Cn == 4 && alpha) {
                const size_t n = std::min(kLanes, cols_ - k);
                for (size_t l = 0; l < n; ++l) alpha[k + l] = uint8_t(alphaOut[l]);
            }
        }
    }

    const Surface& src_;
    Rect rect_;
    const uint8_t* alpha_;
    bool smooth_;
    bool keyOut_ = false;
    bool box_ = false;
    bool direct_ = false;
    bool bytesAlready_ = false;  // the channels already sit in bytes 0, 1 and 2
    int cn_ = 3;
    uint32_t mask_[3] = {}, shift_[3] = {};
    uint32_t key_ = 0;
    int64_t W_ = 0, H_ = 0, stepX_ = 0, stepY_ = 0, boxW_ = 1, boxH_ = 1;
    size_t cols_ = 0, padded_ = 0;
    std::vector<int32_t> px_, qx_;
    std::vector<float> fx_;
    SampledRow rows_[2];
};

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
                std::vector<int64_t> sxs(size_t(i1 - i0));
                for (int64_t i = i0; i < i1; ++i) sxs[size_t(i - i0)] = src.left + ((i * stepX) >> 14);
                for (int64_t j = j0; j < j1; ++j) {
                    const int64_t sy = src.top + ((j * stepY) >> 14);
                    const int64_t dy = dest.top + j;
                    const uint8_t* srow = ss.Row(int32_t(sy));
                    uint8_t* drow = ds.Row(int32_t(dy)) + (dest.left + i0) * 4;
                    for (size_t k = 0; k < sxs.size(); ++k) {
                        uint32_t v;
                        std::memcpy(&v, srow + sxs[k] * 4, 4);
                        v &= rgb;
                        std::memcpy(drow + k * 4, &v, 4);
                    }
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
    std::vector<uint32_t> line(sc.padded());
    std::vector<uint8_t> alphaLine(srcAlpha && destAlpha ? sc.padded() : 0);
    const int bpp = ds.BytesPerPixel();
    for (int64_t j = j0; j < j1; ++j) {
        sc.Row(j, sse, line.data(), alphaLine.empty() ? nullptr : alphaLine.data());
        const int64_t dy = dest.top + j;
        uint8_t* out = ds.At(int32_t(dest.left + i0), int32_t(dy));
        if (bpp == 4) {
            std::memcpy(out, line.data(), sc.cols() * 4);
        } else if (bpp == 2) {
            for (size_t k = 0; k < sc.cols(); ++k) {
                const uint16_t v = uint16_t(line[k]);
                std::memcpy(out + 2 * k, &v, 2);
            }
        } else {
            for (size_t k = 0; k < sc.cols(); ++k) StorePixel(ds.format, out + k * size_t(bpp), line[k]);
        }
        if (!alphaLine.empty()) std::memcpy(destAlpha + dy * ds.width + dest.left + i0, alphaLine.data(), sc.cols());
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

int32_t RunCvScaler(const Rect& src, Surface& ds, const Surface& ss, const Rect& dest, int64_t w, int64_t h,
                    uint8_t* destAlpha, const uint8_t* srcAlpha) {
    if (w * h > kMaxCvPixels) return 0;
    try {
        const cv::Mat in = ToMat(ss, src, srcAlpha);
        cv::Mat out(int(h), int(w), CV_8UC(destAlpha ? 4 : 3));
        const int interpolation = (w > src.Width() && h > src.Height()) ? cv::INTER_CUBIC : cv::INTER_AREA;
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
