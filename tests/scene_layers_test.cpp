// Scene layers: the records as saves hold them, loading, the zoom and
// rotation geometry, drawing a layer with its fade, filters and swaps.
#include "tests/scene_fixture.h"

#include <cstring>

#include "platform/blend.h"

namespace hs::testing {
namespace {

// Each of the three colours fills a single channel, so a mix-up of channels between the picture
// file and the slot fails the comparison.
constexpr Colour kRed{255, 0, 0};
constexpr Colour kGreen{0, 255, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kBlack{0, 0, 0};

// ---- Records ---------------------------------------------------------------

TEST(SceneRecords, LayerRecordKeepsItsSaveLayout) {
    // The fields get values that differ from one another, so that a field written at a neighbour's
    // offset is noticed. The offsets below are the save format: moving one would make existing
    // saves load wrongly.
    LayerRecord l;
    l.changed = 1;
    l.frameMask = 0x80000001u;
    l.srcRect = Rect{1, 2, 3, 4};
    std::strcpy(l.name, "bg01");
    l.tone = 20;
    l.moveDx = -5;
    l.moveDy = 7;
    l.scaleX = 1.5;
    l.angle = 33.25;
    l.zoomed = 1;
    l.pivotSrcX = 12.5;
    l.zoomFromX = 0.75;
    l.zoomDelay = 99;
    l.angleFrom = -4.0;
    l.angleAmount = 360.0;
    ByteWriter w;
    WriteRecord(w, l);
    const std::vector<uint8_t>& b = w.buffer();
    // This has to be an ASSERT, because the checks below index into the buffer up to the double at
    // 0x148.
    ASSERT_EQ(b.size(), SyncedSize<LayerRecord>());
    auto f64At = [&](size_t at) {
        ByteReader r(b.data() + at, 8);
        return r.f64();
    };
    // The value has both its highest and its lowest bit set, so a mask cut short at either end
    // would not match.
    EXPECT_EQ(LoadU32(&b[0x010]), 0x80000001u);
    EXPECT_EQ(LoadU32(&b[0x014]), 1u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[0x040])), "bg01");
    EXPECT_EQ(LoadU32(&b[0x050]), 20u);
    // The two distances are 16-bit fields packed next to each other. -5 is stored as 0xFFFB and
    // needs the cast to int16_t to become negative again.
    EXPECT_EQ(int16_t(LoadU16(&b[0x06C])), -5);
    EXPECT_EQ(int16_t(LoadU16(&b[0x06E])), 7);
    EXPECT_EQ(f64At(0x090), 1.5);
    EXPECT_EQ(f64At(0x0A0), 33.25);
    EXPECT_EQ(LoadU32(&b[0x0A8]), 1u);
    EXPECT_EQ(f64At(0x0E0), 12.5);
    EXPECT_EQ(f64At(0x108), 0.75);
    EXPECT_EQ(LoadU32(&b[0x138]), 99u);
    EXPECT_EQ(f64At(0x140), -4.0);
    EXPECT_EQ(f64At(0x148), 360.0);

