// The image-map choice: a picture whose regions the player points at with
// the mouse or walks with the cursor keys. An 8-bit id mask at the screen's
// top-left gives each pixel's region id (1..255); a ".tbl" definition names
// the mask, the script variable that enables each id, and a 25 x 16 grid of
// ids for the cursor keys. The script polls `decidedId`.
#pragma once

#include "host/bytes.h"
#include "platform/slot_loaders.h"
#include "state/image_map.h"

#include <cstddef>
#include <cstdint>

namespace hs {

// What a ".tbl" file holds.
struct ImageMapDefinition {
    int32_t tblWord = 0;
    char maskName[kImageMapMaskNameBytes] = {};  // always terminated
    int32_t idVariable[kImageMapIds] = {};
    uint8_t keyGrid[kImageMapGridRows][kImageMapGridColumns] = {};
};
// Reads a definition; false (with `error` worded) when the file is shorter
// than the format or names no usable mask.
bool ParseImageMapDefinition(const uint8_t* data, size_t size, ImageMapDefinition& out, const char** error = nullptr);
// The file bytes of a definition (the writer of tools and tests).
void WriteImageMapDefinition(const ImageMapDefinition& definition, ByteWriter& out);

// Loads the definition `file` (at most 17 characters) from `archive`, or as
// a loose file when the archive is null or empty, then its id mask
// "<mask name>.msk" through the picture-archive choice. Any earlier map is
// unloaded first. Of a mask larger than the 800 x 600 screen only the part on
// the screen is kept (maskWidth and maskHeight are its size). 1 loaded; 0 when
// a file is missing or damaged or the mask is not 8 bits deep (the state is
// then empty).
int32_t LoadImageMap(const char* file, const char* archive);
void UnloadImageMap();

// An id counts when the variable its entry names is nonzero; ids whose entry
// names no script variable never count.
bool IsImageMapIdEnabled(int32_t id);
// The enabled id under game point (x, y), else 0.
int32_t HitTestImageMap(int32_t x, int32_t y);
// The first enabled id of the key grid, row by row; the key cursor goes
// there (to 0, 0 and result 0 when there is none).
int32_t FindFirstImageMapId();

enum class ImageMapDirection { kUp, kLeft, kDown, kRight };
// The id the key cursor moves to (the caller stores it in `hoveredId`).
int32_t MoveImageMapCursor(ImageMapDirection direction);

// After a slot save's record came back: a loaded map's definition and mask
// are read again from its name; the player's cursor and ids stay. False when
// they cannot be (the map is then unloaded).
bool ReloadImageMap();

}  // namespace hs
