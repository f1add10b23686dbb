/*
 * Builds small binary data files in memory, mostly from line-based text. The text parsers split
 * the source with Lines, skip blank lines and those starting with '#', and stop at the first bad
 * line with its number in the error. Tips and pan sources are first gathered into records and
 * converted to CP932, then handed to a builder that checks limits and writes the bytes; the image
 * map is parsed and written in one function. Clip pictures take another route: ClipBitsFromRgba
 * makes packed rows of the size BuildPackedFile demands. Output is assigned only after every check
 * has passed, so a failure leaves the caller's buffer untouched.
 */
#include "tools/writers/small_data_writer.h"

#include "host/bytes.h"
#include "host/cp932.h"
#include "platform/lzss.h"
#include "script/image_map.h"
#include "tools/writers/source_text.h"

#include <cstring>

#include <sstream>

namespace hs {
namespace {

using source_text::Fail;

// Blank lines are kept, because the parsers count the returned elements to report line numbers.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Sources with CRLF endings would otherwise carry a stray '\r' into the last word, since
        // Trim strips only spaces and tabs.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Only the pair \n is translated. Any other backslash is copied as it stands, so "a\tb" keeps its
// backslash and a lone one at the end survives.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool ParseUnsigned(const std::string& s, unsigned long limit, uint32_t* out) {
    // Nine digits at most keeps std::stoul from overflowing even where unsigned long has 32 bits.
    // The digit test also rejects signs and inner spaces, so stoul cannot throw here.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9) return false;
    unsigned long v = std::stoul(s);
    if (v > limit) return false;
    *out = uint32_t(v);
    return true;
}

}  // namespace

// The layout is the text blob, ten tab lists (a count, then entry numbers), 257 text offsets, 257
// page counts and finally the blob size. As the blob comes first, its size is also the position
// where the tab lists begin.
bool BuildTipsData(const std::vector<TipsSourceEntry>& entries, const std::vector<std::vector<uint32_t>>& tabs,
                   std::vector<uint8_t>* out, std::string* error) {
    if (entries.size() > size_t(kTipsEntryCount)) return Fail(error, "more than 257 entries");
    if (tabs.size() > size_t(kTipsTabCount)) return Fail(error, "more than 10 tabs");
    ByteWriter blob;
    uint32_t offsets[kTipsEntryCount] = {}, pages[kTipsEntryCount] = {};
    for (size_t k = 0; k < entries.size(); ++k) {
        // The offset marks the title; the pages follow it back to back, each ending in a NUL, and
        // are found by walking pages[k] strings. With title "A" and one page "BC", entry 0 has
        // offset 0 and count 1 and takes 5 bytes, so entry 1 starts at 5.
        offsets[k] = uint32_t(blob.size());
        pages[k] = uint32_t(entries[k].pages.size());
        auto put = [&](const std::string& s) {
            blob.bytes(s.data(), s.size());
            blob.u8(0);
        };
        for (char c : entries[k].title)
            if (!c) return Fail(error, "a text holds a NUL");
        put(entries[k].title);
        for (const auto& p : entries[k].pages) put(p);
    }
    // Entries without text point at an empty string of their own.
    for (size_t k = entries.size(); k < size_t(kTipsEntryCount); ++k) {
        offsets[k] = uint32_t(blob.size());
        blob.u8(0);
    }
    ByteWriter w;
    w.bytes(blob.buffer().data(), blob.size());
    for (int t = 0; t < kTipsTabCount; ++t) {
        // A tab missing from the input still gets its count word, 0, so that ten lists are
        // present.
        const std::vector<uint32_t> none;
        const auto& table = size_t(t) < tabs.size() ? tabs[size_t(t)] : none;
        w.u32(uint32_t(table.size()));
        for (uint32_t e : table) {
            if (e >= uint32_t(kTipsEntryCount)) return Fail(error, "a tab lists an entry above 256");
            w.u32(e);
        }
    }
    for (uint32_t v : offsets) w.u32(v);
    for (uint32_t v : pages) w.u32(v);
    w.u32(uint32_t(blob.size()));
    *out = std::move(w.buffer());
    return true;
}

