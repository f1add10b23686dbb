// A font service with made-up glyphs, so the rasterizer's arithmetic can be
// checked exactly: each glyph is a box of known coverage levels, and every
// rendering is counted.
#pragma once

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "host/font.h"

namespace hs::testing {

class FakeFontService : public FontService {
public:
    // A glyph of the fake face: its box, its origin and its rows of levels.
    struct Glyph {
        int32_t width = 0, height = 0, originX = 0, originY = 0;
        std::vector<uint8_t> levels;  // width x height, no padding
    };

    // Descent of every font: a sixth of the cell height.
    static int32_t DescentOf(int32_t cellHeight) { return cellHeight / 6; }

    // The default glyph of a code: a box one pixel inside its cells, from
    // the cell top to the baseline, full coverage.
    Glyph DefaultGlyph(uint16_t code, int32_t cellWidth, int32_t cellHeight) const {
        Glyph g;
        const int32_t cells = code > 0xFF ? 2 : 1;
        g.width = std::max(cellWidth * cells - 2, 1);
        g.height = std::max(cellHeight - DescentOf(cellHeight), 1);
        g.originX = 1;
        g.originY = cellHeight - DescentOf(cellHeight);
        g.levels.assign(size_t(g.width) * g.height, 64);
        return g;
    }

    int32_t OpenFont(std::string_view face, int32_t cellWidth, int32_t cellHeight) override {
        if (cellHeight < 1 || cellWidth < 0 || failOpen) return 0;
        const auto key = std::make_tuple(std::string(face), cellWidth, cellHeight);
        auto it = handles_.find(key);
        if (it != handles_.end()) return it->second;
        fonts_.push_back(key);
        return handles_[key] = int32_t(fonts_.size());
    }
    bool GetMetrics(int32_t font, FontMetrics& out) override {
        if (font < 1 || size_t(font) > fonts_.size()) return false;
        const int32_t h = std::get<2>(fonts_[size_t(font) - 1]);
        out.height = h;
        out.descent = DescentOf(h);
        out.ascent = h - out.descent;
        out.averageCharWidth = std::get<1>(fonts_[size_t(font) - 1]);
        return true;
    }
    GlyphResult RenderGlyph(int32_t font, uint16_t code, bool antialiased, GlyphBitmap& out) override {
        if (font < 1 || size_t(font) > fonts_.size()) return GlyphResult::kFailed;
        const auto& [face, w, h] = fonts_[size_t(font) - 1];
        ++renders[std::make_tuple(code, w, h)];
        if (antialiased) ++antialiasedRenders; else ++plainRenders;
        if (missing.count(code)) return GlyphResult::kNoGlyph;
        if (failing.count(code)) return GlyphResult::kFailed;
        auto it = glyphs.find(code);
        const Glyph g = it != glyphs.end() ? it->second : DefaultGlyph(code, w, h);
        out.metrics = GlyphMetrics{g.width, g.height, g.originX, g.originY, w, 0};
        out.pitch = GlyphPitch(g.width);
        out.levels.reset(new uint8_t[size_t(out.pitch) * std::max(g.height, 1)]());
        for (int32_t y = 0; y < g.height; ++y)
            for (int32_t x = 0; x < g.width; ++x) {
                const uint8_t v = g.levels[size_t(y) * g.width + x];
                out.levels[size_t(y) * out.pitch + x] = antialiased ? v : (v >= 32 ? 64 : 0);
            }
        return GlyphResult::kDrawn;
    }
    std::vector<FontFaceInfo> ListJapaneseFaces() override { return faces; }
    void ClearRenderedGlyphs() override { ++clears; }

    int32_t RenderCount(uint16_t code, int32_t w, int32_t h) const {
        auto it = renders.find(std::make_tuple(code, w, h));
        return it == renders.end() ? 0 : it->second;
    }

    std::map<uint16_t, Glyph> glyphs;       // glyphs other than the default
    std::set<uint16_t> missing;  // codes without a glyph
    std::set<uint16_t> failing;  // codes the library fails on
    std::vector<FontFaceInfo> faces;
    bool failOpen = false;
    std::map<std::tuple<uint16_t, int32_t, int32_t>, int32_t> renders;
    int32_t antialiasedRenders = 0;
    int32_t plainRenders = 0;
    int32_t clears = 0;

private:
    std::map<std::tuple<std::string, int32_t, int32_t>, int32_t> handles_;
    std::vector<std::tuple<std::string, int32_t, int32_t>> fonts_;
};

// Installs the fake for a test's lifetime.
class ScopedFontService {
public:
    explicit ScopedFontService(FontService* s) { SetFontService(s); }
    ~ScopedFontService() { SetFontService(nullptr); }
};

}  // namespace hs::testing
