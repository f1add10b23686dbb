/*
 * Reads and writes the text of one registry key and holds its values in memory. Parse cuts the
 * text into logical lines, decodes each value line into a RegValue and stores it through Set,
 * where the typed setters end too. Set keeps values_ and index_ in step: index_ maps a folded name
 * to a position in values_, so Find is one hash lookup and Serialize writes values in the order
 * they were first added.
 */
#include "host/reg_file.h"

#include "host/ascii.h"
#include "host/cp932.h"

#include <cstdio>
#include <strings.h>

namespace hs {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted .reg string starting at s[i] == '"'; i ends after the quote.
bool ReadQuoted(std::string_view s, size_t& i, std::string& out) {
    // A line that ends before the closing quote, or right after a backslash, returns false with
    // `out` partly filled.
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"') return true;
        if (c == '\\') {
            if (i >= s.size()) return false;
            char e = s[i++];
            // Only n, r and t give control characters; another escaped character stands for
            // itself, which covers the escaped quotes and backslashes that Quote writes.
            if (e == 'n') out += '\n';
            else if (e == 'r') out += '\r';
            else if (e == 't') out += '\t';
            else out += e;
            continue;
        }
        out += c;
    }
    return false;
}

// Undoes what ReadQuoted decodes. A newline inside a value has to become an escape on disk, since
// LogicalLines would otherwise cut the value in two.
std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') { out += '\\'; out += c; }
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out + "\"";
}

std::string FoldedName(std::string_view name) {
    std::string s(name);
    for (char& c : s) c = AsciiUpper(c);
    return s;
}

// Joins lines continued with a trailing backslash (regedit wraps hex data).
std::vector<std::string> LogicalLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos = end + 1;
        // Only hex data continues; a string may itself end in a backslash.
        bool continues = !line.empty() && line.back() == '\\' &&
                         (cur.find("=hex") != std::string::npos || line.find("=hex") != std::string_view::npos);
        // A wrapped value gathers in `cur` without the backslash and the next line's indent:
        // `"A"=hex:01,\` followed by `  02` becomes `"A"=hex:01,02`. The test above looks at `cur`
        // too, because the second and later pieces have no `=hex` of their own.
        if (continues) {
            line.remove_suffix(1);
            size_t s = 0;
            while (!cur.empty() && s < line.size() && (line[s] == ' ' || line[s] == '\t')) ++s;
            cur.append(line.substr(s));
            continue;
        }
        size_t s = 0;
        while (!cur.empty() && s < line.size() && (line[s] == ' ' || line[s] == '\t')) ++s;
        cur.append(line.substr(s));
        lines.push_back(std::move(cur));
        // A moved-from string has an unspecified value, so it is emptied before the next line is
        // gathered.
        cur.clear();
        if (end == text.size()) break;
    }
    return lines;
}

}  // namespace

