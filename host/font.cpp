/*
 * Finds font files through fontconfig, opens them with FreeType at Windows-style cell sizes and
 * renders CP932 characters as 65-level coverage bitmaps. OpenFont turns a face name into a file,
 * then into a sized font with an integer handle, which GetMetrics and RenderGlyph take. Names,
 * files, sized fonts and finished glyphs each have their own cache, and those for names, files and
 * fonts last as long as the service. The caches and the active FreeType size are shared without
 * locks, so calls must not overlap.
 */
#include "host/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include "host/cp932.h"

namespace hs {
namespace {

// 256 FreeType grey levels to the 65 coverage levels.
struct LevelTable {
    uint8_t v[256];
    LevelTable() {
        // Rounds to the nearest level: 0 gives 0, 128 gives 8319 / 255 = 32 and 255 gives 64.
        for (int g = 0; g < 256; ++g) v[g] = uint8_t((g * 64 + 127) / 255);
    }
};
const LevelTable kLevels;

class FreeTypeFontService final : public FontService {
public:
    FreeTypeFontService() {
        // A failed start leaves a null pointer that later calls test: OpenFont then returns 0, and
        // without a configuration matching finds nothing.
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
        config_ = FcInitLoadConfigAndFonts();
    }
    ~FreeTypeFontService() override {
        // Sizes go before their faces and faces before the library, because FreeType frees the
        // children along with the parent and a later FT_Done_Size would touch freed memory.
        for (Font& f : fonts_)
            if (f.size) FT_Done_Size(f.size);
        for (auto& [key, file] : files_)
            if (file.face) FT_Done_Face(file.face);
        if (library_) FT_Done_FreeType(library_);
        if (config_) FcConfigDestroy(config_);
    }

    FontFileMatch Match(std::string_view faceCp932) {
        FontFileMatch result;
        if (!config_) return result;
        const std::string family = Cp932ToUtf8(faceCp932);
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return result;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        // FcFontMatch expects both substitutions to have been applied to the pattern. It returns
        // the closest font, so the family found may differ from the one asked for.
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult res = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config_, pattern, &res);
        if (match) {
            FcChar8* file = nullptr;
            FcChar8* matchedFamily = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                // The strings belong to the match pattern, so they are copied into the result
                // before it is destroyed.
                result.path = reinterpret_cast<const char*>(file);
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.index = index;
                if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch && matchedFamily)
                    result.family = reinterpret_cast<const char*>(matchedFamily);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return result;
    }