bool TipsFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    std::vector<TipsSourceEntry> entries;
    std::vector<std::vector<uint32_t>> tabs;
    // The entry that title and page lines apply to; -1 until the first entry line.
    long current = -1;
    int lineNo = 0;
    for (const std::string& raw : Lines(text)) {
        ++lineNo;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const size_t sp = line.find_first_of(" \t");
        const std::string word = line.substr(0, sp);
        const std::string rest = sp == std::string::npos ? std::string() : Trim(line.substr(sp));
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (word == "entry") {
            uint32_t n;
            if (!ParseUnsigned(rest, kTipsEntryCount - 1, &n)) return Fail(error, where + "entry number 0..256");
            current = long(n);
            // Numbers may come in any order and leave gaps: "entry 3" first makes four entries, 0
            // to 2 being empty. Naming an entry again selects it once more, so later pages are
            // appended and a later title replaces the old one.
            if (entries.size() <= n) entries.resize(n + 1);
        } else if (word == "title" || word == "page") {
            if (current < 0) return Fail(error, where + word + " before any entry");
            // Escapes are resolved before the conversion because the second byte of a CP932
            // character can equal a backslash, and a following 'n' would then be taken for a line
            // break.
            std::string s = Utf8ToCp932(Unescape(rest));
            if (word == "title")
                entries[size_t(current)].title = s;
            else
                entries[size_t(current)].pages.push_back(s);
        } else if (word == "tab") {
            const size_t colon = rest.find(':');
            uint32_t t;
            if (colon == std::string::npos || !ParseUnsigned(Trim(rest.substr(0, colon)), kTipsTabCount - 1, &t))
                return Fail(error, where + "expected 'tab T: N N ...' with T 0..9");
            // "tab 2: 5 7" grows the list to three tabs and puts 5 and 7 in the last. A second
            // line for the same tab adds to it.
            if (tabs.size() <= t) tabs.resize(t + 1);
            std::istringstream nums(rest.substr(colon + 1));
            std::string num;
            while (nums >> num) {
                uint32_t e;
                if (!ParseUnsigned(num, kTipsEntryCount - 1, &e)) return Fail(error, where + "entry number 0..256");
                tabs[t].push_back(e);
            }
        } else {
            return Fail(error, where + "unknown directive '" + word + "'");
        }
    }
    return BuildTipsData(entries, tabs, out, error);
}

bool BuildPanTable(const std::vector<PanRecord>& records, std::vector<uint8_t>* out, std::string* error) {
    ByteWriter w;
    w.u32(uint32_t(records.size()));
    for (const auto& r : records) {
        // Lengths are in bytes, so a double-byte character counts as two. Both limits are one
        // below the field widths used for fixedString, leaving room for a closing NUL.
        if (r.imageName.size() > 12) return Fail(error, "picture name longer than 12 bytes: " + r.imageName);
        if (r.voicePrefix.size() > 14) return Fail(error, "voice prefix longer than 14 bytes: " + r.voicePrefix);
        w.i32(r.referenceX);
        w.fixedString(r.imageName, 13);
        w.fixedString(r.voicePrefix, 15);
    }
    *out = std::move(w.buffer());
    return true;
}

bool PanFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    std::vector<PanRecord> records;
    int lineNo = 0;
    for (const std::string& raw : Lines(text)) {
        ++lineNo;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string x, image, prefix, extra;
        in >> x >> image >> prefix;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        // A missing field leaves prefix empty, so this one test catches short lines, while reading
        // a further word catches long ones.
        if (prefix.empty() || (in >> extra)) return Fail(error, where + "expected 'REFERENCE_X IMAGE VOICE_PREFIX'");
        PanRecord r;
        try {
            size_t used = 0;
            long v = std::stol(x, &used);
            // The used count rejects trailing characters, as in "12abc", which stol would accept
            // as 12. The throw joins stol's own exceptions in the handler below.
            if (used != x.size() || v < INT32_MIN || v > INT32_MAX) throw std::out_of_range("x");
            r.referenceX = int32_t(v);
        } catch (const std::exception&) {
            return Fail(error, where + "reference x is not a number");
        }
        r.imageName = Utf8ToCp932(image);
        // Fields are split on whitespace, so an empty prefix has to be written as a pair of
        // quotes.
        r.voicePrefix = prefix == "\"\"" ? std::string() : Utf8ToCp932(prefix);
        records.push_back(r);
    }
    return BuildPanTable(records, out, error);
}

