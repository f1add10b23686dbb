// The one blending routine every drawing subsystem calls: linear or additive
// mixing of two slots into a third, by a constant factor or an 8-bit mask plane.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/pixel_format.h"
#include "platform/surface_slots.h"

namespace hs {

// A width and height in pixels.
struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

// BlendSurfaces flags (combinable).
constexpr uint32_t kBlendColorKey = 1;  // B's key-coloured pixels leave A's pixel
constexpr uint32_t kBlendMask = 2;      // per-pixel factor from the mask plane
constexpr uint32_t kBlendAdditive = 4;  // additive instead of linear

// Mixes `size` of A (at pointA) and B (at pointB) into dest (at pointDest).
// dest may be A or B, and A may be B. alpha is taken as unsigned 16 bits and
// capped at 255; with kBlendMask the factor comes from maskPlane, laid out like
// B (one byte per pixel of B, rows of B's width): v -> v + 1, 0 stays 0.
// The rectangle is clipped against the destination (moving all three points
// alike) and, further, against A and B so no pixel or mask byte outside them is
// read. Result 0 when a slot has no surface, the layouts differ, or kBlendMask
// is given without a plane; otherwise 1, also when nothing is left to draw.
int32_t BlendSurfaces(Size size, Point pointB, int32_t dest, int32_t slotA, int32_t slotB, Point pointDest,
                      Point pointA, int32_t alpha, const uint8_t* maskPlane, uint32_t flags);

// Blends `size` of `srcSlot` (from `src`) over `dest` at `at` through a mask
// of `maskWidth` x `maskHeight` laid out like the source, the whole mask
// scaled by `factor` (256 as it is) for this blend only.
void BlendThroughScaledMask(Size size, Point src, int32_t dest, int32_t srcSlot, Point at, uint8_t* mask,
                            int32_t maskWidth, int32_t maskHeight, uint16_t factor);

// A rectangle of a sparse alpha: `height` rows of `width` bytes, `stride`
// apart from `alpha` on, weigh the destination pixels from (x, y) on.
struct AlphaSpan {
    int32_t x = 0, y = 0, width = 0, height = 0;
    const uint8_t* alpha = nullptr;
    int32_t stride = 0;
};

// BlendThroughRectAlpha over several rectangles of one alpha: each one's
// pixels of `dest` mixed with slot B's pixels at the same place moved by
// `offsetB`, by the same rule. Rectangles are cut to both surfaces. 0 when a
// slot has no surface or the layouts differ, else 1.
int32_t BlendAlphaSpans(int32_t dest, int32_t slotB, Point offsetB, const AlphaSpan* spans, size_t count,
                        uint32_t flags);

// Blends `size` of slot B (from pointB) onto `dest` at pointDest through an
// alpha laid over the rectangle itself: byte (i, j) of `alpha`, rows
// `alphaStride` apart, weighs pixel (i, j) as a mask byte does (v -> v + 1,
// 0 stays 0); additive with kBlendAdditive, else linear. Clipped against
// `dest` and B like BlendSurfaces, the alpha moving with the rectangle. 0 when
// a slot has no surface or the layouts differ, else 1.
int32_t BlendThroughRectAlpha(Size size, Point pointB, int32_t dest, int32_t slotB, Point pointDest,
                              const uint8_t* alpha, int32_t alphaStride, uint32_t flags);

// The kernel under BlendSurfaces, over surfaces already clipped by the caller:
// `width` x `height` pixels from the given row starts. `mask` (kBlendMask)
// points at the first mask byte, rows `maskStride` apart. `alpha` is 0..255;
// `colorKey` is B's key. Rows may alias (dest == a or dest == b).
void BlendRows(const PixelFormatInfo& format, uint8_t* dest, int32_t destPitch, const uint8_t* a, int32_t aPitch,
               const uint8_t* b, int32_t bPitch, const uint8_t* mask, int32_t maskStride, int32_t width,
               int32_t height, uint32_t alpha, uint32_t colorKey, uint32_t flags);

// BlendRows(dest, dest, rows[k], alpha) for k = 0 .. count - 1 in turn, over
// one row of `width` pixels: the linear blend only. At 32 bits each pixel
// goes through every blend in registers and is stored once.
void BlendRowSeries(const PixelFormatInfo& format, uint8_t* dest, const uint8_t* const* rows, int32_t count,
                    int32_t width, uint32_t alpha);

// The per-pixel rule itself (one pixel of `format`; the factor already 0..256):
// the reference the kernels are held to.
uint32_t BlendPixel(const PixelFormatInfo& format, uint32_t pixelA, uint32_t pixelB, uint32_t factor,
                    bool additive);

// A mask byte as the factor it weighs a pixel by: v -> v + 1, 0 stays 0.
inline uint32_t MaskFactor(uint8_t v) { return v == 0 ? 0u : uint32_t(v) + 1u; }

// True for the layouts the byte-lane kernels take: 32 bits a pixel, each
// channel 8 bits on a byte boundary.
bool HasByteChannels32(const PixelFormatInfo& format);

// One pixel of such a layout mixed with B's pixel by `factor` (0..256),
// additively or linearly, the bits outside `channels` (the three channel
// masks together) cleared: the rule every 32-bit kernel applies, for callers
// that blend a few scattered pixels they have cut to both surfaces themselves.
template <bool kAdditive>
inline uint32_t BlendPixel32(uint32_t pixelA, uint32_t pixelB, uint32_t factor, uint32_t channels) {
#if defined(__SSE2__)
    // The four bytes in 16-bit lanes, as the rows mix them.
    const __m128i zero = _mm_setzero_si128();
    const __m128i f = _mm_set1_epi16(int16_t(factor));
    const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(pixelA)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(pixelB)), zero);
    // Linearly a * 256 + (b - a) * f is exact modulo 2^16 (the true value
    // lies in 0 .. 65280); additively packus saturates at 255.
    const __m128i v =
        kAdditive ? _mm_add_epi16(a, _mm_srli_epi16(_mm_mullo_epi16(b, f), 8))
                  : _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), f)), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero))) & channels;
#else
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t a = int32_t((pixelA >> shift) & 0xFF), b = int32_t((pixelB >> shift) & 0xFF);
        int32_t v = kAdditive ? a + ((b * int32_t(factor)) >> 8) : (a * 256 + (b - a) * int32_t(factor)) >> 8;
        if (v > 255) v = 255;
        out |= uint32_t(v) << shift;
    }
    return out & channels;
#endif
}

// Paints a coverage bitmap into a slot in one colour (0x00BBGGRR, the caller
// looks it up in its text palette): every nonzero byte sets its pixel, the
// others stay. Cut at the slot's edges; a negative x or y skips the cut columns
// or rows of the bitmap. 1 drawn (or nothing to draw), 0 empty slot.
int32_t DrawGlyphBitmap(int32_t slot, uint32_t colour, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t rowStride, const uint8_t* coverage);

}  // namespace hs
