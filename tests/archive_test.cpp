/*
 * Exercises the archive code from both ends: name order and layout are checked on bytes built in
 * memory, while lookups, folder choice and damaged input go through real files in a working
 * folder. A typical case writes an archive there, asks for a member by name, and compares the
 * bytes and the size and limit fields with what went in. Sound archives come from the writer;
 * shapes it would refuse or merge are built raw or patched byte by byte. The open calls resolve
 * relative names against the working folder, and one case also sets the install folders in the
 * global settings. The last case drives the command-line tool as a separate process.
 */
#include "platform/archive.h"

#include "host/bytes.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "platform/archive_names.h"
#include "tools/writers/archive_writer.h"
#include "platform/settings.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace hs {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The copy runs over the string's own length, so a NUL inside a std::string is kept. A literal
// passed directly ends at its first NUL, which is why names with an embedded NUL are built with an
// explicit length.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A fresh folder that stands in for the install folder, made the working folder.
class ArchiveTest : public testing::WorkingFolderTest {
protected:
    // Opens a member of an archive in the working folder and reads it whole;
    // nullopt-like: returns false when the open fails.
    bool Read(const char* archive, const std::string& member, Bytes* out, const char* folder = nullptr) {
        // A null archive asks for a loose file, so this one helper can serve both ways of opening.
        // The name goes in as raw bytes and may be CP932.
        ArchiveFile f = OpenArchiveFile(archive, member.c_str(), folder);
        if (!f.stream) {
            // A failed open has to report size 0 along with the null stream, so callers that look
            // at the size alone see nothing to read.
            EXPECT_EQ(f.size, 0);
            return false;
        }
        bool ok = ReadArchiveMember(f, *out);
        EXPECT_TRUE(ok);
        // The size is compared for archive members alone: a loose file opens with size 0 whatever
        // its length, so the same check would fail there.
        if (archive) {
            EXPECT_EQ(f.size, int32_t(out->size()));
        }
        CloseArchiveFile(f);
        EXPECT_EQ(f.stream, nullptr);
        CloseArchiveFile(f);  // a second close is harmless
        return ok;
    }
};

