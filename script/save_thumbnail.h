// The small picture of the screen that a save carries in front of its
// records, as a one-frame image container the ordinary image reader reads.
#pragma once

#include <cstdint>
#include <vector>

namespace hs {

// A thumbnail waiting to be written by the next save: three planes of
// 100 x 75 bytes, blue, green, red.
struct SaveThumbnail {
    std::vector<uint8_t> planes;
    int32_t captured = 0;
};
extern SaveThumbnail g_saveThumbnail;

// Composes the screen with the background's censor mask, captures it into
// g_saveThumbnail and composes it again as it was (a system screen up over
// the game is drawn again on the next frame). A failed capture leaves
// nothing held, and the save goes without a picture.
void CaptureSaveThumbnail();
void FreeSaveThumbnail();

// The container of the held planes: header, frame record and packed body.
// Empty when nothing is held.
std::vector<uint8_t> EncodeSaveThumbnail(const SaveThumbnail& thumbnail);

}  // namespace hs
