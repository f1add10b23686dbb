// The one text rasterizer: a Shift-JIS string drawn with a fixed cell per
// byte in a font face, either as anti-aliased glyphs (coverage into an 8-bit
// plane, a vertical colour gradient into the target slot, an optional
// one-pixel outline) or as plain text straight into the slot.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/font.h"

namespace hs {

// Set at start; cleared for good once the font library fails to render a
// glyph. While clear every call draws plain text.
extern int32_t UseGlyphOutlines;

// Draws `text` at (x, y) into surface slot `slot` with cell cellWidth x
// cellHeight per byte. With a coverage plane (the target slot's size, rows of
// its width) the glyph path runs; without one, plain text. Colours come from
// `colorIndex`, or per byte from `byteColors` (indexed like `text`; glyph path
// only). Returns the height drawn (the lowest glyph bottom below y, at least
// the cell height); 0 when no font can be made (a cell height below 1).
int32_t RenderTextString(int32_t slot, int32_t colorIndex, int32_t x, int32_t y, int32_t cellWidth,
                         int32_t cellHeight, const char* face, std::string_view text, uint8_t* plane,
                         const uint8_t* byteColors);

// Writes a glyph's 65-level coverage into the plane with its top-left at
// (left, top): level v becomes 4v (255 for 64); 0 leaves the plane's byte.
// Cut at all four sides of the plane.
void WriteGlyphCoverage(uint8_t* plane, int32_t planeWidth, int32_t planeHeight, const uint8_t* levels,
                        int32_t pitch, int32_t width, int32_t height, int32_t left, int32_t top);

// The outline is left off for "_" and for the two smallest cells.
bool GlyphTakesOutline(uint16_t code, int32_t cellWidth, int32_t cellHeight);

// The face of screens, ruby and choices: FontName when UseDefaultFont is on,
// else the string table's.
const char* DefaultFaceName();
// The face of messages: SpecialFontName for a special-font message, else the
// default face.
const char* MessageFaceName(int32_t specialFont);

// Metrics of the face at a cell: false when no font can be made.
bool GetFontMetrics(int32_t cellWidth, int32_t cellHeight, const char* face, FontMetrics& out);
// The same, from the glyph cache when it holds them.
bool GetLayoutMetrics(int32_t cellWidth, int32_t cellHeight, const char* face, FontMetrics& out);

}  // namespace hs
