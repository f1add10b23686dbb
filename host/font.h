// Fonts: faces chosen by name through the system's font matching, glyphs
// rendered to coverage bitmaps at a cell size in the sense of the text code
// (a cell of w x h pixels per byte), and the list of Japanese faces. The
// FreeType and fontconfig service stands behind an interface so tests can
// hand the rasterizer glyphs of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hs {

// What the text code needs of a font at one cell size.
struct FontMetrics {
    int32_t height = 0;   // the cell height
    int32_t ascent = 0;   // from the cell top to the baseline
    int32_t descent = 0;  // from the baseline to the cell bottom
    int32_t averageCharWidth = 0;
    int32_t maxCharWidth = 0;
};

// A glyph's black box and where it stands: the box's top-left is originX
// right of the pen and originY above the baseline.
struct GlyphMetrics {
    int32_t blackBoxX = 0;
    int32_t blackBoxY = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t cellIncX = 0;
    int32_t cellIncY = 0;
};

// Coverage in 65 levels, 0..64 (plain text: 0 or 64), blackBoxY rows of
// `pitch` bytes (the width rounded up to 4).
struct GlyphBitmap {
    GlyphMetrics metrics;
    int32_t pitch = 0;
    std::unique_ptr<uint8_t[]> levels;
};
inline int32_t GlyphPitch(int32_t width) { return (width + 3) & ~3; }

enum class GlyphResult : int32_t {
    kDrawn = 0,    // `out` holds the glyph (its box may be empty)
    kNoGlyph = 1,  // the code has no character, or the face no glyph for it
    kFailed = 2,   // the font library failed
};

// One face of the font list.
struct FontFaceInfo {
    std::string name;     // CP932; the Japanese name where the face has one
    std::string style;    // CP932
    bool fixedPitch = false;
    bool trueType = false;
    int32_t weight = 400;  // 100..900
};

class FontService {
public:
    virtual ~FontService() = default;
    // A font of the face (a CP932 name; the closest Japanese face when no
    // face has that name) at a cell of cellWidth x cellHeight pixels; a width
    // of 0 keeps the face's own proportions. A handle above 0, valid for the
    // service's life; 0 when no font can be made (a height below 1).
    virtual int32_t OpenFont(std::string_view faceCp932, int32_t cellWidth, int32_t cellHeight) = 0;
    virtual bool GetMetrics(int32_t font, FontMetrics& out) = 0;
    // The glyph of a CP932 code (a single byte by its value, a pair as
    // lead * 256 + trail), anti-aliased or plain.
    virtual GlyphResult RenderGlyph(int32_t font, uint16_t code, bool antialiased, GlyphBitmap& out) = 0;
    // The outline faces with Japanese, one entry per face file.
    virtual std::vector<FontFaceInfo> ListJapaneseFaces() = 0;
    // Forgets the glyphs the service keeps of its own (the font changed).
    virtual void ClearRenderedGlyphs() = 0;
};

// The FreeType + fontconfig service of the program.
FontService& SystemFontService();
// Installs a service for the whole engine (nullptr restores the system's).
void SetFontService(FontService* service);
FontService& CurrentFontService();

// Where a face name leads: the file and face index the system's matching
// picks (empty when none). For tools and tests that need the same file.
struct FontFileMatch {
    std::string path;  // UTF-8
    int32_t index = 0;
    std::string family;  // UTF-8
};
FontFileMatch MatchFontFile(std::string_view faceCp932);

}  // namespace hs
