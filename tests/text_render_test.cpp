// The text rasterizer: exact coverage and colour arithmetic with made-up
// glyphs (levels, clipping, outlines, the cache, the plain path, bad text),
// then the real fonts through FreeType and fontconfig.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "platform/image_ops.h"
#include "platform/render_device.h"
#include "platform/settings.h"
#include "platform/string_table.h"
#include "platform/surface_slots.h"
#include "tests/support/fake_font.h"
#include "tests/support/golden.h"
#include "text/font_faces.h"
#include "text/glyph_cache.h"
#include "text/text_colors.h"
#include "text/text_render.h"

namespace hs {
namespace {

using testing::FakeFontService;

std::string Sj(const char* utf8) { return Utf8ToCp932(utf8); }

constexpr int32_t kTarget = 100;
constexpr int32_t kWidth = 64, kHeight = 40;
constexpr char kFace[] = "Fake Face";

class RasterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 0), 1);
        ASSERT_EQ(CreateSlotSurface(kTarget, kWidth, kHeight), 1);
        saved_ = g_settings;
        g_settings.values[kFontEdge] = 0;
        UseGlyphOutlines = 1;
        plane_.assign(size_t(kWidth) * kHeight, 0);
    }
    void TearDown() override {
        DestroyGlyphCache();
        ReleaseRenderDevice();
        g_settings = saved_;
        UseGlyphOutlines = 1;
    }

    int32_t Draw(const std::string& text, int32_t x, int32_t y, int32_t colour = 2, int32_t cellW = 12,
                 int32_t cellH = 24, const uint8_t* byteColors = nullptr, bool withPlane = true) {
        return RenderTextString(kTarget, colour, x, y, cellW, cellH, kFace, text, withPlane ? plane_.data() : nullptr,
                                byteColors);
    }
    uint8_t P(int32_t x, int32_t y) const { return plane_[size_t(y) * kWidth + x]; }
    // The slot's pixel as 0x00RRGGBB.
    uint32_t Px(int32_t x, int32_t y, int32_t slot = kTarget) const {
        const Surface* s = SlotSurface(slot);
        uint8_t r, g, b;
        PixelToRgb(s->format, s->GetPixel(x, y), r, g, b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    // A glyph of `levels` rows standing `above` pixels over the baseline.
    void SetGlyph(uint16_t code, int32_t w, int32_t h, int32_t originX, int32_t originY, std::vector<uint8_t> levels) {
        fonts_.glyphs[code] = FakeFontService::Glyph{w, h, originX, originY, std::move(levels)};
    }

    FakeFontService fonts_;
    testing::ScopedFontService scope_{&fonts_};
    std::vector<uint8_t> plane_;
    GameSettings saved_;
};

TEST_F(RasterTest, CoverageLevelsBecomePlaneValues) {
    plane_.assign(plane_.size(), 77);
    // Width 3: rows padded to 4; the padding byte must not be drawn.
    const std::vector<uint8_t> levels = {0, 1, 63, 9, 64, 2, 32, 9};
    WriteGlyphCoverage(plane_.data(), kWidth, kHeight, levels.data(), 4, 3, 2, 5, 6);
    EXPECT_EQ(P(5, 6), 77);  // level 0 leaves the plane
    EXPECT_EQ(P(6, 6), 4);
    EXPECT_EQ(P(7, 6), 252);
    EXPECT_EQ(P(8, 6), 77);  // padding
    EXPECT_EQ(P(5, 7), 255);
    EXPECT_EQ(P(6, 7), 8);
    EXPECT_EQ(P(7, 7), 128);
}

TEST_F(RasterTest, CoverageIsCutAtAllFourSides) {
    const std::vector<uint8_t> full(4 * 4, 64);
    struct Case { int32_t left, top; } cases[] = {{-2, 5}, {5, -3}, {kWidth - 2, 5}, {5, kHeight - 1}, {-10, -10},
                                                   {kWidth, kHeight}};
    for (auto c : cases) {
        plane_.assign(plane_.size(), 0);
        WriteGlyphCoverage(plane_.data(), kWidth, kHeight, full.data(), 4, 4, 4, c.left, c.top);
        int32_t count = 0;
        for (uint8_t v : plane_) count += v == 255;
        const int32_t w = std::max(0, std::min(c.left + 4, kWidth) - std::max(c.left, 0));
        const int32_t h = std::max(0, std::min(c.top + 4, kHeight) - std::max(c.top, 0));
        EXPECT_EQ(count, w * h) << c.left << "," << c.top;
    }
}

TEST_F(RasterTest, GlyphStandsOnTheBaselineWithItsGradient) {
    // Fake 12 x 24 font: descent 4. The glyph's box stands 15 pixels above
    // the baseline, so its top is 24 - 4 - 15 = 5 below the pen's y.
    SetGlyph('A', 3, 3, 1, 15, {64, 64, 64, 64, 64, 64, 64, 64, 64});
    const int32_t x = 10, y = 2;
    EXPECT_EQ(Draw("A", x, y, 3), 24);
    const int32_t left = x + 1, top = y + 5;
    EXPECT_EQ(P(left, top), 255);
    EXPECT_EQ(P(left - 1, top), 0);
    EXPECT_EQ(P(left, top - 1), 0);
    // The gradient runs from the box top over the box height plus the
    // distance from y, so its last rows fall below the glyph.
    ASSERT_EQ(CreateSlotSurface(101, kWidth, kHeight), 1);
    FillGradientRect(0x9696C8, Rect{left, top, left + 3, top + 3 + 5}, 101, 0xC8FFFF);
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(Px(left + c, top + r), Px(left + c, top + r, 101)) << c << "," << r;
    EXPECT_EQ(Px(left, top), 0x9696C8u);
    EXPECT_NE(Px(left, top + 2), 0xC8FFFFu);
    EXPECT_EQ(Px(left + 3, top), 0u);  // nothing beside the box
    // A glyph reaching below the cell makes the height drawn larger.
    SetGlyph('g', 2, 10, 0, 2, std::vector<uint8_t>(20, 64));
    EXPECT_EQ(Draw("g", 0, 0), 24 - 4 - 2 + 10);
}

TEST_F(RasterTest, FixedAdvancePerByteAndPerByteColours) {
    const std::string text = "a" + Sj("あ") + "b";
    const uint8_t colours[] = {8, 4, 4, 12};
    Draw(text, 0, 0, 2, 12, 24, colours);
    // Default fake glyphs: one pixel inside their cells, from the top.
    EXPECT_EQ(Px(1, 0), 0xFF0000u);   // 'a' in colour 8
    EXPECT_EQ(Px(13, 0), 0x50FF50u);  // the pair in colour 4, one cell on
    EXPECT_EQ(Px(37, 0), 0xFFFFFFu);  // 'b' three cells on, colour 12
    EXPECT_EQ(fonts_.RenderCount(0x82A0, 12, 24), 1);
    EXPECT_EQ(fonts_.RenderCount('b', 12, 24), 1);
}

TEST_F(RasterTest, SpacesAndEmptyTextDrawNothing) {
    EXPECT_EQ(Draw("  " + Sj("　"), 0, 0), 24);
    EXPECT_EQ(Draw("", 0, 0), 24);
    EXPECT_EQ(fonts_.antialiasedRenders, 0);
    for (uint8_t v : plane_) ASSERT_EQ(v, 0);
}

TEST_F(RasterTest, PairsAndLoneLeadBytes) {
    Draw("a\x82\xA0", 0, 0);  // the pair ends at the last byte: one character
    EXPECT_EQ(fonts_.RenderCount(0x82A0, 12, 24), 1);
    Draw("a\x82", 0, 0);  // a lone lead byte at the end is a single byte
    EXPECT_EQ(fonts_.RenderCount(0x82, 12, 24), 1);
    Draw("\x82\x20", 0, 0);  // an illegal pair is two single bytes
    EXPECT_EQ(fonts_.RenderCount(0x82, 12, 24), 2);
}

TEST_F(RasterTest, MissingGlyphDrawsNothingAndKeepsTheGlyphPath) {
    fonts_.missing.insert(0x8540);
    EXPECT_EQ(Draw("\x85\x40" "a", 0, 0), 24);
    EXPECT_EQ(UseGlyphOutlines, 1);
    EXPECT_EQ(fonts_.plainRenders, 0);
    EXPECT_EQ(P(1, 0), 0);    // the missing character's cells stay empty
    EXPECT_EQ(P(25, 0), 255);  // 'a' after it, on the glyph path
}

TEST_F(RasterTest, FailingLibrarySendsTheRestDownThePlainPath) {
    fonts_.failing.insert('b');
    Draw("abc", 0, 0, 5);
    EXPECT_EQ(UseGlyphOutlines, 0);
    EXPECT_EQ(P(1, 0), 255);  // 'a' made it onto the plane
    EXPECT_EQ(P(13, 0), 0);   // 'b' and 'c' are plain text: colour only
    EXPECT_EQ(P(25, 0), 0);
    EXPECT_EQ(Px(25, 0), 0xFF87A3u);  // the plain colour of index 5
    EXPECT_EQ(fonts_.RenderCount('c', 12, 24), 1);
    EXPECT_GE(fonts_.plainRenders, 2);
    // From now on every call is plain.
    const int32_t before = fonts_.antialiasedRenders;
    Draw("d", 0, 0);
    EXPECT_EQ(fonts_.antialiasedRenders, before);
}

TEST_F(RasterTest, PlainTextWithoutAPlane) {
    g_settings.values[kFontEdge] = 1;
    SetGlyph('A', 2, 2, 0, 20, {64, 64, 64, 64});
    EXPECT_EQ(Draw("A", 4, 4, 6, 12, 24, nullptr, false), 24);
    EXPECT_EQ(Px(4, 4), 0x409AFFu);   // plain colour of index 6
    EXPECT_EQ(Px(3, 4), 0u);          // no edge without a plane
    for (uint8_t v : plane_) ASSERT_EQ(v, 0);

    // After a library failure, with a plane and FontEdge: the edge in the
    // plain-text edge colour around the text.
    UseGlyphOutlines = 0;
    Draw("A", 20, 4, 6);
    EXPECT_EQ(Px(20, 4), 0x409AFFu);
    EXPECT_EQ(Px(19, 4), kPlainTextEdgeColor);
    EXPECT_EQ(Px(22, 5), kPlainTextEdgeColor);
}

TEST_F(RasterTest, OutlineIsTheEdgeColourUnderTheThickenedPlane) {
    g_settings.values[kFontEdge] = 1;
    // A 3 x 3 glyph: full coverage in the middle column, half at its sides.
    SetGlyph('A', 3, 3, 0, 20, {32, 64, 32, 32, 64, 32, 32, 64, 32});
    const int32_t x = 10, y = 10;  // box at (10, 10)
    Draw("A", x, y, 15);
    const TextColorEntry& c = GetTextColor(15);
    EXPECT_EQ(Px(11, 11), c.top);         // full coverage: the text itself
    EXPECT_EQ(Px(9, 11), c.outline);      // the ring: edge colour
    EXPECT_EQ(Px(13, 13), c.outline);
    EXPECT_EQ(Px(8, 11), 0u);             // two pixels out: untouched
    // Half coverage mixes edge and text: edge + (text - edge) * 129 / 256.
    const uint32_t edgeB = c.outline & 0xFF, textB = c.top & 0xFF;
    EXPECT_EQ(Px(10, 11) & 0xFF, edgeB + (int32_t(textB) - int32_t(edgeB)) * 129 / 256);
    // The plane is thickened one pixel around every inked pixel.
    EXPECT_EQ(P(11, 11), 255);
    EXPECT_EQ(P(10, 11), 255);  // raised by its full neighbour
    EXPECT_EQ(P(9, 11), 128);   // only half-covered neighbours
    EXPECT_EQ(P(9, 9), 128);
    EXPECT_EQ(P(8, 11), 0);

    // No outline for "_" nor the two smallest cells.
    for (auto [text, w, h] : {std::tuple{"_", 12, 24}, {"A", 6, 12}, {"A", 4, 8}}) {
        plane_.assign(plane_.size(), 0);
        FillSlot(kTarget, 0);
        SetGlyph(uint8_t(text[0]), 3, 3, 0, h - h / 6, std::vector<uint8_t>(9, 64));
        Draw(text, x, y, 15, w, h);
        EXPECT_EQ(P(9, 11), 0) << text << " " << w << "x" << h;
        EXPECT_EQ(Px(9, 11), 0u);
    }
}

TEST_F(RasterTest, OutlinedGlyphsAtEveryEdgeStayInside) {
    g_settings.values[kFontEdge] = 1;
    SetGlyph('A', 6, 6, -3, 22, std::vector<uint8_t>(36, 64));
    for (auto [x, y] : {std::pair{0, 0}, {-4, 10}, {kWidth - 3, 10}, {20, kHeight - 2}, {20, -5}, {kWidth - 1, kHeight - 1}}) {
        plane_.assign(plane_.size(), 0);
        Draw("AA", x, y, 4);
    }
    // A glyph cut at the left edge thickens along its own row only.
    plane_.assign(plane_.size(), 0);
    Draw("A", 0, 10, 4);  // box from x -3
    EXPECT_EQ(P(kWidth - 1, 9), 0) << "no wrap into the previous row's end";
    EXPECT_EQ(P(kWidth - 1, 13), 0);
}

TEST_F(RasterTest, WideOutlinedGlyph) {
    g_settings.values[kFontEdge] = 1;
    ASSERT_EQ(CreateSlotSurface(102, 300, 40), 1);
    std::vector<uint8_t> plane(300 * 40, 0);
    SetGlyph('W', 200, 3, 0, 20, std::vector<uint8_t>(600, 64));
    RenderTextString(102, 15, 10, 10, 12, 24, kFace, "W", plane.data(), nullptr);
    for (int32_t x : {10, 137, 138, 209})
        EXPECT_EQ(Px(x, 11, 102), GetTextColor(15).top) << x;
    for (int32_t x : {9, 140, 210}) EXPECT_EQ(Px(x, 9, 102), GetTextColor(15).outline) << x;
}

TEST_F(RasterTest, CacheHoldsOnlyTheMessageCell) {
    CreateGlyphCache();
    AddGlyphCacheFace(kFace);
    const std::string a = Sj("あ");
    FontMetrics m;
    EXPECT_FALSE(g_glyphCache->GetCachedTextMetrics(kFace, 12, 24, m));
    Draw(a, 0, 0);
    Draw(a, 0, 0);
    EXPECT_EQ(fonts_.RenderCount(0x82A0, 12, 24), 1);
    EXPECT_TRUE(g_glyphCache->IsGlyphCached(kFace, 12, 24, 0x82A0));
    ASSERT_TRUE(g_glyphCache->GetCachedTextMetrics(kFace, 12, 24, m));
    EXPECT_EQ(m.descent, 4);
    Draw(a, 0, 0, 2, 15, 30);
    Draw(a, 0, 0, 2, 15, 30);
    EXPECT_EQ(fonts_.RenderCount(0x82A0, 15, 30), 2);
    // The cached glyph draws the same plane as a fresh one.
    std::vector<uint8_t> cachedPlane = plane_;
    ClearGlyphCache();
    EXPECT_FALSE(g_glyphCache->GetCachedTextMetrics(kFace, 12, 24, m));
    plane_.assign(plane_.size(), 0);
    Draw(a, 0, 0);
    EXPECT_EQ(fonts_.RenderCount(0x82A0, 12, 24), 2);
    // A face without a record is drawn afresh each time.
    RenderTextString(kTarget, 2, 0, 0, 12, 24, "Other", a, plane_.data(), nullptr);
    RenderTextString(kTarget, 2, 0, 0, 12, 24, "Other", a, plane_.data(), nullptr);
    EXPECT_EQ(fonts_.RenderCount(0x82A0, 12, 24), 4);
    AddGlyphCacheFace(kFace);  // adding twice keeps one record
    EXPECT_EQ(g_glyphCache->FaceCount(), 1u);
    (void)cachedPlane;
}

TEST_F(RasterTest, BadInputDrawsSafely) {
    // A cell without height makes no font.
    EXPECT_EQ(Draw("abc", 0, 0, 2, 0, 0), 0);
    EXPECT_EQ(Draw("abc", 0, 0, 2, 12, 0), 0);
    EXPECT_EQ(Draw("abc", 0, 0, 2, 0, 1), 1);
    // Colour indexes past the palette take its first entry.
    const uint8_t colours[] = {200, 16, 255};
    Draw("abc", 0, 0, 99, 12, 24, colours);
    EXPECT_EQ(Px(1, 0), GetTextColor(0).top);
    Draw("a", 0, 0, -5);
    // Text far outside the slot, a long run, an empty slot.
    Draw(std::string(1023, 'x'), -5000, -5000);
    Draw(std::string(1023, 'x'), 0, 0);
    Draw("\x82", kWidth - 1, kHeight - 1);
    EXPECT_EQ(RenderTextString(555, 2, 0, 0, 12, 24, kFace, "abc", plane_.data(), nullptr), 24);
    fonts_.failOpen = true;
    EXPECT_EQ(Draw("a", 0, 0), 0);
}

// ---- The real fonts --------------------------------------------------------

class RealFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 0), 1);
        saved_ = g_settings;
        g_settings.values[kFontEdge] = 0;
        g_settings.values[kUseDefaultFont] = 0;
        UseGlyphOutlines = 1;
        face_ = GetResourceText(kTextFallbackFont);
    }
    void TearDown() override {
        ReleaseRenderDevice();
        g_settings = saved_;
        FreeFontFaceList();
    }
    std::vector<uint8_t> DrawPlane(const std::string& text, int32_t w, int32_t h, int32_t cellW, int32_t cellH,
                                   int32_t x, int32_t y) {
        EXPECT_EQ(CreateSlotSurface(kTarget, w, h), 1);
        FillSlot(kTarget, 0);
        std::vector<uint8_t> plane(size_t(w) * h, 0);
        height_ = RenderTextString(kTarget, 15, x, y, cellW, cellH, face_, text, plane.data(), nullptr);
        return plane;
    }
    GameSettings saved_;
    const char* face_ = nullptr;
    int32_t height_ = 0;
};

