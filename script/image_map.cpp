/*
 * Finds the picture area under a point or next in a key direction, from a mask whose bytes are
 * area ids and a grid of the same ids. LoadImageMap parses a definition, loads the mask it names
 * and fills in mask and grid only after both succeed; hit tests and cursor moves then read that
 * state. Both pass ids through IsImageMapIdEnabled, so script variables switch areas on and off
 * without a reload.
 */
#include "script/image_map.h"

#include "host/paths.h"
#include "platform/archive.h"
#include "platform/screen_size.h"
#include "platform/slot_numbers.h"
#include "platform/yip.h"
#include "script/script_operands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace hs {

namespace {

void SetError(const char** error, const char* text) {
    if (error) *error = text;
}

// The hovered id does not count, so an area spread over several cells is left in one step: from id
// 3 in columns 1 and 2, right skips column 2.
bool CandidateAt(const ImageMapState& s, int32_t row, int32_t column) {
    const int32_t id = s.keyGrid[row][column];
    return id != 0 && id != s.hoveredId && IsImageMapIdEnabled(id);
}

int32_t MoveTo(ImageMapState& s, int32_t row, int32_t column) {
    s.cursorRow = row;
    s.cursorColumn = column;
    return s.keyGrid[row][column];
}

// The mask lies at the screen's top-left and is only ever asked about screen
// points: of a larger one the part on the screen is kept.
bool KeepOnScreenPart(MaskPlane& mask) {
    const int32_t w = std::min(mask.width, kScreenW);
    const int32_t h = std::min(mask.height, kScreenH);
    if (w == mask.width && h == mask.height) return true;
    MaskPlane part;
    if (!MakeMaskPlane(w, h, part)) return false;
    // Row by row, as the strides may differ: row 2 of a 1000-wide mask starts at byte 2000, but at
    // 1600 in the 800-wide part.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(part.plane + size_t(y) * size_t(w), mask.plane + size_t(y) * size_t(mask.width), size_t(w));
    mask = std::move(part);
    return true;
}

}  // namespace

bool ParseImageMapDefinition(const uint8_t* data, size_t size, ImageMapDefinition& out, const char** error) {
    if (!data || size < kImageMapFileSize) {
        SetError(error, "the definition is shorter than its 1437 bytes");
        return false;
    }
    // Filled locally, so out stays untouched on failure. The read order is the file's layout, and
    // WriteImageMapDefinition must keep to it.
    ImageMapDefinition d;
    ByteReader in(data, size);
    d.tblWord = in.i32();
    // The name field need not hold its terminator; the mask name ends with it.
    in.fixedName(d.maskName, kImageMapMaskNameBytes);
    for (int32_t& v : d.idVariable) v = in.i32();
    in.bytes(d.keyGrid, sizeof d.keyGrid);
    if (!in.ok()) {
        SetError(error, "the definition is shorter than its 1437 bytes");
        return false;
    }
    if (d.maskName[0] == 0 || !IsSafeDataName(d.maskName)) {
        SetError(error, "the definition names no usable id mask");
        return false;
    }
    out = d;
    return true;
}

void WriteImageMapDefinition(const ImageMapDefinition& d, ByteWriter& out) {
    out.i32(d.tblWord);
    out.bytes(d.maskName, kImageMapMaskNameBytes);
    for (int32_t v : d.idVariable) out.i32(v);
    out.bytes(d.keyGrid, sizeof d.keyGrid);
}

// The old map goes first, so a failed load leaves none loaded.
int32_t LoadImageMap(const char* file, const char* archive) {
    ImageMapState& s = g_imageMap;
    if (s.loaded) UnloadImageMap();
    // The strict comparison leaves room for the terminator in tblName.
    if (!file || std::strlen(file) >= size_t(kImageMapNameBytes)) return 0;
    std::strcpy(s.tblName, file);

    std::vector<uint8_t> bytes;
    ImageMapDefinition d;
    if (!ReadDataMember(archive && archive[0] ? archive : nullptr, file, bytes, kImageMapFileSize + 4096) ||
        !ParseImageMapDefinition(bytes.data(), bytes.size(), d)) {
        s.Reset();
        return 0;
    }
    // Size and pixels come from the one member the picture-archive choice
    // names, so the plane always holds what the hit test reads.
    const std::string maskFile = std::string(d.maskName) + ".msk";
    MaskPlane mask;
    if (!LoadMaskPlane(1, FindPictureArchive(maskFile.c_str()), maskFile.c_str(), &mask) ||
        !KeepOnScreenPart(mask)) {
        s.Reset();
        return 0;
    }
    s.tblWord = d.tblWord;
    std::memcpy(s.idVariable, d.idVariable, sizeof s.idVariable);
    std::memcpy(s.keyGrid, d.keyGrid, sizeof s.keyGrid);
    // The sizes are read before the move, which may empty the local mask.
    s.maskWidth = mask.width;
    s.maskHeight = mask.height;
    s.mask = std::move(mask);
    s.loaded = 1;
    return 1;
}

