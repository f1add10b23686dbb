// Shift-JIS (code page 932) text. Text stays CP932 bytes inside the engine and
// is converted only where it meets SDL, the file system or the font library.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace hs {

// The lead-byte rule of code page 932, written out rather than taken from the
// C library's locale.
inline bool IsCp932LeadByte(uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

inline bool IsCp932TrailByte(uint8_t c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// A legal double-byte pair: lead 0x81-0x9F or 0xE0-0xFC, trail 0x40-0x7E or 0x80-0xFC.
inline bool IsCp932Pair(uint8_t lead, uint8_t trail) { return IsCp932LeadByte(lead) && IsCp932TrailByte(trail); }

// Length in bytes of the character starting at s[i]: 2 for a lead byte with a
// trail byte after it, else 1 (a lone lead byte at the end counts as 1).
inline size_t Cp932CharLength(std::string_view s, size_t i) {
    if (i >= s.size()) return 0;
    return (IsCp932LeadByte(uint8_t(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// The longest start of `s` that fits in `room` bytes without splitting a
// double-byte character.
inline size_t Cp932FitLength(std::string_view s, size_t room) {
    size_t i = 0;
    while (i < s.size()) {
        const size_t n = Cp932CharLength(s, i);
        if (i + n > room) break;
        i += n;
    }
    return i;
}

// Where the file title of an engine path begins: past its last separator
// (either kind), found a whole character at a time, since a trail byte may be
// 0x5C and separates nothing.
inline size_t Cp932FileTitleStart(std::string_view path) {
    size_t start = 0;
    for (size_t i = 0; i < path.size(); i += Cp932CharLength(path, i))
        if (path[i] == '\\' || path[i] == '/') start = i + 1;
    return start;
}

// Copies `s` into a text field of `size` bytes, cut to fit at a character
// boundary, zero-terminated and zero-filled to its end.
inline void CopyCp932Field(char* field, size_t size, std::string_view s) {
    if (size == 0) return;
    const size_t n = Cp932FitLength(s, size - 1);
    std::memcpy(field, s.data(), n);
    std::memset(field + n, 0, size - n);
}

// Converts CP932 to UTF-8. Bytes that do not convert (a lone lead byte, an
// unassigned code) become U+FFFD; the conversion never fails.
std::string Cp932ToUtf8(std::string_view cp932);

// Converts UTF-8 to CP932. Characters without a CP932 form become '?'.
std::string Utf8ToCp932(std::string_view utf8);

// The Unicode character of a CP932 code (a single byte by its value, a pair
// as lead * 256 + trail), from one table made once with the converter; 0 for
// a code without a character (an illegal pair, a lone lead byte, an
// unassigned code). The control characters below 0x20 map to themselves.
char32_t Cp932ToUnicode(uint16_t code);

// True when the host can convert both ways (the stand-in for the locale check).
bool Cp932ConverterAvailable();

}  // namespace hs
