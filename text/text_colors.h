// The text colours: the palette behind the 16 colour indexes of messages and
// screens, and the table of colour names read from "txtcolor.def".
#pragma once

#include <cstddef>
#include <cstdint>

namespace hs {

// Colours are words 0x00RRGGBB (blue in the low byte).
struct TextColorEntry {
    uint32_t top;      // gradient at the glyph's top
    uint32_t bottom;   // gradient at the bottom
    uint32_t outline;  // the one-pixel edge
    uint32_t plain;    // plain text (no coverage plane)
};
extern const TextColorEntry TextColorPalette[16];
// The edge colour of plain text, whatever the text's own colour.
inline constexpr uint32_t kPlainTextEdgeColor = 0xFFA700;

// The palette entry of a colour index; indexes outside 0..15 (from scripts
// or saves) take entry 0.
const TextColorEntry& GetTextColor(int32_t index);

// 0x00RRGGBB to the fill routines' 0x00BBGGRR.
inline uint32_t RgbToFillColour(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

inline constexpr int32_t kTextColorDefMax = 256;
inline constexpr int32_t kTextColorNameSize = 60;

struct TextColorDefEntry {
    int32_t number = 0;
    char name[kTextColorNameSize] = {};
};
static_assert(sizeof(TextColorDefEntry) == 64);

// The colour names of "txtcolor.def", read once at game start-up and kept for
// the whole run.
struct TextColorDefTable {
    int32_t count = 0;
    TextColorDefEntry entries[kTextColorDefMax];
    void Reset() { *this = TextColorDefTable(); }
};
extern TextColorDefTable g_textColorDefTable;

inline constexpr char kTextColorDefFileName[] = "txtcolor.def";
// The most a colour-name file may hold; a longer one is not read.
inline constexpr size_t kMaxTextColorDefFileSize = 1 << 20;

// Scans the file's bytes as pairs of a decimal number and a name separated by
// white space, each filling the next entry, until a pair fails or the table
// is full. Names longer than the field keep their first 59 bytes.
void ParseTextColorDef(const uint8_t* data, size_t size, TextColorDefTable& table);

// The file from the working folder, else from the scenario archive; a missing
// file leaves the table empty. Returns the entries read.
int32_t LoadTextColorTable();

}  // namespace hs
