// The engine's LZSS packing: 4096-byte ring (first byte at position 1), flag
// bytes least significant bit first (1 = literal byte, 0 = two-byte reference
// to an absolute ring position with a length of 2..17), a reference to
// position 0 ends the stream. No header, no length, no checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace hs {

// DecodeLzss results below zero.
inline constexpr ptrdiff_t kLzssInputTruncated = -1;  // input ended before the end marker
inline constexpr ptrdiff_t kLzssOutputOverflow = -2;  // stream would write past outLen

// Decodes one stream of at most inLen bytes into at most outLen bytes. Returns
// the number of bytes produced when the end marker is reached, else one of the
// negative results above; it never reads or writes past either length. On
// overflow `out` holds the first outLen bytes; on truncation what was decoded.
// If `produced` is given it receives the bytes written in every case. Callers
// that know the expected size treat a shorter result as a failure too.
ptrdiff_t DecodeLzss(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen,
                     size_t* produced = nullptr);

// The most bytes a stream of `inLen` bytes can decode to: a flag byte and
// eight two-byte references (17 bytes) give at most 136.
constexpr uint64_t LzssMaxDecodedSize(uint64_t inLen) { return inLen * 8; }

// Decodes into a vector of at most maxLen bytes (a stream expands at most
// eightfold, so the buffer is sized from the input). False on any failure.
bool DecodeLzssToVector(const uint8_t* in, size_t inLen, std::vector<uint8_t>* out,
                        size_t maxLen);

// Packs `length` bytes of `src` and writes the whole stream, end marker
// included, at the stream's position. Returns the number of bytes the stream
// accepted (less than the packed length when a write failed).
size_t EncodeLzss(const uint8_t* src, std::FILE* stream, size_t length);

// Packs into memory; the bytes are those the file form writes.
std::vector<uint8_t> EncodeLzss(const uint8_t* src, size_t length);

}  // namespace hs