// Pins the order the tables are sorted by. Letters a to z fold up to A to Z, other bytes stay as
// they are, and the result is compared as signed char. Each row is chosen so that one plausible
// wrong comparator gives the other sign.
TEST(ArchiveNames, OrderFoldsOnlyLowerCaseLettersAndComparesSignedBytes) {
    struct Case {
        std::string a, b;
        int sign;
    };
    const Case cases[] = {
        {"AB.yip", "A_B.yip", -1},   // 'B' < '_' once folded up; folding down says the opposite
        {"A-B.yip", "A.yip", -1},    // '-' < '.': sorting by base name alone says the opposite
        {"\x82\xa0.yip", "A.yip", -1},  // a CP932 lead byte is negative
        {"abc.yip", "ABC.YIP", 0},
        {"ab", "abc", -1},           // a prefix sorts first
        {"A[", "Az", 1},             // '[' (0x5B) > 'Z' once folded up; below 'z' if folded down
        {"a`", "A@", 1},             // '`' is not a letter: 0x60 > 0x40
        {"\xe0", "\x9f", 1},         // both negative: 0xE0 (-32) > 0x9F (-97)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " vs " + c.b);
        int r = CompareArchiveNames(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since the comparator promises a sign and not a
        // particular magnitude.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        // Swapping the arguments has to flip the sign; an order without that property could not
        // sort a table or search it consistently.
        int back = CompareArchiveNames(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(ArchiveWriter, RefusesNamesTheFormatCannotHold) {
    struct Case {
        std::vector<std::string> names;
        const char* errorPart;  // empty: accepted
    };
    // The name field is 13 bytes with its NUL, so a base of 12 letters fits and 13 does not. The
    // extension starts at the first dot: "a.b.yip" gives "b.yip", too long for a 4-byte field with
    // its NUL. The last two accepted rows show that a base may repeat under different extensions,
    // and that length is counted in bytes, not characters.
    const Case cases[] = {
        {{"ABCDEFGHIJKL.yip"}, ""},
        {{"ABCDEFGHIJKLM.yip"}, "base name is 13 bytes"},
        {{"a.yipp"}, "extension 'yipp'"},
        {{"a.b.yip"}, "extension 'b.yip'"},
        {{""}, "empty name"},
        {{"a."}, "ends in a dot"},
        {{std::string("a\0b.yip", 7)}, "NUL"},
        {{"abc.yip", "ABC.YIP"}, "equal without regard to case"},
        {{"abc.yip", "abc.YIP"}, "equal without regard to case"},
        {{"abc.yip", "abc.msk", "abc"}, ""},
        {{"\x83\x51\x81\x5b\x83\x80.yip"}, ""},  // CP932 base of 6 bytes
    };
    for (const Case& c : cases) {
        std::vector<ArchiveSourceMember> members;
        for (const std::string& n : c.names) members.push_back({n, B("x")});
        // Filled beforehand so that a failing build which clears or half-writes its output is
        // caught below.
        Bytes out = {1, 2, 3};
        std::string error;
        bool ok = BuildArchive(members, &out, &error);
        SCOPED_TRACE(c.names[0] + " -> " + error);
        if (!*c.errorPart) {
            EXPECT_TRUE(ok);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.errorPart), std::string::npos);
            EXPECT_EQ(out, (Bytes{1, 2, 3}));  // untouched on failure
        }
    }
}

// Four members with two extensions make two groups. The header takes 4 bytes for the count plus 2
// * 12 for the group records, so the first table starts at 28; the msk table holds one 21-byte
// record, so the yip table starts at 49.
TEST(ArchiveWriter, LaysOutGroupsTablesAndDataWithAbsoluteOffsets) {
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(BuildArchive({{"b.yip", B("BB")}, {"a.msk", B("A")}, {"A_B.YIP", B("C")}, {"AB.yip", B("D")}},
                             &bytes, &error));
    ByteReader r(bytes);
    ASSERT_EQ(r.u32(), 2u);
    std::string ext1 = r.fixedString(4);
    // Separate declarators are evaluated left to right, so the entry count is read before the
    // table offset, matching their order in the record.
    uint32_t n1 = r.u32(), t1 = r.u32();
    std::string ext2 = r.fixedString(4);
    uint32_t n2 = r.u32(), t2 = r.u32();
    EXPECT_EQ(ext1, "msk");
    EXPECT_EQ(n1, 1u);
    EXPECT_EQ(t1, 28u);
    EXPECT_EQ(ext2, "yip");  // spelled as first given
    EXPECT_EQ(n2, 3u);
    EXPECT_EQ(t2, 28u + 21u);
    // Seeks straight to the stored value: table offsets count from the start of the file, not from
    // the end of the header.
    ASSERT_TRUE(r.seek(t2));
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        order.push_back(r.fixedString(13));
        uint32_t size = r.u32(), offset = r.u32();
        ASSERT_LE(offset + size, bytes.size());
    }
    // Given as b, A_B, AB but stored sorted: 'B' (0x42) comes before '_' (0x5F), and "b" folds to
    // "B", which follows both names starting with 'A'.
    EXPECT_EQ(order, (std::vector<std::string>{"AB", "A_B", "b"}));
    // Count, two group records, four entry records and the 5 data bytes make 4 + 24 + 84 + 5 =
    // 117, so there is no padding between the parts.
    EXPECT_EQ(bytes.size(), 4u + 24u + 4u * 21u + 5u);
}

// Searches for 200 generated names in three spellings each. The fixed seed and plain use of the
// generator's output give the same names on each run, so a failure can be repeated.
TEST_F(ArchiveTest, EveryMemberOfALargeArchiveIsFoundInAnyLetterCase) {
    // Names that break a comparator folding to lower case, one comparing
    // unsigned bytes, or one sorting by base name alone.
    std::mt19937 rng(42);
    // The two-byte pieces are CP932 characters, and in "\x83\x41" the second byte is also the
    // letter 'A'. Lower-casing such a name byte by byte turns it into 0x61, and the lookup still
    // has to match because it folds bytes without regard to character boundaries.
    const std::string pieces[] = {"_", "-", "[", "]", "A", "b", "Z", "z", "0", "9", "~", "\x82\xa0",
                                  "\x83\x41", "\x81\x5b", "@", "`", "^"};
    const std::string exts[] = {"yip", "YIP", "Msk", "tbl", "", "a", "ysc"};
    std::vector<ArchiveSourceMember> members;
    std::vector<std::string> seen;
    while (members.size() < 200) {
        std::string base;
        size_t len = 1 + rng() % 6;
        for (size_t i = 0; i < len; ++i) {
            const std::string& p = pieces[rng() % std::size(pieces)];
            // Stops before a piece that would overrun the field instead of cutting it, so a
            // two-byte character is not split.
            if (base.size() + p.size() > kArchiveMaxBase) break;
            base += p;
        }
        const std::string& ext = exts[rng() % std::size(exts)];
        std::string name = ext.empty() ? base : base + "." + ext;
        bool dup = false;
        // Duplicates are judged by the archive's own comparison, since names differing in case
        // alone would make the writer refuse the whole set. A rejected name adds nothing, and the
        // loop runs on until 200 distinct ones are found.
        for (const std::string& s : seen) dup = dup || CompareArchiveNames(s, name) == 0;
        if (dup) continue;
        seen.push_back(name);
        // Lengths run from 0 to 299, so empty members are possible and must read back as well.
        Bytes data(rng() % 300);
        for (uint8_t& c : data) c = uint8_t(rng());
        members.push_back({name, data});
    }
    WriteArc("BIG.ARC", members);

    // Folds ASCII letters by hand, leaving bytes from 0x80 up alone; the library functions depend
    // on the locale and are undefined for negative char values.
    auto upper = [](std::string s) {
        for (char& c : s) if (c >= 'a' && c <= 'z') c = char(c - 32);
        return s;
    };
    auto lower = [](std::string s) {
        for (char& c : s) if (c >= 'A' && c <= 'Z') c = char(c + 32);
        return s;
    };
    for (const ArchiveSourceMember& m : members) {
        for (const std::string& asked : {m.name, upper(m.name), lower(m.name)}) {
            SCOPED_TRACE(asked);
            Bytes got;
            ASSERT_TRUE(Read("big.arc", asked, &got));
            EXPECT_EQ(got, m.data);
        }
    }
    std::vector<ArchiveListEntry> listing;
    std::string error;
    ASSERT_TRUE(ReadArchiveDirectory(Path("BIG.ARC"), &listing, &error)) << error;
    EXPECT_EQ(listing.size(), members.size());
}

TEST_F(ArchiveTest, LookupCases) {
    // Built raw because the writer would merge "yip" and "YIP" into one group, and this case needs
    // both to show that the search stops at the first matching group even when the name is absent
    // from it.
    Write("T.ARC", BuildRawArchive({
                       {"yip", {{"a", B("first-a")}, {"bg01", B("bg")}}},
                       {"YIP", {{"a", B("second-a")}, {"c", B("second-c")}}},
                       {"msk", {}},
                       {"", {{"README", B("readme")}}},
                       {"tbl", {{"x", B("")}}},
                   }));
    struct Case {
        const char* archive;
        const char* member;
        const char* expect;  // null: not found
    };
    const Case cases[] = {
        {"T.ARC", "Bg01.YIP", "bg"},         // case-insensitive name and extension
        {"t.arc", "bg01.yip", "bg"},         // archive file name resolved without case
        {"T.ARC", "a.yip", "first-a"},       // of two groups, the first
        {"T.ARC", "c.yip", nullptr},         // the second is never searched
        {"T.ARC", "a.b.yip", nullptr},       // extension "b.yip"
        {"T.ARC", "anything.msk", nullptr},  // empty group
        {"T.ARC", "readme", "readme"},       // no dot: the group without extension
        {"T.ARC", "readme.", nullptr},
        {"T.ARC", "x.tbl", ""},              // an empty member is still a member
        {"T.ARC", "bg01.png", nullptr},      // no such group
        {"T.ARC", "bg02.yip", nullptr},      // no such member
        {"MISSING.ARC", "bg01.yip", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " " + c.member);
        Bytes got;
        bool found = Read(c.archive, c.member, &got);
        EXPECT_EQ(found, c.expect != nullptr);
        if (c.expect && found) {
            EXPECT_EQ(got, B(c.expect));
        }
    }
}

// Asks for the second member on purpose: a stream left at the start of the data would read "111"
// instead of "222".
TEST_F(ArchiveTest, OpenPlacesTheStreamAtTheMemberAndBoundsIt) {
    WriteArc("A.ARC", {{"one.txt", B("11111")}, {"two.txt", B("222")}});
    ArchiveFile f = OpenArchiveFile("A.ARC", "two.txt", nullptr);
    ASSERT_NE(f.stream, nullptr);
    EXPECT_EQ(f.size, 3);
    EXPECT_EQ(f.limit, 3);
    char buf[3];
    ASSERT_EQ(std::fread(buf, 1, 3, f.stream), 3u);
    EXPECT_EQ(std::string(buf, 3), "222");
    // Ties start to the file: it is the member's absolute position, so after reading 3 bytes the
    // stream stands at start + 3.
    EXPECT_EQ(ftello(f.stream), f.start + 3);
    CloseArchiveFile(f);
}

TEST_F(ArchiveTest, FolderIsJoinedWithOneBackslash) {
    WriteArc("Data/Sub/A.ARC", {{"m.txt", B("m")}});
    Bytes got;
    EXPECT_TRUE(Read("A.ARC", "m.txt", &got, "data\\sub"));
    EXPECT_TRUE(Read("A.ARC", "m.txt", &got, "data\\sub\\"));
    EXPECT_TRUE(Read("A.ARC", "m.txt", &got, (dir_ + "/Data/Sub").c_str()));
    // The folder is taken literally and subfolders are not searched: the archive lies in Data/Sub,
    // so "data" alone misses it. The next line reaches it by putting the rest of the path in the
    // archive name.
    EXPECT_FALSE(Read("A.ARC", "m.txt", &got, "data"));
    EXPECT_TRUE(Read("sub\\a.arc", "m.txt", &got, "DATA"));
}

TEST_F(ArchiveTest, LooseFilesAreOpenedByPlainNamesOnly) {
    Write("Loose.TXT", B("loose bytes"));
    Write("sub/inner.txt", B("inner"));
    ArchiveFile f = OpenArchiveFile(nullptr, "loose.txt", nullptr);
    ASSERT_NE(f.stream, nullptr);
    EXPECT_EQ(f.size, 0);  // a loose file's length is not reported in size
    EXPECT_EQ(f.limit, 11);
    Bytes got;
    // Reads 11 bytes although size is 0, so for a loose file the length to read comes from limit.
    ASSERT_TRUE(ReadArchiveMember(f, got));
    EXPECT_EQ(got, B("loose bytes"));
    CloseArchiveFile(f);

    // "sub/inner.txt" exists, so its refusal is due to the separator and not to a missing file.
    // Parent folders, absolute paths, drive letters and the empty name are refused in the same
    // way, with a null stream and size 0.
    for (const char* bad : {"sub\\inner.txt", "sub/inner.txt", "..\\x", "..", "/etc/passwd", "\\etc\\passwd",
                            "c:\\x", "", "missing.txt"}) {
        SCOPED_TRACE(bad);
        ArchiveFile g = OpenArchiveFile(nullptr, bad, nullptr);
        EXPECT_EQ(g.stream, nullptr);
        EXPECT_EQ(g.size, 0);
        CloseArchiveFile(g);
    }
    // Paths the engine builds itself: host paths, or engine paths.
    for (const std::string& path : {Path("sub/inner.txt"), dir_ + "\\SUB\\Inner.txt"}) {
        SCOPED_TRACE(path);
        // OpenLooseFile takes the full paths that OpenArchiveFile refuses. The second path mixes a
        // host folder with backslashes and the wrong letter case, and must still reach
        // sub/inner.txt.
        ArchiveFile h = OpenLooseFile(path);
        ASSERT_NE(h.stream, nullptr);
        EXPECT_EQ(h.size, 0);
        EXPECT_EQ(h.limit, 5);
        CloseArchiveFile(h);
    }
    ArchiveFile none = OpenLooseFile(Path("sub/none.txt"));
    EXPECT_EQ(none.stream, nullptr);
}

// Flag 1 reads from InstallDir and flag 0 from InstallSrc. Both folders hold archives of the same
// names with different contents, so the text read back tells which folder was used.
TEST_F(ArchiveTest, OpenArchiveMemberChoosesTheFolderByTheFlag) {
    WriteArc("dir/KEL.ARC", {{"s.ysc", B("from-dir")}});
    WriteArc("src/KEL.ARC", {{"s.ysc", B("from-src")}});
    WriteArc("dir/CHIP+.ARC", {{"p.yip", B("patch-dir")}});
    WriteArc("src/CHIP+.ARC", {{"p.yip", B("patch-src")}});
    std::snprintf(g_settings.InstallDir, sizeof g_settings.InstallDir, "%s/dir", dir_.c_str());
    std::snprintf(g_settings.InstallSrc, sizeof g_settings.InstallSrc, "%s/src\\", dir_.c_str());

    auto read = [](const char* archive, const char* member, int flag) {
        // Starts at -1 so the check on failure proves that the call itself wrote 0.
        int32_t size = -1;
        std::FILE* f = OpenArchiveMember(archive, member, &size, flag);
        if (!f) {
            EXPECT_EQ(size, 0);
            return std::string("<null>");
        }
        std::string s(size_t(size), '\0');
        EXPECT_EQ(std::fread(s.data(), 1, s.size(), f), s.size());
        std::fclose(f);
        return s;
    };
    EXPECT_EQ(read("KEL.ARC", "S.YSC", 1), "from-dir");
    EXPECT_EQ(read("KEL.ARC", "S.YSC", 0), "from-src");  // InstallSrc already ends in '\': still found
    EXPECT_EQ(read("KEL.ARC", "t.ysc", 0), "<null>");
    EXPECT_EQ(read("NONE.ARC", "s.ysc", 1), "<null>");
    // The patch archive is read where the picture choice probed it.
    EXPECT_EQ(read("CHIP+.ARC", "p.yip", 0), "patch-dir");
    EXPECT_EQ(read("chip+.arc", "p.yip", 1), "patch-dir");
    // An unset folder is the working folder, never the file-system root.
    WriteArc("KEL.ARC", {{"s.ysc", B("from-working")}});
    // Emptying the setting must not leave a path that begins with a separator; the archive just
    // written to the working folder is the one expected.
    g_settings.InstallSrc[0] = '\0';
    EXPECT_EQ(read("KEL.ARC", "s.ysc", 0), "from-working");
}

TEST_F(ArchiveTest, PictureArchiveChoice) {
    struct Case {
        const char* name;
        const char* withoutPatch;
        const char* withPatch;  // CHIP+.ARC holds "ev01l.png", "mask.msk", "sakura.yip"
    };
    // Without a patch the choice follows the first and last letters of a .yip base name. In these
    // rows an ending 'l' sends b and e to LCHIP.ARC, c and n to LCHIP2.ARC, and x to CHIP.ARC;
    // names starting with "novel" stay in CHIP.ARC despite their n. The patch archive wins when it
    // holds the name itself, or a .png of the same base for a .yip.
    const Case cases[] = {
        {"ev01l.yip", "LCHIP.ARC", "CHIP+.ARC"},     // its PNG replaces it
        {"EV01L.YIP", "LCHIP.ARC", "CHIP+.ARC"},
        {"bg01l.yip", "LCHIP.ARC", "LCHIP.ARC"},
        {"bg01L.yip", "LCHIP.ARC", "LCHIP.ARC"},
        {"Bath_b.yip", "LCHIP.ARC", "LCHIP.ARC"},    // B...b
        {"bg01b.YIP", "LCHIP.ARC", "LCHIP.ARC"},
        {"cg01l.yip", "LCHIP2.ARC", "LCHIP2.ARC"},
        {"no01l.yip", "LCHIP2.ARC", "LCHIP2.ARC"},
        {"novel1l.yip", "CHIP.ARC", "CHIP.ARC"},     // novel pages never go to LCHIP2
        {"NOVELl.yip", "CHIP.ARC", "CHIP.ARC"},
        {"cg01.yip", "CHIP.ARC", "CHIP.ARC"},        // no 'l' before the dot
        {"cg01l.a.yip", "CHIP.ARC", "CHIP.ARC"},     // extension "a.yip"
        {"bg01l.msk", "CHIP.ARC", "CHIP.ARC"},       // not a picture container
        {"mask.msk", "CHIP.ARC", "CHIP+.ARC"},       // the name itself is patched
        {"sakura.yip", "CHIP.ARC", "CHIP+.ARC"},
        {".yip", "CHIP.ARC", "CHIP.ARC"},            // no last letter
        {"xl.yip", "CHIP.ARC", "CHIP.ARC"},
        {"bgl", "CHIP.ARC", "CHIP.ARC"},
    };
    // The pass without the patch has to come first, as the second pass writes the patch archive
    // into the same folder and leaves it there.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            WriteArc("chip+.arc", {{"ev01l.png", B("p")}, {"mask.msk", B("m")}, {"sakura.yip", B("s")}});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pass ? " with patch" : " without patch"));
            EXPECT_STREQ(FindPictureArchive(c.name), pass ? c.withPatch : c.withoutPatch);
        }
    }
}

