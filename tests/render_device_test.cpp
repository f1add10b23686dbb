#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/paths.h"
#include "host/renderer.h"
#include "host/tools/sdl_testing.h"
#include "host/window.h"
#include "platform/display_settings.h"
#include "platform/render_device.h"
#include "platform/screen_geometry.h"
#include "platform/slot_numbers.h"
#include "platform/slot_loaders.h"
#include "tests/support/picture_fixture.h"
#include "tests/support/recording_game.h"
#include "tests/support/temp_dir.h"

// The system's D-Bus library keeps a buffer for the life of the process once
// SDL's video starts; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace hs {
namespace {

// A private settings folder for the whole program.
class ConfigHome : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<testing::TempDir>("hs_render");
        ASSERT_TRUE(dir_->made());
        setenv("XDG_CONFIG_HOME", dir_->str().c_str(), 1);
    }
    void TearDown() override { dir_.reset(); }

private:
    std::unique_ptr<testing::TempDir> dir_;
};
const auto* const kConfigHome = ::testing::AddGlobalTestEnvironment(new ConfigHome);

void StoreSettings(int32_t aspect, int32_t useCv, int32_t fullW = 800, int32_t fullH = 600) {
    DisplaySettings s;
    s.KeepAspectRatio = aspect;
    s.UseCV = useCv;
    s.Size_Full = {fullW, fullH};
    s.BackBuffer = {1024, 1024};
    SaveDisplaySettings(s);
}

uint32_t PatternAt(int32_t x, int32_t y) { return uint32_t((x * 7 + y * 13) & 0xFF) << 16 | uint32_t((x ^ y) & 0xFF) << 8 | uint32_t((x * y) & 0xFF); }

// The game's slots 0 and 1, slot 1 holding `colour(x, y)` (0x00RRGGBB).
template <class F>
void MakeScreen(F colour) {
    ASSERT_EQ(CreateSlotSurface(slot::kFinalScreen, 1024, 1024), 1);
    ASSERT_EQ(CreateSlotSurface(slot::kScreenImage, 800, 600), 1);
    Surface& s = *SlotSurface(slot::kScreenImage);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
            const uint32_t c = colour(x, y);
            s.SetPixel(x, y, PackRgb(s.format, c >> 16, (c >> 8) & 0xFF, c & 0xFF));
        }
}

uint32_t Rgb(const Surface& s, int32_t x, int32_t y) { return s.GetPixel(x, y) & 0xFFFFFF; }

// A real SDL window (the dummy driver in the tests) and its device; the
// game above records what the device's restore asks of it.
class Device : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SdlWindowSystem().InitVideo(), VideoStart::kUp); }
    void Open(int32_t w, int32_t h) {
        windowOwner_ = SdlWindowSystem().CreateWindow("hs", 0, 0, w, h, false, false, 0);
        window_ = windowOwner_.get();
        ASSERT_NE(window_, nullptr);
        ASSERT_EQ(CreateWindowedDevice(window_, 0), 1);
        ASSERT_EQ(g_renderDevice.backBufferWidth, w);
        ASSERT_EQ(g_renderDevice.backBufferHeight, h);
    }
    void TearDown() override {
        SafeMode = 0;
        ReleaseRenderDevice();
        FreeScreenGeometry();
        windowOwner_.reset();
    }
    std::unique_ptr<HostWindow> windowOwner_;
    HostWindow* window_ = nullptr;
    test::RecordingGame game_;
    test::ScopedShellGame scoped_{game_};
};

TEST_F(Device, FrameAt800x600IsTheScreenImage) {
    StoreSettings(0, 0);
    Open(800, 600);
    EXPECT_EQ(g_renderDevice.windowMode, 1);
    EXPECT_EQ(g_renderDevice.depth, 32);
    EXPECT_EQ(g_renderDevice.flipChain, 0);
    MakeScreen(PatternAt);
    CreateScreenGeometry(0, 800, 600);
    OutputScreenImage();
    EXPECT_FALSE(g_renderDevice.backBufferInMemory);
    Surface frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    const Surface& screen = *SlotSurface(slot::kScreenImage);
    int32_t differing = 0;
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) differing += Rgb(frame, x, y) != Rgb(screen, x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(PresentFrame(window_), 1);
    // Painting presents the same picture again.
    EXPECT_EQ(PresentFrame(window_), 1);
    std::vector<uint32_t> shown(800 * 600);
    if (ReadHostWindowPixels(window_->native(), 800, 600, shown.data())) {
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x) ASSERT_EQ(shown[size_t(y) * 800 + x] & 0xFFFFFF, Rgb(screen, x, y));
    }
    const RenderDeviceReport report = GetRenderDeviceReport();
    EXPECT_TRUE(report.exists);
    EXPECT_FALSE(report.rendererName.empty());
    EXPECT_GE(report.maxTextureWidth, 0);  // 0: no limit
    EXPECT_EQ(report.depth, 32);
}

