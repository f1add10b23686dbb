/*
 * Checks the readers of three small data formats (the tips dictionary, the voice pan table and
 * packed one-bit pictures) against bytes made by the matching writers. A builder makes a good
 * file, the test writes it to the install folder for a Load call or hands it straight to a Parse
 * call, and lookups on the result are compared with what went in. Damaged copies then change a
 * word or cut the bytes, and must fail as a whole or only at the lookup that meets the bad value.
 * A file has to be written before the Load call that reads it.
 */
#include "platform/small_data.h"

#include "host/bytes.h"
#include "platform/lzss.h"
#include "tools/writers/small_data_writer.h"
#include "tests/support/picture_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace hs {
namespace {

using testing::Bytes;

// Write and WriteArc are inherited from the base; tests that parse bytes in memory need no folder
// and use plain TEST.
class SmallDataTest : public testing::InstallFolderTest {};

// Three entries on two tabs; entry 2 is listed on both.
Bytes TipsFixture() {
    Bytes out;
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(BuildTipsData({{"Title0", {"P0a", "P0b"}}, {"Title1", {"P1a"}}, {"Title2", {"P2a", "P2b", "P2c"}}},
                              {{1, 2}, {}, {2, 0}}, &out, &error))
        << error;
    return out;
}

TEST_F(SmallDataTest, TipsLookups) {
    Write("tips.dat", TipsFixture());
    const TipsData tips = LoadTipsData();
    ASSERT_EQ(tips.counts[0], 2u);
    // Arguments are tab, index on the tab, page: tab 0 lists {1, 2}, so index 0 leads to entry 1
    // and its page 0.
    EXPECT_STREQ(GetTipsString(tips, 0, 0, 0), "P1a");  // n = 0 is the first page, not the title
    EXPECT_STREQ(GetTipsString(tips, 0, 1, 2), "P2c");
    // Tab 2 lists {2, 0}, so index 1 leads to entry 0, whose second page is P0b.
    EXPECT_STREQ(GetTipsString(tips, 2, 1, 1), "P0b");
    EXPECT_EQ(GetTipsString(tips, 1, 0, 0), nullptr);  // tab without a table
    EXPECT_EQ(GetTipsString(tips, 0, 2, 0), nullptr);  // past the tab's count
    EXPECT_EQ(GetTipsString(tips, 10, 0, 0), nullptr);
    EXPECT_EQ(GetTipsString(tips, 0, 0, -1), nullptr);
    int tab = 0, index = 0;
    ASSERT_TRUE(FindTipsKey(tips, 2, &tab, &index));
    EXPECT_EQ(tab, 0);  // listed on tabs 0 and 2: the first wins
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(FindTipsKey(tips, 7, &tab, &index));
    // A failed search overwrites both outputs, so the 0 and 1 of the search before must not
    // survive.
    EXPECT_EQ(tab, -1);
    EXPECT_EQ(index, -1);
    // Walking past the last string of the blob stops inside it.
    EXPECT_EQ(GetTipsString(tips, 0, 1, 300), nullptr);
}

TEST_F(SmallDataTest, MissingOrCorruptTipsLeaveTheDictionaryEmpty) {
    // This test has written no file yet, so the load must give an empty dictionary that can still
    // be queried.
    TipsData tips = LoadTipsData();
    EXPECT_TRUE(tips.blob.empty());
    EXPECT_EQ(GetTipsString(tips, 0, 0, 0), nullptr);

    const Bytes good = TipsFixture();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    Bytes bigN = good;
    // The last four bytes of the file hold the blob's length; this value is so large that adding a
    // few bytes to it wraps around in 32 bits.
    StoreU32(&bigN[bigN.size() - 4], 0xFFFFFFF0u);
    cases.push_back({"blob length past the file", bigN});
    Bytes cut(good.begin() + 100, good.end());  // tables and offsets cut short
    cases.push_back({"truncated", cut});
    Bytes overCount = good;
    // The blob comes first, so its length n is also the offset of tab 0's table, which begins with
    // its count.
    const uint32_t n = LoadU32(&good[good.size() - 4]);
    // 0x40000000 ids of four bytes make 2^32 bytes, which is 0 in 32-bit arithmetic, so the count
    // has to be checked without that wrap.
    StoreU32(&overCount[n], 0x40000000u);
    cases.push_back({"over-counted table", overCount});
    cases.push_back({"three bytes", Bytes{1, 2, 3}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TipsData t;
        // Each case parses into a fresh TipsData, and the lookup after it shows that a refused
        // file leaves nothing to find.
        EXPECT_FALSE(ParseTipsData(c.bytes.data(), c.bytes.size(), t));
        EXPECT_EQ(GetTipsString(t, 0, 0, 0), nullptr);
    }
    // Values out of range inside a well-formed file fail only where used.
    Bytes badOffset = good;
    // Each table is a four-byte count and four bytes per id: tab 0 takes 4 + 8, tab 1 takes 4, the
    // seven unused tabs 4 each and tab 2 takes 4 + 8. That is 56 bytes in all, so the offsets
    // begin at n + 56.
    const size_t offsets = n + 4 + 8 + 4 + 4 * 7 + 4 + 8;  // after the ten tables
    StoreU32(&badOffset[offsets + 4 * 1], 0x7FFFFFFFu);     // entry 1's offset
    TipsData t;
    ASSERT_TRUE(ParseTipsData(badOffset.data(), badOffset.size(), t));
    EXPECT_EQ(GetTipsString(t, 0, 0, 0), nullptr);
    // Entry 2 on the same tab keeps its own offset and still reads well.
    EXPECT_STREQ(GetTipsString(t, 0, 1, 0), "P2a");
}

TEST(TipsText, BuildsFromTheTextSource) {
    Bytes out;
    std::string error;
    // The doubled backslash puts the two characters \n into the source text, which the builder
    // turns into a real line break. Tab 3 lists entry 1 twice, and a repeated id keeps both
    // places.
    ASSERT_TRUE(TipsFromText("# dictionary\nentry 1\ntitle Word\npage one\\ntwo\ntab 3: 1 1\n", &out, &error)) << error;
    TipsData t;
    ASSERT_TRUE(ParseTipsData(out.data(), out.size(), t));
    EXPECT_STREQ(GetTipsString(t, 3, 1, 0), "one\ntwo");
    EXPECT_EQ(t.pageCount[1], 1u);
    EXPECT_FALSE(TipsFromText("title before entry\n", &out, &error));
    EXPECT_FALSE(TipsFromText("entry 257\n", &out, &error));
    // There are ten tabs, 0 to 9, so 10 is the first number refused.
    EXPECT_FALSE(TipsFromText("tab 10: 1\n", &out, &error));
}

PanTable PanFixture() {
    Bytes bytes;
    std::string error;
    // The first two records name the same picture in different case, with different voice
    // prefixes; the third has an empty prefix.
    EXPECT_TRUE(PanFromText("400 chr_a.yip va_\n100 CHR_A.YIP vz_\n300 chr_b.yip \"\"\n", &bytes, &error)) << error;
    PanTable t;
    EXPECT_TRUE(ParsePanTable(bytes.data(), bytes.size(), t));
    return t;
}

TEST(VoicePan, TableOfLayerSetUps) {
    const PanTable table = PanFixture();
    ASSERT_EQ(table.count, 3u);
    struct Case {
        const char* what;
        const char* voice;
        PanLayer layer;
        int layerNumber;
        int32_t pan, refX;
    };
    // The pan is (x - reference x) / (picture width / 2 + 400) * 1000, cut to a whole number and
    // limited to -1000..1000. For x 800, reference 400 and width 300 this is 400 / 550 * 1000 =
    // 727; integer division would give 0.
    const Case cases[] = {
        {"at the reference x", "VA_001", {true, "CHR_A.yip", 400, 0, 300}, 1, 0, 400},
        {"far right is limited", "va_002", {true, "chr_a.yip", 5000, 0, 300}, 2, 1000, 400},
        {"far left is limited", "va_002", {true, "chr_a.yip", -5000, 0, 300}, 6, -1000, 400},
        {"floating point, not integer division", "va_1", {true, "chr_a.yip", 800, 0, 300}, 3, 727, 400},
        {"invisible layer is skipped", "va_1", {false, "chr_a.yip", 800, 0, 300}, 1, kNoVoicePan, 0},
        {"second record of a picture is never used", "vz_1", {true, "chr_a.yip", 800, 0, 300}, 1, kNoVoicePan, 0},
        {"no record", "va_1", {true, "other.yip", 800, 0, 300}, 1, kNoVoicePan, 0},
        {"layer 0 is not a picture layer", "va_1", {true, "chr_a.yip", 800, 0, 300}, 0, kNoVoicePan, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanLayer layers[7];
        layers[c.layerNumber] = c.layer;
        int32_t refX = -1, layer = -1;
        EXPECT_EQ(GetVoicePan(table, c.voice, layers, 7, &refX, &layer), c.pan);
        // Without a speaking layer only the return value is checked, not what the outputs hold.
        if (c.pan != kNoVoicePan) {
            EXPECT_EQ(refX, c.refX);
            EXPECT_EQ(layer, c.layerNumber);
        }
    }
    // The first visible layer that speaks wins.
    PanLayer layers[7];
    layers[2] = {true, "chr_b.yip", 300, 0, 0};  // empty prefix: every voice
    layers[4] = {true, "chr_a.yip", 800, 0, 300};
    int32_t refX = 0, layer = 0;
    // Layer 2 stands at its reference x and gives 0, while layer 4 would give 727, so the result
    // tells which one was used.
    EXPECT_EQ(GetVoicePan(table, "va_1", layers, 7, &refX, &layer), 0);
    EXPECT_EQ(layer, 2);
    EXPECT_EQ(GetLayerPan({true, "x", 1200, 0, 300}, 400), 1000);
    // A width of -800 makes the divisor -400 + 400 = 0; the numerator is -1, so the quotient is
    // minus infinity and is limited to -1000.
    EXPECT_EQ(GetLayerPan({true, "x", 0, 0, -800}, 1), -1000);  // zero denominator does not trap
}

TEST_F(SmallDataTest, PanFiles) {
    EXPECT_EQ(LoadPanTable().count, 0u);  // missing
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(PanFromText("10 abcdefghijkl.yip x\n", &bytes, &error) == false);  // name too long for 13 bytes
    ASSERT_TRUE(PanFromText("-20 a.yip v_\n", &bytes, &error)) << error;
    // A four-byte count, then one record of 32 bytes: reference x in 4, picture name in 13, voice
    // prefix in 15.
    EXPECT_EQ(bytes.size(), 4u + 32u);
    Write("pan.dat", bytes);
    PanTable t = LoadPanTable();
    ASSERT_EQ(t.count, 1u);
    EXPECT_EQ(t.records[0].referenceX, -20);
    EXPECT_EQ(t.records[0].voicePrefix, "v_");
    // A count past the records, and names without their NUL.
    Bytes over = bytes;
    StoreU32(over.data(), 2);
    // Two records need 68 bytes and there are 36. The table already holds a good record, which the
    // failed parse must clear.
    EXPECT_FALSE(ParsePanTable(over.data(), over.size(), t));
    EXPECT_EQ(t.count, 0u);
    Bytes noNul = bytes;
    // Fills both text fields, 13 + 15 bytes from offset 8, so each string has to end at its
    // field's width and not run on.
    std::memset(&noNul[8], 'N', 28);
    ASSERT_TRUE(ParsePanTable(noNul.data(), noNul.size(), t));
    EXPECT_EQ(t.records[0].imageName, std::string(13, 'N'));
    EXPECT_EQ(t.records[0].voicePrefix, std::string(15, 'N'));
}

TEST_F(SmallDataTest, PackedFiles) {
    const uint32_t w = 13, h = 3;  // 2 bytes a row
    Bytes body = {0xFF, 0xF8, 0x00, 0x00, 0x81, 0x08};
    Bytes fil;
    std::string error;
    ASSERT_TRUE(BuildPackedFile(w, h, body, &fil, &error)) << error;
    Bytes other;
    // Four rows of two bytes need 8 bytes and the body has 6.
    EXPECT_FALSE(BuildPackedFile(w, h + 1, body, &other, &error));  // rows do not match the size
    WriteArc("CHIP.ARC", {{"roof.fil", fil}});
    Write("loose.fil", fil);

    uint32_t gw = 0, gh = 0;
    ASSERT_EQ(LoadPackedFileHeader("roof.fil", "CHIP.ARC", &gw, &gh), 1);
    EXPECT_EQ(gw, w);
    EXPECT_EQ(gh, h);
    // Larger than the picture, so the count of bytes produced has to come from the data and not
    // from the buffer's size.
    Bytes dest(6 + 7, 0xEE);
    size_t produced = 0;
    ASSERT_EQ(LoadPackedFile("roof.fil", "CHIP.ARC", dest.data(), dest.size(), &gw, &gh, &produced), 1);
    EXPECT_EQ(produced, 6u);
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 6), body);
    // With no archive named, the file is read from the install folder itself.
    ASSERT_EQ(LoadPackedFile("loose.fil", nullptr, dest.data(), dest.size()), 1);
    EXPECT_EQ(LoadPackedFile("none.fil", nullptr, dest.data(), dest.size()), 0);

    // A body that decodes to more than the destination holds stops at its end.
    Bytes small(4, 0xEE);
    EXPECT_EQ(ParsePackedFile(fil.data(), fil.size(), small.data(), small.size(), &gw, &gh, &produced), 0);
    // The call fails, yet it still reports the four bytes that fitted.
    EXPECT_EQ(produced, 4u);
    Bytes cut(fil.begin(), fil.end() - 3);
    EXPECT_EQ(ParsePackedFile(cut.data(), cut.size(), dest.data(), dest.size(), &gw, &gh, &produced), 0);
    Bytes liar = fil;
    StoreU32(&liar[8], 0xFFFFFFFFu);
    EXPECT_EQ(ParsePackedFile(liar.data(), liar.size(), dest.data(), dest.size(), &gw, &gh, &produced), 0);
    // Eleven bytes end inside the header word at offset 8, so the header can't be read whole.
    EXPECT_EQ(ParsePackedFile(fil.data(), 11, dest.data(), dest.size(), &gw, &gh, &produced), 0);
}

TEST(ClipBits, WhiteKeepsWeatherOut) {
    // 9 x 1: white, black, white ... ; bit 7 of byte 0 is the leftmost pixel.
    Bytes rgba(9 * 4, 0);
    for (int x = 0; x < 9; x += 2) std::memset(&rgba[size_t(x) * 4], 255, 4);
    // Pixels 0, 2, 4 and 6 set bits 7, 5, 3 and 1, which is 0xAA; pixel 8 opens the second byte at
    // bit 7, and its unused bits stay 0.
    EXPECT_EQ(ClipBitsFromRgba(9, 1, rgba), (Bytes{0xAA, 0x80}));
}

}  // namespace
}  // namespace hs
