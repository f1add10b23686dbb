/*
 * Turns small data files into tables and answers lookups on them. The loaders read a whole file
 * into memory and hand the bytes to a parser, which checks lengths before it copies; when tips or
 * pan data cannot be loaded, the caller gets an empty table. A voice's pan comes from matching the
 * pictures on visible layers against the pan records, then scaling the layer's distance from the
 * record's reference point. Packed files are decoded into a buffer the caller supplies.
 */
#include "platform/small_data.h"

#include "host/ascii.h"
#include "host/bytes.h"
#include "host/paths.h"
#include "platform/archive.h"
#include "platform/lzss.h"
#include "platform/settings.h"
#include "platform/yip.h"

#include <algorithm>
#include <cmath>

namespace hs {
namespace {

bool ReadInstallFile(const char* fileName, std::vector<uint8_t>& out) {
    ArchiveFile f = OpenLooseFile(JoinEnginePath(g_settings.InstallDir, fileName));
    if (!f.stream) return false;
    bool ok = ReadArchiveMember(f, out, size_t(1) << 28);
    CloseArchiveFile(f);
    return ok;
}

// The terminator test stops a name shorter than the prefix before anything past its end is read;
// an empty prefix matches any name.
bool StartsWithNoCase(const char* s, const std::string& prefix) {
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (!s[i] || AsciiUpper(s[i]) != AsciiUpper(prefix[i])) return false;
    }
    return true;
}

}  // namespace

// ---- tips.dat --------------------------------------------------------------

bool ParseTipsData(const uint8_t* data, size_t size, TipsData& out) {
    // Emptied first and filled only at the very end, so a failure leaves no half-read table.
    out = TipsData{};
    if (!data || size < 4) return false;
    // The last four bytes give the length n of the text at the start; the tables lie between. With
    // size 104 and n 60 they start at byte 60 and must end by byte 100.
    const uint32_t n = LoadU32(data + size - 4);
    if (n > size - 4) return false;
    ByteReader r(data, size - 4);
    r.seek(n);
    TipsData t;
    for (int tab = 0; tab < kTipsTabCount; ++tab) {
        t.counts[tab] = r.u32();
        // Bounding the count by the bytes left, four per entry, keeps a damaged count from forcing
        // a huge resize.
        if (!r.ok() || t.counts[tab] > r.remaining() / 4) return false;
        t.tables[tab].resize(t.counts[tab]);
        for (auto& e : t.tables[tab]) e = r.u32();
    }
    for (auto& v : t.entryOffset) v = r.u32();
    for (auto& v : t.pageCount) v = r.u32();
    if (!r.ok()) return false;
    t.blob.assign(data, data + n);
    // Terminates a last string the file left open; blobSize does not count this byte.
    t.blob.push_back('\0');
    t.blobSize = n;
    out = std::move(t);
    return true;
}

TipsData LoadTipsData() {
    std::vector<uint8_t> bytes;
    TipsData tips;
    if (ReadInstallFile(kTipsFileName, bytes)) ParseTipsData(bytes.data(), bytes.size(), tips);
    return tips;
}

const char* GetTipsString(const TipsData& tips, int tab, int index, int n) {
    if (tab < 0 || tab >= kTipsTabCount || index < 0 || n < 0) return nullptr;
    if (uint32_t(index) >= tips.counts[tab] || size_t(index) >= tips.tables[tab].size()) return nullptr;
    const uint32_t entry = tips.tables[tab][size_t(index)];
    if (entry >= uint32_t(kTipsEntryCount)) return nullptr;
    size_t pos = tips.entryOffset[entry];
    if (pos >= tips.blobSize) return nullptr;
    const char* blob = tips.blob.data();
    // Runs n + 1 times, so the string at the entry's own offset is skipped: with ab, cd, ef stored
    // there, n = 0 gives cd and n = 1 gives ef.
    for (int skip = 0; skip <= n; ++skip) {
        while (pos < tips.blobSize && blob[pos]) ++pos;
        ++pos;  // past the NUL
        if (pos >= tips.blobSize) return nullptr;
    }
    return blob + pos;
}

// Searches in tab order, so an entry listed twice gives its first place; without a match both
// outputs become -1.
bool FindTipsKey(const TipsData& tips, uint32_t entry, int* tab, int* index) {
    for (int t = 0; t < kTipsTabCount; ++t) {
        const auto& table = tips.tables[t];
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i] == entry) {
                if (tab) *tab = t;
                if (index) *index = int(i);
                return true;
            }
        }
    }
    if (tab) *tab = -1;
    if (index) *index = -1;
    return false;
}