// Where the quad lands at 1280x720 with bars; a flat picture so that the
// filtering can only touch the border columns.
TEST_F(Device, LetterboxAt1280x720) {
    StoreSettings(1, 0);
    Open(1280, 720);
    MakeScreen([](int32_t, int32_t) { return 0x3080C0u; });
    const ScreenGeometry* g = CreateScreenGeometry(1, 1280, 720);
    OutputScreenImage();
    Surface frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    const int32_t left = int32_t(g->topLeft.x + 0.5f), right = int32_t(g->bottomRight.x + 0.5f);
    EXPECT_EQ(left, 160);
    EXPECT_EQ(right, 1120);
    for (int32_t y = 0; y < 720; ++y) {
        for (int32_t x = 0; x < left - 1; ++x) ASSERT_EQ(Rgb(frame, x, y), 0u) << x << "," << y;
        for (int32_t x = right + 1; x < 1280; ++x) ASSERT_EQ(Rgb(frame, x, y), 0u) << x << "," << y;
        for (int32_t x = left + 1; x < right - 2; ++x) ASSERT_EQ(Rgb(frame, x, y), 0x3080C0u) << x << "," << y;
    }
    EXPECT_EQ(PresentFrame(window_), 1);
}

// Side cut: the crop's rows fill the output; rows above it are not shown.
TEST_F(Device, SideCutAt1280x720) {
    StoreSettings(2, 0);
    Open(1280, 720);
    // Rows 0..73 red, 74..525 grey, 526.. blue.
    MakeScreen([](int32_t, int32_t y) { return y < 74 ? 0xFF0000u : y < 526 ? 0x808080u : 0x0000FFu; });
    CreateScreenGeometry(2, 1280, 720);
    OutputScreenImage();
    Surface frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    for (int32_t x = 0; x < 1280; x += 31) {
        for (int32_t y = 2; y < 718; ++y) ASSERT_EQ(Rgb(frame, x, y), 0x808080u) << x << "," << y;
    }
}

TEST_F(Device, SoftwareScaleWhenUseCv) {
    StoreSettings(1, 1);
    Open(1024, 768);
    MakeScreen([](int32_t, int32_t) { return 0x20A040u; });
    const ScreenGeometry* g = CreateScreenGeometry(1, 1024, 768);
    OutputScreenImage();
    EXPECT_TRUE(g_renderDevice.backBufferInMemory);
    Surface frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    const int32_t top = int32_t(g->topLeft.y);
    EXPECT_EQ(top, 0);
    // 1024x768 is 4:3: the picture covers everything but the rounding edge.
    EXPECT_EQ(Rgb(frame, 512, 384), 0x20A040u);
    EXPECT_EQ(Rgb(frame, 1, 1), 0x20A040u);
    EXPECT_EQ(PresentFrame(window_), 1);
    // Slot 0 was re-made at the back buffer's size.
    int32_t w = 0, h = 0;
    ASSERT_EQ(GetSlotSize(slot::kFinalScreen, &w, &h), 1);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
}

TEST_F(Device, SoftwareScaleLetterboxBarsAreBlack) {
    StoreSettings(1, 1);
    Open(1280, 720);
    MakeScreen([](int32_t, int32_t) { return 0xFFFFFFu; });
    CreateScreenGeometry(1, 1280, 720);
    OutputScreenImage();
    Surface frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    for (int32_t y = 0; y < 720; y += 9) {
        EXPECT_EQ(Rgb(frame, 100, y), 0u);
        EXPECT_EQ(Rgb(frame, 1200, y), 0u);
        EXPECT_EQ(Rgb(frame, 640, y), 0xFFFFFFu);
    }
}

// An unscaled picture on an output smaller than itself hangs over every
// edge: the software path must cut it, not write outside slot 0.
TEST_F(Device, SoftwareScaleOnSmallOutputStaysInside) {
    StoreSettings(3, 1);
    Open(1024, 576);
    MakeScreen(PatternAt);
    CreateScreenGeometry(3, 1024, 576);
    OutputScreenImage();
    Surface frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    // Game row 12 is the output's top row; game column 0 lands at 111
    // (112 less the half-pixel shift, truncated).
    for (int32_t x = 0; x < 800; x += 5) ASSERT_EQ(Rgb(frame, 111 + x, 0), Rgb(*SlotSurface(1), x, 12)) << x;
    for (int32_t y = 0; y < 576; y += 5) ASSERT_EQ(Rgb(frame, 111, y), Rgb(*SlotSurface(1), 0, 12 + y)) << y;
    EXPECT_EQ(Rgb(frame, 50, 100), 0u);
}