    // Reading goes through the same bytes, so this also covers what ReadRecord sets by itself and
    // does not take from the fields written above.
    ByteReader r(b);
    LayerRecord back;
    ASSERT_TRUE(ReadRecord(r, back));
    EXPECT_STREQ(back.name, "bg01");
    EXPECT_EQ(back.angleAmount, 360.0);
    EXPECT_EQ(back.rebuild, 1);  // the zoomed picture is rebuilt from the reloaded one
}

TEST(SceneRecords, ValuesNoDrawingCouldUseAreRefused) {
    // Writes a default record, overwrites one 32-bit field in the bytes and reads it back. The
    // patch is made in the bytes, as a damaged save would have it, and the rest of the record
    // stays valid, so the result depends on that one value.
    auto withField = [](size_t at, uint32_t value) {
        ByteWriter w;
        WriteRecord(w, LayerRecord{});
        std::vector<uint8_t> b = w.buffer();
        StoreU32(&b[at], value);
        ByteReader r(b);
        LayerRecord l;
        return ReadRecord(r, l);
    };
    // 20 is the last tone that is accepted, 21 the first that is not.
    EXPECT_TRUE(withField(0x050, 20));
    EXPECT_FALSE(withField(0x050, 21));            // tone past the tone table
    // Read as unsigned this is 0xFFFFFFFF, as signed -1. A signed check of the upper limit alone
    // would let it through and index before the table.
    EXPECT_FALSE(withField(0x050, uint32_t(-1)));
    EXPECT_FALSE(withField(0x054, 2));             // filter kind past the filter table
    EXPECT_TRUE(withField(0x05C, uint32_t(-3)));   // any fade out hides the layer at its end

    // An unterminated name comes back terminated.
    ByteWriter w;
    WriteRecord(w, LayerRecord{});
    std::vector<uint8_t> b = w.buffer();
    // Fills the whole 16-byte name field and leaves no zero in it. Reading must give up the last
    // character for the terminator, hence the length of 15; without it strlen would run on into
    // the next field.
    std::memset(&b[0x040], 'A', 16);
    ByteReader r(b);
    LayerRecord l;
    ASSERT_TRUE(ReadRecord(r, l));
    EXPECT_EQ(std::strlen(l.name), 15u);

    LayerDefaultTone tones;
    // Writing does not check the tone, so an invalid one can be put into the bytes. It sits in
    // entry 3, which shows that the check goes beyond the first entry.
    tones.tone[3] = 25;
    ByteWriter tw;
    WriteRecord(tw, tones);
    ByteReader tr(tw.buffer());
    EXPECT_FALSE(ReadRecord(tr, tones));
}

TEST(SceneRecords, CompanionRecordsHaveTheirSizes) {
    // One writer for each record, so that each size is that of a single record.
    ByteWriter a, b, c, d, e, f;
    WriteRecord(a, SpriteOverlay{});
    WriteRecord(b, FramePicture{});
    WriteRecord(c, LayerDefaultTone{});
    WriteRecord(d, LayerZoomAnchors{});
    WriteRecord(e, LayerTween{});
    WriteRecord(f, PictureView{});
    EXPECT_EQ(a.size(), SyncedSize<SpriteOverlay>());
    EXPECT_EQ(b.size(), SyncedSize<FramePicture>());
    EXPECT_EQ(c.size(), SyncedSize<LayerDefaultTone>());
    EXPECT_EQ(d.size(), SyncedSize<LayerZoomAnchors>());
    EXPECT_EQ(e.size(), SyncedSize<LayerTween>());
    EXPECT_EQ(f.size(), SyncedSize<PictureView>());
    LayerZoomAnchors anchors;
    ByteReader r(d.buffer());
    ASSERT_TRUE(ReadRecord(r, anchors));
    // The default target survives the round trip: y 300 is the middle of the 600-row screen.
    EXPECT_EQ(anchors.backgroundZoomTarget.y, 300);
}

// ---- Geometry --------------------------------------------------------------

struct GeometryCase {
    const char* name;
    Rect dst;          // the layer's dstRect (srcRect is its size)
    double sx, sy, angle;
    int32_t anchorMode;
    // When this is 0 the test stops after checking it, so the rectangles of such a case are never
    // compared.
    int32_t onScreen;
    Rect zoomSrc, zoomDst;
    // Compared only when the angle is not 0; the zeros in the unturned cases mean nothing.
    double pivotDstX, pivotDstY;
};

// Deriving from SceneTest gives every case a new device and reset records, so no case sees the
// geometry of the one before.
class LayerGeometry : public SceneTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(LayerGeometry, Computes) {
    const GeometryCase& c = GetParam();
    LayerRecord& l = PictureLayer(2);
    l.dstRect = c.dst;
    l.srcRect = Rect{0, 0, c.dst.Width(), c.dst.Height()};
    // The anchor mode and the centre must be in place before SetLayerGeometry, which works from
    // them. The centre is the same in every case, yet only mode 1 scales about it.
    g_sceneLayers.anchors.layerZoomAnchorMode = c.anchorMode;
    g_sceneLayers.anchors.layerZoomCentre = Point{400, 300};
    // For RightClipped the layer spans x 700 to 900, with its middle at 800. Doubled, it spans 600
    // to 1000, and the screen ends at 800. Half of the drawn width is lost, so the source is
    // halved too, from 200 columns to 100.
    SetLayerGeometry(2, c.sx, c.sy, c.angle);
    ASSERT_EQ(l.onScreen, c.onScreen);
    if (!c.onScreen) return;
    EXPECT_EQ(l.zoomSrcRect.left, c.zoomSrc.left);
    EXPECT_EQ(l.zoomSrcRect.top, c.zoomSrc.top);
    EXPECT_EQ(l.zoomSrcRect.right, c.zoomSrc.right);
    EXPECT_EQ(l.zoomSrcRect.bottom, c.zoomSrc.bottom);
    EXPECT_EQ(l.zoomDstRect.left, c.zoomDst.left);
    EXPECT_EQ(l.zoomDstRect.top, c.zoomDst.top);
    EXPECT_EQ(l.zoomDstRect.right, c.zoomDst.right);
    EXPECT_EQ(l.zoomDstRect.bottom, c.zoomDst.bottom);
    if (c.angle != 0.0) {
        // The pivot is relative to the clipped box. In RotatedLeftClip the centre lies 50 from the
        // left edge at -30; cutting 30 columns leaves it at 20, while y stays 50.
        EXPECT_EQ(l.pivotDstX, c.pivotDstX);
        EXPECT_EQ(l.pivotDstY, c.pivotDstY);
    }
}

// Anchored scales the distances from (400, 300): left is 400 - 1.5 * 350 = -125 and right 400 -
// 1.5 * 250 = 25. The 125 columns cut off are 83.3 source columns, so the source starts at 83.
// Rotated45 has a diagonal of 141.42, half of it 70.71 on each side of the centre (350, 250), so x
// runs from 279.29 to 420.71, rounded to 279 and 421.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerGeometry,
    ::testing::Values(
        // Grows about the middle of its top edge.
        GeometryCase{"TopCentre", {100, 50, 300, 150}, 2, 2, 0, 0, 1, {0, 0, 200, 100}, {0, 50, 400, 250}, 0, 0},
        // Cut by the right edge: the source is trimmed in proportion.
        GeometryCase{"RightClipped", {700, 0, 900, 100}, 2, 2, 0, 0, 1, {0, 0, 100, 100}, {600, 0, 800, 200}, 0, 0},
        GeometryCase{"OffScreen", {900, 0, 1000, 100}, 1.5, 1.5, 0, 0, 0, {}, {}, 0, 0},
        // About the anchor point, cut on the left and at the top.
        GeometryCase{"Anchored", {50, 250, 150, 350}, 1.5, 1.5, 0, 1, 1, {83, 0, 100, 100}, {0, 225, 25, 375}, 0, 0},
        // A quarter turn cut on the left keeps its centre: the pivot moves by the cut.
        GeometryCase{"RotatedLeftClip", {-30, 200, 70, 300}, 1, 1, 90, 0, 1, {0, 0, 100, 100}, {0, 200, 70, 300}, 20,
                     50},
        // An eighth of a turn: the box of the turned corners, edges rounded half up.
        GeometryCase{"Rotated45", {300, 200, 400, 300}, 1, 1, 45, 0, 1, {0, 0, 100, 100}, {279, 179, 421, 321}, 71,
                     71}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

TEST_F(SceneTest, BackgroundZoomViewportStaysInsideThePicture) {
    // The picture is larger than the screen, so nothing pushes the viewport here. At a factor of 2
    // it is 400 x 300, and centred on (400, 300) it starts at (200, 150).
    ASSERT_EQ(CreateSlotSurface(slot::kBackgroundPicture, 1600, 1200), 1);
    LayerRecord& bg = Layer(0);
    bg.srcRect = Rect{0, 0, 800, 600};
    SetBackgroundZoom(2.0, 2.0, 400, 300);
    EXPECT_EQ(bg.onScreen, 1);
    EXPECT_EQ(bg.zoomSrcRect.left, 200);
    EXPECT_EQ(bg.zoomSrcRect.top, 150);
    EXPECT_EQ(bg.zoomSrcRect.right, 600);
    EXPECT_EQ(bg.zoomSrcRect.bottom, 450);

    // The slot is made again at 800 x 600. Centred on (790, 590) the viewport would be (590, 440)
    // - (990, 740), which the larger picture would still hold. Here it is moved back until its far
    // corner meets (800, 600), and its size stays 400 x 300.
    ASSERT_EQ(CreateSlotSurface(slot::kBackgroundPicture, 800, 600), 1);
    SetBackgroundZoom(2.0, 2.0, 790, 590);
    EXPECT_EQ(bg.zoomSrcRect.left, 400);
    EXPECT_EQ(bg.zoomSrcRect.top, 300);
    EXPECT_EQ(bg.zoomSrcRect.right, 800);
    EXPECT_EQ(bg.zoomSrcRect.bottom, 600);
}

TEST_F(SceneTest, BackgroundZoomInstructionSwitchesOffWhenEitherFactorIsOne) {
    ASSERT_EQ(CreateSlotSurface(slot::kBackgroundPicture, 800, 600), 1);
    LayerRecord& bg = Layer(0);
    bg.srcRect = Rect{0, 0, 800, 600};
    // The check refuses a factor below 1. A factor of exactly 1.0 passes it and is left to
    // ZoomBackgroundNow, which turns it into no zoom.
    EXPECT_TRUE(IsBackgroundZoomRefused(0.5, 2.0));
    EXPECT_FALSE(IsBackgroundZoomRefused(1.0, 1.5));

    ZoomBackgroundNow(1.5, 1.25, 300, 200);  // both enlarged: a zoom
    EXPECT_EQ(bg.zoomed, 1);
    EXPECT_EQ(bg.rebuild, 1);
    EXPECT_EQ(bg.scaleY, 1.25);
    EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomTarget.x, 300);

    // One factor at 1.0, either one: off, scales 1.0, recentred.
    for (const auto& [sx, sy] : {std::pair{1.5, 1.0}, std::pair{1.0, 2.0}}) {
        // Zooms in again on each pass, so that switching off is a real change and not what the
        // pass before left behind.
        ZoomBackgroundNow(1.5, 1.25, 300, 200);
        ASSERT_EQ(bg.zoomed, 1);
        ZoomBackgroundNow(sx, sy, 300, 200);
        EXPECT_EQ(bg.zoomed, 0) << sx << " x " << sy;
        EXPECT_EQ(bg.scaleX, 1.0);
        EXPECT_EQ(bg.scaleY, 1.0);
        // The call passed (300, 200), but switching off ignores that point and puts the centre and
        // the target back to the middle of the screen, (400, 300).
        EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomCentre.x, 400);
        EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomTarget.y, 300);
    }

    ZoomBackgroundNow(0.5, 0.5, 300, 200);  // below 1 counts as 1: off, recentred
    EXPECT_EQ(bg.zoomed, 0);
    EXPECT_EQ(bg.scaleX, 1.0);
    EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomCentre.x, 400);
    EXPECT_EQ(g_sceneLayers.anchors.backgroundZoomTarget.y, 300);
}

