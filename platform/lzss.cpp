#include "platform/lzss.h"

#include "platform/work_meter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace hs {
namespace {

constexpr int kRingSize = 4096;
constexpr int kRingMask = kRingSize - 1;
constexpr int kLookAhead = 17;

}  // namespace

// The ring is not kept: output byte k sits at ring position (k + 1) mod 4096,
// so a reference to ring position p while n bytes have been produced reads the
// latest output byte at that position, d = 1..4096 bytes back, or zero when
// that byte has not been written yet. Copying from the output itself is the
// same as copying through the ring, including self-overlapping references.
ptrdiff_t DecodeLzss(const uint8_t* in, size_t inLen, uint8_t* out, size_t outLen,
                     size_t* produced) {
    const uint8_t* ip = in;
    const uint8_t* const iend = in + inLen;
    size_t n = 0;
    ptrdiff_t result;

    for (;;) {
        if (ip == iend) { result = kLzssInputTruncated; break; }
        unsigned flags = *ip++;

        // Eight literals with room on both sides: one copy.
        if (flags == 0xFF && size_t(iend - ip) >= 8 && outLen - n >= 8) {
            std::memcpy(out + n, ip, 8);
            ip += 8;
            n += 8;
            continue;
        }

        bool ended = false;
        result = 0;
        for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
            if (flags & 1) {
                if (ip == iend) { result = kLzssInputTruncated; break; }
                if (n == outLen) { result = kLzssOutputOverflow; break; }
                out[n++] = *ip++;
                continue;
            }
            if (iend - ip < 2) { result = kLzssInputTruncated; break; }
            unsigned b0 = ip[0], b1 = ip[1];
            ip += 2;
            unsigned pos = (b0 << 4) | (b1 >> 4);
            if (pos == 0) { ended = true; break; }
            size_t len = (b1 & 15) + 2;
            size_t d = ((size_t(n + 1) - pos - 1) & kRingMask) + 1;
            size_t room = outLen - n;
            if (room == 0) { result = kLzssOutputOverflow; break; }
            size_t take = len <= room ? len : room;
            uint8_t* dst = out + n;
            if (d > n) {
                // Starts in ring positions not written yet: zeros until the
                // reference catches up with the output.
                size_t zeros = std::min(take, d - n);
                std::memset(dst, 0, zeros);
                for (size_t i = zeros; i < take; ++i) dst[i] = out[n + i - d];
            } else if (d >= take) {
                std::memcpy(dst, dst - d, take);
            } else {
                const uint8_t* src = dst - d;
                for (size_t i = 0; i < take; ++i) dst[i] = src[i];
            }
            n += take;
            if (take < len) { result = kLzssOutputOverflow; break; }
        }
        if (ended) { result = ptrdiff_t(n); break; }
        if (result < 0) break;
    }
    AddWork(n);
    if (produced) *produced = n;
    return result;
}

bool DecodeLzssToVector(const uint8_t* in, size_t inLen, std::vector<uint8_t>* out,
                        size_t maxLen) {
    // Every 17 input bytes (a flag and eight 2-byte references) give at most
    // 136 bytes, so eight times the input is always enough.
    size_t cap = inLen > (SIZE_MAX - 16) / 8 ? SIZE_MAX : inLen * 8 + 16;
    cap = std::min(cap, maxLen);
    std::vector<uint8_t> buf(cap);
    ptrdiff_t r = DecodeLzss(in, inLen, buf.data(), buf.size());
    if (r < 0) return false;
    buf.resize(size_t(r));
    buf.shrink_to_fit();
    *out = std::move(buf);
    return true;
}

namespace {

// The encoder's search tree: ring positions ordered by the 17-byte strings
// that start at them. kRoot is the sentinel holding the tree in its right
// child; kNil marks a missing link (and, as a parent, "not in the tree").
class LzssEncoder {
public:
    explicit LzssEncoder(std::vector<uint8_t>* out) : out_(out) {
        std::memset(ring_, 0, sizeof ring_);
        for (int i = 0; i < kNodes; ++i) parent_[i] = left_[i] = right_[i] = kNil;
    }

    void Encode(const uint8_t* src, size_t length) {
        size_t srcPos = 0;
        int lookAhead = int(std::min<size_t>(length, kLookAhead));
        for (int i = 0; i < lookAhead; ++i) Store(1 + i, src[srcPos++]);
        int r = 1;
        // The first string goes in without a search: the first item is a literal.
        right_[kRoot] = r;
        parent_[r] = kRoot;
        matchLen_ = 0;

        uint8_t group[1 + 8 * 2];
        int groupLen = 1;
        unsigned mask = 1;
        group[0] = 0;

        while (lookAhead > 0) {
            if (matchLen_ > lookAhead) matchLen_ = lookAhead;
            int consumed;
            if (matchLen_ <= 1) {
                group[0] |= uint8_t(mask);
                group[groupLen++] = ring_[r];
                consumed = 1;
            } else {
                group[groupLen++] = uint8_t((matchPos_ >> 4) & 255);
                group[groupLen++] = uint8_t(((matchPos_ & 15) << 4) | (matchLen_ - 2));
                consumed = matchLen_;
            }
            mask <<= 1;
            if (mask == 0x100) {
                out_->insert(out_->end(), group, group + groupLen);
                group[0] = 0;
                groupLen = 1;
                mask = 1;
            }
            for (int i = 0; i < consumed; ++i) {
                int s = (r + kLookAhead) & kRingMask;
                Remove(s);
                if (srcPos < length) Store(s, src[srcPos++]);
                else --lookAhead;
                r = (r + 1) & kRingMask;
                if (lookAhead > 0) Insert(r);
            }
        }
        // The end marker is a reference to position 0 under a clear flag bit.
        group[groupLen++] = 0;
        group[groupLen++] = 0;
        out_->insert(out_->end(), group, group + groupLen);
    }

private:
    static constexpr int kRoot = kRingSize;
    static constexpr int kNil = kRingSize + 1;
    static constexpr int kNodes = kRingSize + 2;