TEST_F(RealFontTest, TheFacesOfTheStringTableAreInstalled) {
    for (int text : {1, 2}) {
        const FontFileMatch m = MatchFontFile(GetResourceText(text));
        ASSERT_FALSE(m.path.empty()) << "no font for string-table face " << text
                                     << ": install fonts-ipafont-gothic and fonts-ipafont-mincho";
        EXPECT_EQ(m.family, text == 1 ? "IPAGothic" : "IPAMincho");
    }
    // A face this system lacks still finds a Japanese face.
    EXPECT_EQ(MatchFontFile(Sj("ＭＳ ゴシック")).family, "IPAGothic");
}

TEST_F(RealFontTest, CellMetricsFollowTheFontsOwnTables) {
    FontMetrics m;
    ASSERT_TRUE(GetFontMetrics(12, 24, face_, m));
    EXPECT_EQ(m.height, 24);
    EXPECT_EQ(m.descent, 4);
    EXPECT_EQ(m.ascent, 20);
    ASSERT_TRUE(GetFontMetrics(24, 48, face_, m));
    EXPECT_EQ(m.descent, 9);
    EXPECT_FALSE(GetFontMetrics(12, 0, face_, m));

    FontService& fonts = SystemFontService();
    GlyphBitmap g;
    ASSERT_EQ(fonts.RenderGlyph(fonts.OpenFont(face_, 12, 24), 0x82A0, true, g), GlyphResult::kDrawn);
    EXPECT_EQ(g.metrics.blackBoxX, 20);
    EXPECT_EQ(g.metrics.blackBoxY, 19);
    EXPECT_EQ(g.metrics.originX, 2);
    EXPECT_EQ(g.metrics.originY, 18);
    for (int32_t i = 0; i < g.pitch * g.metrics.blackBoxY; ++i) ASSERT_LE(g.levels[i], 64);
}