TEST(SceneGeometry, WholeTurnsCountAsNoZoom) {
    EXPECT_TRUE(IsIdentityZoom(1.0, 1.0, 360.0));
    // The angle counts in whole tenths of a degree. -720.04 is two full turns and less than a
    // tenth, so nothing is left to rotate.
    EXPECT_TRUE(IsIdentityZoom(1.0, 1.0, -720.04));
    EXPECT_TRUE(IsIdentityZoom(1.0, 1.0, 0.05));  // no whole tenth of a degree
    EXPECT_FALSE(IsIdentityZoom(1.0, 1.0, 0.15));
    EXPECT_FALSE(IsIdentityZoom(1.0, 1.01, 0.0));
    // Halves go towards the larger number, as floor(v + 0.5) does. std::lround would turn -1.5
    // into -2 and shift edges that lie left of or above the origin.
    const Rect r = ScaleRect(1.5, 0.5, Rect{1, 3, -1, -3});
    EXPECT_EQ(r.left, 2);    // 1.5 rounds up
    EXPECT_EQ(r.top, 2);     // 1.5 rounds up
    EXPECT_EQ(r.right, -1);  // -1.5 rounds up to -1
    EXPECT_EQ(r.bottom, -1);
}

// ---- Loading and drawing ---------------------------------------------------

