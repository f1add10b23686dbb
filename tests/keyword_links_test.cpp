// Link text and ruby readings: link runs drawn in their colour, underlined and
// registered for clicks; readings centred over or spread across their base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cp932.h"
#include "platform/render_device.h"
#include "platform/settings.h"
#include "state/keyword_states.h"
#include "tests/support/fake_font.h"
#include "text/keyword_links.h"
#include "text/text_colors.h"
#include "text/text_render.h"

namespace hs {
namespace {

constexpr int32_t kTarget = 100;

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 0), 1);
        ASSERT_EQ(CreateSlotSurface(kTarget, 800, 100), 1);
        plane_.assign(800 * 100, 0);
        saved_ = g_settings;
        g_settings.values[kFontEdge] = 0;
        g_keywordStates.Reset();
        ClearLinkHotspots();
    }
    void TearDown() override {
        ClearLinkHotspots();
        g_keywordStates.Reset();
        g_settings = saved_;
        ReleaseRenderDevice();
    }
    uint32_t Px(int32_t x, int32_t y) const {
        const Surface* s = SlotSurface(kTarget);
        uint8_t r, g, b;
        PixelToRgb(s->format, s->GetPixel(x, y), r, g, b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    std::vector<uint8_t> plane_;
    GameSettings saved_;
    testing::FakeFontService fonts_;
    testing::ScopedFontService scope_{&fonts_};
};

TEST_F(LinkTest, LinkRunsAreColouredUnderlinedAndRegistered) {
    g_keywordStates.states[5] = kKeywordRead;
    const std::string text = "abcdefg";
    const int16_t links[] = {-1, 5, 5, 7, 7, -1, -1};
    const uint8_t colours[] = {8, 8, 8, 8, 8, 4, 4};
    DrawTextWithLinks(text, links, kTarget, 10, 20, 2, 12, 24, plane_.data(), colours, 0);
    ASSERT_EQ(g_linkHotspots.hotspots.size(), 2u);  // two links side by side
    EXPECT_EQ(g_linkHotspots.hotspots[0].keywordId, 5);
    EXPECT_EQ(g_linkHotspots.hotspots[0].rect.left, 22);
    EXPECT_EQ(g_linkHotspots.hotspots[0].rect.right, 46);
    EXPECT_EQ(g_linkHotspots.hotspots[1].rect.left, 46);
    EXPECT_EQ(g_linkHotspots.hotspots[1].rect.bottom, 44);
    EXPECT_EQ(Px(11, 20), GetTextColor(8).top);                // own colour
    EXPECT_EQ(Px(23, 20), GetTextColor(kLinkColorRead).top);  // opened keyword
    EXPECT_EQ(Px(47, 20), GetTextColor(kLinkColorOther).top);
    EXPECT_EQ(Px(71, 20), GetTextColor(4).top);
    EXPECT_EQ(fonts_.RenderCount('_', 12, 24), 4);  // an underscore under every link byte
    EXPECT_EQ(HitTestKeywordLinks(Point{22, 20}), 5);
    EXPECT_EQ(HitTestKeywordLinks(Point{45, 43}), 5);
    EXPECT_EQ(HitTestKeywordLinks(Point{46, 43}), 7);
    EXPECT_EQ(HitTestKeywordLinks(Point{30, 44}), -1);  // the row below a link is outside it
    EXPECT_EQ(HitTestKeywordLinks(Point{21, 20}), -1);
    ClearLinkHotspots();
    EXPECT_EQ(HitTestKeywordLinks(Point{22, 20}), -1);
}

// The message window's text drawn again forgets the window's own links, in
// its coordinates, and only them: the links drawn elsewhere stay, in order.
TEST_F(LinkTest, ClearingTheWindowsLinksKeepsTheOthers) {
    AddLinkHotspot(4, Rect{0, 0, 10, 10});
    AddMessageWindowLinkHotspot(5, Rect{20, 0, 30, 10});
    AddLinkHotspot(6, Rect{40, 0, 50, 10});
    AddMessageWindowLinkHotspot(7, Rect{60, 0, 70, 10});
    ClearMessageWindowLinkHotspots();
    ASSERT_EQ(g_linkHotspots.hotspots.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g_linkHotspots.hotspots[i].keywordId, int32_t(4 + 2 * i));
        EXPECT_EQ(g_linkHotspots.hotspots[i].inMessageWindow, 0);
    }
    ClearMessageWindowLinkHotspots();
    EXPECT_EQ(g_linkHotspots.hotspots.size(), 2u) << "with none of the window's left, nothing goes";
}

TEST_F(LinkTest, RubyCentredOrSpread) {
    // A 20-byte reading over a 4-byte (48 pixel) base is centred: 80 pixels wide.
    const std::string wide(20, 'r');
    Rect r = DrawRubyText(48, kTarget, 2, 100, 10, 20, wide, plane_.data());
    EXPECT_EQ(r.left, 100 + 24 - 40);
    EXPECT_EQ(r.right, 100 + 24 + 40);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.bottom, 18);
    // A 4-byte reading over 40 pixels is spread with gaps of (40 - 16) / 3 = 8.
    const std::string reading = Utf8ToCp932("かな");
    r = DrawRubyText(40, kTarget, 2, 200, 10, 2, reading, plane_.data());
    EXPECT_EQ(r.left, 208);
    EXPECT_EQ(r.right, 200 + 2 * 8 + 16);
    EXPECT_EQ(plane_[10 * 800 + 209], 255);  // first character at 208
    EXPECT_EQ(plane_[10 * 800 + 225], 255);  // second at 200 + 16 + 8
    EXPECT_EQ(plane_[10 * 800 + 217], 0);
    // Near the edges: kept inside 0..800, above the top clamped to 0; wider
    // than the screen draws nothing.
    EXPECT_EQ(DrawRubyText(8, kTarget, 2, 790, 5, 4, "abcd", plane_.data()).right, 800);
    EXPECT_EQ(DrawRubyText(8, kTarget, 2, -20, -5, 4, "abcd", plane_.data()).left, 0);
    EXPECT_EQ(DrawRubyText(8, kTarget, 2, -20, -5, 4, "abcd", plane_.data()).top, 0);
    EXPECT_TRUE(DrawRubyText(8, kTarget, 2, 0, 5, 201, std::string(201, 'x'), plane_.data()).Empty());
}

}  // namespace
}  // namespace hs
