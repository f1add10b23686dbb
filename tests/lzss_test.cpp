#include "platform/lzss.h"
#include "script/save_thumbnail.h"
#include "state/message_state.h"
#include "tests/support/demo_scene.h"
#include "tests/support/frame_harness.h"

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

// Inputs of the lengths around the ring's and the look-ahead's edges, in the
// shapes a picture takes (noise, ramps, flat runs), pinned the same way.
Bytes Shaped(const std::string& kind, size_t n) {
    Bytes b(n);
    std::mt19937 rng(unsigned(n) + 11);
    for (size_t i = 0; i < n; ++i) {
        if (kind == "random") b[i] = uint8_t(rng());
        else if (kind == "ramps") b[i] = uint8_t((i % 100) * 2 + (i / 7500) * 40);
        else b[i] = uint8_t(i < n / 2 ? 0x30 : 0xC0);  // two constant runs
    }
    return b;
}

uint64_t Fnv(const Bytes& b) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : b) h = (h ^ c) * 1099511628211ull;
    return h;
}

TEST(LzssGolden, EdgeLengthsOfEachShapePackToTheSameStreams) {
    const struct {
        const char* kind;
        size_t length, size;
        uint64_t hash;
    } cases[] = {
        {"random", 0, 3, 0xa944454f3a925281ull},
        {"random", 1, 4, 0xa39d379718c4c08full},
        {"random", 17, 22, 0x84e7f9166dd6c3c2ull},
        {"random", 18, 23, 0x8e8bca8a30ea05d0ull},
        {"random", 4095, 4596, 0x1bc299b6cb901f0cull},
        {"random", 4096, 4597, 0x71162df6126df66full},
        {"random", 4097, 4598, 0x921bdf0f8e73eb6aull},
        {"random", 22500, 25160, 0xd5b34313831635b4ull},
        {"ramps", 0, 3, 0xa944454f3a925281ull},
        {"ramps", 1, 4, 0x91599a98306c74a2ull},
        {"ramps", 17, 22, 0xf5167526bb56e1d0ull},
        {"ramps", 18, 23, 0xc03b4f0f1b019240ull},
        {"ramps", 4095, 614, 0xaa2549321b8edbfeull},
        {"ramps", 4096, 616, 0x0b9667f24f1cfdf0ull},
        {"ramps", 4097, 617, 0xeca77cc872783ba1ull},
        {"ramps", 22500, 2962, 0xec0223c5c4d619deull},
        {"runs", 0, 3, 0xa944454f3a925281ull},
        {"runs", 1, 4, 0x123d5a94826d7462ull},
        {"runs", 17, 9, 0xfb77cb5692a4fe69ull},
        {"runs", 18, 9, 0xc5ed8ebcdd4febaeull},
        {"runs", 4095, 519, 0xf889e11f96abf038ull},
        {"runs", 4096, 519, 0x514b56c7f8d08d50ull},
        {"runs", 4097, 519, 0x6b47c7c807888951ull},
        {"runs", 22500, 2818, 0xe41f7b806a100a1full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.length));
        const Bytes in = Shaped(c.kind, c.length);
        const Bytes packed = Encode(in);
        EXPECT_EQ(packed.size(), c.size);
        EXPECT_EQ(Fnv(packed), c.hash);
        ptrdiff_t r;
        EXPECT_EQ(Decode(packed, in.size(), &r), in);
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

// The packer written as plainly as it can be: the ring read modulo its size,
// strings compared a byte at a time, the tree walked from its top for every
// position. The engine's packer must write exactly its bytes.
Bytes PlainEncode(const Bytes& src) {
    constexpr int N = 4096, F = 17, kRoot = N, kNil = N + 1;
    Bytes ring(N, 0);
    std::vector<int> up(N + 2, kNil), lo(N + 2, kNil), hi(N + 2, kNil);
    int matchPos = 0, matchLen = 0;
    auto at = [&](int pos, int i) { return int(ring[size_t((pos + i) % N)]); };
    auto relink = [&](int parent, int old, int now) { (hi[parent] == old ? hi[parent] : lo[parent]) = now; };
    auto insert = [&](int n) {
        matchLen = 0;
        if (n == 0) return;
        lo[n] = hi[n] = kNil;
        int p = hi[kRoot];
        if (p == kNil) {
            hi[kRoot] = n;
            up[n] = kRoot;
            return;
        }
        for (;;) {
            int i = 0;
            while (i < F && at(n, i) == at(p, i)) ++i;
            if (i >= matchLen) {
                matchPos = p;
                matchLen = i;
            }
            if (i == F) {
                up[n] = up[p];
                lo[n] = lo[p];
                hi[n] = hi[p];
                up[lo[p]] = n;
                up[hi[p]] = n;
                relink(up[p], p, n);
                up[p] = kNil;
                return;
            }
            int& next = at(n, i) < at(p, i) ? lo[p] : hi[p];
            if (next == kNil) {
                next = n;
                up[n] = p;
                return;
            }
            p = next;
        }
    };
    auto remove = [&](int p) {
        if (up[p] == kNil) return;
        int q;
        if (hi[p] == kNil) {
            q = lo[p];
        } else if (lo[p] == kNil) {
            q = hi[p];
        } else {
            q = lo[p];
            while (hi[q] != kNil) q = hi[q];
            if (q != lo[p]) {
                hi[up[q]] = lo[q];
                up[lo[q]] = up[q];
                lo[q] = lo[p];
                up[lo[p]] = q;
            }
            hi[q] = hi[p];
            up[hi[p]] = q;
        }
        up[q] = up[p];
        relink(up[p], p, q);
        up[p] = kNil;
    };

    size_t next = 0;
    int left = 0;
    while (left < F && next < src.size()) ring[size_t(1 + left++)] = src[next++];
    int r = 1;
    hi[kRoot] = r;
    up[r] = kRoot;
    Bytes out, group(1, 0);
    int items = 0;
    while (left > 0) {
        if (matchLen > left) matchLen = left;
        int take = 1;
        if (matchLen <= 1) {
            group[0] = uint8_t(group[0] | 1 << items);
            group.push_back(ring[size_t(r)]);
        } else {
            group.push_back(uint8_t(matchPos >> 4));
            group.push_back(uint8_t((matchPos & 15) << 4 | (matchLen - 2)));
            take = matchLen;
        }
        if (++items == 8) {
            out.insert(out.end(), group.begin(), group.end());
            group.assign(1, 0);
            items = 0;
        }
        for (int k = 0; k < take; ++k) {
            const int s = (r + F) % N;
            remove(s);
            if (next < src.size()) ring[size_t(s)] = src[next++];
            else --left;
            r = (r + 1) % N;
            if (left > 0) insert(r);
        }
    }
    group.push_back(0);
    group.push_back(0);
    out.insert(out.end(), group.begin(), group.end());
    return out;
}

// Many shapes and lengths, the ring wrapping several times: runs, repeats of
// near and far strings, noise of few and of all byte values, strings equal
// for 1 to 17 bytes.
TEST(LzssEncode, WritesThePlainPackersBytesForEveryShape) {
    std::mt19937 rng(20261215);
    std::vector<Bytes> inputs;
    for (const std::string kind : {"random", "four", "zeros", "picture"})
        for (size_t len : {0, 1, 2, 16, 17, 18, 34, 35, 4095, 4096, 4097, 22500})
            inputs.push_back(Pattern(kind, len, unsigned(len) + 3));
    for (const std::string kind : {"random", "ramps", "runs"})
        inputs.push_back(Shaped(kind, 30000));
    for (int n = 0; n < 60; ++n) {
        Bytes b(size_t(rng() % 20000));
        size_t i = 0;
        while (i < b.size()) {
            const unsigned kind = rng() % 5;
            const size_t span = std::min<size_t>(b.size() - i, 1 + rng() % 400);
            const size_t back = 1 + rng() % (kind == 2 ? 20 : 5000);
            const unsigned period = 1 + rng() % 130;
            for (size_t k = 0; k < span; ++k, ++i) {
                switch (kind) {
                case 0: b[i] = uint8_t(rng()); break;
                case 1: b[i] = uint8_t(rng() % 3); break;
                case 2:
                case 3: b[i] = i >= back ? b[i - back] : uint8_t(k); break;
                default: b[i] = uint8_t((k % period) * 3 + (rng() % 16 == 0)); break;
                }
            }
        }
        inputs.push_back(std::move(b));
    }
    for (const Bytes& in : inputs) {
        SCOPED_TRACE(in.size());
        ASSERT_EQ(Encode(in), PlainEncode(in));
    }
}

// Strings that agree on all but one of their 17 bytes, the differing one
// at each place in turn and greater or smaller at random: the comparison of
// the first sixteen bytes as one number and of the last byte alone, in both
// directions, decides every step of the walk.
TEST(LzssEncode, StringsDifferingInOneByteAtEachPlacePackAsThePlainPackerPacksThem) {
    std::mt19937 rng(17);
    for (int place = 0; place < 17; ++place) {
        SCOPED_TRACE(place);
        Bytes in;
        Bytes block(17);
        for (uint8_t& c : block) c = uint8_t(0x40 + rng() % 4);
        for (int copy = 0; copy < 600; ++copy) {
            Bytes next = block;
            next[size_t(place)] = uint8_t(block[size_t(place)] + (rng() % 2 ? 1 : -1) * int(1 + rng() % 3));
            // Now and then a shifted copy, so that strings also start inside
            // the blocks.
            const size_t from = rng() % 8 == 0 ? rng() % 17 : 0;
            in.insert(in.end(), next.begin() + long(from), next.end());
            if (rng() % 3 == 0) block = next;
        }
        ASSERT_EQ(Encode(in), PlainEncode(in));
    }
}

// Thumbnails of the shapes a screen takes, three planes of 100 x 75: flat
// areas with sparse dots, gradients rising and falling (every new string the
// greatest or the smallest so far), repeated rows, shapes with hard edges,
// noise. Each makes the packer find most places next to where the last
// match or the last string with the same first byte stood, some far from
// both, and equal strings both ways.
TEST(LzssEncode, PicturesInThreePlanesPackAsThePlainPackerPacksThem) {
    using Pixel = uint8_t (*)(int x, int y, int plane, std::mt19937& rng);
    const struct {
        const char* what;
        Pixel pixel;
    } cases[] = {
        {"flat bands with sparse stars",
         [](int x, int y, int plane, std::mt19937& rng) {
             (void)x;
             return uint8_t(rng() % 37 == 0 ? 150 + rng() % 100 : 0x20 + plane * 9 + y / 8 * 10);
         }},
        {"rising rows", [](int x, int y, int plane, std::mt19937&) { return uint8_t(x + y + plane * 30); }},
        {"falling rows", [](int x, int y, int plane, std::mt19937&) { return uint8_t(250 - x * 2 - y - plane); }},
        {"slow vertical gradient", [](int, int y, int plane, std::mt19937&) { return uint8_t(y * 3 + plane); }},
        {"slow run down the whole picture",
         [](int x, int y, int plane, std::mt19937&) { return uint8_t(((plane * 75 + y) * 100 + x) / 37); }},
        {"one row repeated, now and then changed",
         [](int x, int y, int plane, std::mt19937& rng) {
             return uint8_t((x * 7 + plane * 3) % 23 * 9 + (rng() % 200 == 0 ? 1 + y % 3 : 0));
         }},
        {"shapes with hard edges on a flat ground",
         [](int x, int y, int plane, std::mt19937&) {
             if ((x - 30) * (x - 30) + (y - 40) * (y - 40) < 300) return uint8_t(200 - plane * 40);
             if (x > 60 && x < 85 && y > 10 && y < 60) return uint8_t(90 + plane);
             return uint8_t(40 + plane * 5);
         }},
        {"gradient with light noise",
         [](int x, int y, int plane, std::mt19937& rng) {
             return uint8_t((x * 2 + y) / 3 + plane * 20 + (rng() % 5 == 0 ? rng() % 3 : 0));
         }},
        {"few levels at random", [](int, int, int, std::mt19937& rng) { return uint8_t(0x40 + rng() % 3); }},
        {"noise of all values", [](int, int, int, std::mt19937& rng) { return uint8_t(rng()); }},
        {"checks of two sizes",
         [](int x, int y, int plane, std::mt19937&) { return uint8_t(((x / 3 + y / 5) % 2) * 100 + ((x / 10 + y / 10) % 2) * 50 + plane); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 rng(99);
        Bytes planes;
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < 75; ++y)
                for (int x = 0; x < 100; ++x) planes.push_back(c.pixel(x, y, plane, rng));
        const Bytes packed = Encode(planes);
        ASSERT_EQ(packed, PlainEncode(planes));
        ptrdiff_t r;
        EXPECT_EQ(Decode(packed, planes.size(), &r), planes);
    }
}

// A thumbnail as a save takes it: a scene of the demo's pictures (the sky,
// two characters, the lamp, the window with a line) captured by the game.

TEST(LzssEncode, ASceneThumbnailPacksAsThePlainPackerPacksIt) {
    testing::FrameHarness h(testing::WithStart(testing::kDemoSceneWithLine));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] {
        return g_messageState.messageActive && g_messageState.waitingForClick && g_messageState.revealComplete;
    }, 2000));
    CaptureSaveThumbnail();
    ASSERT_EQ(g_saveThumbnail.captured, 1);
    const Bytes planes = g_saveThumbnail.planes;
    FreeSaveThumbnail();
    h.Close();
    ASSERT_EQ(planes.size(), 22500u);
    const Bytes packed = Encode(planes);
    EXPECT_EQ(packed, PlainEncode(planes));
    ptrdiff_t r;
    EXPECT_EQ(Decode(packed, planes.size(), &r), planes);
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
