/*
 * Converts text between CP932 and UTF-8 with iconv and looks up single CP932 codes in a table.
 * Both string conversions share one loop that replaces bad input and carries on, differing in how
 * many bytes they drop per error. The code table is filled once, on the first lookup, and later
 * lookups only index it.
 */
#include "host/cp932.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <iconv.h>

namespace hs {
namespace {

// Converts with iconv, replacing each unconvertible input unit with `bad`.
// `unit` tells how many input bytes to drop on an illegal sequence.
template <typename UnitLength>
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view bad, UnitLength unit) {
    iconv_t cd = iconv_open(to, from);
    // With no converter the input comes back unchanged, still in its source encoding.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
    std::string out;
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, size_t(dst - buf));
        if (r == size_t(-1)) {
            // The buffer was full, but iconv has already moved src and srcLeft past what it
            // converted, so the next round resumes there.
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a sequence cut at the end): skip one unit.
            size_t n = unit(std::string_view(src, srcLeft));
            // At least one byte is dropped whenever any is left, or the loop would meet the same
            // error forever.
            if (n == 0 || n > srcLeft) n = srcLeft ? 1 : 0;
            src += n;
            srcLeft -= n;
            out.append(bad);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // A call without input writes out whatever the converter still holds back at the end of the
    // text.
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, size_t(dst - buf));
    iconv_close(cd);
    return out;
}

// Needs at least one byte. For E3 81 82 the lead's top four bits are 14, giving 3; for E3 81 41
// the last byte is no continuation, giving 1.
size_t Utf8UnitLength(std::string_view s) {
    uint8_t c = uint8_t(s[0]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A broken sequence: drop only the first byte.
    for (size_t i = 1; i < n; ++i)
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) {
    return Convert("UTF-8", "CP932", cp932, "\xEF\xBF\xBD",
                   [](std::string_view s) { return Cp932CharLength(s, 0); });
}

std::string Utf8ToCp932(std::string_view utf8) {
    return Convert("CP932", "UTF-8", utf8, "?", Utf8UnitLength);
}

char32_t Cp932ToUnicode(uint16_t code) {
    // Built on first use: one conversion per legal code through one converter.
    static const std::unique_ptr<std::array<char32_t, 65536>> table = [] {
        auto t = std::make_unique<std::array<char32_t, 65536>>();
        t->fill(0);
        iconv_t cd = iconv_open("UTF-32LE", "CP932");
        // The empty table is kept for the rest of the run, so every code then reads as 0.
        if (cd == reinterpret_cast<iconv_t>(-1)) return t;
        auto convert = [&](const char* in, size_t inLen) -> char32_t {
            char src[2];
            std::memcpy(src, in, inLen);
            char out[16];
            char* s = src;
            char* d = out;
            size_t sl = inLen, dl = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Only a fully consumed input that gives exactly one four-byte character counts;
            // anything else is stored as 0.
            if (iconv(cd, &s, &sl, &d, &dl) == size_t(-1) || sl != 0 || size_t(d - out) != 4) return 0;
            return char32_t(uint8_t(out[0])) | char32_t(uint8_t(out[1])) << 8 | char32_t(uint8_t(out[2])) << 16 |
                   char32_t(uint8_t(out[3])) << 24;
        };
        for (uint32_t c = 0; c < 0x100; ++c) {
            // A lone lead byte is no character, so its entry keeps the 0 from fill.
            if (IsCp932LeadByte(uint8_t(c))) continue;
            const char b = char(c);
            (*t)[c] = convert(&b, 1);
        }
        // Pairs are indexed lead first: 82 A0 lands at 0x82A0 and holds U+3042.
        for (uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsCp932LeadByte(uint8_t(lead))) continue;
            for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
                if (!IsCp932TrailByte(uint8_t(trail))) continue;
                const char pair[2] = {char(lead), char(trail)};
                (*t)[lead << 8 | trail] = convert(pair, 2);
            }
        }
        iconv_close(cd);
        return t;
    }();
    return (*table)[code];
}

bool Cp932ConverterAvailable() {
    for (auto [to, from] : {std::pair{"UTF-8", "CP932"}, std::pair{"CP932", "UTF-8"}}) {
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1)) return false;
        iconv_close(cd);
    }
    // 0x5C must stay a backslash (SHIFT_JIS would give a yen sign).
    return Cp932ToUtf8("\x5C\x82\xA0") == "\\\xE3\x81\x82";
}

}  // namespace hs
