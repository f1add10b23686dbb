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
// different (an equal one takes the old one's place).
//
// The match of a new string is the one the walk from the top finds: the
// node with the longest common prefix along the insertion path, the later
// one on ties. Both neighbours of the new string in order lie on that path,
// and the longest prefix shared with any string of the tree is shared with
// one of them. The deeper of the two (the parent of the new node) comes
// last on the path, and the nodes between them lie on the parent's side of
// the new string, ordered towards the parent, so none shares more than the
// parent does. So the match is the parent unless the other neighbour shares
// strictly more. An equal string is the found node itself.
//
// Only the neighbours are needed then, for the parent follows from them
// (the lower one's greater child when that is free, else the higher one's
// smaller child). The tree keeps its shape exactly, for it decides the
// parent, but the neighbours are looked for first along a list of the nodes
// in order, from a node that is likely close: the one after the last match
// (a string that matched there goes on matching one position on), then the
// latest string with the same first byte. Only when neither is within a few
// steps is the tree walked from the top. On the smooth pictures a save
// carries the tree degenerates into long chains, and the walk would follow
// them; along the list the place is nearly always a step or two away. The
// list also gives Remove its predecessor at once.
class LzssEncoder {
public:
    explicit LzssEncoder(std::vector<uint8_t>* out) : out_(out) {
        std::memset(ring_, 0, sizeof ring_);
        for (int i = 0; i < kNodes; ++i) parent_[i] = child_[i][0] = child_[i][1] = kNil;
        lower_[kRoot] = higher_[kRoot] = kRoot;
        for (uint16_t& h : latest_) h = kNil;
    }

