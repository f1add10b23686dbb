#include "text/text_render.h"

#include <algorithm>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/alpha_plane.h"
#include "platform/blend.h"
#include "platform/image_ops.h"
#include "platform/settings.h"
#include "platform/string_table.h"
#include "platform/surface_slots.h"
#include "text/glyph_cache.h"
#include "text/control_codes.h"
#include "text/text_colors.h"

namespace hs {

int32_t UseGlyphOutlines = 1;

namespace {

constexpr uint16_t kSpace = 0x20;
constexpr uint16_t kIdeographicSpace = 0x8140;

// A glyph to draw: from the cache or just rendered.
struct GlyphView {
    const uint8_t* levels = nullptr;
    int32_t pitch = 0;
    GlyphMetrics metrics;
};

// The glyph's coverage thickened by one pixel on every side, as plane
// values: (width + 2) x (height + 2) bytes, row after row.
std::unique_ptr<uint8_t[]> ThickenGlyph(const GlyphView& g) {
    const int32_t w = g.metrics.blackBoxX + 2, h = g.metrics.blackBoxY + 2;
    std::unique_ptr<uint8_t[]> out(new uint8_t[size_t(w) * size_t(h)]());
    DilateGlyphMask(w, out.get(), g.levels, w + 1, h, g.metrics.blackBoxX, g.metrics.blackBoxY);
    return out;
}

// Calls row(src, dst, c0, c1) for each row of a w x h picture (rows `pitch`
// bytes apart) standing with its top-left at (left, top) of the plane, with
// the columns [c0, c1) that lie inside the plane.
template <typename Row>
void ForRowsInPlane(uint8_t* plane, int32_t planeWidth, int32_t planeHeight, const uint8_t* picture, int32_t pitch,
                    int32_t w, int32_t h, int32_t left, int32_t top, Row row) {
    const int32_t c0 = std::max(0, -left), c1 = std::min(w, planeWidth - left);
    const int32_t r0 = std::max(0, -top), r1 = std::min(h, planeHeight - top);
    for (int32_t r = r0; r < r1; ++r)
        row(picture + size_t(r) * size_t(pitch), plane + size_t(top + r) * size_t(planeWidth) + left, c0, c1);
}

// Raises the plane to the thickened glyph standing with its top-left at
// (left, top), cut at the plane's sides.
void RaiseIntoPlane(uint8_t* plane, int32_t planeWidth, int32_t planeHeight, const uint8_t* thick, int32_t w,
                    int32_t h, int32_t left, int32_t top) {
    ForRowsInPlane(plane, planeWidth, planeHeight, thick, w, w, h, left, top,
                   [](const uint8_t* src, uint8_t* dst, int32_t c, int32_t c1) {
#if defined(__SSE2__)
                       for (; c + 16 <= c1; c += 16) {
                           const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c));
                           const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + c));
                           _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c), _mm_max_epu8(p, v));
                       }
#endif
                       for (; c < c1; ++c) dst[c] = std::max(dst[c], src[c]);
                   });
}

// The outline's first half: over the rectangle, the edge colour mixed with
// the text already there by the plane's coverage (edge + (text - edge) x
// (v + 1) / 256, 0 staying the edge): the blend of a slot filled with the
// edge colour onto the target, without making the slot.
void BlendEdgeUnderText(Surface& target, const uint8_t* plane, Rect r, uint32_t edgeRgb) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, target.width);
    r.bottom = std::min(r.bottom, target.height);
    if (r.Empty()) return;
    // One row of edge pixels serves every row of the rectangle, a column
    // band at a time.
    constexpr int32_t kBand = 128;
    uint8_t edgeRow[kBand * 4];
    const int32_t bpp = target.BytesPerPixel();
    const uint32_t pixel = ColourToPixel(target.format, RgbToFillColour(edgeRgb));
    const int32_t filled = std::min(kBand, r.Width());
    for (int32_t x = 0; x < filled; ++x) StorePixel(target.format, edgeRow + x * bpp, pixel);
    for (int32_t x = r.left; x < r.right; x += kBand) {
        const int32_t w = std::min(kBand, r.right - x);
        uint8_t* at = target.At(x, r.top);
        BlendRows(target.format, at, target.pitch, edgeRow, 0, at, target.pitch,
                  plane + size_t(r.top) * size_t(target.width) + size_t(x), target.width, w, r.Height(), 0, 0,
                  kBlendMask);
    }
}