void UnloadImageMap() { g_imageMap.Reset(); }

// Ids count from 1: id 5 reads idVariable[4], and the script variable of that number must be
// nonzero. A variable number out of range leaves the id off.
bool IsImageMapIdEnabled(int32_t id) {
    if (id < 1 || id > kImageMapIds) return false;
    const int32_t variable = g_imageMap.idVariable[id - 1];
    if (variable < 0 || variable >= kScriptVariableCount) return false;
    return g_scriptVariables.values[variable] != 0;
}

int32_t HitTestImageMap(int32_t x, int32_t y) {
    const ImageMapState& s = g_imageMap;
    if (!s.mask || x < 0 || y < 0 || x >= s.mask.width || y >= s.mask.height) return 0;
    // Rows lie end to end: in an 800-wide mask, point (10, 2) is byte 1610.
    const int32_t id = s.mask.plane[size_t(y) * size_t(s.mask.width) + size_t(x)];
    return id != 0 && IsImageMapIdEnabled(id) ? id : 0;
}

int32_t FindFirstImageMapId() {
    ImageMapState& s = g_imageMap;
    for (int32_t row = 0; row < kImageMapGridRows; ++row)
        for (int32_t column = 0; column < kImageMapGridColumns; ++column)
            if (IsImageMapIdEnabled(s.keyGrid[row][column])) return MoveTo(s, row, column);
    s.cursorRow = 0;
    s.cursorColumn = 0;
    return 0;
}

// Looks straight along the row or column first, then through the rows beyond; with nothing
// hovered, any direction picks the first enabled id.
int32_t MoveImageMapCursor(ImageMapDirection direction) {
    ImageMapState& s = g_imageMap;
    if (s.hoveredId == 0) return FindFirstImageMapId();
    const int32_t row = s.cursorRow, column = s.cursorColumn;
    switch (direction) {
    case ImageMapDirection::kUp:
        for (int32_t r = row - 1; r >= 0; --r)
            if (CandidateAt(s, r, column)) return MoveTo(s, r, column);
        break;
    case ImageMapDirection::kLeft:
        for (int32_t c = column - 1; c >= 0; --c)
            if (CandidateAt(s, row, c)) return MoveTo(s, row, c);
        break;
    case ImageMapDirection::kDown:
        for (int32_t r = row + 1; r < kImageMapGridRows; ++r)
            if (CandidateAt(s, r, column)) return MoveTo(s, r, column);
        break;
    case ImageMapDirection::kRight:
        for (int32_t c = column + 1; c < kImageMapGridColumns; ++c)
            if (CandidateAt(s, row, c)) return MoveTo(s, row, c);
        break;
    }
    // Up and left try the rows above, nearest first, each from its left end; down and right try
    // the rows below, each from its right end. Right from row 1 thus continues at the last column
    // of row 2.
    if (direction == ImageMapDirection::kUp || direction == ImageMapDirection::kLeft) {
        for (int32_t r = row - 1; r >= 0; --r)
            for (int32_t c = 0; c < kImageMapGridColumns; ++c)
                if (CandidateAt(s, r, c)) return MoveTo(s, r, c);
    } else {
        for (int32_t r = row + 1; r < kImageMapGridRows; ++r)
            for (int32_t c = kImageMapGridColumns - 1; c >= 0; --c)
                if (CandidateAt(s, r, c)) return MoveTo(s, r, c);
    }
    // With no candidate the cursor stays, and its cell's id comes back without an enabled check.
    return s.keyGrid[row][column];
}

bool ReloadImageMap() {
    ImageMapState& s = g_imageMap;
    if (!s.loaded) {
        s.Reset();
        return true;
    }
    // A local copy is needed because LoadImageMap resets the state holding tblName before it reads
    // its argument.
    char name[kImageMapNameBytes];
    std::memcpy(name, s.tblName, sizeof name);
    // Loading resets the selection too, so it is saved here and put back only after success.
    const int16_t decided = s.decidedId, hovered = s.hoveredId;
    const int32_t row = s.cursorRow, column = s.cursorColumn;
    if (!LoadImageMap(name, FindPictureArchive(name))) return false;
    s.decidedId = decided;
    s.hoveredId = hovered;
    s.cursorRow = row;
    s.cursorColumn = column;
    return true;
}

}  // namespace hs