// ---- pan.dat ---------------------------------------------------------------

bool ParsePanTable(const uint8_t* data, size_t size, PanTable& out) {
    out = PanTable{};
    if (!data || size < 4) return false;
    ByteReader r(data, size);
    const uint32_t count = r.u32();
    if (count > r.remaining() / kPanRecordSize) return false;
    PanTable t;
    t.count = count;
    t.records.resize(count);
    for (auto& rec : t.records) {
        rec.referenceX = r.i32();
        rec.imageName = r.fixedString(13);
        rec.voicePrefix = r.fixedString(15);
    }
    if (!r.ok()) return false;
    out = std::move(t);
    return true;
}

PanTable LoadPanTable() {
    std::vector<uint8_t> bytes;
    PanTable table;
    if (ReadInstallFile(kPanFileName, bytes)) ParsePanTable(bytes.data(), bytes.size(), table);
    return table;
}

int32_t GetLayerPan(const PanLayer& layer, int32_t referenceX) {
    const int64_t half = (int64_t(layer.srcRight) - int64_t(layer.srcLeft)) / 2;
    // A source 800 wide gives half 400 and divisor 800, so a layer 200 right of the reference pans
    // 250.
    const double denom = double(half + 400);
    const double v = double(int64_t(layer.destLeft) - int64_t(referenceX)) / denom * 1000.0;
    // Only 0 / 0 ends up here; any other division by zero gives an infinity, which the clamp turns
    // into full pan.
    if (std::isnan(v)) return 0;
    return int32_t(std::trunc(std::clamp(v, -1000.0, 1000.0)));
}

int32_t GetVoicePan(const PanTable& table, const char* voiceName, const PanLayer* layers, size_t layerCount,
                    int32_t* outReferenceX, int32_t* outLayer) {
    if (!voiceName || !layers) return kNoVoicePan;
    // Layer 0 is never tried, and the lowest matching layer wins.
    for (size_t l = 1; l <= 6 && l < layerCount; ++l) {
        const PanLayer& layer = layers[l];
        if (!layer.visible) continue;
        // Only the first record of a picture counts.
        auto it = std::find_if(table.records.begin(), table.records.end(),
                               [&](const PanRecord& r) { return AsciiEqualNoCase(r.imageName, layer.pictureName); });
        if (it == table.records.end() || !StartsWithNoCase(voiceName, it->voicePrefix)) continue;
        if (outReferenceX) *outReferenceX = it->referenceX;
        if (outLayer) *outLayer = int32_t(l);
        return GetLayerPan(layer, it->referenceX);
    }
    return kNoVoicePan;
}

// ---- .fil ------------------------------------------------------------------

int ParsePackedFile(const uint8_t* data, size_t size, uint8_t* dest, size_t destSize, uint32_t* width,
                    uint32_t* height, size_t* produced) {
    if (produced) *produced = 0;
    if (!data || size < kPackedFileHeaderSize || !dest) return 0;
    const uint32_t w = LoadU32(data), h = LoadU32(data + 4), packed = LoadU32(data + 8);
    if (packed > size - kPackedFileHeaderSize) return 0;
    size_t got = 0;
    const ptrdiff_t r = DecodeLzss(data + kPackedFileHeaderSize, packed, dest, destSize, &got);
    // Reported before the failure check, whereas width and height change only on success.
    if (produced) *produced = got;
    if (r < 0) return 0;
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

// The packed length is not checked, so success here does not promise that LoadPackedFile succeeds.
int LoadPackedFileHeader(const char* name, const char* archive, uint32_t* width, uint32_t* height) {
    std::vector<uint8_t> bytes;
    if (!ReadDataMember(archive, name, bytes) || bytes.size() < kPackedFileHeaderSize) return 0;
    if (width) *width = LoadU32(bytes.data());
    if (height) *height = LoadU32(bytes.data() + 4);
    return 1;
}

int LoadPackedFile(const char* name, const char* archive, uint8_t* dest, size_t destSize, uint32_t* width,
                   uint32_t* height, size_t* produced) {
    std::vector<uint8_t> bytes;
    if (produced) *produced = 0;
    if (!ReadDataMember(archive, name, bytes)) return 0;
    return ParsePackedFile(bytes.data(), bytes.size(), dest, destSize, width, height, produced);
}

}  // namespace hs
