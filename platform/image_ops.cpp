/*
 * Works on slot pixels on the CPU, mostly through the channel masks of the surface's own format,
 * so that one routine serves several layouts. A slot number is first resolved to a surface, and a
 * slot without one ends the call with 0. RotateZoomSlot checks its arguments and hands the drawing
 * to RotateWithCv at 32 bits or to RotateFixed at other depths. The thumbnail and the translucent
 * fill build a temporary surface and leave the scaling and blending to ScaleBlit and
 * BlendSurfaces. UnpackPixel stands apart: it reads raw bytes by the device's format and touches
 * no slot.
 */
#include "platform/image_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// OpenCV's headers trip C++20's enum-arithmetic warning; not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

#include "platform/blend.h"
#include "platform/render_device.h"
#include "platform/scale.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"

namespace hs {
namespace {

// Rotation arguments beyond these are refused: they keep the 10-bit fixed-point
// products inside 64 bits (a zoom of 1/65536 already shrinks the whole screen
// below one pixel).
constexpr double kMinZoom = 1.0 / 65536.0;
// A coordinate at this limit becomes 2^30 in 10-bit fixed point, and the smallest zoom gives
// RotateFixed a factor k of 1024 * 65536 = 2^26. Their product, 2^56, leaves room in an int64_t.
constexpr double kMaxCoordinate = 1 << 20;
// Output limit of the OpenCV path, 67,108,864 pixels or 8192 x 8192; more is refused before the
// matrices are allocated.
constexpr int64_t kMaxCvPixels = int64_t(1) << 26;

// RotateFixed packs destination pixels with the source's masks and shifts, so two layouts that
// differ here would put channels into the wrong bits.
bool SameLayout(const PixelFormatInfo& x, const PixelFormatInfo& y) {
    return x.depth == y.depth && x.redMask == y.redMask && x.greenMask == y.greenMask && x.blueMask == y.blueMask;
}

// Clamps to the screen and, further, to the surface; false when empty.
bool ClampToScreen(Rect& r, const Surface& s) {
    // Works on the caller's rectangle, which stays changed even when the answer is false. On an
    // 800-pixel-wide slot, 790..900 becomes 790..800; a rectangle wholly to the right ends with
    // right below left.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min({r.right, kScreenW, s.width});
    r.bottom = std::min({r.bottom, kScreenH, s.height});
    return !r.Empty();
}

// lrint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundToInt(double v) { return int32_t(std::lrint(v)); }

// Index 0 is red here, while the OpenCV buffers hold blue first; hence the reversed indices in
// RotateWithCv.
struct ChannelSet {
    uint32_t mask[3];  // red, green, blue
    uint32_t shift[3];
};

ChannelSet ChannelsOf(const PixelFormatInfo& f) {
    return ChannelSet{{SingleMask(f, f.redMask), SingleMask(f, f.greenMask), SingleMask(f, f.blueMask)},
                      {f.redShift, f.greenShift, f.blueShift}};
}

// Copies the whole source into a blue-green-red matrix, with alpha as a fourth channel when there
// is a plane, warps it in one call and packs the result into the slot. The alpha planes must be
// both given or both null, which RotateZoomSlot checks beforehand.
int32_t RotateWithCv(const Rect& rect, Surface& ds, const Surface& ss, uint8_t* destAlpha, const uint8_t* srcAlpha,
                     double zoom, double angle, double dx, double dy, double sx, double sy) {
    // Only the part of the rectangle inside the slot is computed: shifting the
    // output by (ox, oy) is a change of the matrix's translation.
    const int64_t ox = std::max<int64_t>(0, -int64_t(rect.left));
    const int64_t oy = std::max<int64_t>(0, -int64_t(rect.top));
    // The width left after both cuts. With left -10, right 100 and a slot 800 wide, ox is 10 and
    // ow is min(110, 810) - 10 = 100.
    const int64_t ow = std::min<int64_t>(int64_t(rect.right) - rect.left, int64_t(ds.width) - rect.left) - ox;
    const int64_t oh = std::min<int64_t>(int64_t(rect.bottom) - rect.top, int64_t(ds.height) - rect.top) - oy;
    // A rectangle wholly outside the slot counts as drawn, like an empty one.
    if (ow <= 0 || oh <= 0) return 1;
    if (ow * oh > kMaxCvPixels) return 0;
    const ChannelSet ch = ChannelsOf(ss.format);
    try {
        const int cn = srcAlpha ? 4 : 3;
        cv::Mat in(ss.height, ss.width, CV_8UC(cn));
        for (int32_t y = 0; y < ss.height; ++y) {
            uint8_t* out = in.ptr<uint8_t>(y);
            for (int32_t x = 0; x < ss.width; ++x) {
                const uint32_t p = ss.GetPixel(x, y);
                out[0] = uint8_t((p & ch.mask[2]) >> ch.shift[2]);
                out[1] = uint8_t((p & ch.mask[1]) >> ch.shift[1]);
                out[2] = uint8_t((p & ch.mask[0]) >> ch.shift[0]);
                if (srcAlpha) out[3] = srcAlpha[int64_t(y) * ss.width + x];
                out += cn;
            }
        }
        const double W = ss.width, H = ss.height;
        cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(float(sx), float(sy)), angle, zoom);
        // getRotationMatrix2D leaves (sx, sy) where it is, so the move to the target is added to
        // the translation column. With W 800, sx 400, zoom 0.5, dx 100 and ox 0 the sum is 100 -
        // 200 - 200 = -300, which carries 400 to 100.
        m.at<double>(0, 2) += dx - zoom * sx - (1.0 - zoom) * W / 2.0 - double(ox);
        m.at<double>(1, 2) += dy - zoom * sy - (1.0 - zoom) * H / 2.0 - double(oy);
        cv::Mat out;
        // A zoom of exactly 1 still takes cubic. warpAffine itself treats INTER_AREA as linear
        // interpolation.
        const int interpolation = zoom < 1.0 ? cv::INTER_AREA : cv::INTER_CUBIC;
        cv::warpAffine(in, out, m, cv::Size(int(ow), int(oh)), interpolation, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        // The slot is first written here, after the warp has finished, so an exception from
        // OpenCV's calls leaves its pixels as they were.
        for (int64_t j = 0; j < oh; ++j) {
            const uint8_t* px = out.ptr<uint8_t>(int(j));
            const int64_t y = rect.top + oy + j;
            for (int64_t i = 0; i < ow; ++i) {
                const int64_t x = rect.left + ox + i;
                ds.SetPixel(int32_t(x), int32_t(y), PackRgb(ds.format, px[2], px[1], px[0]));
                // px has a fourth byte only when srcAlpha was given; a lone destAlpha would read
                // into the next pixel.
                if (destAlpha) destAlpha[y * ds.width + x] = px[3];
                px += cn;
            }
        }
    } catch (const cv::Exception&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Goes over the destination pixels and computes for each the source point it shows, so an enlarged
// picture has no holes. Positions, sine, cosine and inverse zoom are integers with 10 fraction
// bits.
int32_t RotateFixed(const Rect& rect, Surface& ds, const Surface& ss, uint8_t* destAlpha, const uint8_t* srcAlpha,
                    bool smooth, double zoom, double angle, double dx, double dy, double sx, double sy) {
    const double rad = angle * std::numbers::pi / 180.0;
    // The casts cut toward zero: at 45 degrees both sine and cosine become 724 (from 724.08).
    const int64_t s = int64_t(std::sin(rad) * 1024.0);
    const int64_t c = int64_t(std::cos(rad) * 1024.0);
    // The inverse zoom, since the mapping runs from destination to source: zoom 2 gives 512. Above
    // a zoom of 1024 it is 0, and every pixel then shows the source point (sx, sy).
    const int64_t k = int64_t(1024.0 / zoom);
    const int64_t fdx = int64_t(dx * 1024.0), fdy = int64_t(dy * 1024.0);
    const int64_t fsx = int64_t(sx * 1024.0), fsy = int64_t(sy * 1024.0);
    const ChannelSet ch = ChannelsOf(ss.format);
    const bool sse = g_renderDevice.sseEnabled != 0;
    const bool alpha = srcAlpha && destAlpha;

    struct Texel {
        uint32_t v[4];
    };
    // Takes an offset from (dx, dy) in 1/1024 pixels and gives the source's channels there, or
    // zeros outside it. At angle 0 and zoom 2, p = 4096 (4 pixels right) becomes 512 * 4096 >> 10
    // = 2048, which is 2 source pixels right of sx.
    auto sample = [&](int64_t p, int64_t n) -> Texel {
        const int64_t u = ((k * ((c * p >> 10) - (s * n >> 10))) >> 10) + fsx;
        const int64_t v = ((k * ((c * n >> 10) + (s * p >> 10))) >> 10) + fsy;
        Texel t{};
        if (u < 0 || v < 0) return t;
        const int64_t x = u >> 10, y = v >> 10;
        if (x >= ss.width || y >= ss.height) return t;
        const uint32_t px = ss.GetPixel(int32_t(x), int32_t(y));
        // The channels keep the width they have in the pixel, 0..31 for a 5-bit one, and go back
        // with the same shifts below.
        for (int i = 0; i < 3; ++i) t.v[i] = (px & ch.mask[i]) >> ch.shift[i];
        if (srcAlpha) t.v[3] = srcAlpha[y * ss.width + x];
        return t;
    };

    // The loops begin at the first visible pixel, but i and j still count from the rectangle's
    // corner, so cutting at an edge does not move the picture.
    const int64_t i0 = std::max<int64_t>(0, -int64_t(rect.left));
    const int64_t j0 = std::max<int64_t>(0, -int64_t(rect.top));
    const int64_t i1 = std::min<int64_t>(int64_t(rect.right) - rect.left, int64_t(ds.width) - rect.left);
    const int64_t j1 = std::min<int64_t>(int64_t(rect.bottom) - rect.top, int64_t(ds.height) - rect.top);
    for (int64_t j = j0; j < j1; ++j) {
        const int64_t n = 1024 * j - fdy;
        const int64_t y = rect.top + j;
        for (int64_t i = i0; i < i1; ++i) {
            const int64_t p = 1024 * i - fdx;
            Texel t = sample(p, n);
            if (smooth) {
                // Three more samples, half a destination pixel right, down and both, are mixed at
                // equal weights. Samples outside the source are zero, so the picture's edge fades
                // toward black.
                const Texel t10 = sample(p + 512, n), t01 = sample(p, n + 512), t11 = sample(p + 512, n + 512);
                for (int q = 0; q < 4; ++q) t.v[q] = BilinearChannel(t.v[q], t10.v[q], t01.v[q], t11.v[q], 0.5f, 0.5f, sse);
            }
            uint32_t px = 0;
            // The mask keeps a mixed value from spilling into the neighbouring channel.
            for (int q = 0; q < 3; ++q) px |= (t.v[q] << ch.shift[q]) & ch.mask[q];
            const int64_t x = rect.left + i;
            ds.SetPixel(int32_t(x), int32_t(y), px);
            if (alpha) destAlpha[y * ds.width + x] = uint8_t(std::min<uint32_t>(t.v[3], 255));
        }
    }
    return 1;
}

}  // namespace

int32_t CaptureThumbnail(std::vector<uint8_t>& out) {
    out.clear();
    Surface* screen = SlotSurface(slot::kScreenImage);
    if (!screen) return 0;
    // Whole division drops the remainder. The thumbnail constants in the header match a screen
    // image of 800 x 600; another size gives other planes.
    const int32_t w = screen->width / 8, h = screen->height / 8;
    std::unique_ptr<Surface> small = CreateSurface(w, h, screen->format);
    if (!small) return 0;
    const int32_t smooth = g_settings.values[kUseFilt];
    if (!ScaleBlit(screen->Bounds(), small.get(), screen, small->Bounds(), nullptr, nullptr, smooth, 0)) return 0;
    const size_t plane = size_t(w) * size_t(h);
    out.assign(plane * 3, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t r, g, b;
            PixelToRgb(small->format, small->GetPixel(x, y), r, g, b);
            // One index serves the three planes. At 100 x 75 a plane has 7500 bytes, so pixel (2,
            // 1) has index 102 and lies at 102 (blue), 7602 (green) and 15102 (red).
            const size_t at = size_t(y) * size_t(w) + size_t(x);
            out[at] = b;
            out[plane + at] = g;
            out[2 * plane + at] = r;
        }
    return 1;
}

int32_t InvertSlotRect(Rect& rect, int32_t slot) {
    Surface* s = SlotSurface(slot);
    if (!s) return 0;
    if (!ClampToScreen(rect, *s)) return 0;
    // Counted in bytes because inversion needs no unpacking: 255 - p flips each bit, which
    // complements every channel in place, even one that crosses a byte boundary. Unused bits flip
    // too, and a second call restores the rectangle.
    const size_t bytes = size_t(rect.Width()) * size_t(s->BytesPerPixel());
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t* p = s->At(rect.left, y);
        for (size_t i = 0; i < bytes; ++i) p[i] = uint8_t(255 - p[i]);
    }
    return 1;
}

void ToneColour(int32_t mode, uint8_t& r, uint8_t& g, uint8_t& b) {
    // Single-precision weights, summed wider: pure red is 76.500003, so 77.
    const double grey = double(r) * double(0.3f) + double(g) * double(0.59f) + double(b) * double(0.11f);
    const int32_t v = std::clamp(RoundToInt(grey), 0, 255);
    switch (mode) {
    case kToneSepia:
        // The grey level scales a fixed tint: 255 gives (240, 200, 145) and 128 gives (120, 100,
        // 73).
        r = uint8_t(std::min(255, RoundToInt(double(v) * double(240.0f / 255.0f))));
        g = uint8_t(std::min(255, RoundToInt(double(v) * double(200.0f / 255.0f))));
        b = uint8_t(std::min(255, RoundToInt(double(v) * double(145.0f / 255.0f))));
        break;
    case kToneFalseColour:
        // Four ramps of 64 levels run from blue through cyan, green and yellow to red. Level 0 is
        // (0, 0, 255), 64 is (0, 255, 255), 128 is (0, 255, 0) and 255 is (255, 3, 0). Each ramp
        // adds or takes at most 4 * 63 = 252, so the byte casts cannot wrap.
        if (v < 64) {
            r = 0, g = uint8_t(4 * v), b = 255;
        } else if (v < 128) {
            r = 0, g = 255, b = uint8_t(255 - 4 * (v - 64));
        } else if (v < 192) {
            r = uint8_t(4 * (v - 128)), g = 255, b = 0;
        } else {
            r = 255, g = uint8_t(255 - 4 * (v - 192)), b = 0;
        }
        break;
    // Any other mode number also gives grey.
    default:
        r = g = b = uint8_t(v);
        break;
    }
}

int32_t ToneSlotRect(int32_t slot, Rect& rect, int32_t mode) {
    Surface* s = SlotSurface(slot);
    if (!s) return 0;
    if (!ClampToScreen(rect, *s)) return 0;
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x) {
            uint8_t r, g, b;
            PixelToRgb(s->format, s->GetPixel(x, y), r, g, b);
            ToneColour(mode, r, g, b);
            s->SetPixel(x, y, PackRgb(s->format, r, g, b));
        }
    return 1;
}

int32_t RotateZoomSlot(const Rect& destRect, int32_t dest, int32_t src, uint8_t* destAlpha, const uint8_t* srcAlpha,
                       int32_t smooth, double zoom, double angle, double dx, double dy, double sx, double sy) {
    Surface* ss = SlotSurface(src);
    Surface* ds = SlotSurface(dest);
    if (!ss || !ds) return 0;
    if (!SameLayout(ss->format, ds->format) || BytesPerPixel(ds->format) == 0) return 0;
    // The finite test comes first because a NaN zoom would pass the comparison. Zero and negative
    // zooms fall below kMinZoom.
    if (!std::isfinite(zoom) || zoom < kMinZoom || !std::isfinite(angle)) return 0;
    for (double v : {dx, dy, sx, sy})
        if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return 0;
    if (destRect.Empty()) return 1;  // nothing to draw
    // Drawing a slot into itself reads from a copy.
    std::unique_ptr<Surface> copy;
    const Surface* from = ss;
    // The surfaces are compared, not the slot numbers. Without the copy, later pixels would sample
    // ones already drawn.
    if (ss == ds) {
        copy = std::make_unique<Surface>(*ss);
        from = copy.get();
    }
    // The smooth argument has no effect at 32 bits, where the zoom picks the interpolation. At
    // other depths a lone alpha plane is accepted, and RotateFixed writes alpha only when it has
    // both.
    if (ds->format.depth == 32) {
        if ((destAlpha != nullptr) != (srcAlpha != nullptr)) return 0;  // images of different channel counts
        return RotateWithCv(destRect, *ds, *from, destAlpha, srcAlpha, zoom, angle, dx, dy, sx, sy);
    }
    return RotateFixed(destRect, *ds, *from, destAlpha, srcAlpha, smooth != 0, zoom, angle, dx, dy, sx, sy);
}

namespace {

// `count` pixels of a 32-bit layout, little endian.
void FillRow32(uint8_t* row, int32_t count, uint32_t px) {
    // Both loops share x: with SSE2 a row of 10 gets 8 pixels in two stores and the last 2 from
    // the plain loop, which otherwise fills the whole row. The unaligned store lets a row start at
    // any pixel.
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(int32_t(px));
    for (; x + 4 <= count; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x * 4), four);
#endif
    const uint8_t bytes[4] = {uint8_t(px), uint8_t(px >> 8), uint8_t(px >> 16), uint8_t(px >> 24)};
    for (; x < count; ++x) std::memcpy(row + x * 4, bytes, 4);
}

}  // namespace

