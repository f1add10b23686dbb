// The chip layer and the 3D transition on a renderer: the fake's rasteriser
// and SDL's software renderer under the dummy driver. Chips from surfaces and
// from the archive, exact 1:1 drawing, the errors and their report, the
// release and restore with the device, the breaking mesh against golden
// pictures, the timeline of the 3D transition and the yes/no box's fades.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "host/window.h"
#include "platform/render_device.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/slot_numbers.h"
#include "scene/chip_layer.h"
#include "scene/transition.h"
#include "scene/transition_3d.h"
#include "tests/support/fake_host.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_home.h"
#include "tools/writers/yip_writer.h"

// The system's D-Bus library keeps a buffer for the life of the process once
// SDL's video starts; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace hs::testing {
namespace {

constexpr int32_t W = 800, H = 600;

struct Rgb {
    uint8_t r, g, b;
};

// Smooth pictures, so that renderers that filter differently stay close.
Rgb OldPixel(int32_t x, int32_t y) {
    const int32_t dx = x - 400, dy = y - 300;
    if (dx * dx + dy * dy < 120 * 120) return Rgb{240, 200, 40};
    return Rgb{uint8_t(x * 255 / 799), uint8_t(y * 255 / 599), 160};
}
Rgb NewPixel(int32_t x, int32_t y) {
    const int32_t band = y / 100;
    return Rgb{uint8_t(30 + band * 30), uint8_t(60 + (x * 120) / 799), uint8_t(200 - band * 25)};
}

// A YAPF frame of one colour and alpha, placed at (x, y).
YipSourceFrame AlphaFrame(int32_t w, int32_t h, Rgb c, uint8_t alpha, int32_t x = 0, int32_t y = 0) {
    YipSourceFrame f;
    f.width = w;
    f.height = h;
    f.x = x;
    f.y = y;
    const size_t n = size_t(w) * size_t(h);
    f.planes.resize(n * 4);
    std::fill(f.planes.begin(), f.planes.begin() + n, alpha);
    std::fill(f.planes.begin() + n, f.planes.begin() + 2 * n, c.r);
    std::fill(f.planes.begin() + 2 * n, f.planes.begin() + 3 * n, c.g);
    std::fill(f.planes.begin() + 3 * n, f.planes.end(), c.b);
    return f;
}

std::vector<uint8_t> Yap(const std::vector<YipSourceFrame>& frames) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(BuildYipContainer(kYapfTag, 32, frames, &out, &error)) << error;
    return out;
}

// The chip layer over a device; the renderer is the fake's or SDL's.
class ChipLayer : public WorkingFolderTest {
protected:
    void Open(bool sdl) {
        sdl_ = sdl;
        if (sdl) {
            ASSERT_EQ(SdlWindowSystem().InitVideo(), VideoStart::kUp);
            SetWindowSystem(&SdlWindowSystem());
            window_ = SdlWindowSystem().CreateWindow("hs", 0, 0, W, H, false, false, 0);
        } else {
            host_ = std::make_unique<test::FakeHost>();
            window_ = host_->windows.CreateWindow("hs", 0, 0, W, H, false, false, 0);
        }
        ASSERT_NE(window_, nullptr);
        ASSERT_EQ(CreateWindowedDevice(window_.get(), 0), 1);
        for (int32_t s : {slot::kScreenImage, slot::kPageA, slot::kPageB}) ASSERT_EQ(CreateSlotSurface(s, W, H), 1);
        Paint(slot::kPageA, OldPixel);
        Paint(slot::kPageB, NewPixel);
        g_transitionState.Reset();
        InitChipManager();
        ASSERT_NE(g_chipManager, nullptr);
    }
    void SetUp() override {
        WorkingFolderTest::SetUp();
        savedTex16_ = g_settings.values[kD3DTex16];
        g_settings.values[kD3DTex16] = 0;
    }
    void TearDown() override {
        DestroyChipManager();
        g_transitionState.Reset();
        ReleaseRenderDevice();
        window_.reset();
        if (sdl_) SetWindowSystem(nullptr);
        host_.reset();
        g_shell.quitRequested = 0;
        g_settings.values[kD3DTex16] = savedTex16_;
        WorkingFolderTest::TearDown();
    }