    void Encode(const uint8_t* src, size_t length) {
        size_t srcPos = 0;
        int lookAhead = int(std::min<size_t>(length, kLookAhead));
        for (int i = 0; i < lookAhead; ++i) Store(1 + i, src[srcPos++]);
        int r = 1;
        // The first string goes in without a search: the first item is a literal.
        Attach(r, kRoot, 1, kRoot, kRoot);
        lastMatch_ = r;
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
    // How far along the list a likely node may lie from the new string's
    // place before the tree is walked instead.
    static constexpr int kListSteps = 4;

    // The 17 bytes of a string as two words and a byte.
    struct Key {
        uint64_t a, b;
        uint8_t c;
        explicit Key(const uint8_t* p) {
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + 8, 8);
            c = p[16];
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

    // The new string as it is compared: the words read as big-endian numbers
    // order the strings as their bytes do, the first sixteen bytes as one
    // 128-bit number.
    using U128 = unsigned __int128;
    struct Probe {
        Key key;
        U128 head;
        explicit Probe(const uint8_t* p) : key(p), head(U128(BigEndian(key.a)) << 64 | BigEndian(key.b)) {}
    };
    enum Order { kBelow = 0, kAbove = 1, kEqual = 2 };

    // Where the new string stands against the string at p.
    Order Compare(const Probe& k, int p) const {
        const Key cur(ring_ + p);
        const U128 curHead = U128(BigEndian(cur.a)) << 64 | BigEndian(cur.b);
        if (curHead != k.head) return curHead < k.head ? kAbove : kBelow;
        if (cur.c != k.key.c) return cur.c < k.key.c ? kAbove : kBelow;
        return kEqual;
    }

    int CommonLength(const Key& key, int p) const {
        const Key cur(ring_ + p);
        const uint64_t xa = key.a ^ cur.a, xb = key.b ^ cur.b;
        // Never all 17 equal: equal strings are replaced, not matched here.
        return xa ? FirstDifference(xa) : xb ? 8 + FirstDifference(xb) : 16;
    }

    // n goes in as the `side` child of parent, between below and above in order.
    void Attach(int n, int parent, int side, int below, int above) {
        child_[n][0] = child_[n][1] = kNil;
        child_[parent][side] = uint16_t(n);
        parent_[n] = uint16_t(parent);
        lower_[n] = uint16_t(below);
        higher_[n] = uint16_t(above);
        higher_[below] = uint16_t(n);
        lower_[above] = uint16_t(n);
    }

    // n takes the place of p, whose string is the same, in the tree and in
    // the list.
    void Replace(int p, int n) {
        parent_[n] = parent_[p];
        child_[n][0] = child_[p][0];
        child_[n][1] = child_[p][1];
        parent_[child_[p][0]] = uint16_t(n);
        parent_[child_[p][1]] = uint16_t(n);
        const int q = parent_[p];
        child_[q][child_[q][1] == p] = uint16_t(n);
        parent_[p] = kNil;
        lower_[n] = lower_[p];
        higher_[n] = higher_[p];
        higher_[lower_[p]] = uint16_t(n);
        lower_[higher_[p]] = uint16_t(n);
    }

    // The place of k in order, looked for along the list from x, a node of
    // the tree: its neighbours, or the node of an equal string. False when
    // the place is more than kListSteps nodes away.
    bool FindFrom(const Probe& k, int x, int* below, int* above, int* equal) const {
        Order o = Compare(k, x);
        if (o == kEqual) {
            *equal = x;
            return true;
        }
        const bool up = o == kAbove;
        const uint16_t* const step = up ? higher_ : lower_;
        for (int steps = 0;; ++steps) {
            const int y = step[x];
            if (y == kRoot) break;
            o = Compare(k, y);
            if (o == kEqual) {
                *equal = y;
                return true;
            }
            if ((o == kAbove) != up) break;
            if (steps == kListSteps) return false;
            x = y;
        }
        *below = up ? x : step[x];
        *above = up ? step[x] : x;
        return true;
    }

    // The walk from the top: the node of an equal string, or the neighbours
    // of k, one of them the node the walk ends at.
    void Walk(const Probe& k, int* below, int* above, int* equal) const {
        int p = child_[kRoot][1];
        for (;;) {
            const Order o = Compare(k, p);
            if (o == kEqual) {
                *equal = p;
                return;
            }
            const int next = child_[p][o];
            if (next == kNil) {
                *below = o == kAbove ? p : lower_[p];
                *above = o == kAbove ? higher_[p] : p;
                return;
            }
            p = next;
        }
    }

    void Insert(int n) {
        matchLen_ = 0;
        if (n == 0) return;  // position 0 is the end marker; never a source
        const uint8_t first = ring_[n];
        if (child_[kRoot][1] == kNil) {
            Attach(n, kRoot, 1, kRoot, kRoot);
            lastMatch_ = n;
            latest_[first] = uint16_t(n);
            return;
        }
        const Probe probe(ring_ + n);
        int below = kRoot, above = kRoot, equal = kNil;
        // Position 0 is never in the tree, so a hint of 0 fails the test.
        const int next = (lastMatch_ + 1) & kRingMask;
        const int sameFirst = latest_[first];
        if (!(parent_[next] != kNil && FindFrom(probe, next, &below, &above, &equal)) &&
            !(sameFirst != kNil && sameFirst != next && parent_[sameFirst] != kNil &&
              FindFrom(probe, sameFirst, &below, &above, &equal)))
            Walk(probe, &below, &above, &equal);
        latest_[first] = uint16_t(n);

        if (equal != kNil) {
            matchPos_ = equal;
            matchLen_ = kLookAhead;
            Replace(equal, n);
            lastMatch_ = equal;
            return;
        }
        int parent, other;
        if (below != kRoot && child_[below][1] == kNil) {
            parent = below;
            other = above;
            Attach(n, below, 1, below, above);
        } else {
            parent = above;
            other = below;
            Attach(n, above, 0, below, above);
        }
        const int parentLen = CommonLength(probe.key, parent);
        const int otherLen = other == kRoot ? -1 : CommonLength(probe.key, other);
        matchPos_ = parentLen >= otherLen ? parent : other;
        matchLen_ = parentLen >= otherLen ? parentLen : otherLen;
        lastMatch_ = matchPos_;
    }

    void Remove(int p) {
        if (parent_[p] == kNil) return;
        int q;
        if (child_[p][1] == kNil) {
            q = child_[p][0];
        } else if (child_[p][0] == kNil) {
            q = child_[p][1];
        } else {
            q = lower_[p];  // the greatest of the smaller subtree
            if (q != child_[p][0]) {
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
        higher_[lower_[p]] = higher_[p];
        lower_[higher_[p]] = lower_[p];
    }

    std::vector<uint8_t>* out_;
    uint8_t ring_[kRingSize + kLookAhead - 1];
    // Writes to the kNil entries happen when a missing child is relinked;
    // they are never read as links.
    uint16_t parent_[kNodes];
    uint16_t child_[kNodes][2];  // smaller, greater
    // The nodes in order, a ring through kRoot: the next smaller and the next
    // greater string.
    uint16_t lower_[kNodes];
    uint16_t higher_[kNodes];
    // Per first byte the latest string inserted with it (it may have left
    // the tree since).
    uint16_t latest_[256];
    int lastMatch_ = 0;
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