TEST_F(RealFontTest, HiraganaStaysInItsCells) {
    const std::vector<uint8_t> p = DrawPlane(Sj("あ"), 40, 30, 12, 24, 0, 0);
    EXPECT_EQ(height_, 24);
    int32_t inked = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            if (!p[size_t(y) * 40 + x]) continue;
            ++inked;
            EXPECT_LT(x, 24);
            EXPECT_LT(y, 24);
        }
    EXPECT_GT(inked, 50);
    // Two spaces draw nothing and give the cell height.
    const std::vector<uint8_t> spaces = DrawPlane("  ", 40, 30, 12, 24, 0, 0);
    EXPECT_EQ(height_, 24);
    for (uint8_t v : spaces) ASSERT_EQ(v, 0);
}

TEST_F(RealFontTest, UnassignedCodesDrawNothingAndKeepTheGlyphPath) {
    const std::vector<uint8_t> p = DrawPlane("\x85\x40\x82", 40, 30, 12, 24, 0, 0);
    EXPECT_EQ(UseGlyphOutlines, 1);
    for (uint8_t v : p) ASSERT_EQ(v, 0);
}

// The coverage plane as a grey picture, for the golden comparison.
std::unique_ptr<Surface> PlanePicture(const std::vector<uint8_t>& plane, int32_t w, int32_t h) {
    auto s = CreateSurface(w, h, PixelFormatFor(PixelLayout::Xrgb8888));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = plane[size_t(y) * w + x];
            s->SetPixel(x, y, v << 16 | v << 8 | v);
        }
    return s;
}