    // Positions 0..15 are mirrored after the ring so that a 17-byte string
    // starting anywhere can be read without wrapping.
    void Store(int pos, uint8_t c) {
        ring_[pos] = c;
        if (pos < kLookAhead - 1) ring_[kRingSize + pos] = c;
    }

    // How many of the 17 bytes two strings share, and the sign of the first
    // difference. Periodic pictures (the save thumbnail's smooth ramps) make
    // the tree deep and most comparisons run long, so eight bytes are
    // compared at a time; the result is the byte-by-byte one.
    static int CommonPrefix(const uint8_t* key, const uint8_t* cur, int& diff) {
        static_assert(kLookAhead == 17, "two words and a byte");
        for (int at = 0; at < 16; at += 8) {
            uint64_t a, b;
            std::memcpy(&a, key + at, 8);
            std::memcpy(&b, cur + at, 8);
            if (const uint64_t x = a ^ b) {
                const int i = at + (ByteOrderIsLittle() ? __builtin_ctzll(x) : __builtin_clzll(x)) / 8;
                diff = int(key[i]) - int(cur[i]);
                return i;
            }
        }
        diff = int(key[16]) - int(cur[16]);
        return diff != 0 ? 16 : kLookAhead;
    }

    static constexpr bool ByteOrderIsLittle() { return std::endian::native == std::endian::little; }

    void Insert(int n) {
        matchLen_ = 0;
        if (n == 0) return;  // position 0 is the end marker; never a source
        int bestPos = matchPos_, bestLen = 0;
        left_[n] = right_[n] = kNil;
        int p = right_[kRoot];
        if (p == kNil) {
            right_[kRoot] = n;
            parent_[n] = kRoot;
            return;
        }
        const uint8_t* key = ring_ + n;
        for (;;) {
            const uint8_t* cur = ring_ + p;
            int diff = 0;
            const int i = CommonPrefix(key, cur, diff);
            if (i >= bestLen) {
                bestPos = p;
                bestLen = i;
            }
            if (i == kLookAhead) {
                // Same string: the newer position takes the old node's place.
                parent_[n] = parent_[p];
                left_[n] = left_[p];
                right_[n] = right_[p];
                parent_[left_[p]] = n;
                parent_[right_[p]] = n;
                int q = parent_[p];
                if (right_[q] == p) right_[q] = n;
                else left_[q] = n;
                parent_[p] = kNil;
                break;
            }
            int* next = diff < 0 ? &left_[p] : &right_[p];
            if (*next == kNil) {
                *next = n;
                parent_[n] = p;
                break;
            }
            p = *next;
        }
        matchPos_ = bestPos;
        matchLen_ = bestLen;
    }

    void Remove(int p) {
        if (parent_[p] == kNil) return;
        int q;
        if (right_[p] == kNil) {
            q = left_[p];
        } else if (left_[p] == kNil) {
            q = right_[p];
        } else {
            q = left_[p];
            if (right_[q] != kNil) {
                do q = right_[q]; while (right_[q] != kNil);
                right_[parent_[q]] = left_[q];
                parent_[left_[q]] = parent_[q];
                left_[q] = left_[p];
                parent_[left_[p]] = q;
            }
            right_[q] = right_[p];
            parent_[right_[p]] = q;
        }
        parent_[q] = parent_[p];
        int up = parent_[p];
        if (right_[up] == p) right_[up] = q;
        else left_[up] = q;
        parent_[p] = kNil;
    }

    std::vector<uint8_t>* out_;
    uint8_t ring_[kRingSize + kLookAhead - 1];
    // Writes to the kNil entries happen when a missing child is relinked;
    // they are never read as links.
    int parent_[kNodes];
    int left_[kNodes];
    int right_[kNodes];
    int matchPos_ = 0;
    int matchLen_ = 0;
};

}  // namespace

std::vector<uint8_t> EncodeLzss(const uint8_t* src, size_t length) {
    std::vector<uint8_t> out;
    out.reserve(length / 2 + 16);
    auto encoder = std::make_unique<LzssEncoder>(&out);
    encoder->Encode(src, length);
    return out;
}

size_t EncodeLzss(const uint8_t* src, std::FILE* stream, size_t length) {
    std::vector<uint8_t> packed = EncodeLzss(src, length);
    if (!stream) return 0;
    return std::fwrite(packed.data(), 1, packed.size(), stream);
}

}  // namespace hs