TEST_F(SceneTest, SamePictureAgainKeepsItButResetsPosition) {
    AddLayerPicture("pa", {SolidFrame(100, 50, kRed)}, FlatMask(100, 50, 255));
    Flush();
    ASSERT_TRUE(LoadPictureLayer(1, "pa", 0, 10, 20, 0).ok());
    LayerRecord& l = PictureLayer(1);
    // These changes stand for what a scene may have done to the layer. Loading the same picture
    // again must undo them even though the pixels are kept.
    l.scaleX = 2.0;
    l.zoomed = 1;
    l.visible = 0;
    // The archive now holds another picture under the same name: it is not read again.
    WriteArc("Chip_p.arc", {{"pa.yip", Picture24({SolidFrame(100, 50, kGreen)})},
                            {"pa.msk", Mask8({FlatMask(100, 50, 255)})}});
    // The other spelling shows that names are compared without regard to case. The pixel stays red
    // because the slot was not loaded again. LayerBaseSlot takes the layer number, which is one
    // above the picture layer's.
    ASSERT_TRUE(LoadPictureLayer(1, "PA", 0, 30, 40, 0).ok());
    EXPECT_EQ(At(LayerBaseSlot(2), 5, 5), kRed);
    EXPECT_EQ(l.dstRect.left, 30);
    EXPECT_EQ(l.dstRect.bottom, 90);
    EXPECT_EQ(l.zoomed, 0);
    EXPECT_EQ(l.scaleX, 1.0);
    EXPECT_EQ(l.visible, 1);
    // Another tone loads it afresh.
    g_sceneLayers.defaultTone.tone[1] = 1;
    // The tone is part of what makes a picture the same one. Now the archive is read, which holds
    // green, so the old red must be gone.
    ASSERT_TRUE(LoadPictureLayer(1, "pa", 0, 30, 40, 0).ok());
    EXPECT_NE(At(LayerBaseSlot(2), 5, 5), kRed);
    EXPECT_EQ(l.tone, 1);
}

