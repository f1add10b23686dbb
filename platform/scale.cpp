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

// Channel values of a sample in the layout's own widths: red, green, blue, alpha.
struct Sample {
    uint32_t v[4];
};

// The program's own scaler. The source rectangle is first taken apart into
// channel planes (in the layout's own widths), so sampling is plain indexing.
class OwnScaler {
public:
    OwnScaler(const Surface& src, const Rect& srcRect, const uint8_t* srcAlpha, int64_t w, int64_t h)
        : alpha_(srcAlpha != nullptr) {
        W_ = srcRect.right - int64_t(srcRect.left);
        H_ = srcRect.bottom - int64_t(srcRect.top);
        stepX_ = int64_t(double(W_) / double(w) * 16384.0);
        stepY_ = int64_t(double(H_) / double(h) * 16384.0);
        boxW_ = stepX_ < 32768 ? 1 : stepX_ / 32768;
        boxH_ = stepY_ < 32768 ? 1 : stepY_ / 32768;
        const ChannelSet ch = ChannelsOf(src.format);
        const size_t n = size_t(W_) * size_t(H_);
        for (int c = 0; c < (alpha_ ? 4 : 3); ++c) planes_[c].resize(n);
        for (int64_t y = 0; y < H_; ++y) {
            const int64_t sy = srcRect.top + y;
            for (int64_t x = 0; x < W_; ++x) {
                const size_t at = size_t(y) * size_t(W_) + size_t(x);
                const uint32_t p = src.GetPixel(int32_t(srcRect.left + x), int32_t(sy));
                for (int c = 0; c < 3; ++c) planes_[c][at] = uint8_t((p & ch.mask[c]) >> ch.shift[c]);
                if (alpha_) planes_[3][at] = srcAlpha[sy * src.width + srcRect.left + x];
            }
        }
    }

    int64_t stepX() const { return stepX_; }
    int64_t stepY() const { return stepY_; }
    int64_t W() const { return W_; }
    int64_t H() const { return H_; }
    int64_t boxW() const { return boxW_; }
    int64_t boxH() const { return boxH_; }
    int channels() const { return alpha_ ? 4 : 3; }

    // The block average (truncating) when boxing, else the pixel itself.
    Sample Take(int64_t a, int64_t b) const {
        Sample out{};
        const int cn = channels();
        if (boxW_ <= 1 && boxH_ <= 1) {
            const size_t at = size_t(b) * size_t(W_) + size_t(a);
            for (int c = 0; c < cn; ++c) out.v[c] = planes_[c][at];
            return out;
        }
        // The blocks stay inside the source rectangle by construction; the cut
        // only guards the far edge.
        const int64_t bw = std::max<int64_t>(1, std::min(boxW_, W_ - a));
        const int64_t bh = std::max<int64_t>(1, std::min(boxH_, H_ - b));
        const uint64_t n = uint64_t(bw) * uint64_t(bh);
        for (int c = 0; c < cn; ++c) {
            uint64_t sum = 0;
            const uint8_t* plane = planes_[c].data();
            for (int64_t y = 0; y < bh; ++y) {
                const uint8_t* row = plane + size_t(b + y) * size_t(W_) + size_t(a);
                for (int64_t x = 0; x < bw; ++x) sum += row[x];
            }
            out.v[c] = uint32_t(sum / n);
        }
        return out;
    }

private:
    bool alpha_;
    std::vector<uint8_t> planes_[4];
    int64_t W_ = 0, H_ = 0, stepX_ = 0, stepY_ = 0, boxW_ = 1, boxH_ = 1;
};

bool SameColour(const Sample& a, const Sample& b) {
    return a.v[0] == b.v[0] && a.v[1] == b.v[1] && a.v[2] == b.v[2];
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
    const OwnScaler sc(ss, src, srcAlpha, w, h);
    const bool sse = g_renderDevice.sseEnabled != 0;
    const bool keyOut = smooth && ownCode && !srcAlpha;
    const int cn = sc.channels();
    Sample key{};
    if (keyOut)
        for (int c = 0; c < 3; ++c) key.v[c] = (ss.colorKey & ch.mask[c]) >> ch.shift[c];

    // Per column: the source offsets and the x fraction.
    const size_t cols = size_t(i1 - i0);
    std::vector<int64_t> pxs(cols), qxs(cols);
    std::vector<float> fxs(cols);
    for (size_t k = 0; k < cols; ++k) {
        const int64_t X = (i0 + int64_t(k)) * sc.stepX();
        pxs[k] = X >> 14;
        qxs[k] = std::min(pxs[k] + sc.boxW(), sc.W() - 1);
        float fx = float(X & 0x3FFF) / 16384.0f;
        if (fx == 0.0f && !(srcAlpha && X == 0)) fx = 0.5f;
        fxs[k] = fx;
    }

    for (int64_t j = j0; j < j1; ++j) {
        const int64_t Y = j * sc.stepY();
        const int64_t py = Y >> 14;
        const int64_t qy = std::min(py + sc.boxH(), sc.H() - 1);
        float fy = float(Y & 0x3FFF) / 16384.0f;
        if (fy == 0.0f && !(srcAlpha && Y == 0)) fy = 0.5f;
        const int64_t dy = dest.top + j;
        uint8_t* arow = (srcAlpha && destAlpha) ? destAlpha + dy * ds.width + dest.left : nullptr;
        for (size_t k = 0; k < cols; ++k) {
            const int64_t i = i0 + int64_t(k);
            const int64_t px = pxs[k];
            Sample out;
            if (!smooth) {
                out = sc.Take(px, py);
            } else {
                const int64_t qx = qxs[k];
                Sample p00 = sc.Take(px, py), p10 = sc.Take(qx, py), p01 = sc.Take(px, qy), p11 = sc.Take(qx, qy);
                if (keyOut) {
                    if (SameColour(p00, key)) {
                        p10 = p01 = p11 = p00;
                    } else {
                        if (SameColour(p10, key)) p10 = p00;
                        if (SameColour(p01, key)) p01 = p00;
                        if (SameColour(p11, key)) p11 = p00;
                    }
                }
                for (int c = 0; c < cn; ++c)
                    out.v[c] = BilinearChannel(p00.v[c], p10.v[c], p01.v[c], p11.v[c], fxs[k], fy, sse);
            }
            uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c) pixel |= (out.v[c] << ch.shift[c]) & ch.mask[c];
            ds.SetPixel(int32_t(dest.left + i), int32_t(dy), pixel);
            if (arow) arow[i] = uint8_t(std::min<uint32_t>(out.v[3], 255));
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