int32_t FillGradientRect(uint32_t top, const Rect& rect, int32_t slot, uint32_t bottom) {
    Surface* s = SlotSurface(slot);
    if (!s) return 0;
    const int64_t h = int64_t(rect.bottom) - rect.top;
    // Tested before the steps are computed, since they divide by h.
    if (h == 0) return 0;
    if (h < 0) return 1;  // no rows to fill
    // Channels in the words' byte order: blue, green, red.
    int32_t value[3];
    double step[3];
    for (int c = 0; c < 3; ++c) {
        const int32_t t = int32_t((top >> (8 * c)) & 0xFF), b = int32_t((bottom >> (8 * c)) & 0xFF);
        value[c] = t;
        // The step per row is cut to a multiple of 1/16384. A channel going from 0 to 200 over 100
        // rows has step 2, so the last row holds 198: the bottom colour belongs to the row just
        // past the end.
        step[c] = double(int64_t(double(b - t) / double(h) * 16384.0)) / 16384.0;
    }
    const int32_t left = std::max(rect.left, 0), right = std::min(rect.right, s->width);
    // Rows above the slot are counted but not drawn, because each row's colour is built from the
    // one before.
    for (int64_t j = 0; j < h; ++j) {
        const int64_t y = rect.top + j;
        if (y >= 0 && y < s->height && left < right) {
            const uint32_t px = PackRgb(s->format, uint32_t(value[2]), uint32_t(value[1]), uint32_t(value[0]));
            if (s->BytesPerPixel() == 4) {
                FillRow32(s->At(left, int32_t(y)), right - left, px);
            } else {
                for (int32_t x = left; x < right; ++x) s->SetPixel(x, int32_t(y), px);
            }
        }
        // The rounded steps can add up past 255 or below 0 on long ramps; the
        // byte is held at its limit instead of wrapping round to the far end.
        // (One colour top and bottom has no steps.)
        if (top != bottom)
            for (int c = 0; c < 3; ++c)
                value[c] = std::clamp(int32_t(std::lrint(double(value[c]) + step[c])), 0, 255);
    }
    return 1;
}

