#include <gtest/gtest.h>

#include "platform/screen_geometry.h"

namespace hs {
namespace {

struct QuadCase {
    int32_t w, h, mode;
    double left, top, right, bottom;  // before the half-pixel shift
    Rect crop;
};

class GeometryTable : public ::testing::TestWithParam<QuadCase> {};

TEST_P(GeometryTable, QuadAndCrop) {
    const QuadCase c = GetParam();
    ScreenGeometry g;
    g.aspectMode = c.mode;
    g.outputWidth = c.w;
    g.outputHeight = c.h;
    UpdateScreenGeometry(g);
    const float dx = float(0.5 * 800 / c.w), dy = float(0.5 * 600 / c.h);
    EXPECT_FLOAT_EQ(g.topLeft.x, float(c.left - dx));
    EXPECT_FLOAT_EQ(g.topLeft.y, float(c.top - dy));
    EXPECT_FLOAT_EQ(g.topRight.x, float(c.right - dx));
    EXPECT_FLOAT_EQ(g.topRight.y, float(c.top - dy));
    EXPECT_FLOAT_EQ(g.bottomRight.x, float(c.right - dx));
    EXPECT_FLOAT_EQ(g.bottomRight.y, float(c.bottom - dy));
    EXPECT_FLOAT_EQ(g.bottomLeft.x, float(c.left - dx));
    EXPECT_FLOAT_EQ(g.bottomLeft.y, float(c.bottom - dy));
    for (const GeometryVertex& v : {g.topLeft, g.topRight, g.bottomRight, g.bottomLeft}) {
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.w, 0.0f);
    }
    EXPECT_EQ(g.sourceCrop.left, c.crop.left);
    EXPECT_EQ(g.sourceCrop.top, c.crop.top);
    EXPECT_EQ(g.sourceCrop.right, c.crop.right);
    EXPECT_EQ(g.sourceCrop.bottom, c.crop.bottom);
}

const Rect kFull{0, 0, 800, 600};

INSTANTIATE_TEST_SUITE_P(
    Modes, GeometryTable,
    ::testing::Values(
        QuadCase{800, 600, 0, 0, 0, 800, 600, kFull}, QuadCase{800, 600, 1, 0, 0, 800, 600, kFull},
        QuadCase{800, 600, 2, 0, 0, 800, 600, kFull}, QuadCase{800, 600, 3, 0, 0, 800, 600, kFull},
        QuadCase{1024, 768, 0, 0, 0, 1024, 768, kFull}, QuadCase{1024, 768, 1, 0, 0, 1024, 768, kFull},
        QuadCase{1024, 768, 2, 0, 0, 1024, 768, kFull}, QuadCase{1024, 768, 3, 112, 84, 912, 684, kFull},
        // wider than 4:3: pillarbox, side cut takes rows off top and bottom
        QuadCase{1280, 720, 0, 0, 0, 1280, 720, kFull}, QuadCase{1280, 720, 1, 160, 0, 1120, 720, kFull},
        QuadCase{1280, 720, 2, 0, 0, 1280, 720, Rect{0, 74, 800, 526}},
        QuadCase{1280, 720, 3, 240, 60, 1040, 660, kFull},
        // narrower than 4:3: letterbox, side cut takes columns off the sides
        QuadCase{1280, 1024, 1, 0, 32, 1280, 992, kFull},
        QuadCase{1280, 1024, 2, 0, 0, 1280, 1024, Rect{25, 0, 775, 600}},
        // 1440x900: 49 rows, not 50 (the scale constants are single precision,
        // the arithmetic is not)
        QuadCase{1440, 900, 1, 120, 0, 1320, 900, kFull},
        QuadCase{1440, 900, 2, 0, 0, 1440, 900, Rect{0, 49, 800, 551}},
        QuadCase{1440, 900, 3, 320, 150, 1120, 750, kFull},
        QuadCase{1920, 1080, 1, 240, 0, 1680, 1080, kFull},
        QuadCase{1920, 1080, 2, 0, 0, 1920, 1080, Rect{0, 74, 800, 526}},
        // smaller than the picture: mode 3 hangs over every edge
        QuadCase{640, 480, 3, -80, -60, 720, 540, kFull}));

TEST(ScreenGeometry, HalfPixelShiftFollowsOutputWidth) {
    for (auto [w, shift] : {std::pair{1600, 0.25f}, {800, 0.5f}, {400, 1.0f}}) {
        ScreenGeometry g;
        g.outputWidth = w;
        g.outputHeight = 600;
        UpdateScreenGeometry(g);
        EXPECT_FLOAT_EQ(g.topLeft.x, -shift) << w;
    }
}

TEST(ScreenGeometry, CycleAspectMode) {
    auto cycle = [](int32_t w, int32_t h, int32_t start, int steps) {
        ScreenGeometry g;
        g.aspectMode = start;
        g.outputWidth = w;
        g.outputHeight = h;
        UpdateScreenGeometry(g);
        std::vector<int32_t> modes;
        for (int i = 0; i < steps; ++i) {
            CycleAspectMode(g);
            modes.push_back(g.aspectMode);
        }
        return modes;
    };
    EXPECT_EQ(cycle(800, 600, 1, 3), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_EQ(cycle(1024, 768, 0, 4), (std::vector<int32_t>{3, 0, 3, 0}));
    EXPECT_EQ(cycle(1024, 768, 1, 2), (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(cycle(1280, 720, 0, 5), (std::vector<int32_t>{1, 2, 3, 0, 1}));
}

TEST(ScreenGeometry, MappingAt800x600) {
    ScreenGeometry g;
    g.outputWidth = 800;
    g.outputHeight = 600;
    UpdateScreenGeometry(g);
    for (int32_t y = 0; y < 600; y += 7)
        for (int32_t x = 0; x < 800; ++x) {
            int32_t mx = x, my = y;
            MapClientToGame(g, &mx, &my);
            ASSERT_EQ(mx, x);
            ASSERT_EQ(my, y);
        }
    int32_t x = 10, y = 10;
    MapGameToClient(g, &x, &y);
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 9);
    x = y = 0;
    MapGameToClient(g, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(ScreenGeometry, MappingWithBarsAndCrop) {
    ScreenGeometry g;
    g.aspectMode = 1;
    g.outputWidth = 1280;
    g.outputHeight = 720;
    UpdateScreenGeometry(g);
    // The quad's corner and points less than half a game pixel outside it map to 0.
    int32_t x = 160, y = 0;
    MapClientToGame(g, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    x = 159;  // 0.69 output pixels left of the quad: more than half of 1.2
    y = 0;
    MapClientToGame(g, &x, &y);
    EXPECT_EQ(x, -1);
    // In the bars: outside the game's columns.
    x = 20;
    y = 300;
    MapClientToGame(g, &x, &y);
    EXPECT_LT(x, 0);
    x = 1250;
    y = 300;
    MapClientToGame(g, &x, &y);
    EXPECT_GT(x, 799);
    // The far corner of the picture.
    x = 1120;
    y = 719;
    MapClientToGame(g, &x, &y);
    EXPECT_EQ(x, 799);
    EXPECT_EQ(y, 599);
    x = 1121;
    y = 0;
    MapClientToGame(g, &x, &y);
    EXPECT_EQ(x, 800);

    // Side cut: the crop's first row is the output's top row.
    g.aspectMode = 2;
    UpdateScreenGeometry(g);
    x = 0;
    y = 0;
    MapClientToGame(g, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 74);
    x = 0;
    y = 74;
    MapGameToClient(g, &x, &y);
    EXPECT_EQ(y, 0);
}

TEST(ScreenGeometry, ProgramObjectAndBadSizes) {
    FreeScreenGeometry();
    int32_t x = 5, y = 6;
    MapClientToGame(&x, &y);  // no object: nothing happens
    EXPECT_EQ(x, 5);
    NotifyClientSize(1024, 768);
    CycleAspectMode();
    EXPECT_EQ(GetScreenGeometry(), nullptr);

    ScreenGeometry* g = CreateScreenGeometry(1, 1280, 720);
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->topLeft.x + float(0.5 * 800 / 1280), 160.0f);
    // A minimised window reports 0 x 0: the geometry keeps its last size.
    NotifyClientSize(0, 0);
    EXPECT_EQ(g->outputWidth, 1280);
    NotifyClientSize(1280, 1024);
    EXPECT_FLOAT_EQ(g->topLeft.y + float(0.5 * 600 / 1024), 32.0f);
    Point p{640, 512};
    MapPointToGame(&p);
    EXPECT_EQ(p.x, 399);
    EXPECT_EQ(p.y, 299);
    // An unknown stored mode draws as full stretch instead of an empty quad.
    g->aspectMode = 7;
    UpdateScreenGeometry(*g);
    EXPECT_EQ(g->aspectMode, 0);
    // A zero-sized object maps nothing and does not divide by zero.
    ScreenGeometry empty;
    UpdateScreenGeometry(empty);
    x = 100;
    y = 100;
    MapClientToGame(empty, &x, &y);
    EXPECT_EQ(x, 100);
    // Far-away points saturate instead of overflowing.
    ScreenGeometry tiny;
    tiny.outputWidth = 1;
    tiny.outputHeight = 1;
    UpdateScreenGeometry(tiny);
    x = INT32_MAX;
    y = INT32_MIN;
    MapClientToGame(tiny, &x, &y);
    EXPECT_EQ(x, INT32_MAX);
    EXPECT_EQ(y, INT32_MIN);
    FreeScreenGeometry();
}

}  // namespace
}  // namespace hs