    template <class F>
    void Paint(int32_t slotNo, F colour) {
        Surface& s = *SlotSurface(slotNo);
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x) {
                const Rgb c = colour(x, y);
                s.SetPixel(x, y, PackRgb(s.format, c.r, c.g, c.b));
            }
    }
    Rgb At(int32_t slotNo, int32_t x, int32_t y) {
        uint8_t r, g, b;
        const Surface& s = *SlotSurface(slotNo);
        PixelToRgb(s.format, s.GetPixel(x, y), r, g, b);
        return Rgb{r, g, b};
    }
    test::FakeRenderer& Fake() { return *host_->windows.renderer; }
    HostRenderer* Device() { return ChipDevice(); }

    // Chip_3D.arc with the box and its filter.
    void WriteBoxArchive() {
        WriteArc("Chip_3D.arc",
                 {{"tdfilt.yap", Yap({AlphaFrame(256, 256, Rgb{0, 0, 0}, 128)})},
                  {"YesNo0.yap", Yap({AlphaFrame(404, 274, Rgb{20, 40, 90}, 230), AlphaFrame(150, 50, Rgb{200, 200, 200}, 255, 30, 200),
                                      AlphaFrame(150, 50, Rgb{200, 200, 200}, 255, 224, 200),
                                      AlphaFrame(150, 50, Rgb{255, 220, 0}, 255, 30, 200),
                                      AlphaFrame(150, 50, Rgb{255, 220, 0}, 255, 224, 200)})}});
    }

    // The 3D transition's frame at `progress` of a 1000 ms run.
    void DrawAt(double progress) {
        ChipManager& m = *g_chipManager;
        m.transitionCounter.position = uint32_t(progress * 1000.0);
        m.transitionCounter.running = 1;
        Draw3DFrame(0);
    }

    std::unique_ptr<test::FakeHost> host_;
    std::unique_ptr<HostWindow> window_;
    TempHome home_;
    bool sdl_ = false;
    int32_t savedTex16_ = 0;
};

bool Same(Rgb a, Rgb b, int tolerance = 0) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST_F(ChipLayer, PicturesBecomeGridsOf256Tiles) {
    Open(false);
    struct Case {
        int32_t w, h, columns, rows;
    };
    for (const Case c : {Case{800, 600, 4, 3}, Case{256, 256, 1, 1}, Case{257, 256, 2, 1}, Case{1, 1, 1, 1}}) {
        ASSERT_EQ(CreateSlotSurface(30, c.w, c.h), 1);
        Paint(30, [](int32_t x, int32_t y) { return Rgb{uint8_t(x), uint8_t(y), 7}; });
        Chip chip;
        LoadChipFromSurface(chip, Device(), *SlotSurface(30), 32);
        EXPECT_EQ(chip.error, kChipOk);
        EXPECT_EQ(chip.columns, c.columns) << c.w;
        EXPECT_EQ(chip.rows, c.rows) << c.h;
        EXPECT_EQ(chip.tileCount, c.columns * c.rows);
        EXPECT_EQ(chip.fromSurface, 1);
        ASSERT_EQ(chip.textures.size(), size_t(chip.tileCount));
        // The last tile holds the picture's end, opaque, and transparent black beyond it.
        const test::SoftTexture& last = Fake().textures().at(chip.textures.back());
        const int32_t inX = (c.w - 1) % 256, inY = (c.h - 1) % 256;
        EXPECT_EQ(last.argb[size_t(inY) * 256 + size_t(inX)], 0xFF000000u | uint32_t(uint8_t(c.w - 1)) << 16 |
                                                                   uint32_t(uint8_t(c.h - 1)) << 8 | 7u);
        if (inX < 255) {
            EXPECT_EQ(last.argb[size_t(inY) * 256 + size_t(inX) + 1], 0u);
        }
        if (inY < 255) {
            EXPECT_EQ(last.argb[size_t(inY + 1) * 256 + size_t(inX)], 0u);
        }
        FreeChip(chip);
        EXPECT_TRUE(chip.textures.empty());
    }
    EXPECT_TRUE(Fake().textures().empty()) << "every texture was freed with its chip";
    // An 800 x 600 page: 32 columns of picture in the right tiles, 88 rows in the bottom ones.
    Chip page;
    g_settings.values[kD3DTex16] = 1;
    LoadChipFromSurface(page, Device(), *SlotSurface(slot::kPageA), 32);
    const test::SoftTexture& corner = Fake().textures().at(page.textures[11]);
    EXPECT_EQ(corner.format, HostTextureFormat::kArgb4444);
    EXPECT_EQ(corner.argb[87 * 256 + 31] >> 24, 0xFFu);
    EXPECT_EQ(corner.argb[87 * 256 + 32], 0u);
    EXPECT_EQ(corner.argb[88 * 256 + 31], 0u);
    // 4-4-4-4: each channel keeps its top four bits.
    const Rgb o = OldPixel(799, 599);
    EXPECT_EQ(corner.argb[87 * 256 + 31], 0xFF000000u | uint32_t((o.r >> 4) * 17) << 16 | uint32_t((o.g >> 4) * 17) << 8 |
                                              uint32_t((o.b >> 4) * 17));
    FreeChip(page);
}