    int32_t OpenFont(std::string_view faceCp932, int32_t cellWidth, int32_t cellHeight) override {
        // 0 is the failure value, as handles start at 1. A cell width of 0 is allowed and means
        // the natural width for the height.
        if (!library_ || cellHeight < 1 || cellWidth < 0) return 0;
        FaceFile* file = FindFace(faceCp932);
        if (!file) return 0;
        // The key holds the resolved face, not the name, so two names that match the same face
        // share one handle per cell size.
        const auto key = std::make_tuple(file, cellWidth, cellHeight);
        if (auto it = fontByKey_.find(key); it != fontByKey_.end()) return it->second;

        Font font;
        font.file = file;
        // Each font has its own FT_Size, so one open face can serve many cell sizes.
        // FT_Set_Char_Size changes the active size, hence the activation before it.
        if (FT_New_Size(file->face, &font.size) != 0) return 0;
        FT_Activate_Size(font.size);
        // Windows sizes a font by its cell: the height covers the face's
        // Windows ascent plus descent, the width its average character width.
        const int64_t upem = file->unitsPerEm;
        const int64_t winHeight = file->winAscent + file->winDescent;
        // The em size is in 1/64 pixel, rounded. With 1000 units per em, a Windows height of 1200
        // and a cell of 24, it is 1536600 / 1200 = 1280, or 20 pixels.
        const int64_t yEm64 = winHeight > 0 ? (int64_t(cellHeight) * upem * 64 + winHeight / 2) / winHeight
                                            : int64_t(cellHeight) * 64;
        int64_t xEm64 = yEm64;
        if (cellWidth > 0 && file->averageWidth > 0)
            xEm64 = (int64_t(cellWidth) * upem * 64 + file->averageWidth / 2) / file->averageWidth;
        // At 72 dpi a point is a pixel, so the 26.6 values pass through as pixel sizes. Neither
        // may fall to 0, which FreeType would read as "same as the other".
        if (FT_Set_Char_Size(file->face, FT_F26Dot6(std::max<int64_t>(xEm64, 1)),
                             FT_F26Dot6(std::max<int64_t>(yEm64, 1)), 72, 72) != 0) {
            FT_Done_Size(font.size);
            return 0;
        }
        active_ = font.size;
        FontMetrics& m = font.metrics;
        m.height = cellHeight;
        // Rounded to the nearest pixel: a Windows descent of 200 in 1200 at cell height 24 gives
        // 10800 / 2400 = 4. The ascent takes the remaining 20, so the two always add up to the
        // cell height.
        m.descent = winHeight > 0 ? int32_t((int64_t(file->winDescent) * cellHeight * 2 + winHeight) / (2 * winHeight))
                                  : 0;
        m.ascent = cellHeight - m.descent;
        m.averageCharWidth = cellWidth > 0 ? cellWidth : int32_t(std::lround(double(file->averageWidth) * double(yEm64) / 64.0 / double(upem)));
        m.maxCharWidth = int32_t(file->face->size->metrics.max_advance >> 6);
        fonts_.push_back(font);
        // The handle is the position in fonts_ plus one; fonts are only ever appended, so it stays
        // valid.
        const int32_t handle = int32_t(fonts_.size());
        fontByKey_[key] = handle;
        return handle;
    }

    bool GetMetrics(int32_t font, FontMetrics& out) override {
        if (font < 1 || size_t(font) > fonts_.size()) return false;
        out = fonts_[size_t(font) - 1].metrics;
        return true;
    }

    GlyphResult RenderGlyph(int32_t handle, uint16_t code, bool antialiased, GlyphBitmap& out) override {
        if (handle < 1 || size_t(handle) > fonts_.size()) return GlyphResult::kFailed;
        // Like the system's font cache under GDI: a glyph is rendered once
        // per font, and later requests get a copy.
        const uint64_t key = uint64_t(handle) << 17 | uint64_t(antialiased) << 16 | code;
        // The key holds the code in bits 0 to 15, the antialias flag in bit 16 and the handle from
        // bit 17 up. Failures and missing glyphs are cached too, and return their result without
        // touching out.
        if (auto it = rendered_.find(key); it != rendered_.end()) {
            const RenderedGlyph& r = it->second;
            if (r.result == GlyphResult::kDrawn) {
                out.metrics = r.metrics;
                out.pitch = r.pitch;
                out.levels.reset(new uint8_t[r.levels.size()]);
                std::memcpy(out.levels.get(), r.levels.data(), r.levels.size());
            }
            return r.result;
        }
        // The whole cache is dropped when full. This is harmless to callers, who hold their own
        // copies, and happens before a reference into the map is taken.
        if (rendered_.size() >= kMaxRenderedGlyphs) rendered_.clear();
        const GlyphResult result = Render(handle, code, antialiased, out);
        RenderedGlyph& r = rendered_[key];
        r.result = result;
        if (result == GlyphResult::kDrawn) {
            r.metrics = out.metrics;
            r.pitch = out.pitch;
            const size_t bytes = size_t(out.pitch) * size_t(out.metrics.blackBoxY);
            // A glyph without pixels still keeps one byte, which Render has allocated for it.
            r.levels.assign(out.levels.get(), out.levels.get() + std::max<size_t>(bytes, 1));
        }
        return result;
    }