int32_t FillTranslucentRect(const Rect& rect, int32_t opacity, int32_t slot, int32_t red, int32_t green,
                            int32_t blue) {
    if (!SlotSurface(slot)) return 0;
    const int32_t work = slot::kTranslucentFill;
    if (!CreateSlotSurface(work, rect.Width(), rect.Height())) return 0;
    // The channels are 4-bit values; anything beyond would spill into the next.
    const uint32_t r = uint32_t(std::clamp(red, 0, 15)) * 17;
    const uint32_t g = uint32_t(std::clamp(green, 0, 15)) * 17;
    const uint32_t b = uint32_t(std::clamp(blue, 0, 15)) * 17;
    // Red is in the low byte here, the reverse of the colour words FillGradientRect takes.
    FillSlot(work, r | g << 8 | b << 16);
    const Point at{rect.left, rect.top};
    // The slot is passed twice and at the same position, so the work colour is laid over what the
    // rectangle already shows.
    BlendSurfaces(Size{rect.Width(), rect.Height()}, Point{0, 0}, slot, slot, work, at, at,
                  int32_t(uint32_t(opacity) * 17u), nullptr, 0);
    FreeSlotSurface(work);
    // The size and source records are cleared as well, so the work slot keeps no entry from this
    // fill.
    g_surfaceSlots.sizes[work] = SlotSize{};
    g_surfaceSlots.sources[work] = SlotSource{};
    return 1;
}