class ChipOnBothRenderers : public ChipLayer, public ::testing::WithParamInterface<bool> {};

TEST_P(ChipOnBothRenderers, ChipsDrawOneToOne) {
    Open(GetParam());
    Paint(slot::kPageA, [](int32_t x, int32_t y) {
        const uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
        return Rgb{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
    });
    auto& chip = g_chipManager->chips[5];
    chip = std::make_unique<Chip>();
    LoadChipFromSurface(*chip, Device(), *SlotSurface(slot::kPageA), 32);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{13, 7}}) {
        ASSERT_TRUE(Device()->BeginScene(W, H));
        DrawChip(*g_chipManager, *chip, float(x), float(y), 1.0f);
        ASSERT_TRUE(Device()->EndScene(reinterpret_cast<uint32_t*>(SlotSurface(1)->pixels.data()), SlotSurface(1)->pitch));
        int off = 0;
        for (int32_t py = y; py < H; ++py)
            for (int32_t px = x; px < W; ++px) off += !Same(At(1, px, py), At(slot::kPageA, px - x, py - y));
        EXPECT_EQ(off, 0) << "a chip at whole pixels is a copy, at (" << x << ", " << y << ")";
        if (x) {
            EXPECT_TRUE(Same(At(1, x - 1, y), Rgb{0, 0, 0}));
        }
    }
    // Half alpha over black halves every channel.
    ASSERT_TRUE(Device()->BeginScene(W, H));
    DrawChip(*g_chipManager, *chip, 0, 0, 0.5f);
    Device()->EndScene(reinterpret_cast<uint32_t*>(SlotSurface(1)->pixels.data()), SlotSurface(1)->pitch);
    for (int32_t py = 0; py < H; py += 7)
        for (int32_t px = 0; px < W; px += 5) {
            const Rgb s = At(slot::kPageA, px, py), d = At(1, px, py);
            const auto half = [](uint8_t v) { return uint8_t(std::lround(v * 127.0 / 255.0)); };
            ASSERT_TRUE(Same(d, Rgb{half(s.r), half(s.g), half(s.b)}, 1)) << px << "," << py;
        }
}

// The breaking mesh at four moments, each against its golden picture.
TEST_P(ChipOnBothRenderers, TheBreakingPageMatchesItsGoldenPictures) {
    Open(GetParam());
    StartTransition(kTransitionKind3D, 1000);
    ASSERT_TRUE(Is3DModeOn());
    // SDL's software renderer samples its triangles by the nearest texel, half
    // a texel off the bilinear grid, and lays their edges by its own rule:
    // close to the golden pictures, not equal.
    const bool sdl = GetParam();
    // At progress 0 the old page lies whole over the new one, without seams.
    DrawAt(0.0);
    int off = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) off += !Same(At(1, x, y), OldPixel(x, y), sdl ? 2 : 0);
    EXPECT_LE(off, sdl ? 1000 : 0);
    const int tolerance = sdl ? 8 : 1;
    const double outliers = sdl ? 0.02 : 0.0;
    for (int percent : {25, 50, 75, 95}) {
        DrawAt(percent / 100.0);
        EXPECT_TRUE(MatchesGolden(*SlotSurface(1), "chip_wave_" + std::to_string(percent), tolerance, outliers))
            << (GetParam() ? "SDL" : "fake");
    }
    // Near the end the centre shows the new page.
    DrawAt(0.999);
    EXPECT_TRUE(Same(At(1, 400, 300), NewPixel(400, 300), 3));
}