TEST_F(Device, UseCvWith800x600BackBufferCopiesUnscaled) {
    StoreSettings(0, 1);
    Open(800, 600);
    MakeScreen(PatternAt);
    CreateScreenGeometry(0, 800, 600);
    OutputScreenImage();
    Surface frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    for (int32_t y = 0; y < 600; y += 3)
        for (int32_t x = 0; x < 800; ++x) ASSERT_EQ(Rgb(frame, x, y), Rgb(*SlotSurface(1), x, y));
}

TEST_F(Device, SafeModeSendsSlot1StraightToTheBackBuffer) {
    StoreSettings(1, 0);
    SafeMode = 1;
    Open(800, 600);
    ASSERT_EQ(CreateSlotSurface(slot::kScreenImage, 800, 600), 1);
    FillSlot(slot::kScreenImage, 0x0000FF);
    OutputScreenImage();
    EXPECT_EQ(SlotSurface(slot::kFinalScreen), nullptr);
    Surface frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    EXPECT_EQ(Rgb(frame, 0, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(frame, 799, 599), 0xFF0000u);
    EXPECT_EQ(PresentFrame(window_), 1);
}

TEST_F(Device, UseCvHasNoEffectAt16Bits) {
    StoreSettings(0, 1);
    ASSERT_EQ(CreateMemoryDevice(1024, 768, PixelLayout::Rgb565, 0), 1);
    MakeScreen([](int32_t, int32_t) { return 0xFFFFFFu; });
    OutputScreenImage();
    // The copy went to slot 0 (the quad's texture), not to the back buffer.
    EXPECT_EQ(SlotSurface(slot::kFinalScreen)->GetPixel(10, 10), 0xFFFFu);
    EXPECT_EQ(SlotSurface(slot::kBackBuffer)->GetPixel(10, 10), 0u);
}

// Pictures loaded from real files of a working folder, so that a restore
// reloads them through the slot loaders.
class Restore : public Device {
protected:
    void SetUp() override {
        Device::SetUp();
        ASSERT_TRUE(folder_.made());
        savedFolder_ = WorkingFolder();
        SetWorkingFolder(folder_.str());
        Write("bg.yip", testing::Container(kYipfTag, 24, {testing::PatternFrame24(32, 16, 1)}));
        Write("ch.yip", testing::Container(kYipfTag, 24,
                                           {testing::PatternFrame24(24, 8, 2), testing::PatternFrame24(8, 4, 3, 2, 2),
                                            testing::PatternFrame24(6, 6, 4), testing::PatternFrame24(4, 4, 5, 10, 1)}));
        Write("last.yip", testing::Container(kYipfTag, 24, {testing::PatternFrame24(8, 8, 6)}));
        StoreSettings(0, 0);
        Open(800, 600);
        // Slot 40: a picture in tone 2; 41: frame 1 with overlays; 50: drawn in
        // software only; 2047: the last slot.
        ASSERT_EQ(LoadImageToSlot("bg.yip", 40, 1, "", 2), 1);
        ASSERT_EQ(LoadImageFramesToSlot(41, 0x5, "", "ch.yip", 0), 1);
        ASSERT_EQ(LoadImageToSlot("last.yip", 2047, 1, "", 1), 1);
        ASSERT_EQ(CreateSlotSurface(50, 12, 6), 1);
        FillSlot(50, 0x00FF00);
        fresh_[40] = SlotSurface(40)->pixels;
        fresh_[41] = SlotSurface(41)->pixels;
        fresh_[2047] = SlotSurface(2047)->pixels;
    }
    void TearDown() override {
        Device::TearDown();
        SetWorkingFolder(savedFolder_);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(WriteFileAtomic(folder_.Path(name), bytes.data(), bytes.size()));
    }
    void ExpectBack() {
        for (int32_t slot : {40, 41, 2047}) {
            ASSERT_NE(SlotSurface(slot), nullptr) << slot;
            EXPECT_EQ(SlotSurface(slot)->pixels, fresh_[slot]) << slot;
        }
        EXPECT_EQ(g_surfaceSlots.sources[40].tone, 2);
        EXPECT_EQ(g_surfaceSlots.sources[41].kind, 1);
        EXPECT_EQ(g_surfaceSlots.sources[41].frameMask, 0x5u);
        const Surface* s50 = SlotSurface(50);
        ASSERT_NE(s50, nullptr);
        EXPECT_EQ(s50->width, 12);
        EXPECT_EQ(s50->height, 6);
        for (uint8_t b : s50->pixels) ASSERT_EQ(b, 0);
    }
    testing::TempDir folder_{"hs_restore"};
    std::string savedFolder_;
    std::map<int32_t, std::vector<uint8_t>> fresh_;
};

TEST_F(Restore, LostSurfacesComeBackFromTheirRecords) {
    SimulateDeviceLoss();
    // The present fails; the window procedure then restores.
    EXPECT_EQ(PresentFrame(window_), 0);
    ASSERT_EQ(RestoreLostSurfaces(), 1);
    ExpectBack();
    for (uint8_t b : SlotSurface(-1)->pixels) ASSERT_EQ(b, 0);
    EXPECT_EQ(PresentFrame(window_), 1);
}

TEST_F(Restore, SdlResetEventFailsTheNextPresent) {
    EXPECT_EQ(PresentFrame(window_), 1);
    HostPushRenderReset(false);
    EXPECT_EQ(PresentFrame(window_), 0);
    ASSERT_EQ(RestoreLostSurfaces(), 1);
    EXPECT_EQ(PresentFrame(window_), 1);
    HostPushRenderReset(true);
    EXPECT_EQ(PresentFrame(window_), 0);
    ASSERT_EQ(RestoreLostSurfaces(), 1);
    MakeScreen(PatternAt);
    OutputScreenImage();
    EXPECT_EQ(PresentFrame(window_), 1);
    // Memory slots survive a renderer reset untouched.
    EXPECT_EQ(SlotSurface(40)->pixels, fresh_[40]);
}

TEST_F(Restore, RecreationRebuildsEverySlotInUse) {
    SlotSurface(40)->pixels.assign(SlotSurface(40)->pixels.size(), 0x55);  // scribbled since loading
    ClearAndPresent(window_);
    ReleaseRenderDevice();
    EXPECT_EQ(SlotSurface(40), nullptr);
    EXPECT_EQ(g_surfaceSlots.sizes[40].inUse, 1);
    game_.calls.clear();
    ASSERT_EQ(CreateWindowedDevice(window_, 1), 1);
    ExpectBack();
    // Then the game redraws over the pictures that are back.
    EXPECT_EQ(game_.calls, (std::vector<std::string>{"RedrawAfterRestore", "RedrawMessageText", "RebuildChipTextures"}));
    // A creation without restore forgets every slot.
    ReleaseRenderDevice();
    ASSERT_EQ(CreateWindowedDevice(window_, 0), 1);
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        ASSERT_EQ(g_surfaceSlots.sizes[slot].inUse, 0);
        ASSERT_EQ(g_surfaceSlots.sources[slot].fileName[0], '\0');
        ASSERT_EQ(SlotSurface(slot), nullptr);
    }
}

