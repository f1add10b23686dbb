// LZSS decoding of any bytes at several output limits (never past either
// buffer, the count produced always within the limit), and the encoder's
// round trip: what it packs decodes back to the same bytes.
#include <algorithm>
#include <cstring>

#include "platform/lzss.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t full = std::min<size_t>(size_t(LzssMaxDecodedSize(size)) + 16, size_t(1) << 20);
    std::vector<uint8_t> out;
    for (size_t cap : {size_t(0), size_t(1), size_t(17), size, full}) {
        out.assign(cap, 0);
        size_t produced = 0;
        const ptrdiff_t r = DecodeLzss(data, size, out.data(), cap, &produced);
        if (produced > cap) __builtin_trap();
        if (r >= 0 && size_t(r) != produced) __builtin_trap();
        if (r < 0 && r != kLzssInputTruncated && r != kLzssOutputOverflow) __builtin_trap();
        // A stream decodes to no more than eight times its length.
        if (r >= 0 && uint64_t(r) > LzssMaxDecodedSize(size)) __builtin_trap();
    }
    std::vector<uint8_t> whole;
    (void)DecodeLzssToVector(data, size, &whole, size_t(1) << 20);

    const std::vector<uint8_t> packed = EncodeLzss(data, size);
    std::vector<uint8_t> back(size);
    if (DecodeLzss(packed.data(), packed.size(), back.data(), back.size()) != ptrdiff_t(size)) __builtin_trap();
    if (size && std::memcmp(back.data(), data, size) != 0) __builtin_trap();
    return 0;
}