void UnpackPixel(int32_t depth, const uint8_t* pixel, uint8_t* blue, uint8_t* green, uint8_t* red) {
    const PixelFormatInfo& f = g_renderDevice.pixelFormat;
    uint32_t p;
    // Each depth reads just its own bytes, so a 24-bit pixel at the end of a buffer is not read
    // past. memcpy allows an unaligned address at 32 bits.
    switch (depth) {
    case 16: p = uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8; break;
    case 24: p = uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16; break;
    case 32: std::memcpy(&p, pixel, 4); break;
    default: return;
    }
    const uint32_t rm = depth == 16 ? f.redMask & 0xFFFF : f.redMask;
    const uint32_t gm = depth == 16 ? f.greenMask & 0xFFFF : f.greenMask;
    const uint32_t bm = depth == 16 ? f.blueMask & 0xFFFF : f.blueMask;
    // The losses move a short channel to the top of the byte without filling the low bits: a 5-bit
    // 31 with a loss of 3 becomes 248, not 255.
    const uint32_t rl = depth == 16 ? f.redLoss : 0, gl = depth == 16 ? f.greenLoss : 0,
                   bl = depth == 16 ? f.blueLoss : 0;
    *red = uint8_t(((p & rm) >> f.redShift) << rl);
    *green = uint8_t(((p & gm) >> f.greenShift) << gl);
    *blue = uint8_t(((p & bm) >> f.blueShift) << bl);
}

}  // namespace hs