// The plain-text path from byte `from` on: one colour for the whole call, an
// edge in the plain-text edge colour when FontEdge is on and a plane was given.
int32_t DrawPlainText(int32_t slot, int32_t colorIndex, int32_t x, int32_t y, int32_t cellWidth, int32_t cellHeight,
                      int32_t font, std::string_view text, size_t from, bool hadPlane) {
    FontService& fonts = CurrentFontService();
    FontMetrics metrics;
    if (!fonts.GetMetrics(font, metrics)) return 0;
    const uint32_t colour = RgbToFillColour(GetTextColor(colorIndex).plain);
    const uint32_t edge = RgbToFillColour(kPlainTextEdgeColor);
    const bool edged = hadPlane && g_settings.values[kFontEdge] != 0;
    const int32_t len = int32_t(text.size());
    for (int32_t i = int32_t(from); i < len;) {
        const int32_t bytes = CharBytesAt(text.data(), len, i);
        const uint16_t code = bytes == 2 ? uint16_t(uint8_t(text[size_t(i)]) << 8 | uint8_t(text[size_t(i) + 1]))
                                         : uint16_t(uint8_t(text[size_t(i)]));
        const int32_t cx = x + cellWidth * i;
        i += bytes;
        if (hadPlane && (code == kSpace || code == kIdeographicSpace)) continue;
        if (!SlotSurface(slot)) continue;
        GlyphBitmap glyph;
        if (fonts.RenderGlyph(font, code, false, glyph) != GlyphResult::kDrawn || !glyph.levels) continue;
        const GlyphMetrics& g = glyph.metrics;
        const int32_t gx = cx + g.originX, gy = y + metrics.ascent - g.originY;
        auto draw = [&](int32_t dx, int32_t dy, uint32_t c) {
            DrawGlyphBitmap(slot, c, gx + dx, gy + dy, g.blackBoxX, g.blackBoxY, glyph.pitch, glyph.levels.get());
        };
        if (edged) {
            draw(-1, 0, edge);
            draw(1, 0, edge);
            draw(0, -1, edge);
            draw(0, 1, edge);
        }
        draw(0, 0, colour);
    }
    return cellHeight;
}

}  // namespace

void WriteGlyphCoverage(uint8_t* plane, int32_t planeWidth, int32_t planeHeight, const uint8_t* levels,
                        int32_t pitch, int32_t width, int32_t height, int32_t left, int32_t top) {
    if (!plane || !levels) return;
    ForRowsInPlane(plane, planeWidth, planeHeight, levels, pitch, width, height, left, top,
                   [](const uint8_t* src, uint8_t* dst, int32_t c, int32_t c1) {
#if defined(__SSE2__)
                       // 4v saturates at 255 exactly from level 64 on; level 0 keeps the plane.
                       for (; c + 16 <= c1; c += 16) {
                           const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c));
                           const __m128i twice = _mm_adds_epu8(v, v);
                           const __m128i value = _mm_adds_epu8(twice, twice);
                           const __m128i keep = _mm_cmpeq_epi8(v, _mm_setzero_si128());
                           const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + c));
                           _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c),
                                            _mm_or_si128(_mm_and_si128(keep, p), _mm_andnot_si128(keep, value)));
                       }
#endif
                       for (; c < c1; ++c) {
                           const uint8_t v = src[c];
                           if (v) dst[c] = v >= 64 ? 255 : uint8_t(4 * v);
                       }
                   });
}

bool GlyphTakesOutline(uint16_t code, int32_t cellWidth, int32_t cellHeight) {
    if (code == '_') return false;
    return !((cellWidth == 6 && cellHeight == 12) || (cellWidth == 4 && cellHeight == 8));
}

const char* DefaultFaceName() {
    return g_settings.values[kUseDefaultFont] ? g_settings.FontName : GetResourceText(kTextFallbackFont);
}

const char* MessageFaceName(int32_t specialFont) { return specialFont ? g_settings.SpecialFontName : DefaultFaceName(); }

bool GetFontMetrics(int32_t cellWidth, int32_t cellHeight, const char* face, FontMetrics& out) {
    FontService& fonts = CurrentFontService();
    const int32_t font = fonts.OpenFont(face ? face : "", cellWidth, cellHeight);
    return font > 0 && fonts.GetMetrics(font, out);
}

bool GetLayoutMetrics(int32_t cellWidth, int32_t cellHeight, const char* face, FontMetrics& out) {
    if (g_glyphCache && g_glyphCache->GetCachedTextMetrics(face, cellWidth, cellHeight, out)) return true;
    return GetFontMetrics(cellWidth, cellHeight, face, out);
}

