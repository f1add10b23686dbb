// The engine's image container ("YIPF" pictures and masks, "YAPF" pictures
// with alpha): frame records, the frame readers, the colour-tone modes, the
// open-container decoder for textures and the PNG that replaces frame 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/overwritten_bytes.h"

namespace hs {

constexpr uint32_t kYipfTag = 0x46504959u;  // "YIPF" read as a little-endian u32
constexpr uint32_t kYapfTag = 0x46504159u;  // "YAPF"
constexpr size_t kYipHeaderSize = 8;
constexpr size_t kYipFrameRecordSize = 24;
constexpr size_t kYipPaletteSize = 1024;
// Frames larger than this are refused as corrupt: no picture of the game
// comes near it, and it keeps every plane size well inside size_t and int32.
constexpr int32_t kYipMaxSide = 16384;
constexpr int64_t kYipMaxPixels = int64_t(1) << 26;

struct YipFrame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;  // where this frame is laid over frame 1 (frames 2 and later)
    int32_t y = 0;
    uint32_t keyFlag = 0;  // non-zero: pure green is left out when laid over frame 1
    uint32_t packedSize = 0;
};

// The header and frame table of a container held in memory, checked against
// the bytes: `dataOffset[i]` (where frame i's palette or body starts) is
// known. Only frames whose data lies wholly inside the bytes count
// (`readableFrames`); a damaged record spoils only its own frame
// (FrameReadable), the frames around it read as usual.
struct YipLayout {
    uint32_t tag = 0;
    uint16_t frameCount = 0;
    uint16_t bitDepth = 0;
    std::vector<YipFrame> frames;
    std::vector<uint64_t> dataOffset;
    size_t readableFrames = 0;
    // True for "YIPF" with bitDepth 8, the only kind whose frames carry a palette.
    bool hasPalette() const { return tag == kYipfTag && bitDepth == 8; }
    // Planes in a decoded body: 1 (8-bit), 3 ("YIPF" 24-bit) or 4 ("YAPF").
    int planeCount() const { return tag == kYapfTag ? 4 : (bitDepth == 8 ? 1 : 3); }
    // True when frame i's data lies inside the bytes, its size is sane and its
    // packed body is long enough to decode to its planes: only then is memory
    // set aside for it.
    bool FrameReadable(size_t i) const;
};

// Parses the header and frame table. `headerBytes` may hold only the start of
// the member (at least the header and the table); `memberSize` is the whole
// member's length, against which the frame data are checked. False for a
// short header, an unknown tag or a table past the member.
bool ParseYipLayout(const uint8_t* headerBytes, size_t headerLen, uint64_t memberSize,
                    YipLayout& out);

// True when 0 < width, height <= kYipMaxSide and width * height <= kYipMaxPixels.
bool YipFrameSizeOk(int32_t width, int32_t height);

// Decodes one frame's LZSS body (frame index from 0) from the member bytes
// `data` into `planes` (resized to width * height * planeCount). `palette`, when
// given and the container has palettes, receives the frame's 1,024 bytes.
// False when the frame is unreadable, the body is short or memory runs out.
bool DecodeYipBody(const uint8_t* data, size_t size, const YipLayout& layout, size_t index,
                   std::vector<uint8_t>& planes, uint8_t* palette = nullptr);

// ---- Colour tones ----------------------------------------------------------

// Gamma on each of the three planes (blue, green, red: width * height bytes
// each), then a brightness added to all three and clamped to 0..255.
void ApplyPlaneGamma(int width, int height, int redGamma, int greenGamma, int blueGamma,
                     int brightness, uint8_t* planes);
// One byte through a gamma value: trunc(255 * (v / 255) ^ (0.5 ^ (g / 100))).
uint8_t GammaByte(uint8_t v, int gamma);
// The picture tone modes 0..20 (any other: unchanged).
void ApplyPictureTone(int tone, int width, int height, uint8_t* planes);
// The mask tones: modes 9..13 and 17 dim, every other mode leaves the mask.
void ApplyMaskTone(int tone, size_t count, uint8_t* mask);

// ---- File-level readers (frame numbers from 1) -----------------------------
// `archive` null or empty: `name` is a loose file below the working folder.
// Otherwise the member is opened with the install-folder flag (InstallType != 0).
// Running out of memory is a failed read like any other, never the end of the
// program: a damaged picture leaves its slot empty.