TEST_F(SceneTest, MasksThatDoNotCoverThePictureAreRefused) {
    AddLayerPicture("pb", {SolidFrame(100, 50, kRed)}, FlatMask(50, 50, 255));
    Flush();
    // The mask is only 50 columns wide under a picture of 100. The result is the one for a file
    // not found, and the name given is the mask's, not the picture's.
    const LayerLoadOutcome out = LoadPictureLayer(0, "pb", 0, 0, 0, 0);
    EXPECT_EQ(out.result, LayerLoadResult::kMissingFile);
    EXPECT_STREQ(out.file, "pb.msk");
    EXPECT_FALSE(PictureLayer(0).mask);
    EXPECT_EQ(LoadPictureLayer(0, "missing", 0, 0, 0, 0).result, LayerLoadResult::kMissingFile);
    // The name has 16 characters, but the record's field holds 15 and a terminator.
    EXPECT_EQ(LoadPictureLayer(0, "sixteen_chars_xx", 0, 0, 0, 0).result, LayerLoadResult::kMissingFile);
}

TEST_F(SceneTest, FadeScalesTheMaskForOneDrawAndPutsItBack) {
    AddLayerPicture("pc", {SolidFrame(100, 100, kRed)}, MaskFrame(100, 100, [](int32_t x, int32_t) {
                        return uint8_t(x < 50 ? 255 : 128);
                    }));
    Flush();
    ASSERT_TRUE(LoadPictureLayer(0, "pc", 0, 0, 0, 0).ok());
    LayerRecord& l = PictureLayer(0);
    // Taken before the draw and compared byte by byte after it. A mask left scaled would be scaled
    // again by the next draw and the layer would fade away.
    const std::vector<uint8_t> maskBefore(l.mask.plane, l.mask.plane + 100 * 100);
    // Layer 1 is picture layer 0. The move lasts 2000 ms and the fade 1000 ms, so 500 ms is half
    // of the fade but a quarter of the move.
    ASSERT_TRUE(SetLayerMove(1, 0, 0, 2000, 1, 1000, 0));
    CommitLayerTweens(kTweenMove, 0, 0, 0, 0, false, clock_.NowMs());
    clock_.Advance(500);
    Fill(slot::kPageB, kBlack);
    DrawLayer(slot::kPageB, 0, clock_.NowMs(), 0);
    // Half of the fade: the mask is scaled by trunc(0.5 * 255) = 127 for this draw.
    const PixelFormatInfo& f = g_renderDevice.pixelFormat;
    // Mask 255 gives 127 * 255 >> 8 = 126 and so alpha 127; mask 128 gives 63 and so alpha 64. The
    // 1 is added only to values above 0, which keeps fully transparent pixels transparent.
    auto expected = [&](uint32_t maskValue) {
        const uint32_t scaled = (127u * maskValue) >> 8;
        return BlendPixel(f, 0, 0xFF0000, scaled ? scaled + 1 : 0, false);
    };
    EXPECT_EQ(SlotSurface(slot::kPageB)->GetPixel(10, 10), expected(255));
    EXPECT_EQ(SlotSurface(slot::kPageB)->GetPixel(60, 10), expected(128));
    EXPECT_EQ(std::vector<uint8_t>(l.mask.plane, l.mask.plane + 100 * 100), maskBefore);
    // Without fades the layer is drawn whole.
    Fill(slot::kPageB, kBlack);
    // The fade is still only half done at this time, so full red can only come from the last
    // argument, which leaves fades out.
    DrawLayer(slot::kPageB, 0, clock_.NowMs(), 1);
    EXPECT_EQ(Back(10, 10), kRed);
}

