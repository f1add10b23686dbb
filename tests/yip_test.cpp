/*
 * Tests the reading of YIP picture containers: tone tables, container parsing, frame decoding, the
 * PNG that can stand in for frame 1, and the copy into textures. Most tests build a container in
 * memory from pattern frames, open it or write it to disk or into an archive, and compare the
 * decoded bytes with the source planes. The global allocation operators are replaced here, so a
 * test can cap the size of one request and see the largest one made. The loaders that take a file
 * name count frames from 1, while the calls on an opened container count from 0.
 */
#include "platform/yip.h"

#include "host/bytes.h"
#include "platform/lzss.h"
#include "platform/png_replace.h"
#include "tools/writers/yip_writer.h"
#include "tests/support/picture_fixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

// While a test sets a limit, a request for more bytes fails the way it does on
// a system short of memory (or under a process memory limit). The largest
// request, granted or not, is noted.
namespace {
// SIZE_MAX means no limit. Both atomics are constant-initialized, so they already hold these
// values if a static initializer elsewhere in the program allocates before main.
std::atomic<size_t> g_allocLimit{SIZE_MAX};
std::atomic<size_t> g_largestRequest{0};

// Notes the size before testing it against the limit, so a refused request still shows up in
// g_largestRequest. That lets a test tell "never asked" from "asked, was refused and recovered".
void* Allocate(size_t n) {
    size_t seen = g_largestRequest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen with the current maximum, so the loop ends once this thread
    // has stored n or another has stored something at least as large.
    while (n > seen && !g_largestRequest.compare_exchange_weak(seen, n)) {}
    if (n > g_allocLimit.load(std::memory_order_relaxed)) throw std::bad_alloc();
    // malloc(0) may return null, but operator new must return a usable pointer for a size of zero,
    // hence the 1.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

// These replacements serve the whole test program, not just this namespace. Memory taken directly
// from malloc does not pass through them and is neither limited nor noted.
void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
// The nothrow forms report failure as null. They are noexcept, so a bad_alloc that got past the
// catch would end the program.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try { return Allocate(n); } catch (const std::bad_alloc&) { return nullptr; }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try { return Allocate(n); } catch (const std::bad_alloc&) { return nullptr; }
}
// Each form of delete has to be replaced along with new, because the memory comes from malloc and
// must go back through free. The size passed to the sized forms is not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace hs {
namespace {

// Sets the allocation limit for the scope and notes the largest request made.
class AllocationLimit {
public:
    // Clears the noted maximum first, so that largestRequest covers this scope and not the setup
    // before it. Large buffers and files a test needs must be made before the object is.
    explicit AllocationLimit(size_t bytes) {
        g_largestRequest = 0;
        g_allocLimit = bytes;
    }
    // Goes back to no limit, not to the limit that was set before, so two of these objects must
    // not be nested. The noted maximum stays until the next object is made.
    ~AllocationLimit() { g_allocLimit = SIZE_MAX; }
    size_t largestRequest() const { return g_largestRequest; }
};

using testing::Bytes;
using testing::Container;
using testing::PatternFrame24;
using testing::PatternFrame8;
using testing::PatternPng;

// ---- Tone modes ------------------------------------------------------------

// The tone table written out again from the documented formula, per mode:
// gammas for red, green, blue and a brightness.
struct ToneRow {
    // One expected result per mode. When fill is 0 or more, the gammas and brightness of the row
    // are ignored.
    int mode;
    int red, green, blue, brightness;
    int fill;  // -1 formula; 0 or 255 every byte
};
// Rows of zeros with fill -1 expect the picture unchanged, among them modes 21 and -1. Modes 14
// and 15 expect every byte to become 0 or 255.
const ToneRow kToneRows[] = {
    {0, 0, 0, 0, 0, -1},       {1, 0, 0, 0, -10, -1},   {2, 15, 0, 0, 0, -1},    {3, 40, 0, 0, 10, -1},
    {4, 0, 0, 10, -10, -1},    {5, 0, 0, 25, -25, -1},  {6, 0, 0, 25, -40, -1},  {7, 0, 0, 10, -5, -1},
    {8, 0, 0, 15, -40, -1},    {9, 0, 0, 0, 0, -1},     {10, 0, 0, 0, 0, -1},    {11, 0, 0, 0, 0, -1},
    {12, 0, 0, 0, 0, -1},      {13, 0, 0, 0, 0, -1},    {14, 0, 0, 0, 0, 0},     {15, 0, 0, 0, 0, 255},
    {16, 0, 0, 20, 10, -1},    {17, 40, 0, 0, 10, -1},  {18, -55, 100, -53, -40, -1},
    {19, -55, 100, -53, -40, -1}, {20, -55, 100, -53, -40, -1}, {21, 0, 0, 0, 0, -1}, {-1, 0, 0, 0, 0, -1},
};

// Computes 255 * (v / 255) ^ (0.5 ^ (gamma / 100)), cut to a whole number before brightness is
// added and clamped to 0..255. Gamma 100 gives exponent 0.5, a square root: 200 becomes 225.8, so
// 225. A positive gamma brightens and a negative one darkens. Gamma 0 skips the power, so rounding
// cannot disturb an unchanged byte.
int Expected(int v, int gamma, int brightness) {
    double r = v;
    if (gamma != 0) r = std::trunc(255.0 * std::pow(v / 255.0, std::pow(0.5, gamma / 100.0)));
    int t = int(r);
    if (brightness != 0) t = std::min(255, std::max(0, t + brightness));
    return t;
}

// Uses a picture of 256 x 1 pixels whose three planes each hold the bytes 0 to 255 in order, so
// one call per mode covers each input value in each plane.
TEST(YipTone, EveryPictureModeMatchesTheFormulaOnEveryByte) {
    const int w = 256, h = 1;
    for (const ToneRow& row : kToneRows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode));
        Bytes planes(size_t(w) * 3);
        for (int p = 0; p < 3; ++p)
            for (int v = 0; v < 256; ++v) planes[size_t(p * w + v)] = uint8_t(v);
        ApplyPictureTone(row.mode, w, h, planes.data());
        // The table lists gammas as red, green, blue, but the planes lie in the order blue, green,
        // red, so the order is turned round here.
        const int gammas[3] = {row.blue, row.green, row.red};  // planes: blue, green, red
        for (int p = 0; p < 3; ++p)
            for (int v = 0; v < 256; ++v) {
                const int want = row.fill >= 0 ? row.fill : Expected(v, gammas[p], row.brightness);
                ASSERT_EQ(planes[size_t(p * w + v)], want) << "plane " << p << " byte " << v;
            }
    }
}