TEST_F(Restore, FailedReloadFailsTheCreation) {
    std::remove(folder_.Path("ch.yip").c_str());  // slot 41's file is gone
    ReleaseRenderDevice();
    EXPECT_EQ(CreateWindowedDevice(window_, 1), 0);
    // What came back before the failure stays.
    EXPECT_NE(SlotSurface(40), nullptr);
    SimulateDeviceLoss();
    EXPECT_EQ(RestoreLostSurfaces(), 0);
    // A game whose chips cannot be rebuilt fails the restore too.
    Write("ch.yip", testing::Container(kYipfTag, 24, {testing::PatternFrame24(24, 8, 2)}));
    SimulateDeviceLoss();
    game_.chipRebuildResult = 0;
    EXPECT_EQ(RestoreLostSurfaces(), 0);
    game_.chipRebuildResult = 1;
    SimulateDeviceLoss();
    EXPECT_EQ(RestoreLostSurfaces(), 1);
}

TEST_F(Device, ExclusivePathAndRelease) {
    StoreSettings(0, 0, 800, 600);
    windowOwner_ = SdlWindowSystem().CreateWindow("hs", 0, 0, 800, 600, false, false, 0);
    window_ = windowOwner_.get();
    ASSERT_NE(window_, nullptr);
    EXPECT_EQ(CreateFullScreenDevice(window_, 8, 0), 0);  // too few bits per pixel
    if (CreateFullScreenDevice(window_, 32, 0) != 1) GTEST_SKIP() << "no display mode change on this video driver";
    EXPECT_EQ(g_renderDevice.windowMode, 0);
    EXPECT_EQ(g_renderDevice.backBufferWidth, 800);
    EXPECT_EQ(g_renderDevice.backBufferHeight, 600);
    ASSERT_EQ(CreateSlotSurface(1, 800, 600), 1);
    EXPECT_EQ(PresentFrame(window_), 1);
    ReleaseRenderDevice();
    EXPECT_EQ(PresentFrame(window_), 0);
    EXPECT_EQ(RestoreLostSurfaces(), 1);
    OutputScreenImage();  // nothing without a device
    EXPECT_FALSE(GetRenderDeviceReport().exists);
}

TEST(RenderDeviceNoWindow, CreationWithoutWindowFails) {
    EXPECT_EQ(CreateWindowedDevice(nullptr, 0), 0);
    EXPECT_EQ(g_renderDevice.ready, 0);
    EXPECT_EQ(CreateSlotSurface(1, 800, 600), 0);
}

}  // namespace
}  // namespace hs
