/*
 * Holds the palette that turns a colour index into drawing colours, and fills a table of numbered
 * colour names from a text file. Loading tries a loose file first and turns to the script archive
 * only when that one does not open. The bytes then go to the parser, which empties the table
 * before it scans, so nothing of an earlier load remains.
 */
#include "text/text_colors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/archive_names.h"

namespace hs {

const TextColorEntry TextColorPalette[16] = {
    {0x14274B, 0x14274B, 0xFFFFFF, 0xFFFFFF}, {0x20408F, 0x204086, 0x000000, 0xFFFFFF},
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {0x9696C8, 0xC8FFFF, 0x808080, 0xFFFFFF},
    {0x50FF50, 0x50FF50, 0x008080, 0xFFFFFF}, {0x7070FF, 0x7070FF, 0x503080, 0xFF87A3},
    {0x70FF70, 0x70FF70, 0x0C9678, 0x409AFF}, {0xB0FFB0, 0xB0FFB0, 0x057A00, 0xFFA700},
    {0xFF0000, 0xFF0000, 0x800080, 0xFFC8C8}, {0xFF4040, 0xFF4040, 0x874287, 0xEB90EB},
    {0xFF5050, 0xFF5050, 0x8080C0, 0x080808}, {0x00F5A4, 0x00F5A4, 0x808000, 0xFFFF40},
    {0xFFFFFF, 0xFFFFFF, 0x841E1E, 0xF77C88}, {0xFFFFB0, 0xFFFFB0, 0x4B2714, 0x00FFA4},
    {0x611830, 0x611830, 0xFFFFFF, 0xFFC800}, {0xFFFFFF, 0xFFFFFF, 0x4B2714, 0xFFFFFF},
};

const TextColorEntry& GetTextColor(int32_t index) {
    return TextColorPalette[index >= 0 && index < 16 ? index : 0];
}

TextColorDefTable g_textColorDefTable;

namespace {

bool IsSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void ParseTextColorDef(const uint8_t* data, size_t size, TextColorDefTable& table) {
    table.Reset();
    if (!data) return;
    size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < size && IsSpace(data[pos])) ++pos;
    };
    while (table.count < kTextColorDefMax) {
        // "%d": optional sign, then at least one digit.
        skipSpace();
        size_t p = pos;
        bool negative = false;
        if (p < size && (data[p] == '+' || data[p] == '-')) negative = data[p++] == '-';
        if (p >= size || data[p] < '0' || data[p] > '9') return;
        int64_t value = 0;
        while (p < size && data[p] >= '0' && data[p] <= '9') {
            // The cap at 2^32 keeps the multiplication from overflowing however many digits
            // follow, yet lies outside int32_t, so the clamp below still saturates: 99999999999
            // stops at 4294967296 and is stored as 2147483647.
            value = std::min<int64_t>(value * 10 + (data[p] - '0'), int64_t(1) << 32);
            ++p;
        }
        // The space before the name may be empty: "12abc" gives number 12 and name "abc".
        pos = p;
        // " %s": a token of anything but white space (a NUL ends the text).
        skipSpace();
        if (pos >= size || data[pos] == 0) return;
        TextColorDefEntry& e = table.entries[table.count];
        e.number = int32_t(std::clamp<int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
        size_t n = 0;
        while (pos < size && data[pos] != 0 && !IsSpace(data[pos])) {
            // Bytes past the 59th are dropped but still consumed, or the tail of a long name would
            // be scanned as the next number. The reset has already zeroed the byte that ends the
            // name.
            if (n < kTextColorNameSize - 1) e.name[n++] = char(data[pos]);
            ++pos;
        }
        ++table.count;
    }
}

int32_t LoadTextColorTable() {
    std::vector<uint8_t> bytes;
    bool found = false;
    ArchiveFile loose = OpenArchiveFile(nullptr, kTextColorDefFileName, nullptr);
    if (loose.stream) {
        found = ReadArchiveMember(loose, bytes, kMaxTextColorDefFileSize);
        CloseArchiveFile(loose);
    } else {
        int32_t size = 0;
        if (std::FILE* f = OpenArchiveMember(kScriptArchive, kTextColorDefFileName, &size, 1)) {
            if (size >= 0 && size_t(size) <= kMaxTextColorDefFileSize) {
                bytes.resize(size_t(size));
                found = size == 0 || std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
            }
            std::fclose(f);
        }
    }
    // A short read leaves bytes behind; dropping them gives an empty table instead of a partly
    // filled one.
    if (!found) bytes.clear();
    ParseTextColorDef(bytes.data(), bytes.size(), g_textColorDefTable);
    return g_textColorDefTable.count;
}

}  // namespace hs