TEST_P(ChipOnBothRenderers, TheYesNoBoxMatchesItsGoldenPicture) {
    Open(GetParam());
    WriteBoxArchive();
    StartTransition(kTransitionKind3D, 1000);
    g_chipManager->effectKind = 0;  // the new page and the box only
    ASSERT_EQ(LoadYesNoBox3D(0, 1), 1);
    Draw3DFrame(0);
    EXPECT_TRUE(MatchesGolden(*SlotSurface(1), "chip_yesno_box", GetParam() ? 2 : 1)) << (GetParam() ? "SDL" : "fake");
}

INSTANTIATE_TEST_SUITE_P(Renderers, ChipOnBothRenderers, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Sdl" : "Fake"; });

TEST_F(ChipLayer, ArchiveChipErrorsAreReportedAndCloseTheGame) {
    Open(false);
    WriteBoxArchive();
    struct Case {
        const char* what;
        const char* member;
        int32_t frame;
        std::function<void(test::FakeRenderer&)> setUp;
        int32_t error;
        const char* text;
    };
    const Case cases[] = {
        {"missing member", "none.yap", 0, [](test::FakeRenderer&) {}, kChipNoFile, "[none.yap]のオープンに失敗しました"},
        {"frame past the end", "tdfilt.yap", 1, [](test::FakeRenderer&) {}, kChipNoFile,
         "[tdfilt.yap]のオープンに失敗しました"},
        {"other format", "tdfilt.yap", 0, [](test::FakeRenderer& r) { r.offerOtherFormat = true; }, kChipBadFormat,
         "適切なピクセルフォーマットが利用できませんでした"},
        {"other size", "tdfilt.yap", 0, [](test::FakeRenderer& r) { r.offerSide = 128; }, kChipBadSize,
         "適切なテクスチャサイズが利用できませんでした"},
        {"no texture", "tdfilt.yap", 0, [](test::FakeRenderer& r) { r.failTextures = true; }, kChipNoTexture,
         "テクスチャ作成に失敗しました"},
    };
    for (const Case& c : cases) {
        Fake().offerOtherFormat = false;
        Fake().offerSide = 0;
        Fake().failTextures = false;
        c.setUp(Fake());
        const size_t boxes = host_->boxes.records.size();
        const int closes = host_->log.Count("PostClose");
        std::remove(Path("info.txt").c_str());
        Chip chip;
        LoadChipFromArchive(chip, Device(), c.member, c.frame);
        EXPECT_EQ(chip.error, c.error) << c.what;
        ASSERT_EQ(host_->boxes.records.size(), boxes + 1) << c.what;
        EXPECT_EQ(host_->boxes.records.back().caption, "D3D Error(Chip)");
        EXPECT_EQ(Cp932ToUtf8(host_->boxes.records.back().text), std::string(c.text) + "\r\n") << c.what;
        EXPECT_EQ(host_->log.Count("PostClose"), closes + 1) << c.what;
        EXPECT_EQ(g_shell.quitRequested, 1);
        EXPECT_TRUE(std::filesystem::exists(Path("info.txt"))) << c.what;
        FreeChip(chip);
    }
}

// A container of one frame whose record says what its bytes cannot hold: the
// header, the 24-byte record and one byte of body.
std::vector<uint8_t> DamagedYap(int32_t width, int32_t height, uint32_t packedSize) {
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    u32(kYapfTag);
    out.insert(out.end(), {1, 0, 32, 0});  // one frame, 32 bits
    u32(uint32_t(width));
    u32(uint32_t(height));
    u32(0);
    u32(0);
    u32(0);
    u32(packedSize);
    out.push_back(0);
    return out;
}

TEST_F(ChipLayer, DamagedFramesAreRefusedBeforeTheirTilesAreCounted) {
    Open(false);
    struct Case {
        const char* what;
        int32_t width, height;
        uint32_t packedSize;
    };
    const Case cases[] = {
        {"a width whose tile count overflows", INT32_MAX, 1, 1},
        {"a million tiles", 1 << 20, 1 << 20, 1},
        {"a size its body cannot hold", 16384, 4096, 1},
        {"a body past the member", 256, 256, 1u << 20},
        {"no size", 0, 0, 1},
    };
    for (const Case& c : cases) {
        WriteArc("Chip_3D.arc", {{"bad.yap", DamagedYap(c.width, c.height, c.packedSize)}});
        const size_t boxes = host_->boxes.records.size();
        const size_t textures = Fake().textures().size();
        Chip chip;
        LoadChipFromArchive(chip, Device(), "bad.yap", 0);
        EXPECT_EQ(chip.error, kChipNoFile) << c.what;
        EXPECT_EQ(chip.tileCount, 0) << c.what;
        EXPECT_TRUE(chip.textures.empty()) << c.what;
        EXPECT_EQ(Fake().textures().size(), textures) << c.what << ": no texture was made";
        ASSERT_EQ(host_->boxes.records.size(), boxes + 1) << c.what;
        EXPECT_EQ(Cp932ToUtf8(host_->boxes.records.back().text), "[bad.yap]のオープンに失敗しました\r\n") << c.what;
        FreeChip(chip);
    }
    // The yes/no box with a damaged button frame does not open.
    std::vector<YipSourceFrame> frames;
    for (int i = 0; i < 5; ++i) frames.push_back(AlphaFrame(150, 50, Rgb{200, 200, 200}, 255));
    std::vector<uint8_t> box = Yap(frames);
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(box.data() + 8 + 2 * 24, &huge, 4);  // frame 2's width
    WriteArc("Chip_3D.arc", {{"tdfilt.yap", Yap({AlphaFrame(256, 256, Rgb{0, 0, 0}, 128)})}, {"YesNo1.yap", box}});
    EXPECT_EQ(LoadYesNoBox3D(1, 1), 0);
    EXPECT_EQ(Cp932ToUtf8(host_->boxes.records.back().text), "[YesNo1.yap]のオープンに失敗しました\r\n");
    EXPECT_EQ(g_shell.quitRequested, 1);
    FreeYesNoBox3D();
}

TEST_F(ChipLayer, ChipsComeBackAfterTheDeviceGoes) {
    Open(false);
    WriteBoxArchive();
    auto& box = g_chipManager->chips[kChipYesNoBox];
    box = std::make_unique<Chip>();
    LoadChipFromArchive(*box, Device(), "YesNo0.yap", 0);
    ASSERT_EQ(box->error, kChipOk);
    EXPECT_EQ(box->tileCount, 4);  // 404 x 274
    auto& page = g_chipManager->chips[kChipNewPage];
    page = std::make_unique<Chip>();
    LoadChipFromSurface(*page, Device(), *SlotSurface(slot::kPageB), 32);
    const uint32_t boxTexel = Fake().textures().at(box->textures[0]).argb[0];
    EXPECT_EQ(boxTexel, 0xE614285Au);

    // A reset loses the textures' content; the restore decodes the archive
    // chips again and leaves the page without its pictures.
    Fake().LoseTextures();
    ASSERT_EQ(RestoreChipTextures(), 1);
    EXPECT_FALSE(Device()->IsTextureLost(box->textures[0]));
    EXPECT_EQ(Fake().textures().at(box->textures[0]).argb[0], boxTexel);
    EXPECT_TRUE(Device()->IsTextureLost(page->textures[0]));
    Device()->BeginScene(W, H);
    DrawChip(*g_chipManager, *page, 0, 0, 1.0f);
    Device()->EndScene(reinterpret_cast<uint32_t*>(SlotSurface(1)->pixels.data()), SlotSurface(1)->pitch);
    EXPECT_TRUE(Same(At(1, 10, 10), Rgb{0, 0, 0})) << "a lost tile shows nothing";

    // Released with the device and made anew on the next one.
    ReleaseChipTextures();
    for (HostTextureId id : box->textures) EXPECT_EQ(id, 0u);
    EXPECT_TRUE(Fake().textures().empty());
    ASSERT_EQ(RestoreChipTextures(), 1);
    ASSERT_NE(box->textures[3], 0u);
    EXPECT_EQ(Fake().textures().at(box->textures[0]).argb[0], boxTexel);
    for (HostTextureId id : page->textures) EXPECT_EQ(id, 0u) << "a chip from a page cannot be made again";
    // A chip with an error keeps its textures out of the release.
    box->error = kChipUnknown;
    ReleaseChipTextures();
    EXPECT_NE(box->textures[0], 0u);
    box->error = kChipOk;
}

TEST_F(ChipLayer, TheTransitionEndsOnCountedCappedTime) {
    Open(false);
    StartTransition(kTransitionKind3D, 1000);
    ASSERT_TRUE(Is3DModeOn());
    int frames = 0;
    while (Is3DModeOn() && frames < 100) {
        Draw3DFrame(200);  // each counts 90 ms
        ++frames;
        if (frames == 11) {
            EXPECT_EQ(g_chipManager->transitionCounter.position, 990u);
            EXPECT_TRUE(IsTransitionActive());
        }
    }
    EXPECT_EQ(frames, 12);
    EXPECT_FALSE(IsTransitionActive());
    EXPECT_EQ(g_transitionState.shownPage, slot::kPageB) << "the pages swapped once";
    EXPECT_EQ(g_chipManager->chips[kChipOldPage], nullptr);
    EXPECT_EQ(g_chipManager->chips[kChipNewPage], nullptr);
    EXPECT_TRUE(Fake().textures().empty());
    // A second start while one runs changes nothing of the running one.
    StartTransition(kTransitionKind3D, 500);
    Draw3DFrame(50);
    StartTransition(kTransitionKind3D, 2000);
    EXPECT_EQ(g_chipManager->transitionCounter.duration, 500u);
}

TEST_F(ChipLayer, TheBoxFadesInAndOut) {
    Open(false);
    WriteBoxArchive();
    StartTransition(kTransitionKind3D, 100000);
    g_chipManager->effectKind = 0;  // the new page and the box only
    ASSERT_EQ(LoadYesNoBox3D(0, 0), 1);
    EXPECT_TRUE(IsYesNoBox3DInUse());
    // The filter is black at alpha 128; at half the fade-in (alpha 127 of 255)
    // it takes a quarter off the page.
    const Rgb page = NewPixel(5, 5);
    g_chipManager->yesNoCounter.position = 300;
    Draw3DFrame(0);
    const auto dim = [](uint8_t v, double a) { return uint8_t(std::lround(v * (1.0 - a))); };
    const double quarter = 128 * 127 / 255.0 / 255.0;
    EXPECT_TRUE(Same(At(1, 5, 5), Rgb{dim(page.r, quarter), dim(page.g, quarter), dim(page.b, quarter)}, 1));
    for (int i = 0; i < 4; ++i) Draw3DFrame(90);
    EXPECT_FALSE(g_chipManager->yesNoCounter.running);
    const Rgb full = At(1, 5, 5);
    EXPECT_TRUE(Same(full, Rgb{dim(page.r, 128 / 255.0), dim(page.g, 128 / 255.0), dim(page.b, 128 / 255.0)}, 1));
    // The buttons at their frames' places: normal frames with nothing selected.
    EXPECT_TRUE(Same(At(1, 198 + 30 + 5, 163 + 200 + 5), Rgb{200, 200, 200}, 1));
    EXPECT_TRUE(Same(At(1, 198 + 224 + 5, 163 + 200 + 5), Rgb{200, 200, 200}, 1));
    // Fading out over 320 ms; the first draw after it frees the box.
    FadeOutYesNoBox3D();
    Draw3DFrame(90);
    Draw3DFrame(90);
    Draw3DFrame(90);
    EXPECT_TRUE(IsYesNoBox3DInUse());
    Draw3DFrame(90);
    EXPECT_FALSE(IsYesNoBox3DInUse());
    EXPECT_EQ(g_chipManager->chips[kChipYesNoFilter], nullptr);
    // Shown at once when effects are skipped.
    ASSERT_EQ(LoadYesNoBox3D(0, 1), 1);
    Draw3DFrame(0);
    EXPECT_TRUE(Same(At(1, 5, 5), full, 1));
    // A box that cannot be read closes the question.
    FreeYesNoBox3D();
    EXPECT_EQ(LoadYesNoBox3D(7, 0), 0);
}

}  // namespace
}  // namespace hs::testing
