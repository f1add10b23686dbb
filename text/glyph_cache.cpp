/*
 * Keeps rendered glyph bitmaps per font face so that text need not be rasterised again. A face
 * must be added before its glyphs can be stored, because CacheGlyph fills only existing records;
 * lookups then go by face name, cell size and character code. The free functions manage the one
 * shared instance and do nothing to it while it is null.
 */
#include "text/glyph_cache.h"

#include <cstring>
#include <new>

#include "text/text_render.h"

namespace hs {

GlyphCache* g_glyphCache = nullptr;

namespace {

bool SameFace(const GlyphCacheFace& f, const char* face, int32_t cellWidth, int32_t cellHeight) {
    // Compares no more bytes than AddFace stores, so a name cut to 1023 bytes still matches its
    // record.
    return f.cellWidth == cellWidth && f.cellHeight == cellHeight && face &&
           std::strncmp(f.face, face, kFaceNameSize - 1) == 0;
}

}  // namespace

GlyphCacheFace* GlyphCache::AddFace(const char* face) {
    if (!face) return nullptr;
    if (GlyphCacheFace* f = FindFace(face, kCachedCellWidth, kCachedCellHeight)) return f;
    auto record = std::unique_ptr<GlyphCacheFace>(new (std::nothrow) GlyphCacheFace);
    if (!record) return nullptr;
    record->glyphs.reset(new (std::nothrow) GlyphEntry[kGlyphSlots]);
    if (!record->glyphs) return nullptr;
    // The face array starts zeroed and its last byte is not written, so the name stays terminated.
    std::strncpy(record->face, face, kFaceNameSize - 1);
    // The vector holds pointers, so a record keeps its address when a later face makes the vector
    // grow.
    faces_.push_back(std::move(record));
    return faces_.back().get();
}

GlyphCacheFace* GlyphCache::FindFace(const char* face, int32_t cellWidth, int32_t cellHeight) {
    for (auto& f : faces_)
        if (SameFace(*f, face, cellWidth, cellHeight)) return f.get();
    return nullptr;
}

bool GlyphCache::IsGlyphCached(const char* face, int32_t cellWidth, int32_t cellHeight, uint16_t code) {
    const GlyphCacheFace* f = FindFace(face, cellWidth, cellHeight);
    // A 16-bit code cannot pass the 65,536 slots, so no range check is needed.
    return f && f->glyphs[code].bitmap;
}

const GlyphEntry* GlyphCache::GetCachedGlyph(const char* face, int32_t cellWidth, int32_t cellHeight, uint16_t code,
                                             FontMetrics* metrics) {
    const GlyphCacheFace* f = FindFace(face, cellWidth, cellHeight);
    if (!f || !f->glyphs[code].bitmap) return nullptr;
    if (metrics) *metrics = f->textMetrics;
    return &f->glyphs[code];
}

bool GlyphCache::CacheGlyph(const char* face, int32_t cellWidth, int32_t cellHeight, uint16_t code,
                            GlyphBitmap& bitmap, const FontMetrics& metrics) {
    GlyphCacheFace* f = FindFace(face, cellWidth, cellHeight);
    return f && CacheGlyph(*f, code, bitmap, metrics);
}

bool GlyphCache::CacheGlyph(GlyphCacheFace& f, uint16_t code, GlyphBitmap& bitmap, const FontMetrics& metrics) {
    // The first bitmap stored for a code stays until Clear; the check comes before the move, so a
    // refused bitmap keeps its pixels.
    if (!bitmap.levels || f.glyphs[code].bitmap) return false;
    GlyphEntry& e = f.glyphs[code];
    e.bitmap = std::move(bitmap.levels);
    e.metrics = bitmap.metrics;
    e.pitch = bitmap.pitch;
    // The metrics belong to the whole face, and each stored glyph overwrites them.
    f.textMetrics = metrics;
    f.metricsValid = 1;
    return true;
}

bool GlyphCache::GetCachedTextMetrics(const char* face, int32_t cellWidth, int32_t cellHeight, FontMetrics& out) {
    const GlyphCacheFace* f = FindFace(face, cellWidth, cellHeight);
    if (!f || !f->metricsValid) return false;
    out = f->textMetrics;
    return true;
}

void GlyphCache::Clear() {
    for (auto& f : faces_) {
        // Assigning an empty entry frees the thickened plane along with the bitmap. An entry
        // pointer obtained from GetCachedGlyph stays valid but then shows an empty slot.
        for (int32_t i = 0; i < kGlyphSlots; ++i) f->glyphs[i] = GlyphEntry();
        f->metricsValid = 0;
    }
}

void CreateGlyphCache() {
    if (!g_glyphCache) g_glyphCache = new (std::nothrow) GlyphCache;
}

void DestroyGlyphCache() {
    delete g_glyphCache;
    g_glyphCache = nullptr;
}

void AddGlyphCacheFace(const char* face) {
    if (g_glyphCache) g_glyphCache->AddFace(face);
}

void AddMessageFaceToGlyphCache() {
    AddGlyphCacheFace(DefaultFaceName());
}

void ClearGlyphCache() {
    if (g_glyphCache) g_glyphCache->Clear();
    // Runs even without a cache, since the font service's rendered glyphs are dropped separately.
    CurrentFontService().ClearRenderedGlyphs();
}

}  // namespace hs
