/*
 * Tests the numbered picture slots on a memory device, with each slot test run once for every
 * pixel layout. Test pictures are built as three colour planes, uploaded or blitted into slots,
 * and read back as 0x00RRGGBB. Expected colours go through the same narrowing as the layout, so
 * one set of expectations serves 16, 24 and 32 bits. The slots and the device are global state:
 * the fixture creates the device before each test and releases it afterwards. The last test checks
 * the format descriptions by themselves, without a device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/render_device.h"
#include "platform/surface_slots.h"

namespace hs {
namespace {

// Planes (blue, green, red) of a w x h picture whose pixel (x, y) is f(x, y).
template <class F>
std::vector<uint8_t> Planes(int32_t w, int32_t h, F f) {
    std::vector<uint8_t> p(size_t(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = f(x, y);  // 0x00RRGGBB
            const size_t i = size_t(y) * w + x;
            // The planes follow one another, w * h bytes each: 0x204060 puts 0x60 in the first,
            // 0x40 in the second and 0x20 in the third. Bits above the low 24 are dropped by the
            // casts.
            p[i] = uint8_t(c);
            p[size_t(w) * h + i] = uint8_t(c >> 8);
            p[2 * size_t(w) * h + i] = uint8_t(c >> 16);
        }
    return p;
}

// Decodes through the surface's own format, so that tests can compare colours without knowing how
// a layout stores them.
uint32_t Rgb(const Surface& s, int32_t x, int32_t y) {
    uint8_t r, g, b;
    PixelToRgb(s.format, s.GetPixel(x, y), r, g, b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The colour (0x00RRGGBB) as the layout keeps it.
uint32_t Narrowed(const PixelFormatInfo& f, uint32_t rgb) {
    uint8_t r, g, b;
    // Packing and unpacking again applies the layout's loss: at 16 bits 0x080408 and 0x0F070F come
    // out equal, at 32 bits they stay apart.
    PixelToRgb(f, PackRgb(f, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF), r, g, b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

class Slots : public ::testing::TestWithParam<PixelLayout> {
protected:
    void SetUp() override { ASSERT_EQ(CreateMemoryDevice(800, 600, GetParam(), 0), 1); }
    // Also runs after a test that has already released the device itself.
    void TearDown() override { ReleaseRenderDevice(); }
    const PixelFormatInfo& Format() const { return g_renderDevice.pixelFormat; }
};

// Creating a slot again at the same size must leave pixels, colour key and source record alone,
// while another size must give a black surface with all of these reset, even when the number of
// pixels is the same (16x8 against 8x16).
TEST_P(Slots, CreateKeepsSameSizeAndRenewsOtherSizes) {
    ASSERT_EQ(CreateSlotSurface(40, 16, 8), 1);
    Surface* s = SlotSurface(40);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format.depth, Format().depth);
    EXPECT_EQ(s->pitch % 16, 0);
    for (uint8_t b : s->pixels) ASSERT_EQ(b, 0);
    EXPECT_EQ(s->colorKey, 0u);
    // The first pixel is not black, so the key the upload takes from it differs from the zero of a
    // fresh slot, and the check below can tell a kept key from a reset one.
    const auto planes = Planes(16, 8, [](int32_t x, int32_t y) { return uint32_t(0x204060 + x + 16 * y); });
    ASSERT_EQ(UploadPlanesToSlot(planes.data(), 40, 16, 8, 3, "a.arc", "pic", 2), 1);
    const uint32_t key = s->colorKey;
    const std::vector<uint8_t> before = s->pixels;

    ASSERT_EQ(CreateSlotSurface(40, 16, 8), 1);
    EXPECT_EQ(SlotSurface(40), s);
    EXPECT_EQ(s->pixels, before);
    EXPECT_EQ(s->colorKey, key);
    EXPECT_STREQ(g_surfaceSlots.sources[40].fileName, "pic");

    ASSERT_EQ(CreateSlotSurface(40, 8, 16), 1);
    // Fetched anew, because the pointer from before the change of size need not be valid any more.
    s = SlotSurface(40);
    for (uint8_t b : s->pixels) ASSERT_EQ(b, 0);
    EXPECT_EQ(s->colorKey, 0u);
    EXPECT_EQ(g_surfaceSlots.sizes[40].width, 8);
    EXPECT_EQ(g_surfaceSlots.sizes[40].height, 16);
    // The old picture must not come back into the re-sized slot.
    EXPECT_STREQ(g_surfaceSlots.sources[40].fileName, "");
    int32_t w = 0, h = 0;
    EXPECT_EQ(GetSlotSize(40, &w, &h), 1);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 16);

    FreeSlotSurface(40);
    EXPECT_EQ(SlotSurface(40), nullptr);
    EXPECT_EQ(g_surfaceSlots.sizes[40].inUse, 0);
    EXPECT_EQ(GetSlotSize(40, &w, &h), 0);
}

// Each refused call must return 0 or do nothing, and leave the slot as it was. The order matters:
// slot 41 has to stay empty until the upload into an empty slot has been tried, and the device
// goes last because no slot can be created without it.
TEST_P(Slots, BadArgumentsFailCleanly) {
    for (int32_t slot : {-1, -2, 2048, 100000, INT32_MIN}) EXPECT_EQ(CreateSlotSurface(slot, 8, 8), 0) << slot;
    for (auto [w, h] : {std::pair{0, 8}, {8, 0}, {-1, 8}, {16385, 1}, {1, INT32_MAX}, {INT32_MIN, INT32_MIN}})
        EXPECT_EQ(CreateSlotSurface(41, w, h), 0) << w << "x" << h;
    // None of the refused sizes may leave a surface behind.
    EXPECT_EQ(SlotSurface(41), nullptr);
    EXPECT_EQ(GetSlotSize(2048, nullptr, nullptr), 0);
    FreeSlotSurface(-5);
    FillSlot(3000, 0xFFFFFF);
    EXPECT_EQ(ClearSlotRect(41, Rect{0, 0, 4, 4}), 0);
    EXPECT_EQ(FillSurface(nullptr, 0), 0);
    const auto planes = Planes(4, 4, [](int32_t, int32_t) { return 0u; });
    EXPECT_EQ(UploadPlanesToSlot(planes.data(), 41, 4, 4, 0, nullptr, "x", 0), 0);  // empty slot
    ASSERT_EQ(CreateSlotSurface(41, 4, 4), 1);
    EXPECT_EQ(UploadPlanesToSlot(planes.data(), 41, 5, 4, 0, nullptr, "x", 0), 0);  // larger than the slot
    EXPECT_EQ(UploadPlanesToSlot(planes.data(), 41, 0, 4, 0, nullptr, "x", 0), 0);
    EXPECT_EQ(UploadPlanesToSlot(nullptr, 41, 4, 4, 0, nullptr, "x", 0), 0);
    EXPECT_EQ(BlitPlanesToSlot(planes.data(), 41, -3, 4, 0, 0, 1, 0), 0);
    // Slot 42 was not created in this test, so there is nothing to blit into.
    EXPECT_EQ(BlitPlanesToSlot(planes.data(), 42, 4, 4, 0, 0, 1, 0), 0);
    // A file name longer than the record keeps its first 259 bytes, terminated.
    std::string longName(400, 'n');
    ASSERT_EQ(UploadPlanesToSlot(planes.data(), 41, 4, 4, 0, longName.c_str(), longName.c_str(), 0), 1);
    EXPECT_EQ(std::strlen(g_surfaceSlots.sources[41].fileName), 259u);
    EXPECT_EQ(std::strlen(g_surfaceSlots.sources[41].archive), 259u);

    ReleaseRenderDevice();
    EXPECT_EQ(CreateSlotSurface(41, 4, 4), 0);  // no device
}

// Fill colours carry red in the low byte, the reverse of the 0x00RRGGBB that the tests read back.
TEST_P(Slots, FillConvertsRedLowWord) {
    ASSERT_EQ(CreateSlotSurface(7, 5, 3), 1);
    for (uint32_t colour : {0x000000u, 0xFFFFFFu, 0x0000FFu, 0x00FF00u, 0xFF0000u, 0x402010u}) {
        FillSlot(7, colour);
        // Swaps red and blue for the comparison: 0x402010 becomes 0x102040.
        const uint32_t rgb = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16);
        const Surface& s = *SlotSurface(7);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(Rgb(s, x, y), Narrowed(Format(), rgb)) << std::hex << colour;
    }
    // The back buffer is slot -1.
    FillSlot(-1, 0x0000FF);
    EXPECT_EQ(Rgb(*SlotSurface(-1), 799, 599), Narrowed(Format(), 0xFF0000));
    // Clearing is cut at the edges.
    FillSlot(7, 0xFFFFFF);
    // On the 5x3 slot this leaves columns 0 to 2 of rows 1 and 2. The checks take a pixel above
    // the area, its last corner, and the first pixel to the right of it.
    EXPECT_EQ(ClearSlotRect(7, Rect{-4, 1, 3, 99}), 1);
    const Surface& s = *SlotSurface(7);
    EXPECT_EQ(Rgb(s, 0, 0), Narrowed(Format(), 0xFFFFFF));
    EXPECT_EQ(Rgb(s, 2, 2), 0u);
    EXPECT_EQ(Rgb(s, 3, 2), Narrowed(Format(), 0xFFFFFF));
    EXPECT_EQ(ClearSlotRect(7, Rect{4, 4, 2, 2}), 1);  // empty: nothing
}

// The upload takes the top-left pixel as the colour key, and a keyed copy must then leave the
// target showing wherever the stored pixel equals that key, not just where the original 24-bit
// colour did.
TEST_P(Slots, UploadSetsKeyAndKeyedCopySkipsIt) {
    // Top-left (8, 4, 8); at 16 bits (15, 7, 15) narrows to the same pixel.
    const uint32_t corner = 0x080408, twin = 0x0F070F;
    // Column 0 has the key colour at the top only, column 1 holds the twin, column 2 the key
    // colour all the way down, and the rest a colour that is never keyed.
    const auto planes = Planes(6, 4, [&](int32_t x, int32_t y) {
        if (x == 0 && y == 0) return corner;
        if (x == 1) return twin;
        if (x == 2) return corner;
        return uint32_t(0x8090A0 + x);
    });
    ASSERT_EQ(CreateSlotSurface(20, 6, 4), 1);
    ASSERT_EQ(UploadPlanesToSlot(planes.data(), 20, 6, 4, 1, nullptr, "face", 7), 1);
    const Surface& src = *SlotSurface(20);
    EXPECT_EQ(src.colorKey, src.GetPixel(0, 0));
    const SlotSource& rec = g_surfaceSlots.sources[20];
    EXPECT_EQ(rec.kind, 0);
    EXPECT_EQ(rec.frame, 1);
    EXPECT_EQ(rec.width, 6);
    EXPECT_EQ(rec.height, 4);
    EXPECT_EQ(rec.tone, 7);
    EXPECT_STREQ(rec.archive, "");
    EXPECT_STREQ(rec.fileName, "face");

    ASSERT_EQ(CreateSlotSurface(21, 6, 4), 1);
    FillSlot(21, 0x0000FF);  // red
    const Rect r{0, 0, 6, 4};
    // An entry names the target slot, the source slot, the source and target rectangles and the
    // flags; an empty entry ends the list.
    const BlitListEntry list[] = {{21, 20, &r, &r, kBltSrcColorKey}, {}};
    RunBlitList(list);
    const Surface& dst = *SlotSurface(21);
    // True for the two 16-bit layouts, where the twin is stored as the very same pixel and so
    // becomes transparent as well.
    const bool twinKeyed = Narrowed(Format(), twin) == Narrowed(Format(), corner);
    for (int32_t y = 0; y < 4; ++y) {
        EXPECT_EQ(Rgb(dst, 0, y), y == 0 ? Narrowed(Format(), 0xFF0000) : Rgb(src, 0, y));
        EXPECT_EQ(Rgb(dst, 1, y), twinKeyed ? Narrowed(Format(), 0xFF0000) : Rgb(src, 1, y));
        EXPECT_EQ(Rgb(dst, 2, y), Narrowed(Format(), 0xFF0000));
        EXPECT_EQ(Rgb(dst, 5, y), Rgb(src, 5, y));
    }
    EXPECT_EQ(twinKeyed, Format().depth == 16);
}

// With the last argument 1, pure green in the frame is a hole that shows the slot's blue; with 0
// it is drawn like any other colour.
TEST_P(Slots, OverlayFrameKeepsGreenHolesAndIsClipped) {
    ASSERT_EQ(CreateSlotSurface(30, 8, 6), 1);
    FillSlot(30, 0xFF0000);  // blue
    // A chequerboard, green where x + y is odd, so that holes and drawn pixels touch on every
    // side.
    const auto frame = Planes(4, 3, [](int32_t x, int32_t y) { return (x + y) % 2 ? 0x00FF00u : 0xFFFFFFu; });
    ASSERT_EQ(BlitPlanesToSlot(frame.data(), 30, 4, 3, 2, 1, 0x5, 1), 1);
    const Surface& s = *SlotSurface(30);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(Rgb(s, 2 + x, 1 + y), (x + y) % 2 ? Narrowed(Format(), 0x0000FF) : Narrowed(Format(), 0xFFFFFF));
    EXPECT_EQ(g_surfaceSlots.sources[30].kind, 1);
    EXPECT_EQ(g_surfaceSlots.sources[30].frameMask, 0x5u);
    // Not keyed: green is drawn.
    ASSERT_EQ(BlitPlanesToSlot(frame.data(), 30, 4, 3, 2, 1, 0x5, 0), 1);
    EXPECT_EQ(Rgb(s, 3, 1), Narrowed(Format(), 0x00FF00));
    // Frames reaching past any edge are cut; nothing beyond the slot changes.
    const auto big = Planes(10, 10, [](int32_t, int32_t) { return 0x123456u; });
    // The last positions would overflow a 32-bit sum of position and size. A frame that misses the
    // slot altogether still counts as success and returns 1.
    for (auto [x, y] : {std::pair{6, 4}, {-7, -7}, {-3, 2}, {7, -9}, {100, 100}, {-100, 0}, {INT32_MAX, INT32_MAX},
                        {INT32_MIN, INT32_MIN}})
        EXPECT_EQ(BlitPlanesToSlot(big.data(), 30, 10, 10, x, y, 1, 0), 1);
    // Corner (7, 5) is reached by the frame at (6, 4), and corner (0, 0) by the one at (-7, -7),
    // which covers columns and rows 0 to 2.
    EXPECT_EQ(Rgb(s, 7, 5), Narrowed(Format(), 0x123456));
    EXPECT_EQ(Rgb(s, 0, 0), Narrowed(Format(), 0x123456));
}

// Small odd widths show whether a converter that works on several pixels at a time handles the
// remainder and stops at the row's end.
TEST_P(Slots, OddWidthsConvertEveryPixel) {
    for (int32_t w : {1, 3, 5, 7, 9, 17}) {
        ASSERT_EQ(CreateSlotSurface(50, w, 2), 1);
        Surface& s = *SlotSurface(50);
        // Guard bytes after each row's pixels must stay.
        std::fill(s.pixels.begin(), s.pixels.end(), uint8_t(0xAB));
        // The top byte 0x10 does not get into the planes, which is why the expected colour below
        // is masked to 24 bits.
        const auto planes = Planes(w, 2, [](int32_t x, int32_t y) { return uint32_t(0x10305070 + 0x010101 * (x + y)); });
        ASSERT_EQ(UploadPlanesToSlot(planes.data(), 50, w, 2, 0, nullptr, "", 0), 1);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(Rgb(s, x, y), Narrowed(Format(), (0x305070 + 0x010101 * (x + y)) & 0xFFFFFF)) << w;
            // From the end of the row's pixels to the pitch, the filler must still be there.
            for (int32_t b = w * s.BytesPerPixel(); b < s.pitch; ++b) ASSERT_EQ(s.Row(y)[b], 0xAB) << w;
        }
        FreeSlotSurface(50);
    }
}

// One clipping case: the rectangles as passed in, and the part of the source that should arrive.
struct BlitCase {
    const char* name;
    Rect src, dest;
    int32_t expectX, expectY;  // where source pixel (0, 0) of the copy's source rectangle lands
    Rect copied;               // the source rectangle actually copied; empty: nothing
};

// The source is green only, at most 0x40 + 9 + 144 = 217, so each pixel differs from the red that
// the target is filled with before each case, and an untouched pixel can be told from a copied
// one.
TEST_P(Slots, BlitListClipping) {
    // Source: 10x10, pixel (x, y) = colour x + 16 y; destination 8x8.
    const auto planes = Planes(10, 10, [](int32_t x, int32_t y) { return uint32_t(0x40 + x + 16 * y) << 8; });
    // Cutting one rectangle moves the other. With the target at (-2, -3), two columns and three
    // rows are lost, so source (2, 3) lands on (0, 0). With the source at (-2, -1), the copy
    // starts at source (0, 0) and lands on (1 + 2, 1 + 1) = (3, 2).
    const BlitCase cases[] = {
        {"plain", {0, 0, 4, 4}, {2, 2, 6, 6}, 2, 2, {0, 0, 4, 4}},
        {"negative destination", {0, 0, 5, 5}, {-2, -3, 3, 2}, 0, 0, {2, 3, 5, 5}},
        {"negative source", {-2, -1, 3, 3}, {1, 1, 6, 5}, 3, 2, {0, 0, 3, 3}},
        {"past right and bottom", {0, 0, 6, 6}, {4, 5, 10, 11}, 4, 5, {0, 0, 4, 3}},
        // The bounds fit, but the source is wider than the room left: refused whole.
        {"source overflowing", {0, 0, 9, 2}, {5, 0, 8, 2}, 5, 0, {}},
        {"source outside its surface", {6, 6, 12, 8}, {0, 0, 6, 2}, 0, 0, {}},
        {"empty", {3, 3, 3, 5}, {0, 0, 0, 2}, 0, 0, {}},
    };
    ASSERT_EQ(CreateSlotSurface(60, 10, 10), 1);
    ASSERT_EQ(UploadPlanesToSlot(planes.data(), 60, 10, 10, 0, nullptr, "", 0), 1);
    ASSERT_EQ(CreateSlotSurface(61, 8, 8), 1);
    const Surface& src = *SlotSurface(60);
    const Surface& dst = *SlotSurface(61);
    for (const BlitCase& c : cases) {
        FillSlot(61, 0x0000FF);
        const BlitListEntry list[] = {{61, 60, &c.src, &c.dest, 0}, {}};
        RunBlitList(list);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // Goes back from the target pixel to its source: for the negative destination, (2,
                // 1) comes from (2 + 2, 3 + 1) = (4, 4), the last pixel copied.
                const int32_t sx = c.copied.left + x - c.expectX, sy = c.copied.top + y - c.expectY;
                const bool inside = !c.copied.Empty() && sx >= c.copied.left && sx < c.copied.right &&
                                    sy >= c.copied.top && sy < c.copied.bottom;
                ASSERT_EQ(Rgb(dst, x, y), inside ? Rgb(src, sx, sy) : Narrowed(Format(), 0xFF0000))
                    << c.name << " at " << x << "," << y;
            }
    }
    // Empty list, missing slots, missing rectangles, bad slot numbers: nothing.
    FillSlot(61, 0x0000FF);
    const Rect r{0, 0, 4, 4};
    // Slots 62 and 63 were not created here. Slot -1 can be filled as the back buffer, yet as a
    // source in this list it copies nothing.
    const BlitListEntry odd[] = {{62, 60, &r, &r, 0}, {61, 63, &r, &r, 0}, {61, 60, nullptr, &r, 0},
                                 {61, 60, &r, nullptr, 0}, {4096, 60, &r, &r, 0}, {61, -1, &r, &r, 0},
                                 {61, 5000, &r, &r, 0}, {}};
    RunBlitList(odd);
    const BlitListEntry empty[] = {{}};
    RunBlitList(empty);
    RunBlitList(nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(Rgb(dst, x, y), Narrowed(Format(), 0xFF0000));
}

// Moves a 6x6 block by (2, 2) within its own surface. Pixel (2, 2) is both written, from (0, 0),
// and read, for (4, 4), so a plain copy from the top down would pick up values it has already
// overwritten.
TEST_P(Slots, BlitWithinOneSurfaceOverlapping) {
    const auto planes = Planes(8, 8, [](int32_t x, int32_t y) { return uint32_t(x * 30) << 16 | uint32_t(y * 30); });
    ASSERT_EQ(CreateSlotSurface(70, 8, 8), 1);
    ASSERT_EQ(UploadPlanesToSlot(planes.data(), 70, 8, 8, 0, nullptr, "", 0), 1);
    // A copy of the whole surface, since the blit changes the source as well.
    const Surface before = *SlotSurface(70);
    const Rect src{0, 0, 6, 6}, dest{2, 2, 8, 8};
    const BlitListEntry list[] = {{70, 70, &src, &dest, 0}, {}};
    RunBlitList(list);
    const Surface& s = *SlotSurface(70);
    for (int32_t y = 2; y < 8; ++y)
        for (int32_t x = 2; x < 8; ++x) ASSERT_EQ(Rgb(s, x, y), Rgb(before, x - 2, y - 2));
}

TEST_P(Slots, ScaledBlitList) {
    const auto planes = Planes(4, 4, [](int32_t x, int32_t y) { return uint32_t(0x10 * (x + 4 * y)) << 8; });
    ASSERT_EQ(CreateSlotSurface(80, 4, 4), 1);
    ASSERT_EQ(UploadPlanesToSlot(planes.data(), 80, 4, 4, 0, nullptr, "", 0), 1);
    ASSERT_EQ(CreateSlotSurface(81, 8, 8), 1);
    const Surface& src = *SlotSurface(80);
    const Surface& dst = *SlotSurface(81);
    // Same size, own scaler: a plain copy, moved by a negative destination.
    const Rect s{0, 0, 4, 4}, d{-1, -2, 3, 2};
    // The shift by (-1, -2) puts source (1, 2) on (0, 0) and source (3, 3) on (2, 1). Column 3
    // lies outside the copy and keeps the black of a new slot.
    const BlitListEntry list[] = {{81, 80, &s, &d, kBltOwnScaler}, {}};
    RunScaledBlitList(list);
    EXPECT_EQ(Rgb(dst, 0, 0), Rgb(src, 1, 2));
    EXPECT_EQ(Rgb(dst, 2, 1), Rgb(src, 3, 3));
    EXPECT_EQ(Rgb(dst, 3, 0), 0u);
    // Doubling, cut at the destination's edge.
    FillSlot(81, 0);
    const Rect s2{0, 0, 2, 2}, d2{4, 4, 8, 8};
    // The first entry makes 4x4 pixels out of 2x2, so (4, 4) shows source (0, 0) and (7, 7) shows
    // source (1, 1). The second names a slot not created here and must not disturb that result.
    const BlitListEntry list2[] = {{81, 80, &s2, &d2, kBltOwnScaler}, {81, 99, &s2, &d2, 0}, {}};
    RunScaledBlitList(list2);
    EXPECT_EQ(Rgb(dst, 4, 4), Rgb(src, 0, 0));
    EXPECT_EQ(Rgb(dst, 7, 7), Rgb(src, 1, 1));
    EXPECT_EQ(Rgb(dst, 3, 3), 0u);
    const BlitListEntry empty[] = {{}};
    RunScaledBlitList(empty);
    RunScaledBlitList(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Slots,
                         ::testing::Values(PixelLayout::Xrgb8888, PixelLayout::Rgb565, PixelLayout::Rgb555,
                                           PixelLayout::Rgb888),
                         [](const auto& info) {
                             // Gives each run its layout's name, so that a failure tells which one
                             // broke. Googletest wants these names unique and made of letters,
                             // digits and underscores only.
                             switch (info.param) {
                             case PixelLayout::Xrgb8888: return std::string("xrgb8888");
                             case PixelLayout::Rgb565: return std::string("rgb565");
                             case PixelLayout::Rgb555: return std::string("rgb555");
                             default: return std::string("rgb888");
                             }
                         });

TEST(PixelFormat, MasksShiftsLosses) {
    const PixelFormatInfo f565 = PixelFormatFor(PixelLayout::Rgb565);
    // The 16-bit masks are repeated in the upper half of the word, so that one mask covers two
    // neighbouring pixels.
    EXPECT_EQ(f565.redMask, 0xF800F800u);
    EXPECT_EQ(f565.greenMask, 0x07E007E0u);
    EXPECT_EQ(f565.blueMask, 0x001F001Fu);
    EXPECT_EQ(f565.redShift, 11);
    EXPECT_EQ(f565.greenShift, 5);
    EXPECT_EQ(f565.blueShift, 0);
    // The loss is the number of bits a channel gives up from eight: 5 bits of red lose 3, 6 bits
    // of green lose 2.
    EXPECT_EQ(f565.redLoss, 3);
    EXPECT_EQ(f565.greenLoss, 2);
    EXPECT_EQ(f565.blueLoss, 3);
    const PixelFormatInfo f555 = PixelFormatFor(PixelLayout::Rgb555);
    EXPECT_EQ(f555.greenLoss, 3);
    EXPECT_EQ(f555.redShift, 10);
    const PixelFormatInfo f32 = PixelFormatFor(PixelLayout::Xrgb8888);
    EXPECT_EQ(f32.redShift, 16);
    EXPECT_EQ(f32.redLoss, 0);
    // The input has red in its low byte, so 0x11 is the red here and ends up on top. In 555 below,
    // full red is 0x1F shifted by 10, which is 0x7C00.
    EXPECT_EQ(ColourToPixel(f32, 0x00332211), 0x112233u);
    EXPECT_EQ(ColourToPixel(f565, 0x00FFFFFF), 0xFFFFu);
    EXPECT_EQ(ColourToPixel(f555, 0x000000FF), 0x7C00u);
    PixelFormatInfo bad;
    // Refused are a depth of 8, a channel without bits, and a red mask that does not fit into 16
    // bits. The format left after these failures must not yield a surface either.
    EXPECT_FALSE(MakePixelFormat(0xF800, 0x07E0, 0x1F, 8, bad));
    EXPECT_FALSE(MakePixelFormat(0, 0x07E0, 0x1F, 16, bad));
    EXPECT_FALSE(MakePixelFormat(0xFF0000, 0xFF00, 0xFF, 16, bad));
    EXPECT_EQ(CreateSurface(4, 4, bad), nullptr);
}

}  // namespace
}  // namespace hs