TEST_F(ArchiveTest, LayerPictureArchiveIsPerLetterUnlessPatched) {
    WriteArc("CHIP_Q.ARC", {{"q01.yip", B("q")}});
    // The letter is copied as asked, without folding, so q and Q give different spellings. Both
    // name the file on disk because opening ignores case, as the read below shows.
    EXPECT_EQ(FindLayerPictureArchive("q01.yip"), "Chip_q.arc");
    EXPECT_EQ(FindLayerPictureArchive("Q01.yip"), "Chip_Q.arc");
    Bytes got;
    EXPECT_TRUE(Read(FindLayerPictureArchive("q01.yip").c_str(), "q01.yip", &got));
    EXPECT_EQ(FindLayerPictureArchive(""), "");
    WriteArc("CHIP+.ARC", {{"q01.png", B("p")}, {"r.msk", B("m")}});
    EXPECT_EQ(FindLayerPictureArchive("q01.yip"), "CHIP+.ARC");
    EXPECT_EQ(FindLayerPictureArchive("r.msk"), "CHIP+.ARC");
    // The patch holds r.msk but neither r.yip nor r.png, so the per-letter name comes back. It is
    // returned although no Chip_r.arc was written: the name is formed without checking that the
    // file exists.
    EXPECT_EQ(FindLayerPictureArchive("r.yip"), "Chip_r.arc");
}