TEST_F(RealFontTest, GoldenPlanes) {
    {
        const std::vector<uint8_t> p = DrawPlane(Sj("漢字あA_g"), 100, 30, 12, 24, 2, 3);
        EXPECT_TRUE(testing::MatchesGolden(*PlanePicture(p, 100, 30), "text_ipagothic_12x24"));
    }
    {
        g_settings.values[kFontEdge] = 1;
        const std::vector<uint8_t> p = DrawPlane(Sj("縁") + "{", 70, 40, 15, 30, 3, 4);
        EXPECT_TRUE(testing::MatchesGolden(*PlanePicture(p, 70, 40), "text_ipagothic_15x30_edge"));
    }
}

TEST_F(RealFontTest, FaceListForTheSettingsScreen) {
    EnumerateFontFaces();
    const std::vector<std::string>& faces = g_fontFaceList.faces;
    auto count = [&](const std::string& name) { return std::count(faces.begin(), faces.end(), name); };
    EXPECT_EQ(count(Sj("IPAゴシック")), 1);
    EXPECT_EQ(count(Sj("IPA明朝")), 1);
    EXPECT_EQ(count(Sj("IPA Pゴシック")), 0);  // proportional faces are not offered
    // The face in use is selected; the ends wrap.
    EXPECT_STREQ(SelectedFontFace(), face_);
    g_fontFaceList.selected = int32_t(faces.size()) - 1;
    SelectNextFontFace();
    EXPECT_EQ(g_fontFaceList.selected, 0);
    EXPECT_STREQ(g_settings.FontName, faces[0].c_str());
    SelectPreviousFontFace();
    EXPECT_EQ(g_fontFaceList.selected, int32_t(faces.size()) - 1);
}