// Fixed numbers that do not depend on Expected, so a mistake shared by the formula there and the
// tested code would still show. Gamma -53 takes 1 down to about 0.09, which is cut to 0.
TEST(YipTone, SpotValuesOfTheGamma) {
    EXPECT_EQ(GammaByte(128, 15), 137);
    EXPECT_EQ(GammaByte(128, -55), 92);
    EXPECT_EQ(GammaByte(200, 100), 225);
    EXPECT_EQ(GammaByte(64, 40), 89);
    EXPECT_EQ(GammaByte(1, -53), 0);
    EXPECT_EQ(GammaByte(255, 25), 255);
    EXPECT_EQ(GammaByte(77, 0), 77);
    // Red gamma reaches the red plane (the third), blue gamma the first.
    Bytes planes = {128, 128, 128};
    ApplyPlaneGamma(1, 1, 15, 0, 0, 0, planes.data());
    EXPECT_EQ(planes, (Bytes{128, 128, 137}));
    planes = {250, 5, 128};
    // Brightness 10 applies to all three planes: 250 + 10 is held at 255, 5 becomes 15 and 128
    // becomes 138.
    ApplyPlaneGamma(1, 1, 0, 0, 0, 10, planes.data());
    EXPECT_EQ(planes, (Bytes{255, 15, 138}));  // brightness clamps
}

TEST(YipTone, MaskTonesDimInDoublePrecision) {
    struct Case {
        int mode;
        uint8_t in, out;
    };
    // The values for mode 10 are picked where precision matters. 90 * 0.7 in double lies just
    // under 63 and is cut to 62, while in float it rounds to 63; 170 and 180 behave the same way.
    // Modes 0, 3, 14 and 18 leave a mask byte alone, even though they change pictures.
    const Case cases[] = {
        {9, 100, 80},  {10, 90, 62},  {10, 170, 118}, {10, 180, 125}, {11, 255, 153},
        {12, 255, 102}, {13, 170, 51}, {17, 170, 51},  {17, 255, 76},  {0, 170, 170},
        {14, 170, 170}, {3, 200, 200}, {18, 9, 9},
    };
    for (const Case& c : cases) {
        uint8_t v = c.in;
        ApplyMaskTone(c.mode, 1, &v);
        EXPECT_EQ(v, c.out) << "mode " << c.mode << " value " << int(c.in);
    }
}

// ---- The container in memory -------------------------------------------------