// Every way the directory can lie about the file ends in a clean failure.
TEST_F(ArchiveTest, DamagedArchivesFailCleanly) {
    auto raw = [](std::initializer_list<uint32_t> words, size_t pad = 0) {
        ByteWriter w;
        for (uint32_t v : words) w.u32(v);
        w.zeros(pad);
        return w.buffer();
    };
    Bytes good = BuildRawArchive({{"yip", {{"a", B("AAAA")}}}});  // group at 4, table at 16, data at 37
    // Overwrites one 32-bit field in a copy of the 41-byte archive. The offsets used below are 0
    // for the group count, 8 for the entry count, 12 for the table offset, 16 + 13 = 29 for the
    // member's size and 16 + 17 = 33 for its offset.
    auto patched = [&](size_t at, uint32_t v) {
        Bytes b = good;
        StoreU32(b.data() + at, v);
        return b;
    };
    Bytes noNul = good;  // name field with no NUL: 13 letters
    std::memset(noNul.data() + 16, 'a', 13);
    Bytes extNoNul = good;
    std::memcpy(extNoNul.data() + 4, "yipx", 4);

    struct Case {
        const char* what;
        Bytes bytes;
        const char* member;
    };
    // The wrapping rows defeat a bounds check done in 32 bits: table offset 0xFFFFFFF0 plus a
    // 21-byte record gives 5, and member offset 0xFFFFFFFF plus size 4 gives 3, both seemingly
    // inside the file. Size 5 is the smallest overrun, as 37 + 5 = 42 passes the end at 41.
    const Case cases[] = {
        {"empty file", {}, "a.yip"},
        {"short count", {1, 0}, "a.yip"},
        {"wild group count on a 4-byte file", raw({0xFFFFFFFFu}), "a.yip"},
        {"group count past the end", patched(0, 2), "a.yip"},
        {"entry count past the end", patched(8, 3), "a.yip"},
        {"huge entry count", patched(8, 0xFFFFFFFFu), "a.yip"},
        {"table offset past the end", patched(12, 1000), "a.yip"},
        {"table offset wraps 32 bits", patched(12, 0xFFFFFFF0u), "a.yip"},
        {"member offset past the end", patched(16 + 17, 1000), "a.yip"},
        {"member size past the end", patched(16 + 13, 5), "a.yip"},
        {"member size over 2 GiB", patched(16 + 13, 0x80000000u), "a.yip"},
        {"member offset + size wraps", patched(16 + 17, 0xFFFFFFFFu), "a.yip"},
        {"truncated data", Bytes(good.begin(), good.end() - 1), "a.yip"},
        {"name without NUL (asked by the 13 letters)", noNul, "aaaaaaaaaaaaa.yip"},
        {"extension without NUL", extNoNul, "a.yipx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("BAD.ARC", c.bytes);
        auto t0 = std::chrono::steady_clock::now();
        ArchiveFile f = OpenArchiveFile("BAD.ARC", c.member, nullptr);
        // A time limit catches a lookup that believes a count such as 0xFFFFFFFF and walks or
        // allocates for that many records.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        if (f.stream) {
            // Only an archive whose directory stays inside the file may open.
            EXPECT_LE(f.start + f.limit, int64_t(c.bytes.size()));
            Bytes got;
            EXPECT_TRUE(ReadArchiveMember(f, got));
        }
        CloseArchiveFile(f);
        std::vector<ArchiveListEntry> listing;
        std::string error;
        // The listing may accept or refuse a given row, but a refusal must come with a reason.
        if (!ReadArchiveDirectory(Path("BAD.ARC"), &listing, &error)) {
            EXPECT_FALSE(error.empty());
        }
    }
    // The fields without NUL are read bounded, and still match their full text.
    Write("BAD.ARC", noNul);
    ArchiveFile f = OpenArchiveFile("BAD.ARC", "aaaaaaaaaaaaa.yip", nullptr);
    EXPECT_NE(f.stream, nullptr);
    CloseArchiveFile(f);
}