TEST_F(SceneTest, ZoomedAndRotatedLayersDrawTheirBox) {
    AddLayerPicture("pd", {SolidFrame(100, 100, kRed)}, FlatMask(100, 100, 255));
    AddLayerPicture("pe", {SolidFrame(200, 100, kGreen)}, FlatMask(200, 100, 255));
    Flush();
    ASSERT_TRUE(LoadPictureLayer(0, "pd", 0, 100, 100, 0).ok());
    // Scaling keeps the middle of the top edge, (150, 100): 200 columns about it run from 50 to
    // 250, and the rows run from 100 down to 300. The points checked lie five pixels inside or
    // outside that box.
    ZoomPictureLayerNow(0, 2.0, 2.0, 0.0);
    ASSERT_EQ(PictureLayer(0).zoomed, 1);
    Fill(slot::kPageB, kBlack);
    DrawLayer(slot::kPageB, 0, clock_.NowMs(), 0);
    EXPECT_EQ(Back(55, 105), kRed);  // the box is (50, 100) - (250, 300)
    EXPECT_EQ(Back(245, 295), kRed);
    EXPECT_EQ(Back(45, 150), kBlack);
    EXPECT_EQ(Back(150, 305), kBlack);

    ASSERT_TRUE(LoadPictureLayer(1, "pe", 0, 300, 250, 0).ok());
    // A turned layer keeps its centre instead, here (400, 300), so the 200 x 100 picture becomes a
    // box 100 wide and 200 high about that point.
    ZoomPictureLayerNow(1, 1.0, 1.0, 90.0);
    Fill(slot::kPageB, kBlack);
    DrawLayer(slot::kPageB, 1, clock_.NowMs(), 0);
    EXPECT_EQ(Back(400, 210), kGreen);  // turned upright: (350, 200) - (450, 400)
    EXPECT_EQ(Back(400, 390), kGreen);
    EXPECT_EQ(Back(310, 260), kBlack);  // inside the unturned picture only

    // Back to one to one with no angle: the zoom is off and its slot freed.
    ZoomPictureLayerNow(1, 1.0, 1.0, 0.0);
    EXPECT_EQ(PictureLayer(1).zoomed, 0);
    EXPECT_EQ(SlotSurface(slot::kLayerZoomWork + 1), nullptr);
}

