// The image-map choice as it is kept: the definition's name and ids, the
// key cursor, what the player decided, and the id mask while loaded, with its
// one reset and the field-by-field form slot saves give it (the mask's two
// run-time references are written as 0 and ignored on read).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"
#include "platform/slot_loaders.h"

namespace hs {

inline constexpr int kImageMapIds = 255;
inline constexpr int kImageMapGridRows = 25;
inline constexpr int kImageMapGridColumns = 16;
inline constexpr int kImageMapNameBytes = 18;      // tblName: 17 characters and the terminator
inline constexpr int kImageMapMaskNameBytes = 13;  // the definition's mask base name
inline constexpr size_t kImageMapFileSize = 1437;  // the ".tbl" file

struct ImageMapState {
    int32_t loaded = 0;
    char tblName[kImageMapNameBytes] = {};
    int16_t decidedId = 0;  // 1 click or decide key, -1 cancel, 2..5 pad buttons, 0 none
    int16_t hoveredId = 0;
    int32_t tblWord = 0;    // the definition's first word, kept and not used
    int32_t maskWidth = 0;
    int32_t maskHeight = 0;
    int32_t cursorColumn = 0;  // 0..15
    int32_t cursorRow = 0;     // 0..24
    int32_t idVariable[kImageMapIds] = {};  // entry i - 1: the variable enabling id i
    uint8_t keyGrid[kImageMapGridRows][kImageMapGridColumns] = {};
    MaskPlane mask;  // the id mask while loaded
    // Nothing loaded, the mask freed.
    void Reset() { *this = ImageMapState{}; }
};
extern ImageMapState g_imageMap;

// Slot saves: the record, 1,476 bytes. Reading refuses a cursor off the grid
// and brings the name into its field; the mask is not loaded (the script's
// image map reloads it).
void Sync(RecordSync& io, ImageMapState& state);

}  // namespace hs
