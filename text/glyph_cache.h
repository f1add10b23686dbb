// The glyph cache: per font face, the coverage bitmaps of the 12 x 24 message
// font in 65,536 slots indexed by the 16-bit character code, with the face's
// metrics. Game start-up creates it, game shutdown destroys it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/font.h"

namespace hs {

inline constexpr int32_t kCachedCellWidth = 12;
inline constexpr int32_t kCachedCellHeight = 24;
inline constexpr int32_t kFaceNameSize = 1024;
inline constexpr int32_t kGlyphSlots = 65536;

struct GlyphEntry {
    std::unique_ptr<uint8_t[]> bitmap;  // null: empty
    GlyphMetrics metrics;
    int32_t pitch = 0;
    // The glyph's outline plane, made on its first outlined drawing: its
    // coverage thickened by one pixel, (width + 2) x (height + 2) bytes.
    std::unique_ptr<uint8_t[]> thickened;
};

struct GlyphCacheFace {
    int32_t metricsValid = 0;
    int32_t cellWidth = kCachedCellWidth;
    int32_t cellHeight = kCachedCellHeight;
    char face[kFaceNameSize] = {};
    FontMetrics textMetrics;
    std::unique_ptr<GlyphEntry[]> glyphs;  // kGlyphSlots
};

class GlyphCache {
public:
    // Adds a record for the face unless one exists; the record, or null when
    // it cannot be made.
    GlyphCacheFace* AddFace(const char* face);
    // The record of that face and cell; null when none (only 12 x 24 exist).
    GlyphCacheFace* FindFace(const char* face, int32_t cellWidth, int32_t cellHeight);
    bool IsGlyphCached(const char* face, int32_t cellWidth, int32_t cellHeight, uint16_t code);
    // The cached glyph (null when not cached) and, with it, the face metrics.
    const GlyphEntry* GetCachedGlyph(const char* face, int32_t cellWidth, int32_t cellHeight, uint16_t code,
                                     FontMetrics* metrics);
    // Stores the glyph in an empty slot of a matching record with the face
    // metrics. False when no record matches or the slot is taken; `bitmap`
    // then still owns its pixels.
    bool CacheGlyph(const char* face, int32_t cellWidth, int32_t cellHeight, uint16_t code, GlyphBitmap& bitmap,
                    const FontMetrics& metrics);
    // The same, into a record already found.
    static bool CacheGlyph(GlyphCacheFace& record, uint16_t code, GlyphBitmap& bitmap, const FontMetrics& metrics);
    // The face metrics once a glyph of the face was cached; false until then.
    bool GetCachedTextMetrics(const char* face, int32_t cellWidth, int32_t cellHeight, FontMetrics& out);
    // Frees every bitmap of every record and forgets the metrics; the
    // records stay (the font changed).
    void Clear();
    size_t FaceCount() const { return faces_.size(); }

private:
    std::vector<std::unique_ptr<GlyphCacheFace>> faces_;
};

// The program's cache; null before start-up and after shutdown.
extern GlyphCache* g_glyphCache;
void CreateGlyphCache();
void DestroyGlyphCache();
// The start-up's face: FontName when UseDefaultFont is on, else the string
// table's face; the settings code adds each face it switches to.
void AddGlyphCacheFace(const char* face);
void AddMessageFaceToGlyphCache();
void ClearGlyphCache();

}  // namespace hs
