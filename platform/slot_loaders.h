// Pictures of the image container into surface slots, and masks into 8-bit
// planes; each loaded slot records how to load it again after a device loss.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/surface_slots.h"
#include "platform/yip.h"

namespace hs {

// Frame `frame` (from 1) of `file` into `slot`, made at the frame's size, in
// colour tone `tone`; an archive of null or "" reads a loose file. The slot's
// colour key becomes the picture's top-left colour. 1 loaded, 0 failed; an
// odd width fails after the slot was made (and then names no file to reload).
int32_t LoadImageToSlot(const char* file, int32_t slot, int32_t frame, const char* archive, int32_t tone);
// The same in tone 0 for any width; on success also the frame's record and
// the container's bit depth.
int32_t LoadImageToSlotWithInfo(const char* file, int32_t slot, int32_t frame, YipFrame* outRecord,
                                int32_t* outBitDepth, const char* archive);
// The same picture as LoadImageToSlotWithInfo makes of it, into a surface of
// its own outside the slots, with the slot record that would reload it in
// `source`; null when the file is missing or damaged or memory ran short.
std::unique_ptr<Surface> LoadImageToSurface(const char* file, int32_t frame, const char* archive, YipFrame* outRecord,
                                            SlotSource& source);
// Frame 1, then frame k + 2 drawn over it at its own position for each set
// bit k of `frameMask` (pure green left out where the frame's keyFlag is set).
int32_t LoadImageFramesToSlot(int32_t slot, uint32_t frameMask, const char* archive, const char* file,
                              int32_t tone);

// An 8-bit plane, one byte a pixel, rows of `width` bytes, in a block of
// width * height + 7 bytes used from its first 8-byte aligned address.
struct MaskPlane {
    std::unique_ptr<uint8_t[]> block;
    uint8_t* plane = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    explicit operator bool() const { return plane != nullptr; }
};
// Makes a zeroed plane of that size; false (and an empty plane) for a bad size.
bool MakeMaskPlane(int32_t width, int32_t height, MaskPlane& out);
// True when `mask` covers the picture in `slot` pixel for pixel: the blends
// read a mask laid out like its picture, so any other would be read past its end.
bool MaskFits(const MaskPlane& mask, int32_t slot);

// The mask plane of frame `frame` of an 8-bit container (never a PNG) in the
// mask tone of `tone`. 1 / 0; on failure `out` is left empty.
int32_t LoadMaskPlane(int32_t frame, const char* archive, const char* file, MaskPlane* out, int32_t tone = 0);

// A zeroed block of `size` bytes starting at a 16-byte aligned address; the
// owner keeps `raw`. A failed allocation leaves size 0.
struct AlignedBuffer {
    int32_t size = 0;
    std::unique_ptr<uint8_t[]> raw;
    uint8_t* aligned = nullptr;
};
AlignedBuffer& InitAlignedBuffer(AlignedBuffer& buffer, int32_t size);

// The system pictures game start-up loads (frame 1, tone 0) and their slots,
// in start-up order, and the masks it loads into planes.
struct SystemPicture {
    const char* name;
    int32_t slot;
};
inline constexpr SystemPicture kSystemPictures[] = {
    {"clkwait.yip", 2046}, {"snow.yip", 2045},     {"rain.yip", 2043},     {"rain2.yip", 2044},
    {"rain3.yip", 2001},   {"sun.yip", 2007},      {"sakura_l.yip", 1997}, {"sakura_m.yip", 1998},
    {"sakura_s.yip", 1999}, {"light.yip", 2004},   {"novel.yip", 2014},    {"tdfilt.yip", 2029},
    {"new.yip", 2027},     {"chatns.yip", 1982},   {"chatwnd.yip", 1983},
};
inline constexpr const char* kSystemMasks[] = {
    "SaveEf.msk", "snow.msk", "rain.msk", "rain3.msk", "sun.msk", "sakura_l.msk", "sakura_m.msk",
    "sakura_s.msk", "novel.msk", "tdfilt.msk", "clkwait.msk", "new.msk", "fog.msk", "chatwnd.msk",
};
// Frame 1 of a picture, tone 0, from the archive the picture-archive choice
// names for it. 1 / 0.
int32_t LoadSystemPicture(const char* name, int32_t slot);
// Frame 1 of a mask from the archive the picture-archive choice names. 1 / 0.
int32_t LoadSystemMask(const char* name, MaskPlane* out);

// Reloads a slot from its record (kind 0 as LoadImageToSlot, but without its
// odd-width refusal; kind 1 LoadImageFramesToSlot; in the recorded tone). 1 / 0.
int32_t ReloadSlotFromSource(int32_t slot, const SlotSource& source);

}  // namespace hs
