// What the shell reaches below the game: the movie (pause on deactivation,
// suspend and re-open around a device re-creation), the cursor's mapping
// through the screen geometry, and the system mixer's poll once a frame.
#include "host/clock.h"
#include "tests/support/fake_clock.h"
#include "host/movie.h"
#include "host/tools/movie_writer.h"
#include "platform/app.h"
#include "platform/cursor.h"
#include "platform/ime.h"
#include "platform/movie.h"
#include "platform/render_device.h"
#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "script/game.h"
#include "tests/support/fake_host.h"
#include "tests/support/recording_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace hs;

namespace {

const std::string& MoviePath() {
    static const std::string* path = [] {
        auto* p = new std::string(
            (std::filesystem::temp_directory_path() / ("hs_wiring_" + std::to_string(::getpid()) + ".mpg")).string());
        std::vector<uint32_t> colours(50, 0x00FF00);
        std::string error;
        EXPECT_TRUE(WriteTestMovie(*p, 64, 48, 25, colours, 0.0, &error)) << error;
        std::atexit([] { std::filesystem::remove(MoviePath()); });
        return p;
    }();
    return *path;
}

// A muted movie at a fake clock, stopped and every link reset afterwards.
class MovieWiring : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&clock_);
        saved_ = g_settings;
        g_settings.values[kMute + 20] = 1;  // no sound device needed
        ResetShellState();
        g_movie.playMode = 1;
        ASSERT_EQ(OpenMovie(g_movie, MoviePath().c_str(), nullptr, 0), 1);
        ASSERT_EQ(StartMovie(g_movie), 1);
        clock_.Advance(400);  // 0.4 s into the movie
    }
    void TearDown() override {
        hs::StopMovie(g_movie);
        g_movie = MovieState{};
        ReleaseRenderDevice();
        SetClock(nullptr);
        g_settings = saved_;
        ResetShellState();
    }
    FakeClock clock_{1000};
    GameSettings saved_;
};

TEST_F(MovieWiring, DeactivationPausesAndActivationResumesAPlayingMovie) {
    EXPECT_TRUE(MovieOpen(g_movie));
    g_settings.values[kDeactivePlay] = 0;
    HandleActivate(false, false, NowMs());
    EXPECT_FALSE(g_movie.running) << "paused while the window is inactive";
    EXPECT_TRUE(MovieOpen(g_movie)) << "a paused movie still counts as playing";
    EXPECT_EQ(g_shell.KeepRunning, 0);
    HandleActivate(true, false, NowMs());
    EXPECT_TRUE(g_movie.running);
    // With DeactivePlay the game goes on while a movie plays.
    g_settings.values[kDeactivePlay] = 1;
    HandleActivate(false, false, NowMs());
    EXPECT_TRUE(g_movie.running);
    EXPECT_EQ(g_shell.KeepRunning, 1);
    HandleActivate(true, false, NowMs());
}

TEST_F(MovieWiring, ADeviceRecreationReopensTheMovieOnceAtItsTime) {
    // The full-screen switch: stopped, then the device re-made with restore.
    StopMovieForDeviceChange(g_movie);
    EXPECT_FALSE(MovieOpen(g_movie));
    const int64_t remembered = g_movie.rememberedTime;
    EXPECT_GT(remembered, 0);
    ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 1), 1);
    EXPECT_TRUE(MovieOpen(g_movie)) << "the restore re-opened it";
    EXPECT_TRUE(g_movie.running);
    EXPECT_EQ(g_movie.rememberedTime, remembered);

    // A display change: suspended, device re-made, then the window procedure
    // asks again; only one re-opening happens.
    SuspendMovieForDeviceChange(g_movie);
    EXPECT_FALSE(MovieOpen(g_movie));
    ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 1), 1);
    MovieDecoder* reopened = g_movie.stream.get();
    ASSERT_NE(reopened, nullptr);
    ReopenRememberedMovie(g_movie);
    EXPECT_EQ(g_movie.stream.get(), reopened) << "not opened a second time";

    // With no movie at the switch, nothing is opened afterwards.
    hs::StopMovie(g_movie);
    g_movie = MovieState{};
    SuspendMovieForDeviceChange(g_movie);
    ReopenRememberedMovie(g_movie);
    EXPECT_FALSE(MovieOpen(g_movie));
}

TEST(CursorWiring, TheGlideMapsThroughTheScreenGeometryWhileItExists) {
    test::FakeHost host(0);
    g_shell.mainWindow = host.windows.CreateWindow("t", 0, 0, 1600, 1200, false, false, 0);
    g_settings.values[kDialog] = 1;
    g_settings.values[kDisableCursor] = 0;
    g_cursor.Reset();
    FreeScreenGeometry();
    StartCursorGlide(400, 300, 100);
    EXPECT_EQ(g_cursor.glide.targetX, 400) << "without a geometry the point stays";
    EXPECT_EQ(g_cursor.glide.targetY, 300);
    const ScreenGeometry* g = CreateScreenGeometry(0, 1600, 1200);  // full stretch, twice the size
    ASSERT_NE(g, nullptr);
    StartCursorGlide(400, 300, 100);
    int32_t wantX = 400, wantY = 300;
    MapGameToClient(*g, &wantX, &wantY);
    EXPECT_EQ(g_cursor.glide.targetX, wantX);
    EXPECT_EQ(g_cursor.glide.targetY, wantY);
    EXPECT_NEAR(wantX, 800, 1);
    EXPECT_NEAR(wantY, 600, 1);
    // Each step warps the pointer and keeps the game position in step.
    StepCursorGlide(100);
    EXPECT_EQ(host.windows.window->mouseX, wantX);
    int32_t gameX = wantX, gameY = wantY;
    MapClientToGame(*g, &gameX, &gameY);
    EXPECT_EQ(g_cursor.CursorGameX, gameX);
    EXPECT_EQ(g_cursor.CursorGameY, gameY);
    FreeScreenGeometry();
    g_shell.Reset();
    g_settings = GameSettings{};
}

struct CountingMixer : SystemMixerBackend {
    int polls = 0;
    bool FindVolumeControl(int64_t*, int64_t*) override { return false; }
    bool FindMuteControl() override { return false; }
    bool GetVolume(int64_t*) override { return false; }
    bool SetVolume(int64_t) override { return false; }
    bool GetMute(int32_t*) override { return false; }
    bool SetMute(int32_t) override { return false; }
    bool PollChanged() override {
        ++polls;
        return false;
    }
};

TEST(MixerWiring, TheSystemMixerIsPolledOnceAFrameUntilQuitting) {
    ResetShellState();
    auto backend = std::make_unique<CountingMixer>();
    CountingMixer* counter = backend.get();
    SystemMixer mixer;
    OpenSystemMixerWith(mixer, std::move(backend));
    g_systemMixer = &mixer;
    RunFramePass(100, 15);
    RunFramePass(115, 15);
    EXPECT_EQ(counter->polls, 2);
    g_shell.WindowActive = 0;  // inactive frames still notice the change
    RunFramePass(130, 15);
    EXPECT_EQ(counter->polls, 3);
    g_shell.Quitting = 1;
    RunFramePass(145, 15);
    EXPECT_EQ(counter->polls, 3);
    g_systemMixer = nullptr;
    CloseSystemMixer(mixer);
    ResetShellState();
}

}  // namespace