bool BuildPackedFile(uint32_t width, uint32_t height, const std::vector<uint8_t>& body, std::vector<uint8_t>* out,
                     std::string* error) {
    // Rows are padded to whole bytes: width 10 and height 3 need 2 * 3 = 6 bytes. The product is
    // taken in 64 bits so a large size cannot wrap round and match by chance.
    if (uint64_t((width + 7) / 8) * height != body.size()) return Fail(error, "clip rows do not match the size");
    ByteWriter w;
    const std::vector<uint8_t> packed = EncodeLzss(body.data(), body.size());
    w.u32(width);
    w.u32(height);
    w.u32(uint32_t(packed.size()));
    w.bytes(packed.data(), packed.size());
    *out = std::move(w.buffer());
    return true;
}

// Needs four bytes per pixel in rgba and sizes that are not negative. Unused bits at the end of a
// row stay 0.
std::vector<uint8_t> ClipBitsFromRgba(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
    const size_t stride = (size_t(width) + 7) / 8;
    std::vector<uint8_t> bits(stride * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            // Weighted brightness of at least 128 sets the bit, and alpha is ignored: pure green
            // gives 149 and sets it, pure red gives 76 and does not. The leftmost pixel is the
            // highest bit, so x = 9 lands in byte 1 as 0x40.
            if ((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000 >= 128)
                bits[size_t(y) * stride + size_t(x) / 8] |= uint8_t(0x80 >> (x & 7));
        }
    return bits;
}

bool ImageMapFromText(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
    ImageMapDefinition d;
    bool haveMask = false;
    int lineNo = 0;
    for (const std::string& raw : Lines(text)) {
        ++lineNo;
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (word == "mask") {
            std::string name;
            words >> name;
            if (name.empty() || name.size() >= size_t(kImageMapMaskNameBytes))
                return Fail(error, where + "mask name of 1..12 bytes");
            // The check above keeps the name shorter than the field, so copying its closing NUL as
            // well still fits.
            std::memcpy(d.maskName, name.c_str(), name.size() + 1);
            haveMask = true;
        } else if (word == "word") {
            std::string n;
            words >> n;
            uint32_t v;
            if (!ParseUnsigned(n, 0x7FFFFFFF, &v)) return Fail(error, where + "word: a number");
            d.tblWord = int32_t(v);
        } else if (word == "id") {
            std::string id, variable;
            words >> id >> variable;
            uint32_t i, v;
            if (!ParseUnsigned(id, kImageMapIds, &i) || i == 0) return Fail(error, where + "id 1..255");
            if (!ParseUnsigned(variable, 2999, &v)) return Fail(error, where + "variable 0..2999");
            // Ids start at 1 while the array starts at 0: "id 7 120" stores 120 in slot 6. Id 0 is
            // refused here because it has no slot, though a grid cell may hold it.
            d.idVariable[i - 1] = int32_t(v);
        } else if (word == "row") {
            std::string rest;
            // Takes the rest of the line whole, so the colon may touch the row number or stand
            // apart from it.
            std::getline(words, rest);
            const size_t colon = rest.find(':');
            uint32_t r;
            if (colon == std::string::npos || !ParseUnsigned(Trim(rest.substr(0, colon)), kImageMapGridRows - 1, &r))
                return Fail(error, where + "expected 'row R: ID ID ...' with R 0..24");
            std::istringstream cells(rest.substr(colon + 1));
            std::string cell;
            int column = 0;
            while (cells >> cell) {
                uint32_t id;
                if (column >= kImageMapGridColumns) return Fail(error, where + "more than 16 cells");
                if (!ParseUnsigned(cell, kImageMapIds, &id)) return Fail(error, where + "cell id 0..255");
                // Cells fill from the left. A short row leaves its remaining columns unchanged,
                // and a repeated row overwrites from column 0.
                d.keyGrid[r][column++] = uint8_t(id);
            }
        } else {
            return Fail(error, where + "unknown directive '" + word + "'");
        }
    }
    // Tested after the loop because the directives may come in any order.
    if (!haveMask) return Fail(error, "no mask line");
    ByteWriter w;
    WriteImageMapDefinition(d, w);
    *out = std::move(w.buffer());
    return true;
}

}  // namespace hs
