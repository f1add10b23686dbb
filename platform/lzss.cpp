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
//
// A string stays unchanged while its position is in the tree: the byte
// stored at r + 17 belongs only to positions r + 1 to r + 17, which have all
// left the tree by then. So the tree stays ordered, and its strings are all
// different (an equal one takes the old one's place). On the smooth pictures
// a save carries, most strings have an equal one in the window and the tree
// degenerates into long chains; an index of the strings by a hash of their
// 17 bytes finds the equal one at once. Such a walk would end at that very
// node with a match of 17, and the new position takes its place: exactly
// what the walk does, without walking. Only strings without an equal one
// walk the tree.
class LzssEncoder {
public:
    explicit LzssEncoder(std::vector<uint8_t>* out) : out_(out) {
        std::memset(ring_, 0, sizeof ring_);
        for (int i = 0; i < kNodes; ++i) parent_[i] = child_[i][0] = child_[i][1] = kNil;
        for (uint16_t& h : head_) h = kNil;
    }

    void Encode(const uint8_t* src, size_t length) {
        size_t srcPos = 0;
        int lookAhead = int(std::min<size_t>(length, kLookAhead));
        for (int i = 0; i < lookAhead; ++i) Store(1 + i, src[srcPos++]);
        int r = 1;
        // The first string goes in without a search: the first item is a literal.
        child_[kRoot][1] = uint16_t(r);
        parent_[r] = kRoot;
        Index(r, Key(ring_ + r).Bucket());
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
    static constexpr int kBucketBits = 13;

    // The 17 bytes of a string as two words and a byte.
    struct Key {
        uint64_t a, b;
        uint8_t c;
        explicit Key(const uint8_t* p) {
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + 8, 8);
            c = p[16];
        }
        bool operator==(const Key& o) const { return a == o.a && b == o.b && c == o.c; }
        unsigned Bucket() const {
            uint64_t h = a * 0x9E3779B97F4A7C15ull ^ b * 0xC2B2AE3D27D4EB4Full ^ c * 0x165667B19E3779F9ull;
            h ^= h >> 32;
            h *= 0xD6E8FEB86659FD93ull;
            return unsigned(h >> (64 - kBucketBits));
        }
    };

    // Positions 0..15 are mirrored after the ring so that a 17-byte string
    // starting anywhere can be read without wrapping.
    void Store(int pos, uint8_t c) {
        ring_[pos] = c;
        if (pos < kLookAhead - 1) ring_[kRingSize + pos] = c;
    }

    static constexpr bool ByteOrderIsLittle() { return std::endian::native == std::endian::little; }
    static uint64_t BigEndian(uint64_t w) { return ByteOrderIsLittle() ? __builtin_bswap64(w) : w; }
    // The first byte in which two words differ (x their exclusive or, not 0).
    static int FirstDifference(uint64_t x) {
        return (ByteOrderIsLittle() ? __builtin_ctzll(x) : __builtin_clzll(x)) / 8;
    }

    void Index(int n, unsigned bucket) {
        bucket_[n] = uint16_t(bucket);
        next_[n] = head_[bucket];
        head_[bucket] = uint16_t(n);
    }

    void Unindex(int p) {
        uint16_t* link = &head_[bucket_[p]];
        while (*link != p) link = &next_[*link];
        *link = next_[p];
    }

    // n takes the place of p, whose string is the same, in the tree and in
    // the index.
    void Replace(int p, int n, uint16_t* link) {
        parent_[n] = parent_[p];
        child_[n][0] = child_[p][0];
        child_[n][1] = child_[p][1];
        parent_[child_[p][0]] = uint16_t(n);
        parent_[child_[p][1]] = uint16_t(n);
        const int q = parent_[p];
        child_[q][child_[q][1] == p] = uint16_t(n);
        parent_[p] = kNil;
        *link = uint16_t(n);
        next_[n] = next_[p];
        bucket_[n] = bucket_[p];
    }

    void Insert(int n) {
        matchLen_ = 0;
        if (n == 0) return;  // position 0 is the end marker; never a source
        const Key key(ring_ + n);
        const unsigned bucket = key.Bucket();
        for (uint16_t* link = &head_[bucket]; *link != kNil; link = &next_[*link]) {
            if (Key(ring_ + *link) == key) {
                matchPos_ = *link;
                matchLen_ = kLookAhead;
                Replace(*link, n, link);
                return;
            }
        }
        child_[n][0] = child_[n][1] = kNil;
        int p = child_[kRoot][1];
        if (p == kNil) {
            child_[kRoot][1] = uint16_t(n);
            parent_[n] = kRoot;
            Index(n, bucket);
            return;
        }
        // The strings are compared eight bytes at a time; the words read as
        // big-endian numbers order them as their bytes do, the first sixteen
        // bytes as one 128-bit number. The walk does not branch on the
        // comparison: both children are fetched while the strings are
        // compared and the one to follow is picked, so a direction that
        // changes from node to node costs no mispredicted jump.
        using U128 = unsigned __int128;
        const U128 keyHead = U128(BigEndian(key.a)) << 64 | BigEndian(key.b);
        int bestPos = p, bestLen = 0;
        for (;;) {
            const Key cur(ring_ + p);
            const uint16_t smaller = child_[p][0], bigger = child_[p][1];
            const U128 curHead = U128(BigEndian(cur.a)) << 64 | BigEndian(cur.b);
            const uint64_t xa = key.a ^ cur.a, xb = key.b ^ cur.b;
            // Never all 17 equal: the index holds every string of the tree.
            const int i = xa ? FirstDifference(xa) : xb ? 8 + FirstDifference(xb) : 16;
            const bool greater = keyHead > curHead || (keyHead == curHead && key.c > cur.c);
            if (i >= bestLen) {
                bestPos = p;
                bestLen = i;
            }
            const uint16_t next = greater ? bigger : smaller;
            if (next == kNil) {
                child_[p][greater] = uint16_t(n);
                break;
            }
            p = next;
        }
        parent_[n] = uint16_t(p);
        Index(n, bucket);
        matchPos_ = bestPos;
        matchLen_ = bestLen;
    }

    void Remove(int p) {
        if (parent_[p] == kNil) return;
        Unindex(p);
        int q;
        if (child_[p][1] == kNil) {
            q = child_[p][0];
        } else if (child_[p][0] == kNil) {
            q = child_[p][1];
        } else {
            q = child_[p][0];
            if (child_[q][1] != kNil) {
                do q = child_[q][1]; while (child_[q][1] != kNil);
                child_[parent_[q]][1] = child_[q][0];
                parent_[child_[q][0]] = parent_[q];
                child_[q][0] = child_[p][0];
                parent_[child_[p][0]] = uint16_t(q);
            }
            child_[q][1] = child_[p][1];
            parent_[child_[p][1]] = uint16_t(q);
        }
        parent_[q] = parent_[p];
        const int up = parent_[p];
        child_[up][child_[up][1] == p] = uint16_t(q);
        parent_[p] = kNil;
    }

    std::vector<uint8_t>* out_;
    uint8_t ring_[kRingSize + kLookAhead - 1];
    // Writes to the kNil entries happen when a missing child is relinked;
    // they are never read as links.
    uint16_t parent_[kNodes];
    uint16_t child_[kNodes][2];  // smaller, greater
    // The index: per bucket the first position, per position the next one
    // in its bucket and its bucket.
    uint16_t head_[1 << kBucketBits];
    uint16_t next_[kNodes];
    uint16_t bucket_[kNodes];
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