// Groups whose entry tables share entries would list every entry once per
// group: 300 groups over one table of 300 entries is 90,000 names from a
// 10 KB file. The listing refuses overlapping tables; lookups still work.
TEST_F(ArchiveTest, GroupsSharingAnEntryTableAreRefusedByTheListing) {
    // Writes a file in which the first group's table starts right after the header and each later
    // group's table starts secondTableShift bytes after it. Twice as many records are laid down as
    // a group claims, so a shifted table still points at real entries and the overlap is the one
    // thing wrong.
    auto build = [](uint32_t groups, uint32_t entries, uint32_t secondTableShift) {
        ByteWriter w;
        w.u32(groups);
        const uint32_t table = 4 + 12 * groups;
        for (uint32_t g = 0; g < groups; ++g) {
            const char ext[4] = {'y', 'i', 'p', 0};
            w.bytes(ext, 4);
            w.u32(entries);
            w.u32(g == 0 ? table : table + secondTableShift);
        }
        // Room for a second table that starts up to `entries` records later.
        const uint32_t records = 2 * entries;
        const uint32_t data = table + 21 * records;
        for (uint32_t e = 0; e < records; ++e) {
            char name[13] = {};
            // Zero padding keeps the names in rising order, as a sorted table needs, and the
            // cleared array leaves NULs after the six letters.
            std::snprintf(name, sizeof name, "m%05u", e);
            w.bytes(name, 13);
            w.u32(1);
            w.u32(data + e);
        }
        // One byte of data per record, cycling through the alphabet, so entry 3 (m00003) holds
        // 'd'.
        for (uint32_t e = 0; e < records; ++e) w.u8(uint8_t('a' + e % 26));
        return w.buffer();
    };
    struct Case {
        const char* what;
        uint32_t groups, entries, shift;
    };
    // In the second row the tables start at 28 and 28 + 189 = 217, while the first ends at 28 +
    // 210 = 238, so they share exactly one 21-byte record.
    const Case cases[] = {
        {"300 groups over one table", 300, 300, 0},
        {"a second table starting inside the first", 2, 10, 21 * 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("SHARED.ARC", build(c.groups, c.entries, c.shift));
        std::vector<ArchiveListEntry> listing;
        std::string error;
        EXPECT_FALSE(ReadArchiveDirectory(Path("SHARED.ARC"), &listing, &error));
        EXPECT_NE(error.find("overlap"), std::string::npos) << error;
        EXPECT_TRUE(listing.empty());
        Bytes got;
        ASSERT_TRUE(Read("SHARED.ARC", "m00003.yip", &got));
        EXPECT_EQ(got, B("d"));
    }
    // Tables that only touch are fine: the second starts where the first ends.
    Write("SHARED.ARC", build(2, 10, 21 * 10));
    std::vector<ArchiveListEntry> listing;
    std::string error;
    ASSERT_TRUE(ReadArchiveDirectory(Path("SHARED.ARC"), &listing, &error)) << error;
    EXPECT_EQ(listing.size(), 20u);
}

// Every prefix of a valid archive: no stray reads, every success in bounds.
TEST_F(ArchiveTest, EveryTruncationOfAnArchiveIsSafe) {
    Bytes good;
    std::string error;
    ASSERT_TRUE(BuildArchive({{"a.yip", B("first")}, {"b.yip", B("second")}, {"c.msk", B("third")}, {"d", B("x")}},
                             &good, &error));
    // Tries the lengths from 0 to one byte short of the whole. A member may still open when the
    // cut falls behind its data, so success is allowed as long as start + limit stays within the
    // shortened file.
    for (size_t len = 0; len < good.size(); ++len) {
        Write("CUT.ARC", Bytes(good.begin(), good.begin() + long(len)));
        for (const char* m : {"a.yip", "b.yip", "c.msk", "d"}) {
            ArchiveFile f = OpenArchiveFile("CUT.ARC", m, nullptr);
            if (f.stream) {
                EXPECT_LE(f.start + f.limit, int64_t(len));
            }
            CloseArchiveFile(f);
        }
    }
}

TEST_F(ArchiveTest, HstoolCreatesListsAndExtracts) {
    const std::string tool = HS_HSTOOL;
    Write("in/Title.YIP", B("title picture"));
    Write("in/se01.ogg", B("sound"));
    Write("in/\xe6\xa1\x9c.tbl", B("sakura table"));  // "桜.tbl": stored as CP932
    // Runs the tool through the shell with both output streams sent to out.txt. Each run
    // overwrites that file, so output() shows the latest run alone and must be called before the
    // next one.
    auto run = [&](const std::string& args) {
        return std::system((tool + " " + args + " >" + Path("out.txt") + " 2>&1").c_str());
    };
    auto output = [&] {
        Bytes b;
        ReadWholeFile(Path("out.txt"), b);
        return std::string(b.begin(), b.end());
    };
    ASSERT_EQ(run("arc create " + Path("G.ARC") + " " + Path("in/Title.YIP") + " " + Path("in/se01.ogg") + " '" +
                  Path("in/\xe6\xa1\x9c.tbl") + "'"),
              0)
        << output();
    Bytes got;
    ASSERT_TRUE(Read("G.ARC", "title.yip", &got));
    EXPECT_EQ(got, B("title picture"));
    // The lookup takes CP932 bytes, so the UTF-8 file name is converted first; the listing further
    // down prints the name in UTF-8 again.
    ASSERT_TRUE(Read("G.ARC", Utf8ToCp932("\xe6\xa1\x9c.tbl"), &got));
    EXPECT_EQ(got, B("sakura table"));

    ASSERT_EQ(run("arc list " + Path("G.ARC")), 0);
    std::string listing = output();
    EXPECT_NE(listing.find("Title.YIP"), std::string::npos) << listing;
    EXPECT_NE(listing.find("se01.ogg"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\xe6\xa1\x9c.tbl"), std::string::npos) << listing;

    ASSERT_EQ(run("arc extract " + Path("G.ARC") + " SE01.OGG " + Path("x.ogg")), 0) << output();
    ASSERT_TRUE(ReadWholeFile(Path("x.ogg"), got));
    EXPECT_EQ(got, B("sound"));
    EXPECT_NE(run("arc extract " + Path("G.ARC") + " none.ogg " + Path("y.ogg")), 0);
    // A failed extract must not leave an empty or partial file at the target path.
    EXPECT_FALSE(FileExists(Path("y.ogg")));

    // Names the format cannot hold are refused, and nothing is written.
    Write("in/LongerThanTwelve.yip", B("x"));
    EXPECT_NE(run("arc create " + Path("H.ARC") + " " + Path("in/LongerThanTwelve.yip")), 0);
    EXPECT_NE(output().find("base name"), std::string::npos);
    Write("in2/title.yip", B("x"));
    // Members are stored without their folder, so in/Title.YIP and in2/title.yip become the same
    // name apart from case and are refused.
    EXPECT_NE(run("arc create " + Path("H.ARC") + " " + Path("in/Title.YIP") + " " + Path("in2/title.yip")), 0);
    EXPECT_FALSE(FileExists(Path("H.ARC")));

    // lzss pack/unpack round trip through files.
    Bytes blob(50000);
    // Gives a slow ramp (0, 0, 1, 1, 2, 2, 3, 3, ...) that wraps at 256 and repeats every 3328
    // bytes, so the packer has repeated runs to work with.
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = uint8_t(i * 7 / 13);
    Write("blob.bin", blob);
    ASSERT_EQ(run("lzss pack " + Path("blob.bin") + " " + Path("blob.lz")), 0) << output();
    ASSERT_EQ(run("lzss unpack " + Path("blob.lz") + " " + Path("blob.out")), 0) << output();
    ASSERT_TRUE(ReadWholeFile(Path("blob.out"), got));
    EXPECT_EQ(got, blob);
    // The last argument caps the unpacked size: 50000 bytes do not fit in 1000, so the tool must
    // fail and leave no output file.
    EXPECT_NE(run("lzss unpack " + Path("blob.lz") + " " + Path("small.out") + " 1000"), 0);
    EXPECT_FALSE(FileExists(Path("small.out")));
}

}  // namespace
}  // namespace hs
