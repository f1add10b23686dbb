// What the shell's real services reach: the movie (pause on deactivation,
// suspend and re-open around a device re-creation), the IME field, the
// cursor's mapping through the screen geometry, and the system mixer's poll
// once a frame.
#include "host/clock.h"
#include "host/movie.h"
#include "platform/app.h"
#include "platform/cursor.h"
#include "platform/ime.h"
#include "platform/movie.h"
#include "platform/render_device.h"
#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/window.h"
#include "script/game.h"
#include "tests/support/fake_shell.h"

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
        WireShellLinks();
        g_movie.playMode = 1;
        ASSERT_EQ(OpenMovie(g_movie, MoviePath().c_str(), nullptr, 0), 1);
        ASSERT_EQ(StartMovie(g_movie), 1);
        clock_.Advance(400);  // 0.4 s into the movie
    }
    void TearDown() override {
        hs::StopMovie(g_movie);
        g_movie = MovieState{};
        ReleaseRenderDevice();
        SetRenderDeviceHooks({});
        SetClock(nullptr);
        g_settings = saved_;
        ResetShellState();
    }
    FakeClock clock_{1000};
    GameSettings saved_;
    ShellServices real_;
};

TEST_F(MovieWiring, DeactivationPausesAndActivationResumesAPlayingMovie) {
    EXPECT_TRUE(real_.IsMoviePlaying());
    g_settings.values[kDeactivePlay] = 0;
    // The window's other services recorded, the movie's real.
    struct : test::FakeShell {
        ShellServices* real = nullptr;
        bool IsMoviePlaying() override { return real->IsMoviePlaying(); }
        void PauseMovie() override { real->PauseMovie(); }
        void ResumeMovie() override { real->ResumeMovie(); }
    } window;
    window.real = &real_;
    HandleActivate(window, false, false, NowMs());
    EXPECT_FALSE(g_movie.running) << "paused while the window is inactive";
    EXPECT_TRUE(real_.IsMoviePlaying()) << "a paused movie still counts as playing";
    EXPECT_EQ(KeepRunning, 0);
    HandleActivate(window, true, false, NowMs());
    EXPECT_TRUE(g_movie.running);
}

TEST_F(MovieWiring, ADeviceRecreationReopensTheMovieOnceAtItsTime) {
    // The full-screen switch: stopped, then the device re-made with restore.
    real_.StopMovie();
    EXPECT_FALSE(real_.IsMoviePlaying());
    const int64_t remembered = g_movie.rememberedTime;
    EXPECT_GT(remembered, 0);
    ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 1), 1);
    EXPECT_TRUE(real_.IsMoviePlaying()) << "the restore re-opened it";
    EXPECT_TRUE(g_movie.running);
    EXPECT_EQ(g_movie.rememberedTime, remembered);

    // A display change: suspended, device re-made, then the window procedure
    // asks again; only one re-opening happens.
    real_.SuspendMovie();
    EXPECT_FALSE(real_.IsMoviePlaying());
    ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 1), 1);
    MovieDecoder* reopened = g_movie.stream.get();
    ASSERT_NE(reopened, nullptr);
    real_.ReopenMovie();
    EXPECT_EQ(g_movie.stream.get(), reopened) << "not opened a second time";

    // With no movie at the switch, nothing is opened afterwards.
    hs::StopMovie(g_movie);
    g_movie = MovieState{};
    real_.SuspendMovie();
    real_.ReopenMovie();
    EXPECT_FALSE(real_.IsMoviePlaying());
}

TEST(ImeWiring, TheFieldIsMadeDetachedAndFreedWithTheWindow) {
    ShellServices real;
    real.CreateImeField();
    ASSERT_NE(g_imeTextField, nullptr);
    EXPECT_EQ(g_imeTextField->active, 0);
    EXPECT_FALSE(ImeFieldActive());
    real.FreeImeField();
    EXPECT_EQ(g_imeTextField, nullptr);
    real.FreeImeField();  // a second free (a failed start-up) is harmless
}

TEST(CursorWiring, MappingGoesThroughTheScreenGeometryWhileItExists) {
    WireShellLinks();
    CursorLinks& links = GetCursorLinks();
    ASSERT_NE(links.mapGameToClient, nullptr);
    ASSERT_NE(links.mapClientToGame, nullptr);
    FreeScreenGeometry();
    int32_t x = 400, y = 300;
    EXPECT_FALSE(links.mapGameToClient(x, y));
    EXPECT_FALSE(links.mapClientToGame(x, y));
    const ScreenGeometry* g = CreateScreenGeometry(0, 1600, 1200);  // full stretch, twice the size
    ASSERT_NE(g, nullptr);
    x = 400, y = 300;
    int32_t wantX = 400, wantY = 300;
    MapGameToClient(*g, &wantX, &wantY);
    EXPECT_TRUE(links.mapGameToClient(x, y));
    EXPECT_EQ(x, wantX);
    EXPECT_EQ(y, wantY);
    EXPECT_NEAR(x, 800, 1);
    EXPECT_NEAR(y, 600, 1);
    x = 800, y = 600;
    wantX = 800, wantY = 600;
    MapClientToGame(*g, &wantX, &wantY);
    EXPECT_TRUE(links.mapClientToGame(x, y));
    EXPECT_EQ(x, wantX);
    EXPECT_EQ(y, wantY);
    EXPECT_NEAR(x, 400, 1);
    EXPECT_NEAR(y, 300, 1);
    FreeScreenGeometry();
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
    test::FakeShell shell;
    RunFramePass(shell, 100, 15);
    RunFramePass(shell, 115, 15);
    EXPECT_EQ(counter->polls, 2);
    WindowActive = 0;  // inactive frames still notice the change
    RunFramePass(shell, 130, 15);
    EXPECT_EQ(counter->polls, 3);
    Quitting = 1;
    RunFramePass(shell, 145, 15);
    EXPECT_EQ(counter->polls, 3);
    g_systemMixer = nullptr;
    CloseSystemMixer(mixer);
    ResetShellState();
}

}  // namespace