    void ClearRenderedGlyphs() override { rendered_.clear(); }

private:
    // Relies on RenderGlyph having checked the handle. A character the face lacks gives kNoGlyph,
    // while a FreeType error gives kFailed.
    GlyphResult Render(int32_t handle, uint16_t code, bool antialiased, GlyphBitmap& out) {
        Font& font = fonts_[size_t(handle) - 1];
        FT_Face face = font.file->face;
        const char32_t unicode = Cp932ToUnicode(code);
        if (unicode == 0) return GlyphResult::kNoGlyph;
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(unicode));
        // Index 0 is the face's missing-glyph shape, which is reported rather than drawn.
        if (index == 0) return GlyphResult::kNoGlyph;
        if (active_ != font.size) {
            if (FT_Activate_Size(font.size) != 0) return GlyphResult::kFailed;
            active_ = font.size;
        }
        // Outlines only: an embedded bitmap strike would come out two-level.
        const FT_Int32 flags = FT_LOAD_NO_BITMAP | (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
        if (FT_Load_Glyph(face, index, flags) != 0) return GlyphResult::kFailed;
        FT_GlyphSlot slot = face->glyph;
        if (FT_Render_Glyph(slot, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
            return GlyphResult::kFailed;
        const FT_Bitmap& bm = slot->bitmap;
        GlyphMetrics& g = out.metrics;
        g.blackBoxX = int32_t(bm.width);
        g.blackBoxY = int32_t(bm.rows);
        g.originX = slot->bitmap_left;
        g.originY = slot->bitmap_top;
        g.cellIncX = int32_t(slot->advance.x >> 6);
        g.cellIncY = 0;
        out.pitch = GlyphPitch(g.blackBoxX);
        const size_t bytes = size_t(out.pitch) * size_t(g.blackBoxY);
        // The trailing parentheses zero the buffer, so padding between the glyph's width and the
        // pitch reads as no coverage.
        out.levels.reset(new uint8_t[bytes > 0 ? bytes : 1]());
        for (int32_t y = 0; y < g.blackBoxY; ++y) {
            const uint8_t* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
            uint8_t* dst = out.levels.get() + size_t(y) * size_t(out.pitch);
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                // Eight pixels share a byte, leftmost in the top bit: x = 10 tests byte 1 with
                // mask 0x20. A set bit becomes 64, the same full coverage as grey 255.
                for (int32_t x = 0; x < g.blackBoxX; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 64 : 0;
            } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.num_grays == 256) {
                for (int32_t x = 0; x < g.blackBoxX; ++x) dst[x] = kLevels.v[src[x]];
            } else {
                return GlyphResult::kFailed;
            }
        }
        return GlyphResult::kDrawn;
    }

public:
    std::vector<FontFaceInfo> ListJapaneseFaces() override {
        std::vector<FontFaceInfo> faces;
        if (!config_) return faces;
        FcPattern* pattern = FcPatternCreate();
        // FcFontList fills in only the properties named here, so anything read from a result below
        // must be in this set.
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_SPACING, FC_FONTFORMAT,
                                                FC_WEIGHT, FC_OUTLINE, nullptr);
        if (!pattern || !objects) {
            if (pattern) FcPatternDestroy(pattern);
            if (objects) FcObjectSetDestroy(objects);
            return faces;
        }
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        if (FcFontSet* set = FcFontList(config_, pattern, objects)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcPattern* p = set->fonts[i];
                FontFaceInfo info;
                FcChar8* name = nullptr;
                for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &name) == FcResultMatch; ++k) {
                    FcChar8* lang = nullptr;
                    const bool ja = FcPatternGetString(p, FC_FAMILYLANG, k, &lang) == FcResultMatch && lang &&
                                    std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0;
                    // The first family name is the fallback; one tagged "ja" replaces it and ends
                    // the search.
                    if (k == 0 || ja) info.name = Utf8ToCp932(reinterpret_cast<const char*>(name));
                    if (ja) break;
                }
                if (info.name.empty()) continue;
                FcChar8* style = nullptr;
                if (FcPatternGetString(p, FC_STYLE, 0, &style) == FcResultMatch && style)
                    info.style = Utf8ToCp932(reinterpret_cast<const char*>(style));
                // The getters leave their variable alone on failure, so a font without a spacing
                // entry counts as proportional.
                int spacing = FC_PROPORTIONAL;
                FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
                info.fixedPitch = spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
                FcChar8* format = nullptr;
                info.trueType = FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch && format &&
                                std::strcmp(reinterpret_cast<const char*>(format), "TrueType") == 0;
                double weight = FC_WEIGHT_REGULAR;
                FcPatternGetDouble(p, FC_WEIGHT, 0, &weight);
                int w = FC_WEIGHT_REGULAR;
                if (FcPatternGetInteger(p, FC_WEIGHT, 0, &w) == FcResultMatch) weight = w;
                // Fontconfig's own scale becomes the OpenType one: regular 80 turns into 400 and
                // bold 200 into 700.
                info.weight = int32_t(FcWeightToOpenTypeDouble(weight));
                faces.push_back(std::move(info));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return faces;
    }

private:
    struct FaceFile {
        FT_Face face = nullptr;
        int32_t unitsPerEm = 0;
        int32_t winAscent = 0;
        int32_t winDescent = 0;
        int32_t averageWidth = 0;
    };
    struct Font {
        FaceFile* file = nullptr;
        FT_Size size = nullptr;
        FontMetrics metrics;
    };