// Reads a whole member (or loose file) the way these readers open it; the
// packed-file reader shares it. False when missing or longer than maxSize.
bool ReadDataMember(const char* archive, const char* name, std::vector<uint8_t>& out,
                    size_t maxSize = size_t(1) << 30);
// The first `count` bytes of a member (or loose file), or all of a shorter
// one: for readers that take a file value by value and leave what follows
// unread. False when missing.
bool ReadDataMemberStart(const char* archive, const char* name, std::vector<uint8_t>& out, size_t count);

// Whether a member (or loose file) opens the way these readers open it; a
// picture's PNG stand-in in the same archive counts for the picture.
bool DataMemberFound(const char* archive, const char* name);

int GetYipFrameCount(const char* archive, const char* name);
// Fills `out` and the container's bit depth. For frame 1 of an archive member
// with noPng 0, a usable "<stem>.png" in the same archive answers instead.
// A frame that cannot be read (YipLayout::FrameReadable) fails.
int GetYipFrameInfo(const char* name, const char* archive, YipFrame* out, int* outBitDepth,
                    int frame, int noPng);
// Fills `planes` (blue, green, red; width * height bytes each) with the frame,
// then applies the tone. `planesSize` is the buffer's size in bytes: a frame
// that does not fit fails without writing past it.
int LoadYipImage(const char* name, YipFrame* out, const char* archive, uint8_t* planes,
                 size_t planesSize, int frame, int tone);
// Fills `mask` (width * height bytes) with the mask plane of an 8-bit container,
// then applies the mask tone. Never looks for a PNG. The plane is unpacked
// straight into `mask`: after a failure it may hold part of one.
int LoadYipMask(const char* name, const char* archive, YipFrame* out, uint8_t* mask,
                size_t maskSize, int frame, int tone);

// Convenience for callers that want the buffer made to measure: the frame's
// record and its three planes, tone applied. Empty planes on failure.
struct YipPicture {
    YipFrame frame;
    int bitDepth = 0;
    std::vector<uint8_t> planes;
};
bool LoadYipPicture(const char* name, const char* archive, int frame, int tone, YipPicture& out);
// The same for a loader that passes the planes on at once: the buffer is
// not cleared before the frame is unpacked into it.
struct YipPlanes {
    YipFrame frame;
    int bitDepth = 0;
    OverwrittenBytes planes;
};
bool LoadYipPlanes(const char* name, const char* archive, int frame, int tone, YipPlanes& out);

// ---- Open-container interface (frame indexes from 0) -----------------------

struct YipRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct YipFile {
    // 0 ok, -1 no file, -2 no memory, -3 tag neither "YIPF" nor "YAPF",
    // -4 a frame table that runs past the file.
    int32_t error = -1;
    int32_t kind = 0;    // 0 "YAPF"; 1 "YIPF" 24-bit; 2 "YIPF" 8-bit
    uint32_t tag = 0;
    uint16_t frameCount = 0;
    uint16_t bitDepth = 0;
    std::vector<YipFrame> frames;
    uint64_t dataPos = 0;
    // The member's bytes, read once at open.
    std::vector<uint8_t> bytes;
    YipLayout layout;
};

// Opens from the working folder (null folder). A null archive opens a loose file.
YipFile OpenYipFile(const char* archive, const char* name);
// Opens from bytes already in memory (tests, tools).
YipFile OpenYipBytes(std::vector<uint8_t> bytes);
void CloseYipFile(YipFile& file);
// 1 when frame `index` exists and can be read (YipLayout::FrameReadable), else 0.
int GetYipFrameSize(const YipFile& file, int index, int* width, int* height, uint32_t* keyFlag);
// Writes frame `index` into a texture. `masks` are alpha, red, green, blue (all
// non-zero for "YAPF"). `clip` (frame pixels) is narrowed to the frame on all
// four sides and written back; null means the whole frame. `destSize` bounds
// the writes: a region that would not fit fails without writing.
int DecodeYipFrame(const uint32_t masks[4], int index, YipFile& file, void* dest, int pitch,
                   YipRect* clip, int destBitsPerPixel, size_t destSize);

}  // namespace hs