TEST_F(SceneTest, FramePictureGivenSixGoesBehindAllLayersAtItsFirstDraw) {
    Add("Chip_f.arc", "frm.yip", Picture24({SolidFrame(800, 600, kBlue)}));
    Add("Chip_f.arc", "frm.msk", Mask8({FlatMask(800, 600, 255)}));
    Add("Chip_f.arc", "fsmall.yip", Picture24({SolidFrame(400, 600, kBlue)}));
    Add("Chip_f.arc", "fsmall.msk", Mask8({FlatMask(400, 600, 255)}));
    Flush();
    // The refused picture must come first, while nothing is shown yet.
    EXPECT_EQ(ShowFramePicture("fsmall", 2), 0);  // narrower than the screen
    ASSERT_EQ(ShowFramePicture("frm", kFramePictureBehindAll), 1);
    Fill(slot::kPageB, kBlack);
    // The first draw call turns the given position into the one behind the layers. It draws
    // nothing itself, as it asks for position 3; only the call with the matching position puts the
    // picture on the page.
    DrawFramePicture(slot::kPageB, 3);
    EXPECT_EQ(g_sceneLayers.framePicture.layerIndex, kFramePictureBehindLayers);
    EXPECT_EQ(Back(1, 1), kBlack);
    DrawFramePicture(slot::kPageB, kFramePictureBehindLayers);
    EXPECT_EQ(Back(1, 1), kBlue);
    HideFramePicture();
    EXPECT_EQ(g_sceneLayers.framePicture.shown, 0);
}

TEST_F(SceneTest, FiltersOfAnotherKindAreRefusedAndReapplyAddsNothing) {
    // Neighbouring pixels alternate between full red and black, the finest detail there is, so a
    // blur has something to change.
    AddLayerPicture("pf", {PictureFrame(64, 64, [](int32_t x, int32_t y) {
                        return Colour{uint8_t((x ^ y) & 1 ? 255 : 0), 0, 0};
                    })},
                    FlatMask(64, 64, 255));
    Flush();
    ASSERT_TRUE(LoadPictureLayer(0, "pf", 0, 0, 0, 0).ok());
    LayerRecord& l = PictureLayer(0);
    ASSERT_EQ(FilterLayerPicture(1, 1, 1, 0), 1);
    EXPECT_EQ(l.filterStrength, 1);
    EXPECT_EQ(l.filterKind, 1);
    EXPECT_EQ(FilterLayerPicture(1, 0, 1, 0), 0);  // sharpen over a blur
    // The last argument marks a reapplication. It succeeds, but the recorded strength stays 1
    // although 2 was passed, so restoring a picture does not add to its filter.
    EXPECT_EQ(FilterLayerPicture(1, 1, 2, 1), 1);
    EXPECT_EQ(l.filterStrength, 1);
    EXPECT_EQ(FilterLayerPicture(1, 5, 1, 0), 0);  // no such filter
    // A filtered picture is loaded afresh even under its own name.
    ASSERT_TRUE(LoadPictureLayer(0, "pf", 0, 0, 0, 0).ok());
    EXPECT_EQ(l.filterStrength, 0);
}

