// The image-map choice: definitions and id masks read with every size
// checked, the hit test, the key cursor's search order, the saved record,
// and the text source of "hstool tbl".
#include "script/image_map.h"
#include "script/interpreter.h"
#include "tests/scene_fixture.h"
#include "tests/support/picture_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/small_data_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace hs::testing {
namespace {

// An 8-bit id mask of w x h whose pixel (x, y) is id(x, y).
template <typename F>
Bytes IdMask(int32_t w, int32_t h, F id) {
    // The id is cast to a byte, so the function passed in must give 0 to 255; a larger id would
    // wrap, 256 reading as 0, which is no region.
    return Container(kYipfTag, 8, {MaskFrame(w, h, [&](int32_t x, int32_t y) { return uint8_t(id(x, y)); })});
}

// Three bands ten pixels wide: ids 1, 2 and 3; then nothing.
Bytes BandMask(int32_t w = 40, int32_t h = 30) {
    // Integer division makes the bands: x 0 to 9 gives 1, 10 to 19 gives 2, 20 to 29 gives 3. From
    // x = 30 on the mask is 0 over its whole height.
    return IdMask(w, h, [](int32_t x, int32_t) { return x < 30 ? x / 10 + 1 : 0; });
}

// The text goes through the real converter, so a mistake in a test's source fails here with the
// converter's message. EXPECT is used because gtest's ASSERT macros cannot return from a function
// that returns a value; after a failure the caller still goes on with whatever bytes came out.
Bytes Definition(const std::string& source) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(ImageMapFromText(source, &out, &error)) << error;
    return out;
}

// Each "id" line ties a region to the script variable that switches it on, here 200 to 202. The
// "row" line fills the key cursor's grid from column 0, so ids 1, 2 and 3 stand in the first three
// cells of row 0.
constexpr char kBands[] =
    "mask m\n"
    "id 1 200\n"
    "id 2 201\n"
    "id 3 202\n"
    "row 0: 1 2 3\n";

// The map and the script variables are globals, so each test must start from a reset pair and
// leave one behind. Tests that need other variables set them in their own body, after this set-up
// has run.
class ImageMapTest : public InstallFolderTest {
protected:
    // After the reset variables 200 and 201 are set and 202 stays 0. With kBands this leaves
    // regions 1 and 2 enabled and region 3 disabled until a test sets 202.
    void SetUp() override {
        InstallFolderTest::SetUp();
        g_imageMap.Reset();
        g_scriptVariables.Reset();
        g_scriptVariables.values[200] = 1;
        g_scriptVariables.values[201] = 1;
    }
    void TearDown() override {
        g_imageMap.Reset();
        g_scriptVariables.Reset();
        InstallFolderTest::TearDown();
    }
    // The definition becomes a loose file and the mask a member of CHIP.ARC. The member is called
    // m.msk because the definitions say "mask m"; a definition naming another mask would not find
    // it. A second call replaces both, which tests use to swap the files between loads.
    void Install(const Bytes& tbl, const Bytes& mask) {
        Write("m.tbl", tbl);
        WriteArc("CHIP.ARC", {{"m.msk", mask}});
    }
};