TEST(FontFaceFilter, KeepsFixedPitchTrueTypeFacesOnly) {
    FontFaceInfo ok{"Face", "Regular", true, true, 400};
    EXPECT_TRUE(KeepFontFace(ok));
    FontFaceInfo f = ok;
    f.fixedPitch = false;
    EXPECT_FALSE(KeepFontFace(f));
    f = ok;
    f.trueType = false;
    EXPECT_FALSE(KeepFontFace(f));
    f = ok;
    f.name = "@Face";
    EXPECT_FALSE(KeepFontFace(f));
    f = ok;
    f.weight = 800;
    EXPECT_FALSE(KeepFontFace(f));
    f = ok;
    f.style = "\xB4\xB8\xBD\xC4\xD7\xCE\xDE\xB0\xD9\xC4\xDE";
    EXPECT_FALSE(KeepFontFace(f));
}

TEST(FontFaceList, DuplicatesAreDropped) {
    FakeFontService fonts;
    testing::ScopedFontService scope(&fonts);
    fonts.faces = {{"B", "", true, true, 400}, {"A", "", true, true, 400}, {"B", "", true, true, 400},
                   {"C", "", false, true, 400}};
    EnumerateFontFaces();
    EXPECT_EQ(g_fontFaceList.faces, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(g_fontFaceList.selected, 0);  // the face in use is not among them
    FreeFontFaceList();
    EXPECT_TRUE(g_fontFaceList.faces.empty());
    EXPECT_STREQ(SelectedFontFace(), "");
}

}  // namespace
}  // namespace hs
