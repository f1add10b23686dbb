// One registry key kept as a text file in the Windows ".reg" syntax:
//   "Name"=hex:e8,03,00,00     REG_BINARY
//   "Name"=dword:000003e8      REG_DWORD
//   "Name"="text"              REG_SZ (UTF-8 on disk, CP932 in memory)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hs {

enum class RegType { kBinary, kDword, kString };

struct RegValue {
    std::string name;
    RegType type = RegType::kBinary;
    // The value's bytes as a registry query returns them: little-endian for
    // a DWORD, CP932 text with its terminating zero for a string.
    std::vector<uint8_t> data;
};

class RegKeyFile {
public:
    // Parses a file's text. Lines that are not values (the header, the key
    // line, comments, blank lines) are skipped; a malformed value line fails.
    bool Parse(std::string_view text, std::string* error = nullptr);
    // The file's text, values in their order, under the key line `keyPath`.
    std::string Serialize(std::string_view keyPath) const;

    // Value names are matched without regard to ASCII case, as the registry does.
    const RegValue* Find(std::string_view name) const;
    void Set(RegValue value);
    void SetBinary(std::string_view name, const void* data, size_t size);
    void SetDword(std::string_view name, uint32_t value);
    void SetString(std::string_view name, std::string_view cp932);
    const std::vector<RegValue>& values() const { return values_; }

private:
    std::vector<RegValue> values_;
    // Position in values_ by the name folded to ASCII capitals, so a key of
    // many values is read and written in linear time.
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace hs
