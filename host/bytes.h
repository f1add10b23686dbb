// Checked little-endian reading and writing of the records that files hold.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace hs {

// Reads from a bounded span. Any read past the end sets the failed flag, yields
// zeros and leaves the position where it was, so a caller can read a whole
// record and test ok() once.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    explicit ByteReader(const std::vector<uint8_t>& v) : ByteReader(v.data(), v.size()) {}

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t size() const { return size_; }
    size_t remaining() const { return size_ - pos_; }
    const uint8_t* data() const { return data_; }

    bool seek(size_t pos) {
        if (pos > size_) { ok_ = false; return false; }
        pos_ = pos;
        return true;
    }
    bool skip(size_t n) {
        if (n > remaining()) { ok_ = false; return false; }
        pos_ += n;
        return true;
    }
    bool bytes(void* out, size_t n) {
        if (n > remaining()) {
            ok_ = false;
            if (n) std::memset(out, 0, n);
            return false;
        }
        if (n) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    uint8_t u8() { uint8_t v[1]; bytes(v, 1); return v[0]; }
    uint16_t u16() { uint8_t v[2]; bytes(v, 2); return uint16_t(v[0] | v[1] << 8); }
    uint32_t u32() {
        uint8_t v[4];
        bytes(v, 4);
        return uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24;
    }
    // n little-endian integers of T's width in one go (a field of the
    // records' arrays); all zeros and the failed flag when they do not fit.
    template <class T>
    bool words(T* out, size_t n) {
        static_assert(std::is_integral_v<T>);
        const size_t span = n * sizeof(T);
        if (n > remaining() / sizeof(T)) {
            ok_ = false;
            if (n) std::memset(out, 0, span);
            return false;
        }
        if constexpr (std::endian::native == std::endian::little) {
            if (n) std::memcpy(out, data_ + pos_, span);
        } else {
            using U = std::make_unsigned_t<T>;
            for (size_t i = 0; i < n; ++i) {
                U v = 0;
                for (size_t b = 0; b < sizeof(T); ++b) v = U(v | U(data_[pos_ + i * sizeof(T) + b]) << (8 * b));
                out[i] = T(v);
            }
        }
        pos_ += span;
        return true;
    }
    template <class T, size_t N>
    bool words(T (&out)[N]) { return words(out, N); }
    int8_t i8() { return int8_t(u8()); }
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }
    double f64() {
        uint64_t lo = u32();
        return std::bit_cast<double>(lo | uint64_t(u32()) << 32);
    }
    // A fixed-size text field; the result stops at the first NUL inside it and
    // never reads past the field.
    std::string fixedString(size_t n) {
        std::string s(n, '\0');
        bytes(s.data(), n);
        s.resize(strnlen(s.data(), n));
        return s;
    }
    // A text field into a char field of the same n bytes; a field full to its
    // end has no terminator and is cut before its last byte.
    void fixedName(char* field, size_t n) {
        bytes(field, n);
        if (n) field[n - 1] = '\0';
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    std::vector<uint8_t>& buffer() { return buf_; }
    const std::vector<uint8_t>& buffer() const { return buf_; }
    size_t size() const { return buf_.size(); }

    void bytes(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        buf_.insert(buf_.end(), b, b + n);
    }
    void u8(uint8_t v) { buf_.push_back(v); }
    // A word goes in at once: a save is some hundred thousand of them.
    void u16(uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        bytes(b, 2);
    }
    void u32(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes(b, 4);
    }
    // n integers of T's width, little-endian, in one go.
    template <class T>
    void words(const T* in, size_t n) {
        static_assert(std::is_integral_v<T>);
        if constexpr (std::endian::native == std::endian::little) {
            bytes(in, n * sizeof(T));
        } else {
            using U = std::make_unsigned_t<T>;
            for (size_t i = 0; i < n; ++i)
                for (size_t b = 0; b < sizeof(T); ++b) u8(uint8_t(U(in[i]) >> (8 * b)));
        }
    }
    template <class T, size_t N>
    void words(const T (&in)[N]) { words(in, N); }
    void i8(int8_t v) { u8(uint8_t(v)); }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f64(double v) {
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        u32(uint32_t(bits));
        u32(uint32_t(bits >> 32));
    }
    void zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }
    // Writes s into a field of n bytes, NUL-padded; s is cut to n - 1 bytes.
    void fixedString(const std::string& s, size_t n) {
        size_t len = s.size() < n ? s.size() : (n ? n - 1 : 0);
        bytes(s.data(), len);
        zeros(n - len);
    }
    // A char field of n bytes as a text field: up to its first NUL.
    void fixedName(const char* field, size_t n) { fixedString(std::string(field, strnlen(field, n)), n); }
    // Overwrites 4 bytes at an earlier position (for offsets known later).
    void patchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) buf_.at(at + i) = uint8_t(v >> (8 * i));
    }

private:
    std::vector<uint8_t> buf_;
};

inline uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void StoreU16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void StoreU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace hs
