// Three small data files: the dictionary texts ("tips.dat"), the voice pan
// table ("pan.dat") and packed weather clip masks (".fil").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hs {

constexpr int kTipsTabCount = 10;
constexpr int kTipsEntryCount = 257;
constexpr const char kTipsFileName[] = "tips.dat";
constexpr const char kPanFileName[] = "pan.dat";

// "tips.dat": text blob of NUL-terminated CP932 strings; ten key tables (u32
// count, then the entry numbers); 257 u32 entry offsets into the blob; 257 u32
// page counts; the blob's length as the file's last u32.
struct TipsData {
    std::vector<char> blob;  // the blob plus one NUL, so every string ends inside it
    size_t blobSize = 0;     // N, without that NUL
    uint32_t counts[kTipsTabCount] = {};
    std::vector<uint32_t> tables[kTipsTabCount];
    uint32_t entryOffset[kTipsEntryCount] = {};
    uint32_t pageCount[kTipsEntryCount] = {};
};

// Checks the whole layout against the bytes: false (and `out` empty) when a
// length, count or table runs past the file.
bool ParseTipsData(const uint8_t* data, size_t size, TipsData& out);
// From "InstallDir\tips.dat"; a missing or corrupt file gives an empty dictionary.
TipsData LoadTipsData();
// The string after the first n + 1 strings of the entry listed at `index` of
// `tab` (n = 0: the first page; the title is string 0). Null when the tab has
// no such position, the entry or offset is out of range, or the walk leaves
// the blob.
const char* GetTipsString(const TipsData& tips, int tab, int index, int n);
// The first tab and position listing `entry`; false with -1, -1 when none does.
bool FindTipsKey(const TipsData& tips, uint32_t entry, int* tab, int* index);

// "pan.dat": u32 count, then 32-byte records.
constexpr size_t kPanRecordSize = 32;
struct PanRecord {
    int32_t referenceX = 0;  // screen x at which the picture's voice sounds from the centre
    std::string imageName;   // char[13] on disk
    std::string voicePrefix; // char[15] on disk
};
struct PanTable {
    uint32_t count = 0;
    std::vector<PanRecord> records;
};
bool ParsePanTable(const uint8_t* data, size_t size, PanTable& out);
// From "InstallDir\pan.dat"; missing or corrupt: count 0.
PanTable LoadPanTable();

// What the pan computation reads of a picture layer.
struct PanLayer {
    bool visible = false;
    std::string pictureName;
    int32_t destLeft = 0;   // the picture's screen x
    int32_t srcLeft = 0;    // the source rectangle spans the picture
    int32_t srcRight = 0;
};
constexpr int32_t kNoVoicePan = 9999;
// Pan -1000..1000 for the first visible layer 1..6 (layers[1]..layers[6] of
// `layerCount`) whose picture's first record has a prefix the voice starts
// with; 9999 when none speaks. Reports the record's referenceX and the layer.
int32_t GetVoicePan(const PanTable& table, const char* voiceName, const PanLayer* layers, size_t layerCount,
                    int32_t* outReferenceX, int32_t* outLayer);
int32_t GetLayerPan(const PanLayer& layer, int32_t referenceX);

// ".fil": u32 width, u32 height, u32 packedSize, then the LZSS body.
constexpr size_t kPackedFileHeaderSize = 12;
// Reads only the header words. 1 / 0.
int LoadPackedFileHeader(const char* name, const char* archive, uint32_t* width, uint32_t* height);
// Decodes the body into `dest` of `destSize` bytes; fails (0) for a missing
// file, a short header, a packed size past the file, a body that stops early
// or would write past `dest`. `produced` receives the bytes decoded.
int LoadPackedFile(const char* name, const char* archive, uint8_t* dest, size_t destSize,
                   uint32_t* width = nullptr, uint32_t* height = nullptr, size_t* produced = nullptr);
// The same over bytes in memory.
int ParsePackedFile(const uint8_t* data, size_t size, uint8_t* dest, size_t destSize, uint32_t* width,
                    uint32_t* height, size_t* produced);

}  // namespace hs