int32_t RenderTextString(int32_t slot, int32_t colorIndex, int32_t x, int32_t y, int32_t cellWidth,
                         int32_t cellHeight, const char* face, std::string_view text, uint8_t* plane,
                         const uint8_t* byteColors) {
    if (!face) face = "";
    FontService& fonts = CurrentFontService();
    // A cell without height makes no font (Windows would pick a default size
    // and stack the glyphs at no advance).
    const int32_t font = cellHeight >= 1 && cellWidth >= 0 ? fonts.OpenFont(face, cellWidth, cellHeight) : 0;
    if (font == 0) return 0;
    if (text.empty()) return cellHeight;
    if (!plane || !UseGlyphOutlines) return DrawPlainText(slot, colorIndex, x, y, cellWidth, cellHeight, font, text, 0, plane != nullptr);

    FontMetrics fontMetrics;
    if (!fonts.GetMetrics(font, fontMetrics)) return 0;
    GlyphCacheFace* cached = g_glyphCache ? g_glyphCache->FindFace(face, cellWidth, cellHeight) : nullptr;
    int32_t planeWidth = 0, planeHeight = 0;
    GetSlotSize(slot, &planeWidth, &planeHeight);
    const bool edgeOn = g_settings.values[kFontEdge] != 0;
    int32_t bottom = cellHeight;
    const int32_t len = int32_t(text.size());
    for (int32_t i = 0; i < len;) {
        const int32_t at = i;
        const int32_t bytes = CharBytesAt(text.data(), len, i);
        const uint16_t code = bytes == 2 ? uint16_t(uint8_t(text[size_t(i)]) << 8 | uint8_t(text[size_t(i) + 1]))
                                         : uint16_t(uint8_t(text[size_t(i)]));
        const int32_t cx = x + cellWidth * i;
        i += bytes;
        if (code == kSpace || code == kIdeographicSpace) continue;
        if (!SlotSurface(slot)) continue;

        GlyphView view;
        FontMetrics metrics = fontMetrics;
        GlyphBitmap rendered;
        const GlyphEntry* entry = cached && cached->glyphs[code].bitmap ? &cached->glyphs[code] : nullptr;
        if (entry) {
            metrics = cached->textMetrics;
            view = {entry->bitmap.get(), entry->pitch, entry->metrics};
        } else {
            metrics = fontMetrics;
            const GlyphResult r = fonts.RenderGlyph(font, code, true, rendered);
            // A code the face has no glyph for draws nothing; only a failing
            // font library sends the rest of the text down the plain path.
            if (r == GlyphResult::kNoGlyph) continue;
            if (r != GlyphResult::kDrawn || !rendered.levels) {
                UseGlyphOutlines = 0;
                return std::max(bottom, DrawPlainText(slot, colorIndex, x, y, cellWidth, cellHeight, font, text,
                                                      size_t(at), true));
            }
            view = {rendered.levels.get(), rendered.pitch, rendered.metrics};
        }

        const GlyphMetrics& g = view.metrics;
        if (g.blackBoxX > 0 && g.blackBoxY > 0) {
            const int32_t left = cx + g.originX;
            const int32_t top = y + cellHeight - metrics.descent - g.originY;
            const TextColorEntry& colours = GetTextColor(byteColors ? int32_t(byteColors[at]) : colorIndex);
            const Rect gradient{left, top, left + g.blackBoxX, top + g.blackBoxY + (top - y)};
            FillGradientRect(colours.top, gradient, slot, colours.bottom);
            bottom = std::max(bottom, top + g.blackBoxY - y);
            WriteGlyphCoverage(plane, planeWidth, planeHeight, view.levels, view.pitch, g.blackBoxX, g.blackBoxY,
                               left, top);
            if (edgeOn && GlyphTakesOutline(code, cellWidth, cellHeight)) {
                // The edge colour under the glyph, the text over it by its
                // coverage; then the plane is thickened to show the edge.
                BlendEdgeUnderText(*SlotSurface(slot), plane, Rect{left - 1, top - 1, left + g.blackBoxX + 1,
                                                                   top + g.blackBoxY + 1},
                                   colours.outline);
                std::unique_ptr<uint8_t[]> fresh;
                const uint8_t* thick = nullptr;
                if (entry) {
                    GlyphEntry& e = cached->glyphs[code];
                    if (!e.thickened) e.thickened = ThickenGlyph(view);
                    thick = e.thickened.get();
                } else {
                    fresh = ThickenGlyph(view);
                    thick = fresh.get();
                }
                RaiseIntoPlane(plane, planeWidth, planeHeight, thick, g.blackBoxX + 2, g.blackBoxY + 2, left - 1,
                               top - 1);
            }
        }
        if (!entry && cached) GlyphCache::CacheGlyph(*cached, code, rendered, metrics);
    }
    return bottom;
}

}  // namespace hs