TEST_F(SceneTest, SwappedLayersTradeRecordsAndReloadTheirPictures) {
    AddLayerPicture("sa", {SolidFrame(40, 40, kRed)}, FlatMask(40, 40, 255));
    AddLayerPicture("sb", {SolidFrame(60, 30, kBlue)}, FlatMask(60, 30, 255));
    Flush();
    ASSERT_TRUE(LoadPictureLayer(0, "sa", 0, 10, 10, 0).ok());
    ASSERT_TRUE(LoadPictureLayer(3, "sb", 0, 500, 20, 0).ok());
    // SwapLayers takes picture layer numbers, while the base slots below are one higher: slots 1
    // and 4 for layers 0 and 3.
    ASSERT_EQ(SwapLayers(0, 3), 1);
    EXPECT_STREQ(PictureLayer(0).name, "sb");
    EXPECT_EQ(PictureLayer(0).dstRect.left, 500);
    EXPECT_EQ(At(LayerBaseSlot(1), 1, 1), kBlue);
    EXPECT_EQ(At(LayerBaseSlot(4), 1, 1), kRed);
    EXPECT_EQ(PictureLayer(0).mask.width, 60);
    int32_t w = 0, h = 0;
    ASSERT_EQ(GetSlotSize(slot::kLayerWork + 0, &w, &h), 1);
    // The work slot must follow the new picture's size, 60 columns in place of 40, or the draw
    // below would work on a surface of the wrong size.
    EXPECT_EQ(w, 60);
    Fill(slot::kPageB, kBlack);
    DrawLayer(slot::kPageB, 0, clock_.NowMs(), 0);
    EXPECT_EQ(Back(505, 25), kBlue);
}

TEST_F(SceneTest, SpriteOverlayLoadsOnlyWhenItsNameChanges) {
    Add("CHIP.ARC", "spr.yip", Picture24({SolidFrame(20, 20, kGreen)}));
    Add("CHIP.ARC", "spr.msk", Mask8({FlatMask(20, 20, 255)}));
    Flush();
    ASSERT_TRUE(ShowSpriteOverlay(2, 5, 6, "spr").ok());
    const SpriteOverlay& o = g_sceneLayers.overlays[2];
    EXPECT_EQ(o.width, 20);
    EXPECT_EQ(o.shown, 1);
    // Blackens the loaded pixels by hand. If the next call read the picture again they would turn
    // green, so black proves that only the position was updated.
    FillSlot(slot::kSpriteOverlays + 2, 0);
    ASSERT_TRUE(ShowSpriteOverlay(2, 7, 8, "SPR").ok());
    EXPECT_EQ(At(slot::kSpriteOverlays + 2, 1, 1), kBlack);  // kept, not reloaded
    EXPECT_EQ(o.offsetX, 7);
    EXPECT_EQ(ShowSpriteOverlay(2, 0, 0, "nosuch").result, LayerLoadResult::kMissingFile);
}

TEST(SceneGeometry, ScaledFilterMaskReadsOnlyInsideTheFilter) {
    // A filter of 16 x 8 with its left column set, seen through a viewport
    // larger than itself: nothing outside the filter is read or set.
    std::vector<uint8_t> filter(2 * 8, 0);
    // A row of the filter is two bytes with the leftmost pixel in the highest bit, so 0x80 in the
    // first byte sets column 0.
    for (int y = 0; y < 8; ++y) filter[size_t(y) * 2] = 0x80;
    // Starts with every bit set, so a part that should be clear passes only if the routine really
    // writes zeros there. A row is 100 bytes for 800 pixels.
    std::vector<uint8_t> out(100 * 600, 0xFF);
    // 32 filter columns over 800 pixels make 25 pixels each, so column 0 fills three bytes and the
    // top bit of the fourth. 16 rows over 600 make 37.5 each, so the filter's 8 rows end at row
    // 300.
    BuildScaledFilterMask(Rect{0, 0, 32, 16}, filter.data(), 2, 16, 8, out.data());
    EXPECT_EQ(out[0], 0xFF);                     // x 0..24 -> filter column 0
    EXPECT_EQ(out[3], 0x80);
    EXPECT_EQ(out[4], 0);                        // further columns are clear
    EXPECT_EQ(out[size_t(299) * 100] & 0x80, 0x80);
    EXPECT_EQ(out[size_t(300) * 100] & 0x80, 0);  // rows past the filter's 8
}

}  // namespace
}  // namespace hs::testing
