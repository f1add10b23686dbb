#include "platform/lzss.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace hs {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& src) { return EncodeLzss(src.data(), src.size()); }

Bytes Decode(const Bytes& packed, size_t outLen, ptrdiff_t* result) {
    Bytes out(outLen);
    *result = DecodeLzss(packed.data(), packed.size(), out.data(), out.size());
    if (*result >= 0) out.resize(size_t(*result));
    return out;
}

Bytes Repeat(uint8_t c, size_t n) { return Bytes(n, c); }

TEST(LzssGolden, EncoderWritesKnownStreams) {
    struct Case {
        const char* what;
        Bytes in;
        Bytes packed;
    };
    Bytes oneToEight = {1, 2, 3, 4, 5, 6, 7, 8};
    const Case cases[] = {
        {"empty input is a flag byte and the end marker", {}, {0, 0, 0}},
        {"one literal, then the end marker under bit 1", {0x42}, {0x01, 0x42, 0, 0}},
        {"eighth item completes the group; end marker opens a new one", oneToEight,
         {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0}},
        // 17-byte matches replace tree nodes, so references go to 1, 18 and
        // 35; the last one is cut to the 5 bytes left.
        {"run of 40 bytes", Repeat('A', 40), {0x01, 0x41, 0x00, 0x1F, 0x01, 0x2F, 0x02, 0x33, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Encode(c.in), c.packed);
        ptrdiff_t r;
        Bytes back = Decode(c.packed, c.in.size() + 64, &r);
        ASSERT_EQ(r, ptrdiff_t(c.in.size()));
        EXPECT_EQ(back, c.in);
    }
}

// The packed streams of longer inputs are pinned by their length and an
// FNV-1a hash: the tree's tie-breaking decides which of several equally long
// matches is referenced, and stored saves were packed by it. Strings that
// differ first at each of the 17 compared bytes are among the inputs.
TEST(LzssGolden, LongerInputsPackToTheSameStreams) {
    auto fnv = [](const Bytes& b) {
        uint64_t h = 1469598103934665603ull;
        for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
        return h;
    };
    Bytes ramps(22500), random(20000), late(30000), text;
    for (size_t i = 0; i < ramps.size(); ++i) ramps[i] = uint8_t((i % 100) * 2 + (i / 7500) * 40);
    std::mt19937 rng(7);
    for (uint8_t& c : random) c = uint8_t(rng() % 6);
    // A period of 37 bytes with one byte in each period changed at a place
    // that walks across the 17-byte window.
    for (size_t i = 0; i < late.size(); ++i) late[i] = uint8_t(i % 37 == (i / 37) % 23 ? 200 + (i / 37) % 7 : i % 37);
    for (int i = 0; i < 400; ++i) {
        const std::string word = "the signal " + std::to_string(i * 7919 % 613) + " hollow ";
        text.insert(text.end(), word.begin(), word.end());
    }
    const struct {
        const char* what;
        const Bytes& in;
        size_t size;
        uint64_t hash;
    } cases[] = {
        {"smooth ramps", ramps, 2962, 0xec0223c5c4d619deull},
        {"few symbols at random", random, 9846, 0x5971a452e88a1e65ull},
        {"differences walking across the window", late, 5973, 0x1b3d76f1b85aaf88ull},
        {"text", text, 1754, 0xadaf1980475bcc76ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes packed = Encode(c.in);
        EXPECT_EQ(packed.size(), c.size);
        EXPECT_EQ(fnv(packed), c.hash);
        ptrdiff_t r;
        EXPECT_EQ(Decode(packed, c.in.size(), &r), c.in);
    }
}

TEST(LzssGolden, DecoderUsesAbsoluteRingPositions) {
    struct Case {
        const char* what;
        Bytes packed;
        std::string expect;
    };
    const Case cases[] = {
        {"reference to ring position 1, not a distance", {0x07, 'A', 'B', 'C', 0x00, 0x11, 0x00, 0x00},
         "ABCABC"},
        {"self-overlapping reference", {0x01, 'A', 0x00, 0x1F, 0x00, 0x00}, std::string(18, 'A')},
        {"reference to unwritten positions reads zeros", {0x01, 'A', 0x10, 0x02, 0x00, 0x00},
         std::string("A\0\0\0\0", 5)},
        {"end marker ends the group; later bits ignored", {0xFD, 'X', 0x00, 0x00, 'Y', 'Z'}, "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ptrdiff_t r;
        Bytes out = Decode(c.packed, 64, &r);
        ASSERT_EQ(r, ptrdiff_t(c.expect.size()));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expect);
    }
}

// After 4096 bytes the ring wraps and position 1 holds byte 4096; a reference
// to position 1 then reads that byte, and position 2 has just been overwritten
// by the reference's own first byte.
TEST(LzssGolden, SameReferenceReadsNewDataAfterTheRingWraps) {
    Bytes packed;
    // 4096 literals: bytes 0..4095 = i & 0xFF, then one more literal 0xEE at
    // output index 4096 (ring position 1), then a reference to position 1.
    std::vector<uint8_t> lits;
    for (int i = 0; i < 4096; ++i) lits.push_back(uint8_t(i));
    lits.push_back(0xEE);
    size_t i = 0;
    while (i < lits.size()) {
        size_t n = std::min<size_t>(8, lits.size() - i);
        if (n == 8) {
            packed.push_back(0xFF);
            packed.insert(packed.end(), lits.begin() + i, lits.begin() + i + 8);
        } else {
            packed.push_back(uint8_t((1u << n) - 1));  // n literals, then the reference and the end
            packed.insert(packed.end(), lits.begin() + i, lits.begin() + i + n);
            packed.push_back(0x00);
            packed.push_back(0x10);  // position 1, length 2
            packed.push_back(0x00);
            packed.push_back(0x00);
        }
        i += n;
    }
    ptrdiff_t r;
    Bytes out = Decode(packed, 8192, &r);
    ASSERT_EQ(r, 4099);
    EXPECT_EQ(out[4097], 0xEE);  // position 1 now holds the byte written last there
    EXPECT_EQ(out[4098], 0xEE);
}

Bytes Pattern(const std::string& kind, size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        if (kind == "random") b[i] = uint8_t(rng());
        else if (kind == "four") b[i] = "ACGT"[rng() % 4];
        else if (kind == "zeros") b[i] = 0;
        else {  // picture-like: smooth rows with a little noise
            size_t x = i % 150, y = i / 150;
            b[i] = uint8_t((x * 3 + y * 2) / 4 + (rng() % 8 == 0 ? rng() % 3 : 0));
        }
    }
    return b;
}

TEST(LzssRoundTrip, EveryLengthAndKindComesBackExactly) {
    const size_t lengths[] = {0, 1, 2, 7, 8, 9, 16, 17, 18, 4095, 4096, 4097, 8193, 22500, 200 * 1024};
    for (const char* kind : {"random", "four", "zeros", "picture"}) {
        for (size_t len : lengths) {
            SCOPED_TRACE(std::string(kind) + " " + std::to_string(len));
            Bytes src = Pattern(kind, len, unsigned(len));
            Bytes packed = Encode(src);
            ASSERT_GE(packed.size(), 3u);
            // The stream always ends in the end marker.
            EXPECT_EQ(packed[packed.size() - 1], 0);
            EXPECT_EQ(packed[packed.size() - 2], 0);
            Bytes out(len);
            ASSERT_EQ(DecodeLzss(packed.data(), packed.size(), out.data(), out.size()), ptrdiff_t(len));
            ASSERT_EQ(out, src);
        }
    }
}

TEST(LzssEncode, FileFormWritesTheSameBytes) {
    Bytes src = Pattern("picture", 22500, 7);
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputc('#', f);  // written at the stream's position
    size_t n = EncodeLzss(src.data(), f, src.size());
    Bytes expect = Encode(src);
    EXPECT_EQ(n, expect.size());
    std::rewind(f);
    Bytes back(n + 1);
    ASSERT_EQ(std::fread(back.data(), 1, back.size(), f), back.size());
    std::fclose(f);
    EXPECT_EQ(back[0], '#');
    EXPECT_EQ(Bytes(back.begin() + 1, back.end()), expect);
}

TEST(LzssEncode, FileWriteFailureIsReported) {
    std::FILE* f = std::fopen("/dev/full", "wb");
    if (!f) GTEST_SKIP() << "no /dev/full";
    std::setvbuf(f, nullptr, _IONBF, 0);
    Bytes src = Pattern("random", 1000, 1);
    EXPECT_LT(EncodeLzss(src.data(), f, src.size()), Encode(src).size());
    std::fclose(f);
}

TEST(LzssBounds, CorruptStreamsStopAtTheirLimits) {
    Bytes good = Encode(Pattern("four", 5000, 3));
    struct Case {
        const char* what;
        Bytes packed;
        size_t outLen;
        ptrdiff_t expect;
    };
    const Case cases[] = {
        {"empty input", {}, 16, kLzssInputTruncated},
        {"flag byte only", {0x00}, 16, kLzssInputTruncated},
        {"half a reference", {0x00, 0x12}, 16, kLzssInputTruncated},
        {"literal missing", {0x03, 'A'}, 16, kLzssInputTruncated},
        {"no end marker", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, 16, kLzssInputTruncated},
        {"cut in the middle", Bytes(good.begin(), good.begin() + long(good.size() / 2)), 5000,
         kLzssInputTruncated},
        {"missing end marker", Bytes(good.begin(), good.end() - 2), 6000, kLzssInputTruncated},
        {"literal past the output", {0x03, 'A', 'B', 0, 0}, 1, kLzssOutputOverflow},
        {"reference past the output", {0x01, 'A', 0x00, 0x1F, 0x00, 0x00}, 10, kLzssOutputOverflow},
        {"whole stream one byte too long", good, 4999, kLzssOutputOverflow},
        {"no room at all", {0x01, 'A', 0, 0}, 0, kLzssOutputOverflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exact-size heap buffers so that ASan sees any stray access.
        std::unique_ptr<uint8_t[]> in(new uint8_t[c.packed.size() ? c.packed.size() : 1]);
        std::copy(c.packed.begin(), c.packed.end(), in.get());
        std::unique_ptr<uint8_t[]> out(new uint8_t[c.outLen ? c.outLen : 1]);
        size_t produced = 12345;
        EXPECT_EQ(DecodeLzss(in.get(), c.packed.size(), out.get(), c.outLen, &produced), c.expect);
        EXPECT_LE(produced, c.outLen);
        if (c.expect == kLzssOutputOverflow) {
            EXPECT_EQ(produced, c.outLen);
        }
    }
}

TEST(LzssBounds, NoDestinationAtAll) {
    const uint8_t ref[] = {0x00, 0x00, 0x1F, 0x00, 0x00};
    EXPECT_EQ(DecodeLzss(ref, sizeof ref, nullptr, 0), kLzssOutputOverflow);
    const uint8_t end[] = {0x00, 0x00, 0x00};
    EXPECT_EQ(DecodeLzss(end, sizeof end, nullptr, 0), 0);
    EXPECT_EQ(DecodeLzss(nullptr, 0, nullptr, 0), kLzssInputTruncated);
}

TEST(LzssBounds, ExactFitSucceeds) {
    Bytes src = Pattern("picture", 3000, 9);
    Bytes packed = Encode(src);
    Bytes out(3000);
    EXPECT_EQ(DecodeLzss(packed.data(), packed.size(), out.data(), out.size()), 3000);
    EXPECT_EQ(out, src);
}

TEST(LzssDecodeToVector, GrowsToTheStreamAndHonoursTheCap) {
    Bytes src = Repeat('Z', 100000);  // packs eightfold, the most a stream can
    Bytes packed = Encode(src);
    Bytes out;
    ASSERT_TRUE(DecodeLzssToVector(packed.data(), packed.size(), &out, size_t(1) << 30));
    EXPECT_EQ(out, src);
    EXPECT_FALSE(DecodeLzssToVector(packed.data(), packed.size(), &out, 99999));
    Bytes cut(packed.begin(), packed.end() - 1);
    EXPECT_FALSE(DecodeLzssToVector(cut.data(), cut.size(), &out, size_t(1) << 30));
}

}  // namespace
}  // namespace hs