TEST_F(ImageMapTest, HitsOnlyEnabledRegionsInsideTheMask) {
    Install(Definition(kBands), BandMask());
    // The empty archive name asks for the loose m.tbl; the mask still comes out of CHIP.ARC.
    ASSERT_EQ(LoadImageMap("m.tbl", ""), 1);
    EXPECT_EQ(g_imageMap.loaded, 1);
    EXPECT_STREQ(g_imageMap.tblName, "m.tbl");
    EXPECT_EQ(g_imageMap.maskWidth, 40);
    EXPECT_EQ(g_imageMap.maskHeight, 30);
    // The points sit on both sides of the 40 x 30 mask's limits: row 29 is the last one inside and
    // still hits, while x = 40 and y = 30 are the first outside. Column 15 lies in the second
    // band, 15 / 10 + 1 = 2.
    const struct {
        int32_t x, y, id;
    } cases[] = {
        {5, 5, 1},  {15, 29, 2}, {25, 5, 0} /* variable 202 is 0 */, {35, 5, 0} /* no region */,
        {40, 5, 0} /* x = width */, {5, 30, 0}, {-1, 5, 0}, {5, -1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(HitTestImageMap(c.x, c.y), c.id) << c.x << "," << c.y;
    // The value 7 also shows that a variable enables its region without having to be exactly 1.
    g_scriptVariables.values[202] = 7;
    EXPECT_EQ(HitTestImageMap(25, 5), 3) << "the variable is read at each test";
    UnloadImageMap();
    EXPECT_EQ(g_imageMap.loaded, 0);
    EXPECT_EQ(HitTestImageMap(5, 5), 0);
}

TEST_F(ImageMapTest, EveryPixelHitsItsOwnRegionUpToItsEdges) {
    // Regions three pixels wide and two high, the id changing from each to
    // the next across and down, so that a point read beside or below the one
    // asked for gives another id; id 9 is off and 0 is no region.
    const auto idAt = [](int32_t x, int32_t y) { return (x / 3 + 4 * (y / 2)) % 10; };
    std::string source = "mask m\n";
    for (int id = 1; id <= 9; ++id) source += "id " + std::to_string(id) + " " + std::to_string(210 + id) + "\n";
    // 41 and 31 are not multiples of the region's 3 and 2, so the last column and row of regions
    // are cut by the mask's edge and are tested there too.
    Install(Definition(source + "row 0: 1\n"), IdMask(41, 31, idAt));
    ASSERT_EQ(LoadImageMap("m.tbl", ""), 1);
    // Ids 1 to 8 get variables 211 to 218. Variable 219, for id 9, keeps its 0 from the reset in
    // SetUp, which is why hits on id 9 are expected to give 0.
    for (int id = 1; id <= 8; ++id) g_scriptVariables.values[210 + id] = 1;
    int wrong = 0;
    // The loops run two pixels past each side, so the points around the mask are asked for as well
    // as those in it.
    for (int32_t y = -2; y <= 32; ++y)
        for (int32_t x = -2; x <= 42; ++x) {
            const bool inside = x >= 0 && x < 41 && y >= 0 && y < 31;
            const int32_t id = inside ? idAt(x, y) : 0;
            const int32_t want = id == 9 ? 0 : id;
            // Wrong points are all counted, but the count is raised inside the condition so that
            // just the first five are printed; a broken stride would otherwise report hundreds.
            // The check after the loops gives the total.
            if (HitTestImageMap(x, y) != want && ++wrong <= 5)
                ADD_FAILURE() << "(" << x << "," << y << ") hits " << HitTestImageMap(x, y) << ", not " << want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ImageMapTest, AVariableIndexOffTheTableNeverEnables) {
    Install(Definition("mask m\nid 1 200\nrow 0: 1\n"), BandMask());
    // Patch id 1's variable to 4000, past the 3000 variables.
    Bytes tbl = Definition("mask m\nid 1 200\nrow 0: 1\n");
    // The text converter refuses variables above 2999, so the value has to be patched into the
    // bytes. The mask name takes 13 bytes from offset 4, so the table of 32-bit variable numbers
    // starts at 17 with id 1.
    const uint32_t wild = 4000;
    std::memcpy(&tbl[17], &wild, 4);
    Write("m.tbl", tbl);
    ASSERT_EQ(LoadImageMap("m.tbl", nullptr), 1);
    // Loading keeps the number as it stands in the file; the range is checked when the id is
    // tested. Code that indexes the variables by idVariable must therefore keep its own check.
    EXPECT_EQ(g_imageMap.idVariable[0], 4000);
    EXPECT_FALSE(IsImageMapIdEnabled(1));
    EXPECT_EQ(HitTestImageMap(5, 5), 0);
    EXPECT_EQ(FindFirstImageMapId(), 0);
    // Ids run from 1 to 255 and id n uses entry n - 1, so each of these would index outside the
    // table if it were not refused first.
    for (int32_t id : {0, -1, 256, 1000}) EXPECT_FALSE(IsImageMapIdEnabled(id)) << id;
}

TEST_F(ImageMapTest, BadFilesFailCleanlyAndLeaveNothingLoaded) {
    const Bytes good = Definition(kBands);
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes unterminated = good;
    // Thirteen letters fill the whole name field and leave no room for the terminating zero.
    std::memset(&unterminated[4], 'a', 13);  // "aaaaaaaaaaaa.msk" then: not in the archive
    Bytes climbing = Definition("mask m\nrow 0: 1\n");
    // The fifth byte copied is the zero that ends the name, so the name read is exactly "../m".
    std::memcpy(&climbing[4], "../m\0", 5);
    Bytes wide24;
    {
        YipSourceFrame f = PatternFrame24(40, 30, 1);
        wide24 = Container(kYipfTag, 24, {f});
    }
    Bytes maskBody = BandMask();
    Bytes cutMask(maskBody.begin(), maskBody.begin() + long(maskBody.size() / 2));
    const struct {
        const char* what;
        Bytes tbl;
        Bytes mask;
        const char* name;
    } cases[] = {
        {"definition one byte short", truncated, BandMask(), "m.tbl"},
        {"empty definition", {}, BandMask(), "m.tbl"},
        {"mask name without its terminator", unterminated, BandMask(), "m.tbl"},
        {"mask name leaving the folder", climbing, BandMask(), "m.tbl"},
        {"mask of 24 bits", good, wide24, "m.tbl"},
        {"mask container cut short", good, cutMask, "m.tbl"},
        {"definition name over 17 characters", good, BandMask(), "abcdefghijklmn.tbl"},
        {"definition missing", good, BandMask(), "none.tbl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The over-long name, 18 characters, gets a valid definition on disk, so its refusal comes
        // from the length and not from a missing file.
        Write("abcdefghijklmn.tbl", good);
        // A map loaded before is gone after the failed load.
        Install(good, BandMask());
        // A good map is loaded first in each case, so the checks below show that a failed load
        // clears the earlier state instead of leaving the old mask in use.
        ASSERT_EQ(LoadImageMap("m.tbl", ""), 1);
        Write("m.tbl", c.tbl);
        WriteArc("CHIP.ARC", {{"m.msk", c.mask}});
        EXPECT_EQ(LoadImageMap(c.name, ""), 0);
        EXPECT_EQ(g_imageMap.loaded, 0);
        EXPECT_EQ(g_imageMap.maskWidth, 0);
        EXPECT_FALSE(g_imageMap.mask);
        EXPECT_EQ(HitTestImageMap(5, 5), 0);
    }
}

TEST_F(ImageMapTest, SizeAndPixelsComeFromTheSameMember) {
    // The patch archive holds a larger mask than the base archive: the plane
    // and the size the hit test bounds itself by are the patch's.
    Write("m.tbl", Definition(kBands));
    WriteArc("CHIP.ARC", {{"m.msk", BandMask(40, 30)}});
    // The two masks disagree at both points tested. (55, 39) lies outside the 40 x 30 base mask,
    // and (5, 5) is id 1 in the base but 0 in the patch, so mixing one file's size with the
    // other's pixels would fail.
    WriteArc("CHIP+.ARC", {{"m.msk", IdMask(60, 40, [](int32_t x, int32_t) { return x >= 50 ? 2 : 0; })}});
    ASSERT_EQ(LoadImageMap("m.tbl", ""), 1);
    EXPECT_EQ(g_imageMap.maskWidth, 60);
    EXPECT_EQ(g_imageMap.maskHeight, 40);
    EXPECT_EQ(HitTestImageMap(55, 39), 2);
    EXPECT_EQ(HitTestImageMap(5, 5), 0);
}

TEST_F(ImageMapTest, OfAMaskLargerThanTheScreenThePartOnItIsUsed) {
    // Every pixel's id tells where it stood: column bands of 100 and row
    // bands of 200 pixels, so a row read with the wrong stride hits wrong ids.
    const auto id = [](int32_t x, int32_t y) { return 1 + x / 100 + 10 * (y / 200); };
    std::string source = "mask m\n";
    // All thirty ids share variable 400, so one assignment enables them. The largest id inside 800
    // x 600 is 1 + 7 + 20 = 28, at the far corner, so each region on the screen has a variable.
    for (int i = 1; i <= 30; ++i) source += "id " + std::to_string(i) + " 400\n";
    const Bytes tbl = Definition(source);
    g_scriptVariables.values[400] = 1;
    const struct {
        int32_t w, h;
    } sizes[] = {{1000, 700}, {1200, 500}, {640, 900}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        Install(tbl, IdMask(size.w, size.h, id));
        ASSERT_EQ(LoadImageMap("m.tbl", ""), 1);
        // Each axis is cut on its own: 1200 x 500 becomes 800 x 500, and 640 x 900 becomes 640 x
        // 600.
        const int32_t w = std::min(size.w, 800), h = std::min(size.h, 600);
        EXPECT_EQ(g_imageMap.maskWidth, w);
        EXPECT_EQ(g_imageMap.maskHeight, h);
        const struct {
            // The pair (99, 199) and (100, 200) stands on either side of a band corner, where the
            // id jumps from 1 to 1 + 1 + 10 = 12.
            int32_t x, y;
        } points[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {99, 199}, {100, 200}, {w / 2, h / 2}};
        for (const auto& p : points) EXPECT_EQ(HitTestImageMap(p.x, p.y), id(p.x, p.y)) << p.x << "," << p.y;
        // Off the screen nothing is hit, though the file went on there.
        EXPECT_EQ(HitTestImageMap(w, 0), 0);
        EXPECT_EQ(HitTestImageMap(0, h), 0);
        EXPECT_EQ(HitTestImageMap(800, 600), 0);
    }
}

TEST_F(ImageMapTest, TheDefinitionComesFromTheNamedArchive) {
    WriteArc("CHIP.ARC", {{"m.msk", BandMask()}, {"m.tbl", Definition(kBands)}});
    EXPECT_EQ(LoadImageMap("m.tbl", "CHIP.ARC"), 1);
    EXPECT_EQ(LoadImageMap("m.tbl", ""), 0) << "no loose file";
}

// Grids drawn as text: one string per row, one character per cell ('.' 0,
// digits and letters ids); ids 1..9 enabled unless listed as off.
void SetGrid(const std::vector<std::string>& rows, const std::string& off = "") {
    // The state is filled in by hand, with no definition or mask file, because the cursor search
    // works on the grid and the variables. The reset also clears the cursor and the hovered id, so
    // callers set those afterwards.
    g_imageMap.Reset();
    g_scriptVariables.Reset();
    for (int id = 1; id <= 20; ++id) {
        g_imageMap.idVariable[id - 1] = 300 + id;
        const char c = char(id < 10 ? '0' + id : 'a' + id - 10);
        g_scriptVariables.values[300 + id] = off.find(c) == std::string::npos;
    }
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const char ch = rows[r][c];
            // The dot must be tested first: in ASCII it sorts before '0', so it would pass the
            // test against '9' and give a wrong id. Letters go on from ten, 'a' being 10.
            g_imageMap.keyGrid[r][c] = uint8_t(ch == '.' ? 0 : ch <= '9' ? ch - '0' : ch - 'a' + 10);
        }
    g_imageMap.loaded = 1;
}

// Example of the two-stage search, for "up: then rows upward": from (2, 1) column 1 holds nothing
// above, so row 1 is scanned from column 0 and gives id 3 at column 3, before row 0 with its id 2
// is reached. Up and left scan rows from column 0, down and right from column 15.
TEST(ImageMapCursorTest, SearchOrderTable) {
    using D = ImageMapDirection;
    const struct {
        const char* what;
        std::vector<std::string> grid;
        std::string off;
        int32_t row, column, hovered;
        D direction;
        int32_t id, toRow, toColumn;
    } cases[] = {
        {"nothing hovered: the first enabled id, whatever the way", {"....", ".2..", "1..."}, "", 2, 2, 0, D::kDown, 2, 1,
         1},
        {"up on row 0 with no candidate keeps the cell's id", {".1..", "...."}, "", 0, 1, 1, D::kUp, 1, 0, 1},
        {"up: the same column first", {"2..3", "....", "...1"}, "", 2, 3, 1, D::kUp, 3, 0, 3},
        {"up: then rows upward, each from column 0", {"2...", "...3", ".1.."}, "", 2, 1, 1, D::kUp, 3, 1, 3},
        {"left: the same row first", {"4...", "2.1."}, "", 1, 2, 1, D::kLeft, 2, 1, 0},
        {"left: then the rows above", {"...4", "..1."}, "", 1, 2, 1, D::kLeft, 4, 0, 3},
        {"right at column 15 goes on from column 15 leftwards",
         {"...............1", "2.............3."}, "", 0, 15, 1, D::kRight, 3, 1, 14},
        {"right skips its own region's cells", {"1112"}, "", 0, 0, 1, D::kRight, 2, 0, 3},
        // A candidate in the very next cell, each way and in each second search.
        {"up: the cell just above", {"3...", "2...", "1..."}, "", 2, 0, 1, D::kUp, 2, 1, 0},
        {"up: then the row just above, from column 0", {"3...", "2..4", ".1.."}, "", 2, 1, 1, D::kUp, 2, 1, 0},
        {"left: the cell just left", {"321."}, "", 0, 2, 1, D::kLeft, 2, 0, 1},
        {"left: then the row above, from column 0", {"2..3", ".1.."}, "", 1, 1, 1, D::kLeft, 2, 0, 0},
        {"down: the cell just below", {"1...", "2...", "3..."}, "", 0, 0, 1, D::kDown, 2, 1, 0},
        {"down: then the row just below, from column 15",
         {".1..............", "3..............2", "...............4"}, "", 0, 1, 1, D::kDown, 2, 1, 15},
        {"right: the cell just right", {"123."}, "", 0, 0, 1, D::kRight, 2, 0, 1},
        {"right: then the row below, from column 15", {"1...", "3..............2"}, "", 0, 0, 1, D::kRight, 2, 1, 15},
        {"down: the same column first", {"1...", "....", "2..3"}, "", 0, 0, 1, D::kDown, 2, 2, 0},
        {"down: then rows downward, from column 15", {".1..", "2..3"}, "", 0, 1, 1, D::kDown, 3, 1, 3},
        {"a disabled region is never reached", {"1.2.3"}, "2", 0, 0, 1, D::kRight, 3, 0, 4},
        {"only disabled ahead: stays, the cell's own id", {"1.2"}, "2", 0, 0, 1, D::kRight, 1, 0, 0},
        {"no enabled id at all: 0 at (0, 0)", {"..2"}, "2", 0, 2, 0, D::kUp, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetGrid(c.grid, c.off);
        g_imageMap.cursorRow = c.row;
        g_imageMap.cursorColumn = c.column;
        g_imageMap.hoveredId = int16_t(c.hovered);
        EXPECT_EQ(MoveImageMapCursor(c.direction), c.id);
        EXPECT_EQ(g_imageMap.cursorRow, c.toRow);
        EXPECT_EQ(g_imageMap.cursorColumn, c.toColumn);
    }
    // This test has no fixture to clean up after it, so it resets the globals itself.
    g_imageMap.Reset();
    g_scriptVariables.Reset();
}

TEST_F(ImageMapTest, TheSavedRecordKeepsItsLayoutAndReloadsTheMask) {
    // Loading a game finds the definition as the script's instruction does:
    // through the picture-archive choice.
    WriteArc("CHIP.ARC", {{"m.msk", BandMask()}, {"m.tbl", Definition("word 77\n" + std::string(kBands))}});
    ASSERT_EQ(LoadImageMap("m.tbl", "CHIP.ARC"), 1);
    // The values differ from each other so that swapped fields show. Row 24 and column 15 are the
    // last cell of the 25 x 16 grid, and -1 checks that the sign survives the 16-bit field.
    g_imageMap.hoveredId = 2;
    g_imageMap.decidedId = -1;
    g_imageMap.cursorRow = 24;
    g_imageMap.cursorColumn = 15;
    ByteWriter w;
    WriteRecord(w, g_imageMap);
    const Bytes& rec = w.buffer();
    ASSERT_EQ(rec.size(), SyncedSize<ImageMapState>());
    // The offsets are the saved format and must not move. The name has 18 bytes from 4 to 21, and
    // the column comes before the row. The 255 variable numbers start at 48 and end at 48 + 4 *
    // 255 = 1068; after two zero words the grid starts at 1076.
    EXPECT_EQ(LoadU32(&rec[0]), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&rec[4]), "m.tbl");
    EXPECT_EQ(int16_t(LoadU16(&rec[22])), -1);
    EXPECT_EQ(LoadU16(&rec[24]), 2u);
    EXPECT_EQ(LoadU32(&rec[28]), 77u);
    EXPECT_EQ(LoadU32(&rec[32]), 40u);
    EXPECT_EQ(LoadU32(&rec[40]), 15u);
    EXPECT_EQ(LoadU32(&rec[44]), 24u);
    EXPECT_EQ(LoadU32(&rec[48 + 4]), 201u);
    EXPECT_EQ(LoadU32(&rec[1068]), 0u);
    EXPECT_EQ(LoadU32(&rec[1072]), 0u);
    EXPECT_EQ(rec[1076 + 2], 3u);

    g_imageMap.Reset();
    ByteReader r(rec);
    ASSERT_TRUE(ReadRecord(r, g_imageMap));
    EXPECT_EQ(HitTestImageMap(5, 5), 0) << "no plane until it is reloaded";
    // The record carries the names, sizes and cursor but not the mask's pixels, so a loaded game
    // must call this after ReadRecord. The hovered id and the cursor have to come through the
    // reload unchanged.
    ASSERT_TRUE(ReloadImageMap());
    EXPECT_EQ(HitTestImageMap(5, 5), 1);
    EXPECT_EQ(g_imageMap.hoveredId, 2);
    EXPECT_EQ(g_imageMap.cursorRow, 24);

    Bytes offGrid = rec;
    // Offset 44 is the low byte of the cursor row; 25 is the first row past the grid and would
    // index outside it if accepted.
    offGrid[44] = 25;
    ByteReader bad(offGrid);
    EXPECT_FALSE(ReadRecord(bad, g_imageMap));
    Bytes cut(rec.begin(), rec.end() - 1);
    ByteReader shortRecord(cut);
    EXPECT_FALSE(ReadRecord(shortRecord, g_imageMap));
}

TEST(ImageMapSourceTest, WrongLinesAreRefusedWithTheirLine) {
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"id 1 5\n", "no mask line"},
        {"mask abcdefghijklm\n", "line 1: mask name of 1..12 bytes"},
        {"mask m\nid 0 5\n", "line 2: id 1..255"},
        {"mask m\nid 256 5\n", "line 2: id 1..255"},
        {"mask m\nid 1 3000\n", "line 2: variable 0..2999"},
        {"mask m\nrow 25: 1\n", "line 2: expected 'row R: ID ID ...' with R 0..24"},
        {"mask m\nrow 0: 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n", "line 2: more than 16 cells"},
        {"mask m\nrow 0: 256\n", "line 2: cell id 0..255"},
        {"mask m\ncolour 3\n", "line 2: unknown directive 'colour'"},
    };
    // The whole message is compared, so the line count, which starts at 1, and the wording are
    // both fixed by this table.
    for (const auto& c : cases) {
        Bytes out;
        std::string error;
        EXPECT_FALSE(ImageMapFromText(c.source, &out, &error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
    }
    ImageMapDefinition d;
    // The accepted source uses the upper limits of the ranges refused above: id 255, variable
    // 2999, row 24 and cell id 255. It also shows that a line starting with '#' is skipped. Id 255
    // lands in entry 254, as the table starts at id 1.
    const Bytes bytes = Definition("# doors\nmask door\nword 9\nid 255 2999\nrow 24: 0 0 255\n");
    ASSERT_EQ(bytes.size(), kImageMapFileSize);
    ASSERT_TRUE(ParseImageMapDefinition(bytes.data(), bytes.size(), d));
    EXPECT_STREQ(d.maskName, "door");
    EXPECT_EQ(d.tblWord, 9);
    EXPECT_EQ(d.idVariable[254], 2999);
    EXPECT_EQ(d.keyGrid[24][2], 255);
}

}  // namespace
}  // namespace hs::testing