    FaceFile* FindFace(std::string_view faceCp932) {
        const std::string name(faceCp932);
        if (auto it = byName_.find(name); it != byName_.end()) return it->second;
        const FontFileMatch match = Match(faceCp932);
        FaceFile* result = nullptr;
        if (!match.path.empty()) {
            auto fileKey = std::make_pair(match.path, match.index);
            auto it = files_.find(fileKey);
            if (it == files_.end()) {
                FaceFile file;
                if (FT_New_Face(library_, match.path.c_str(), match.index, &file.face) == 0) {
                    file.unitsPerEm = file.face->units_per_EM;
                    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(file.face, FT_SFNT_OS2))) {
                        file.winAscent = os2->usWinAscent;
                        file.winDescent = os2->usWinDescent;
                        file.averageWidth = os2->xAvgCharWidth;
                    }
                    // Without usable OS/2 heights the face's general ones serve. FreeType gives
                    // the descender as negative below the baseline, hence the sign change.
                    if (file.winAscent + file.winDescent <= 0) {
                        file.winAscent = file.face->ascender;
                        file.winDescent = -file.face->descender;
                    }
                    it = files_.emplace(fileKey, file).first;
                }
            }
            if (it != files_.end()) result = &it->second;
        }
        // A failed lookup is stored as null, so the same name is not matched or opened again.
        byName_[name] = result;
        return result;
    }

    FT_Library library_ = nullptr;
    FcConfig* config_ = nullptr;
    // Map nodes do not move on insertion, which matters because byName_, fontByKey_ and each Font
    // keep pointers to these entries.
    std::map<std::pair<std::string, int32_t>, FaceFile> files_;
    std::map<std::string, FaceFile*> byName_;
    std::vector<Font> fonts_;
    std::map<std::tuple<FaceFile*, int32_t, int32_t>, int32_t> fontByKey_;
    // Compared in Render, so a run of glyphs from one font skips the activation call.
    FT_Size active_ = nullptr;
    struct RenderedGlyph {
        GlyphResult result = GlyphResult::kFailed;
        GlyphMetrics metrics;
        int32_t pitch = 0;
        std::vector<uint8_t> levels;
    };
    // Bounded: a few full pages of every size in use.
    static constexpr size_t kMaxRenderedGlyphs = 16384;
    std::unordered_map<uint64_t, RenderedGlyph> rendered_;
};

FreeTypeFontService& SystemService() {
    static FreeTypeFontService service;
    return service;
}

FontService* g_fontService = nullptr;

}  // namespace

FontService& SystemFontService() { return SystemService(); }

void SetFontService(FontService* service) { g_fontService = service; }

FontService& CurrentFontService() { return g_fontService ? *g_fontService : SystemFontService(); }

// Asks the system service directly, even while another font service is installed.
FontFileMatch MatchFontFile(std::string_view faceCp932) { return SystemService().Match(faceCp932); }

}  // namespace hs