TEST(YipContainer, BuiltContainerDecodesEveryFrame) {
    // The second frame has its own size, position (3, 4) and key flag 1, so a reader that mixed up
    // the records or the fields would be noticed.
    const std::vector<YipSourceFrame> frames = {PatternFrame24(5, 3, 1), PatternFrame24(2, 7, 2, 3, 4, 1)};
    Bytes file = Container(kYipfTag, 24, frames);
    YipFile yf = OpenYipBytes(file);
    ASSERT_EQ(yf.error, 0);
    EXPECT_EQ(yf.kind, 1);
    EXPECT_EQ(yf.frameCount, 2);
    EXPECT_EQ(yf.bitDepth, 24);
    // The frame data starts after the 8-byte header and two records of 24 bytes each.
    EXPECT_EQ(yf.dataPos, 8u + 48u);
    EXPECT_EQ(yf.frames[1].x, 3);
    EXPECT_EQ(yf.frames[1].y, 4);
    EXPECT_EQ(yf.frames[1].keyFlag, 1u);
    for (size_t i = 0; i < frames.size(); ++i) {
        Bytes planes;
        ASSERT_TRUE(DecodeYipBody(file.data(), file.size(), yf.layout, i, planes));
        EXPECT_EQ(planes, frames[i].planes);
    }
    int w = 0, h = 0;
    // Starts at a value the container does not hold, so the check for 1 below proves that the call
    // wrote it.
    uint32_t key = 9;
    EXPECT_EQ(GetYipFrameSize(yf, 1, &w, &h, &key), 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(key, 1u);
    // Index 2 is one past the last of the two frames, as indexes here start at 0.
    EXPECT_EQ(GetYipFrameSize(yf, 2, &w, &h, &key), 0);
}

// A container written field by field, for layouts the writer refuses.
Bytes RawContainer(uint32_t tag, uint16_t count, uint16_t depth, const std::vector<YipFrame>& records,
                   const Bytes& data) {
    // Writes the count as given, even if it disagrees with the number of records, and checks
    // nothing. Each record is six 4-byte fields, 24 bytes. For an 8-bit container the caller must
    // put the palette in front of the body inside data.
    ByteWriter w;
    w.u32(tag);
    w.u16(count);
    w.u16(depth);
    for (const auto& r : records) {
        w.i32(r.width);
        w.i32(r.height);
        w.i32(r.x);
        w.i32(r.y);
        w.u32(r.keyFlag);
        w.u32(r.packedSize);
    }
    w.bytes(data.data(), data.size());
    return w.buffer();
}

class YipFiles : public testing::InstallFolderTest {};

TEST_F(YipFiles, CorruptContainersFailCleanly) {
    // A sound body for a 2 x 2 frame at 24 bits. Most cases below combine it with one wrong header
    // field, so that field is the reason for the failure.
    const Bytes body = EncodeLzss(Bytes(12, 7).data(), 12);  // 2 x 2 x 3 bytes
    const uint32_t n = uint32_t(body.size());
    // Its record states the shortened size n - 3, so the packed size agrees with the file and the
    // damage only appears while unpacking.
    Bytes truncatedBody(body.begin(), body.end() - 3);
    // A complete packed stream, but it yields 5 bytes where the frame needs 12.
    Bytes shortBody = EncodeLzss(Bytes(5, 7).data(), 5);
    struct Case {
        const char* what;
        Bytes file;
    };
    // 70000 * 70000 is 4,900,000,000, which wraps to 605,032,704 in 32 bits. 16384 * 16384 does
    // fit, so it tests the size limit instead. A count of 40 needs a table of 960 bytes, far more
    // than the file has.
    const Case cases[] = {
        {"negative width", RawContainer(kYipfTag, 1, 24, {{-1, 2, 0, 0, 0, n}}, body)},
        {"zero height", RawContainer(kYipfTag, 1, 24, {{2, 0, 0, 0, 0, n}}, body)},
        {"size that overflows", RawContainer(kYipfTag, 1, 24, {{70000, 70000, 0, 0, 0, n}}, body)},
        {"product past the limit", RawContainer(kYipfTag, 1, 24, {{16384, 16384, 0, 0, 0, n}}, body)},
        {"packed size past the file", RawContainer(kYipfTag, 1, 24, {{2, 2, 0, 0, 0, 0xFFFFFFFFu}}, body)},
        {"truncated body", RawContainer(kYipfTag, 1, 24, {{2, 2, 0, 0, 0, n - 3}}, truncatedBody)},
        {"body that decodes short", RawContainer(kYipfTag, 1, 24, {{2, 2, 0, 0, 0, uint32_t(shortBody.size())}}, shortBody)},
        {"frame count past the table", RawContainer(kYipfTag, 40, 24, {{2, 2, 0, 0, 0, n}}, body)},
        {"8-bit frame without its palette", RawContainer(kYipfTag, 1, 8, {{2, 2, 0, 0, 0, n}}, body)},
        {"header cut short", Bytes{'Y', 'I', 'P', 'F', 1}},
        {"wrong tag", RawContainer(0x58585858u, 1, 24, {{2, 2, 0, 0, 0, n}}, body)},
        {"empty file", Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.yip", c.file);
        YipFrame f;
        Bytes planes(1 << 16);
        EXPECT_EQ(LoadYipImage("bad.yip", &f, nullptr, planes.data(), planes.size(), 1, 0), 0);
        EXPECT_EQ(LoadYipMask("bad.yip", nullptr, &f, planes.data(), planes.size(), 1, 0), 0);
        YipPicture pic;
        EXPECT_FALSE(LoadYipPicture("bad.yip", nullptr, 1, 0, pic));
        // The result is passed on without checking its error, because the frame decoder must also
        // return 0 for a container that did not open.
        YipFile yf = OpenYipFile(nullptr, "bad.yip");
        const uint32_t masks[4] = {0xFF000000u, 0xFF0000u, 0xFF00u, 0xFFu};
        EXPECT_EQ(DecodeYipFrame(masks, 0, yf, planes.data(), 64, nullptr, 32, planes.size()), 0);
    }
}

// A 36-byte container whose one frame claims 8192 x 8192: its four bytes of
// body can never decode to 192 MB, so no reader asks for that memory.
TEST_F(YipFiles, AFrameLargerThanItsBodyCanHoldIsRefusedBeforeAnyAllocation) {
    const Bytes body = {0x01, 0x41, 0x00, 0x00};  // one literal, then the end
    for (uint16_t depth : {uint16_t(24), uint16_t(8)}) {
        SCOPED_TRACE(depth);
        Bytes data = body;
        // In an 8-bit container a palette stands before each body. Without it the frame would fail
        // for lack of a palette and the size check would not be reached.
        if (depth == 8) data.insert(data.begin(), kYipPaletteSize, 0);
        const Bytes file = RawContainer(kYipfTag, 1, depth, {{8192, 8192, 0, 0, 0, uint32_t(body.size())}}, data);
        if (depth == 24) {
            EXPECT_EQ(file.size(), 36u);
        }
        Write("huge.yip", file);
        // The same bytes are stored loose and in an archive, since the calls below read from both
        // places.
        WriteArc("CHIP.ARC", {{"huge.yip", file}});
        AllocationLimit limit(1 << 20);
        YipPicture pic;
        EXPECT_FALSE(LoadYipPicture("huge.yip", nullptr, 1, 0, pic));
        EXPECT_FALSE(LoadYipPicture("huge.yip", "CHIP.ARC", 1, 0, pic));
        Bytes out(64);
        YipFrame f;
        EXPECT_EQ(LoadYipImage("huge.yip", &f, nullptr, out.data(), out.size(), 1, 0), 0);
        EXPECT_EQ(LoadYipMask("huge.yip", "CHIP.ARC", &f, out.data(), out.size(), 1, 0), 0);
        YipFile yf = OpenYipFile(nullptr, "huge.yip");
        // Opening succeeds, as the header and the table fit in the file. The impossible size is
        // refused only when the frame is decoded.
        ASSERT_EQ(yf.error, 0);
        Bytes planes;
        EXPECT_FALSE(DecodeYipBody(yf.bytes.data(), yf.bytes.size(), yf.layout, 0, planes));
        EXPECT_EQ(DecodeYipFrame(nullptr, 0, yf, out.data(), 8, nullptr, 8, out.size()), 0);
        // The return values alone would not prove the point: a reader that asked for the memory,
        // was refused and caught the exception would fail as well. The noted maximum shows that no
        // request of 64 KB or more was even tried.
        EXPECT_LT(limit.largestRequest(), size_t(1) << 16);
    }
}

// A header claiming 65,535 frames in an 8-byte file: the table is refused
// before a buffer for it (1.5 MB) is made.
TEST_F(YipFiles, AFrameTableLongerThanTheFileIsRefusedBeforeAllocating) {
    // The count is stored low byte first, and 65,535 records of 24 bytes would take 1,572,840
    // bytes.
    const Bytes file = {'Y', 'I', 'P', 'F', 0xFF, 0xFF, 24, 0};
    Write("long.yip", file);
    WriteArc("CHIP.ARC", {{"long.yip", file}});
    AllocationLimit limit(size_t(1) << 20);
    YipPicture pic;
    EXPECT_FALSE(LoadYipPicture("long.yip", nullptr, 1, 0, pic));
    YipFrame f;
    int depth = 0;
    EXPECT_EQ(GetYipFrameInfo("long.yip", "CHIP.ARC", &f, &depth, 1, 1), 0);
    EXPECT_LT(limit.largestRequest(), size_t(1) << 16);
}

// Memory that cannot be had fails the read with the reader's own result.
TEST_F(YipFiles, RunningOutOfMemoryIsAFailedReadNotTheEnd) {
    // Noise packs badly: every file here is larger than the limit below.
    YipSourceFrame noise = PatternFrame24(128, 128, 3);
    YipSourceFrame noiseMask = PatternFrame8(128, 128, 3);
    uint32_t x = 12345;
    // Takes the top byte of each step because the low bits of such a generator repeat after short
    // cycles and would pack well. The fixed start makes the same noise on each run, and the mask
    // carries on from where the picture stopped.
    for (uint8_t& b : noise.planes) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    for (uint8_t& b : noiseMask.planes) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    const Bytes file = Container(kYipfTag, 24, {noise});
    const Bytes mask = Container(kYipfTag, 8, {noiseMask});
    // p.yip and q.yip hold the same bytes, but q.png lies beside q.yip and takes the place of its
    // frame 1. The two names therefore lead to the container reader and to the PNG reader.
    WriteArc("CHIP.ARC", {{"p.yip", file}, {"m.msk", mask}, {"q.yip", file}, {"q.png", PatternPng(128, 128, 5)}});
    // Made before the limit is set, since its 49,152 bytes would be refused under it.
    Bytes out(128 * 128 * 3);
    YipFrame f;
    YipPicture pic;
    {
        AllocationLimit limit(4096);  // less than any frame here needs
        EXPECT_FALSE(LoadYipPicture("p.yip", "CHIP.ARC", 1, 0, pic));
        EXPECT_FALSE(LoadYipPicture("q.yip", "CHIP.ARC", 1, 0, pic));  // through the PNG
        EXPECT_EQ(LoadYipImage("p.yip", &f, "CHIP.ARC", out.data(), out.size(), 1, 0), 0);
        EXPECT_EQ(LoadYipMask("m.msk", "CHIP.ARC", &f, out.data(), out.size(), 1, 0), 0);
        // Running out of memory has its own codes: -2 from the container reader and -4 from the
        // PNG reader.
        EXPECT_EQ(OpenYipFile("CHIP.ARC", "m.msk").error, -2);
        EXPECT_EQ(OpenPngImage("CHIP.ARC", "q.png", false).error, -4);
        Bytes copy;
        EXPECT_FALSE(ReadDataMember("CHIP.ARC", "p.yip", copy));
    }
    // The same reads with memory to spare.
    EXPECT_TRUE(LoadYipPicture("p.yip", "CHIP.ARC", 1, 0, pic));
    EXPECT_EQ(LoadYipMask("m.msk", "CHIP.ARC", &f, out.data(), out.size(), 1, 0), 1);
    YipFile yf = OpenYipFile("CHIP.ARC", "m.msk");
    ASSERT_EQ(yf.error, 0);
    {
        // The container is already open, so only the memory needed for decoding is refused here.
        // The same call after the scope succeeds, which shows that the failed one left yf usable.
        AllocationLimit limit(4096);
        EXPECT_EQ(DecodeYipFrame(nullptr, 0, yf, out.data(), 128, nullptr, 8, out.size()), 0);
    }
    EXPECT_EQ(DecodeYipFrame(nullptr, 0, yf, out.data(), 128, nullptr, 8, out.size()), 1);
}

// A PNG header claiming 8192 x 8192 in a file of a few hundred bytes: deflate
// cannot have packed that many rows into it.
TEST(PngImage, MoreRowsThanTheFileCanHoldAreRefusedBeforeAllocating) {
    Bytes png = PatternPng(4, 4, 1);
    auto putBigEndian = [&](size_t at, uint32_t v) {
        // PNG stores numbers with the high byte first: 8192 becomes 00 00 20 00.
        for (int k = 0; k < 4; ++k) png[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
    };
    putBigEndian(16, 8192);  // width and height in the header chunk
    putBigEndian(20, 8192);
    // The header chunk's checksum covers its type and data, 17 bytes from offset 12, and is stored
    // at 29. Without a new checksum the file would be refused as damaged, not for its size.
    putBigEndian(29, uint32_t(crc32(0, png.data() + 12, 17)));
    AllocationLimit limit(1 << 20);
    // Even a read of the header alone refuses the size, so a caller never gets dimensions that the
    // pixels could not back up.
    EXPECT_EQ(ReadPngImage(png.data(), png.size(), true).width, 0);
    EXPECT_EQ(ReadPngImage(png.data(), png.size(), false).error, -3);
    // Deflate shrinks data by about 1032 to 1 at best, so 192 MB of rows would need roughly 195 KB
    // of file. A maximum below the limit means that the limit itself refused nothing.
    EXPECT_LT(limit.largestRequest(), size_t(1) << 20);
}

// One damaged record spoils only its own frame.
TEST_F(YipFiles, ADamagedFrameRecordLeavesTheOtherFramesReadable) {
    const std::vector<YipSourceFrame> frames = {PatternFrame8(3, 2, 1), PatternFrame8(5, 4, 2), PatternFrame8(4, 3, 3)};
    for (const auto& [what, width, height] : {std::tuple{"negative width", -5, 4}, std::tuple{"zero height", 5, 0},
                                              std::tuple{"size that overflows", 70000, 70000},
                                              std::tuple{"more than its body can hold", 4000, 4000}}) {
        SCOPED_TRACE(what);
        Bytes file = Container(kYipfTag, 8, frames);
        // Only width and height are overwritten, at offsets 32 and 36. The record's packed size
        // stays correct, and the readers need it to step over frame 2's body and find frame 3.
        StoreU32(file.data() + 8 + 24, uint32_t(width));  // frame 2's record
        StoreU32(file.data() + 8 + 24 + 4, uint32_t(height));
        WriteArc("CHIP.ARC", {{"pal.msk", file}});
        for (int frame : {1, 3}) {
            SCOPED_TRACE(frame);
            const auto& src = frames[size_t(frame - 1)];
            YipFrame f;
            int depth = 0;
            ASSERT_EQ(GetYipFrameInfo("pal.msk", "CHIP.ARC", &f, &depth, frame, 1), 1);
            EXPECT_EQ(f.width, src.width);
            Bytes mask(size_t(src.width * src.height));
            ASSERT_EQ(LoadYipMask("pal.msk", "CHIP.ARC", &f, mask.data(), mask.size(), frame, 0), 1);
            EXPECT_EQ(mask, src.planes);
            YipPicture pic;
            EXPECT_TRUE(LoadYipPicture("pal.msk", "CHIP.ARC", frame, 0, pic));
        }
        YipFrame f;
        int depth = 0;
        // Frame 2 fails already when its size is asked for, before a buffer comes into play.
        EXPECT_EQ(GetYipFrameInfo("pal.msk", "CHIP.ARC", &f, &depth, 2, 1), 0);
        Bytes mask(1 << 16);
        EXPECT_EQ(LoadYipMask("pal.msk", "CHIP.ARC", &f, mask.data(), mask.size(), 2, 0), 0);
        YipFile yf = OpenYipFile("CHIP.ARC", "pal.msk");
        ASSERT_EQ(yf.error, 0);
        int w = 0, h = 0;
        // Index 1 is frame 2 here, and index 2 below is frame 3.
        EXPECT_EQ(GetYipFrameSize(yf, 1, &w, &h, nullptr), 0);
        EXPECT_EQ(DecodeYipFrame(nullptr, 1, yf, mask.data(), 64, nullptr, 8, mask.size()), 0);
        ASSERT_EQ(DecodeYipFrame(nullptr, 2, yf, mask.data(), 4, nullptr, 8, mask.size()), 1);
        // The pitch of 4 equals the frame's width, so the three rows lie next to each other as 12
        // bytes.
        EXPECT_EQ(Bytes(mask.begin(), mask.begin() + 12), frames[2].planes);
    }
}

TEST_F(YipFiles, AFrameBeyondTheDataFailsWhileEarlierFramesStillRead) {
    Bytes file = Container(kYipfTag, 24, {PatternFrame24(4, 2, 1), PatternFrame24(4, 2, 2)});
    // The header and table stay whole, which is why the count is still 2 at the end. Frame 2 fails
    // for its cut body, while 3 and 0 fail because they lie outside the range 1 to 2.
    file.resize(file.size() - 4);  // cut into frame 2's body
    Write("cut.yip", file);
    YipPicture pic;
    EXPECT_TRUE(LoadYipPicture("cut.yip", nullptr, 1, 0, pic));
    EXPECT_FALSE(LoadYipPicture("cut.yip", nullptr, 2, 0, pic));
    EXPECT_FALSE(LoadYipPicture("cut.yip", nullptr, 3, 0, pic));
    EXPECT_FALSE(LoadYipPicture("cut.yip", nullptr, 0, 0, pic));
    EXPECT_EQ(GetYipFrameCount(nullptr, "cut.yip"), 2);
}

TEST_F(YipFiles, ACallersBufferThatIsTooSmallIsNeverOverrun) {
    Write("a.yip", Container(kYipfTag, 24, {PatternFrame24(4, 4, 1)}));
    // One byte short of the 48 that the picture needs. The 0xEE filling must survive completely,
    // so the size has to be checked before the first byte is written and not on reaching the end.
    Bytes planes(4 * 4 * 3 - 1, 0xEE);
    YipFrame f;
    EXPECT_EQ(LoadYipImage("a.yip", &f, nullptr, planes.data(), planes.size(), 1, 0), 0);
    EXPECT_EQ(planes, Bytes(planes.size(), 0xEE));
}

// Frame 3 of an 8-bit container: every reader skips two palettes and two bodies.
TEST_F(YipFiles, FrameThreeOfAnEightBitContainerInEveryReader) {
    // The three frames differ in size, so a wrong skip distance would land inside another frame
    // and not give matching bytes by chance.
    const std::vector<YipSourceFrame> frames = {PatternFrame8(3, 2, 1), PatternFrame8(5, 4, 2), PatternFrame8(4, 3, 3)};
    WriteArc("CHIP.ARC", {{"pal.yip", Container(kYipfTag, 8, frames)}});
    YipFrame f;
    int depth = 0;
    ASSERT_EQ(GetYipFrameInfo("pal.yip", "CHIP.ARC", &f, &depth, 3, 0), 1);
    EXPECT_EQ(f.width, 4);
    EXPECT_EQ(f.height, 3);
    EXPECT_EQ(depth, 8);

    Bytes planes(4 * 3 * 3);
    ASSERT_EQ(LoadYipImage("pal.yip", &f, "CHIP.ARC", planes.data(), planes.size(), 3, 0), 1);
    const auto& src = frames[2];
    for (size_t i = 0; i < 12; ++i) {
        // A palette entry takes 4 bytes, of which the first three go to the first, second and
        // third plane. With 12 pixels the planes start at 0, 12 and 24.
        const uint8_t* e = &src.palette[4 * src.planes[i]];
        ASSERT_EQ(planes[i], e[0]);
        ASSERT_EQ(planes[12 + i], e[1]);
        ASSERT_EQ(planes[24 + i], e[2]);
    }
    Bytes mask(12);
    ASSERT_EQ(LoadYipMask("pal.yip", "CHIP.ARC", &f, mask.data(), mask.size(), 3, 0), 1);
    // The mask reader hands back the stored index bytes and does not look them up in the palette.
    EXPECT_EQ(mask, src.planes);

    YipFile yf = OpenYipFile("CHIP.ARC", "pal.yip");
    ASSERT_EQ(yf.error, 0);
    EXPECT_EQ(yf.kind, 2);
    const int pitch = 7;
    // The pitch is wider than the 4-pixel row, so the rows must start at 0, 7 and 14.
    Bytes tex(size_t(pitch) * 3, 0);
    ASSERT_EQ(DecodeYipFrame(nullptr, 2, yf, tex.data(), pitch, nullptr, 8, tex.size()), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(tex[size_t(y * pitch + x)], src.planes[size_t(y * 4 + x)]);
    // Palette indexes are copied as they are, so asking for 32 bits per pixel from an 8-bit
    // container is refused.
    EXPECT_EQ(DecodeYipFrame(nullptr, 2, yf, tex.data(), pitch, nullptr, 32, tex.size()), 0);
}

TEST_F(YipFiles, MaskReaderRefusesAPictureAndToneDimsIt) {
    WriteArc("CHIP.ARC", {{"pic.yip", Container(kYipfTag, 24, {PatternFrame24(2, 2, 1)})},
                          {"m.msk", Container(kYipfTag, 8, {PatternFrame8(2, 2, 9)})}});
    Bytes mask(4);
    YipFrame f;
    EXPECT_EQ(LoadYipMask("pic.yip", "CHIP.ARC", &f, mask.data(), mask.size(), 1, 0), 0);
    ASSERT_EQ(LoadYipMask("m.msk", "CHIP.ARC", &f, mask.data(), mask.size(), 1, 10), 1);
    const auto src = PatternFrame8(2, 2, 9).planes;
    // Mode 10 scales by 0.7 in double and cuts the fraction, so the expected value has to be
    // worked out the same way.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(mask[i], uint8_t(int(src[i] * 0.7)));
}

// ---- The PNG that replaces frame 1 ---------------------------------------------

TEST_F(YipFiles, APngInTheSameArchiveReplacesFrameOne) {
    const Bytes png = PatternPng(5, 3, 11);  // 5 wide: rows padded to 16 bytes
    WriteArc("CHIP.ARC", {{"X.yip", Container(kYipfTag, 24, {PatternFrame24(2, 2, 1), PatternFrame24(2, 2, 2)})},
                          {"X.png", png}});
    YipFrame f;
    int depth = 0;
    ASSERT_EQ(GetYipFrameInfo("X.yip", "CHIP.ARC", &f, &depth, 1, 0), 1);
    EXPECT_EQ(f.width, 5);
    EXPECT_EQ(f.height, 3);
    EXPECT_EQ(f.x, 0);
    // A frame taken from the PNG has no packed body in the container, so its packed size is 0, and
    // its position is 0 as well.
    EXPECT_EQ(f.packedSize, 0u);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(GetYipFrameCount("CHIP.ARC", "X.yip"), 2);  // still the container's

    // The planes are packed tightly, 15 bytes each, although the PNG reader pads its rows to 16.
    Bytes planes(5 * 3 * 3);
    // The name differs in case from the stored one, so both the picture and its PNG must be found
    // without regard to case.
    ASSERT_EQ(LoadYipImage("x.YIP", &f, "CHIP.ARC", planes.data(), planes.size(), 1, 0), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const size_t i = size_t(y * 5 + x);
            EXPECT_EQ(planes[30 + i], uint8_t(x * 40 + 11)) << x << "," << y;  // red, top row first
            EXPECT_EQ(planes[15 + i], uint8_t(y * 50));
            EXPECT_EQ(planes[i], uint8_t(x ^ y ^ 11));
        }
    // Frame 2, and frame 1 with the no-PNG flag, come from the container.
    ASSERT_EQ(GetYipFrameInfo("X.yip", "CHIP.ARC", &f, &depth, 2, 0), 1);
    EXPECT_EQ(f.width, 2);
    ASSERT_EQ(GetYipFrameInfo("X.yip", "CHIP.ARC", &f, &depth, 1, 1), 1);
    EXPECT_EQ(f.width, 2);
    Bytes small(12);
    // Frame 2 comes from the container with no flag set, since the PNG stands in for frame 1 only.
    ASSERT_EQ(LoadYipImage("X.yip", &f, "CHIP.ARC", small.data(), small.size(), 2, 0), 1);
    EXPECT_EQ(small, PatternFrame24(2, 2, 2).planes);
}

TEST_F(YipFiles, NoReplacementFromAnRgbaPngALooseFileOrTheMaskReader) {
    const auto container = Container(kYipfTag, 24, {PatternFrame24(2, 2, 1)});
    const auto mask = Container(kYipfTag, 8, {PatternFrame8(2, 2, 4)});
    // The PNGs are 5 x 3 and the containers 2 x 2, so a width of 2 shows which source was used.
    WriteArc("CHIP.ARC", {{"rgba.yip", container}, {"rgba.png", PatternPng(5, 3, 1, true)},
                          {"m.msk", mask}, {"m.png", PatternPng(5, 3, 1)}});
    Write("loose.yip", container);
    Write("loose.png", PatternPng(5, 3, 1));
    YipFrame f;
    int depth = 0;
    ASSERT_EQ(GetYipFrameInfo("rgba.yip", "CHIP.ARC", &f, &depth, 1, 0), 1);
    EXPECT_EQ(f.width, 2);
    YipPicture pic;
    ASSERT_TRUE(LoadYipPicture("rgba.yip", "CHIP.ARC", 1, 0, pic));
    EXPECT_EQ(pic.planes, PatternFrame24(2, 2, 1).planes);
    // An empty archive name reads the loose file, as a null one does. The loose PNG beside it is
    // ignored.
    ASSERT_TRUE(LoadYipPicture("loose.yip", "", 1, 0, pic));
    EXPECT_EQ(pic.frame.width, 2);
    EXPECT_EQ(pic.planes, PatternFrame24(2, 2, 1).planes);
    Bytes m(4);
    ASSERT_EQ(LoadYipMask("m.msk", "CHIP.ARC", &f, m.data(), m.size(), 1, 0), 1);
    EXPECT_EQ(m, PatternFrame8(2, 2, 4).planes);
    EXPECT_EQ(f.width, 2);
}

TEST(PngImage, ReadsRgbBottomUpAndRefusesOtherKinds) {
    const Bytes png = PatternPng(5, 3, 2);
    PngImage img = ReadPngImage(png.data(), png.size(), false);
    ASSERT_EQ(img.error, 0);  // fails when the library is created with another version string
    EXPECT_EQ(img.stride, 16);
    EXPECT_EQ(img.bitsPerPixel, 24);
    // Three rows of 16 bytes: 5 pixels take 15, and each row is padded to a multiple of 4.
    ASSERT_EQ(img.pixels.size(), 48u);
    // Top row (y 0) is stored last; pixels blue, green, red.
    EXPECT_EQ(img.pixels[32 + 3 * 1 + 2], uint8_t(1 * 40 + 2));
    // Offset 32 is the third stored row, which is the picture's top one. Pixel 1 there has red 42
    // in its third byte and blue 3 in its first.
    EXPECT_EQ(img.pixels[32 + 3 * 1 + 0], uint8_t(1 ^ 0 ^ 2));
    PngImage head = ReadPngImage(png.data(), png.size(), true);
    EXPECT_EQ(head.error, 0);
    EXPECT_EQ(head.width, 5);
    EXPECT_TRUE(head.pixels.empty());
    // Only plain RGB is accepted. An RGBA or a palette PNG gives the same code, -3, as an
    // impossible size.
    const Bytes rgba = PatternPng(2, 2, 1, true);
    EXPECT_EQ(ReadPngImage(rgba.data(), rgba.size(), false).error, -3);
    Bytes pal;
    const Bytes idx = {0, 1, 1, 0};
    ASSERT_TRUE(EncodePngPalette(2, 2, idx.data(), {1, 2, 3, 4, 5, 6}, &pal));
    EXPECT_EQ(ReadPngImage(pal.data(), pal.size(), false).error, -3);
    // Removes the 12-byte end chunk and the last 8 bytes of the chunk before it.
    Bytes cut(png.begin(), png.end() - 20);
    EXPECT_NE(ReadPngImage(cut.data(), cut.size(), false).error, 0);
    EXPECT_EQ(ReadPngImage(nullptr, 0, false).error, -1);
    // Only the last extension is exchanged, and a name without one gets .png added.
    EXPECT_EQ(PngNameForPicture("a.b.yip"), "a.b.png");
    EXPECT_EQ(PngNameForPicture("noext"), "noext.png");
}

// ---- Textures from the open container ------------------------------------------

TEST(YipDecode, AlphaPicturesIntoThirtyTwoAndSixteenBitTextures) {
    YipSourceFrame f;
    f.width = 3;
    f.height = 2;
    // Planes alpha, red, green, blue.
    f.planes = {0xF0, 0x10, 0x20, 0x30, 0x40, 0x50,   // alpha
                0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6,   // red
                0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,   // green
                0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6};  // blue
    YipFile yf = OpenYipBytes(Container(kYapfTag, 32, {f}));
    ASSERT_EQ(yf.error, 0);
    EXPECT_EQ(yf.kind, 0);
    // The masks are given in the order alpha, red, green, blue, the same order as the planes.
    const uint32_t argb8888[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    const int pitch32 = 16;  // wider than the 12-byte row
    Bytes tex(size_t(pitch32) * 2, 0xEE);
    ASSERT_EQ(DecodeYipFrame(argb8888, 0, yf, tex.data(), pitch32, nullptr, 32, tex.size()), 1);
    EXPECT_EQ(LoadU32(&tex[0]), 0xF0A1B1C1u);
    // Row 1 starts at the pitch, 16, and its third pixel is 8 bytes further on. It combines the
    // last byte of each plane.
    EXPECT_EQ(LoadU32(&tex[16 + 8]), 0x50A6B6C6u);
    EXPECT_EQ(tex[12], 0xEE);  // pitch padding untouched

    const uint32_t argb4444[4] = {0xF000u, 0x0F00u, 0x00F0u, 0x000Fu};
    Bytes tex16(8 * 2, 0);
    ASSERT_EQ(DecodeYipFrame(argb4444, 0, yf, tex16.data(), 8, nullptr, 16, tex16.size()), 1);
    // Each channel keeps its top four bits: F0, A1, B1 and C1 give F, A, B and C.
    EXPECT_EQ(LoadU16(&tex16[0]), 0xFABCu);
    EXPECT_EQ(LoadU16(&tex16[8 + 4]), 0x5ABCu);

    const uint32_t zeroMask[4] = {0, 0xFF0000u, 0xFF00u, 0xFFu};
    EXPECT_EQ(DecodeYipFrame(zeroMask, 0, yf, tex.data(), pitch32, nullptr, 32, tex.size()), 0);
    // The last row needs only its 12 bytes of pixels and no padding, so 28 bytes are enough and 27
    // are one too few.
    EXPECT_EQ(DecodeYipFrame(argb8888, 0, yf, tex.data(), pitch32, nullptr, 32, 27), 0);  // needs 16 + 12
    EXPECT_EQ(DecodeYipFrame(argb8888, 1, yf, tex.data(), pitch32, nullptr, 32, tex.size()), 0);
}

TEST(YipDecode, ClipRectangleIsNarrowedOnAllFourSidesAndWrittenBack) {
    YipSourceFrame f;
    f.width = 4;
    f.height = 3;
    f.planes.resize(4 * 12);
    // The blue plane is the fourth, so it starts at 3 * 12. With the masks below blue is the
    // lowest byte, and the first byte of a texture pixel is then the pixel's number.
    for (size_t i = 0; i < 12; ++i) f.planes[36 + i] = uint8_t(i);  // blue = pixel number
    YipFile yf = OpenYipBytes(Container(kYapfTag, 32, {f}));
    const uint32_t masks[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    Bytes tex(64, 0xEE);
    // Left, top, right, bottom. The 4 x 3 frame cuts it to (2, 1)-(4, 3), and that part is drawn
    // from the texture's first pixel, not at its place in the picture. Pixel (2, 1) is number 1 *
    // 4 + 2 = 6.
    YipRect wide{2, 1, 10, 9};
    ASSERT_EQ(DecodeYipFrame(masks, 0, yf, tex.data(), 16, &wide, 32, tex.size()), 1);
    EXPECT_EQ(wide.right, 4);
    EXPECT_EQ(wide.bottom, 3);
    EXPECT_EQ(tex[0], 6);       // (2, 1) to the first pixel
    EXPECT_EQ(tex[4], 7);
    EXPECT_EQ(tex[16], 10);     // next row
    EXPECT_EQ(tex[8], 0xEE);    // two columns only
    // Narrowed to (0, 0)-(2, 1), so just pixels 0 and 1 are written.
    YipRect negative{-5, -2, 2, 1};
    ASSERT_EQ(DecodeYipFrame(masks, 0, yf, tex.data(), 16, &negative, 32, tex.size()), 1);
    EXPECT_EQ(negative.left, 0);
    EXPECT_EQ(negative.top, 0);
    EXPECT_EQ(tex[0], 0);
    EXPECT_EQ(tex[4], 1);
    YipRect inverted{3, 2, 1, 0};
    // An inverted rectangle counts as success with an empty area, and is written back with right
    // equal to left.
    EXPECT_EQ(DecodeYipFrame(masks, 0, yf, tex.data(), 16, &inverted, 32, tex.size()), 1);
    EXPECT_EQ(inverted.right, inverted.left);  // nothing drawn

    YipFile rgb = OpenYipBytes(Container(kYipfTag, 24, {PatternFrame24(2, 2, 1)}));
    ASSERT_EQ(rgb.error, 0);
    // A 24-bit container opens without error but cannot be decoded into a 32-bit texture, even
    // with valid masks.
    EXPECT_EQ(DecodeYipFrame(masks, 0, rgb, tex.data(), 16, nullptr, 32, tex.size()), 0);
}

TEST_F(YipFiles, OpenContainerErrors) {
    Write("bad.yip", Bytes{'X', 'X', 'X', 'X', 0, 0, 0, 0});
    EXPECT_EQ(OpenYipFile(nullptr, "missing.yip").error, -1);
    EXPECT_EQ(OpenYipFile(nullptr, "bad.yip").error, -3);
    // An absent archive is an error in itself, with the same code as an absent file. The loose
    // bad.yip is not tried instead, as that would give -3.
    EXPECT_EQ(OpenYipFile("NONE.ARC", "bad.yip").error, -1);
}

}  // namespace
}  // namespace hs