bool RegKeyFile::Parse(std::string_view text, std::string* error) {
    values_.clear();
    index_.clear();
    if (text.size() >= 3 && uint8_t(text[0]) == 0xEF && uint8_t(text[1]) == 0xBB && uint8_t(text[2]) == 0xBF)
        text.remove_prefix(3);
    int lineNo = 0;
    for (const std::string& line : LogicalLines(text)) {
        // Counts logical lines: a value wrapped over three lines adds one to the number shown in
        // error messages.
        ++lineNo;
        size_t i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] != '"') continue;  // header, key line, comment
        // A failure also drops the values read so far, leaving an empty key instead of half of
        // one.
        auto fail = [&](const char* what) {
            if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
            values_.clear();
            index_.clear();
            return false;
        };
        RegValue v;
        if (!ReadQuoted(line, i, v.name)) return fail("unterminated value name");
        v.name = Utf8ToCp932(v.name);
        if (i >= line.size() || line[i] != '=') return fail("'=' expected");
        ++i;
        std::string_view rest = std::string_view(line).substr(i);
        if (!rest.empty() && rest[0] == '"') {
            std::string s;
            size_t j = i;
            if (!ReadQuoted(line, j, s)) return fail("unterminated string");
            std::string cp = Utf8ToCp932(s);
            v.type = RegType::kString;
            v.data.assign(cp.begin(), cp.end());
            v.data.push_back(0);
        } else if (rest.substr(0, 6) == "dword:") {
            std::string_view h = rest.substr(6);
            // Eight digits fill 32 bits, so the shift below pushes none out. Fewer are accepted:
            // `dword:3e8` gives 1000, stored as e8 03 00 00.
            if (h.empty() || h.size() > 8) return fail("bad dword");
            uint32_t x = 0;
            for (char c : h) {
                int d = HexDigit(c);
                if (d < 0) return fail("bad dword");
                x = x << 4 | uint32_t(d);
            }
            v.type = RegType::kDword;
            v.data = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
        } else if (rest.substr(0, 4) == "hex:" || rest.substr(0, 4) == "hex(") {
            // A form such as `hex(2):` is read as plain binary and its type number is not kept.
            // Without a colon, npos + 1 wraps to 0, so the scan starts at the `h` and fails as bad
            // hex data.
            size_t colon = rest.find(':');
            std::string_view h = rest.substr(colon + 1);
            v.type = RegType::kBinary;
            size_t k = 0;
            while (k < h.size()) {
                while (k < h.size() && (h[k] == ' ' || h[k] == '\t' || h[k] == ',')) ++k;
                if (k >= h.size()) break;
                // A byte is exactly two digits: `e8,03` passes, while `e8,3` fails here and `e803`
                // fails at the separator check after the pair.
                if (k + 1 >= h.size() || HexDigit(h[k]) < 0 || HexDigit(h[k + 1]) < 0) return fail("bad hex data");
                v.data.push_back(uint8_t(HexDigit(h[k]) << 4 | HexDigit(h[k + 1])));
                k += 2;
                if (k < h.size() && h[k] != ',' && h[k] != ' ' && h[k] != '\t') return fail("bad hex data");
            }
        } else if (rest == "-") {
            continue;  // a deleted value
        } else {
            return fail("unknown value type");
        }
        Set(std::move(v));
    }
    return true;
}

std::string RegKeyFile::Serialize(std::string_view keyPath) const {
    std::string out = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\";
    out.append(Cp932ToUtf8(keyPath));
    out += "]\n";
    for (const RegValue& v : values_) {
        out += Quote(Cp932ToUtf8(v.name));
        out += '=';
        switch (v.type) {
        case RegType::kString: {
            // Stops at the first zero, so the terminator is not written; data without one is
            // written whole.
            size_t n = 0;
            while (n < v.data.size() && v.data[n]) ++n;
            out += Quote(Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(v.data.data()), n)));
            break;
        }
        case RegType::kDword: {
            uint32_t x = 0;
            for (size_t k = 0; k < 4 && k < v.data.size(); ++k) x |= uint32_t(v.data[k]) << (8 * k);
            char buf[16];
            std::snprintf(buf, sizeof buf, "dword:%08x", x);
            out += buf;
            break;
        }
        case RegType::kBinary: {
            out += "hex:";
            char buf[4];
            for (size_t k = 0; k < v.data.size(); ++k) {
                std::snprintf(buf, sizeof buf, k ? ",%02x" : "%02x", v.data[k]);
                out += buf;
            }
            break;
        }
        }
        out += '\n';
    }
    return out;
}

const RegValue* RegKeyFile::Find(std::string_view name) const {
    auto it = index_.find(FoldedName(name));
    // The pointer leads into values_, so a Set that adds a value may invalidate it.
    return it == index_.end() ? nullptr : &values_[it->second];
}

void RegKeyFile::Set(RegValue value) {
    // values_.size() is the position the push_back below will fill, so nothing may be appended in
    // between. For a name already present only type and data are replaced; its first spelling and
    // its place in the order stay.
    auto [it, added] = index_.try_emplace(FoldedName(value.name), values_.size());
    if (!added) {
        RegValue& v = values_[it->second];
        v.type = value.type;
        v.data = std::move(value.data);
        return;
    }
    values_.push_back(std::move(value));
}

void RegKeyFile::SetBinary(std::string_view name, const void* data, size_t size) {
    RegValue v;
    v.name = std::string(name);
    v.type = RegType::kBinary;
    const auto* p = static_cast<const uint8_t*>(data);
    v.data.assign(p, p + size);
    Set(std::move(v));
}

void RegKeyFile::SetDword(std::string_view name, uint32_t x) {
    RegValue v;
    v.name = std::string(name);
    v.type = RegType::kDword;
    v.data = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
    Set(std::move(v));
}

void RegKeyFile::SetString(std::string_view name, std::string_view cp932) {
    RegValue v;
    v.name = std::string(name);
    v.type = RegType::kString;
    v.data.assign(cp932.begin(), cp932.end());
    v.data.push_back(0);
    Set(std::move(v));
}

}  // namespace hs
