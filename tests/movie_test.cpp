// Movie playback over a tiny MPEG-1 file made here: colours at given times,
// the end per play mode, pause and suspend, the sound channel as clock, and
// plain versus scaled copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "host/audio.h"
#include "host/clock.h"
#include "tests/support/fake_clock.h"
#include "host/movie.h"
#include "host/tools/movie_writer.h"
#include "platform/movie.h"
#include "platform/settings.h"

namespace hs {
namespace {

// Plays a small generated clip through the movie player and checks the picture, the return codes
// and the state left behind. MovieRig supplies what the tests share: a settable clock, the mute
// and volume settings, one MovieState and a target surface. A test opens and starts the movie,
// moves time either by setting the clock or by mixing sound, then calls UpdateMovie, which draws
// the picture due and returns 0 while playing or 1 at the end. The clip is written on the first
// request for its path and reused for the rest of the process.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
constexpr int kW = 64, kH = 48;

// 25 frames a second, a new colour every half second: 2 s in all.
const std::string& MoviePath() {
    // Never destroyed: the exit handler that removes the file still reads it.
    static const std::string* path = [] {
        // The process id in the name keeps test processes running side by side from overwriting or
        // removing each other's clip.
        auto* p = new std::string((std::filesystem::temp_directory_path() /
                                   ("hs_movie_" + std::to_string(::getpid()) + ".mpg"))
                                      .string());
        const uint32_t quarters[4] = {kRed, kGreen, kBlue, kWhite};
        std::vector<uint32_t> colours;
        // Integer division gives runs of 13, 12, 13 and 12 frames: frame 12 gives 24 / 25 = 0,
        // still red, and frame 13 gives 26 / 25 = 1. Green therefore begins at 520 ms, blue at
        // 1000 ms and white at 1520 ms.
        for (int i = 0; i < 50; ++i) colours.push_back(quarters[i * 2 / 25]);
        std::string error;
        EXPECT_TRUE(WriteTestMovie(*p, kW, kH, 25, colours, 440.0, &error)) << error;
        std::atexit([] { std::filesystem::remove(MoviePath()); });
        return p;
    }();
    return *path;
}

// Compares the low three bytes one by one and ignores the top byte. The margin of 24 per channel
// allows for lossy MPEG coding and colour conversion, yet still tells the four test colours apart.
bool Near(uint32_t pixel, uint32_t rgb) {
    for (int shift : {0, 8, 16}) {
        const int a = int((pixel >> shift) & 0xFF), b = int((rgb >> shift) & 0xFF);
        if (std::abs(a - b) > 24) return false;
    }
    return true;
}

// The clock starts at 100, not 0, so a movie time confused with a raw clock reading would show.
// The settings are copied before the constructor body changes them, and the destructor puts them
// back after stopping the movie.
struct MovieRig {
    FakeClock clock{100};
    GameSettings saved = g_settings;
    MovieState m;
    std::unique_ptr<Surface> dest = CreateSurface(kW, kH, PixelFormatFor(PixelLayout::Xrgb8888));
    const Rect full{0, 0, kW, kH};

    // Muted by default, so that the fake clock, not a sound channel, drives the movie.
    explicit MovieRig(bool muted = true) {
        SetClock(&clock);
        g_settings.values[kMute + 20] = muted ? 1 : 0;
        g_settings.values[kVolume + 20] = 1000;
    }
    ~MovieRig() {
        StopMovie(m);
        SetClock(nullptr);
        g_settings = saved;
    }
    bool Open(int mode) {
        m.playMode = mode;
        return OpenMovie(m, MoviePath().c_str(), nullptr, 0) && StartMovie(m);
    }
    // The time counts from the rig's start, not from the last rewind, and equals movie time only
    // during an unpaused first pass.
    int32_t At(uint32_t ms, int32_t noRewind = 0) {
        clock.Set(100 + ms);
        return UpdateMovie(m, dest.get(), full, noRewind);
    }
    uint32_t Centre() const { return dest->GetPixel(kW / 2, kH / 2) & 0xFFFFFF; }
};

TEST(Movie, ColoursAtGivenTimes) {
    MovieRig rig;
    ASSERT_TRUE(rig.Open(1));
    // The times keep well away from the colour changes at 520, 1000 and 1520 ms, so a frame of
    // rounding cannot alter the result.
    const std::pair<uint32_t, uint32_t> times[] = {{0, kRed}, {200, kRed}, {700, kGreen}, {1200, kBlue}, {1900, kWhite}};
    for (auto [ms, colour] : times) {
        ASSERT_EQ(rig.At(ms), 0) << ms;
        EXPECT_TRUE(Near(rig.Centre(), colour)) << ms << " ms: " << std::hex << rig.Centre();
    }
}

TEST(Movie, EndPerPlayMode) {
    {  // modes 1 and 2 stop
        MovieRig rig;
        ASSERT_TRUE(rig.Open(1));
        ASSERT_EQ(rig.At(700), 0);
        EXPECT_EQ(rig.At(2500), 1);
        EXPECT_EQ(rig.m.stream, nullptr) << "stopped and released";
        EXPECT_EQ(rig.m.rememberedName, MoviePath());
        // A movie already stopped goes on reporting the end.
        EXPECT_EQ(rig.At(2600), 1);
    }
    {  // modes 3 and 4 start again from 0 in the same call
        MovieRig rig;
        ASSERT_TRUE(rig.Open(3));
        ASSERT_EQ(rig.At(1200), 0);
        EXPECT_EQ(rig.At(2500), 1);
        ASSERT_NE(rig.m.stream, nullptr);
        // The second pass began at 2500, so this is 100 ms into it, and 3300 is 800 ms into it,
        // within green.
        EXPECT_EQ(rig.At(2600), 0);
        EXPECT_TRUE(Near(rig.Centre(), kRed)) << std::hex << rig.Centre();
        EXPECT_EQ(rig.At(3300), 0);
        EXPECT_TRUE(Near(rig.Centre(), kGreen)) << std::hex << rig.Centre();
    }
    {  // without rewinding, every call reports the end
        MovieRig rig;
        ASSERT_TRUE(rig.Open(4));
        EXPECT_EQ(rig.At(2500, 1), 1);
        EXPECT_EQ(rig.At(2600, 1), 1);
        EXPECT_EQ(rig.At(9000, 1), 1);
        ASSERT_NE(rig.m.stream, nullptr);
    }
}

TEST(Movie, PauseAndSuspendContinueWhereTheMovieStood) {
    MovieRig rig;
    ASSERT_TRUE(rig.Open(1));
    ASSERT_EQ(rig.At(700), 0);
    PauseMovie(rig.m);
    // The remembered time is in units of 100 ns: 700 ms is 7,000,000.
    EXPECT_EQ(rig.m.rememberedTime, 700 * 10000);
    // Longer than the whole clip: if paused time counted, the next update would report the end.
    rig.clock.Advance(5000);
    ResumeMovie(rig.m);
    ASSERT_EQ(UpdateMovie(rig.m, rig.dest.get(), rig.full, 0), 0);
    EXPECT_TRUE(Near(rig.Centre(), kGreen)) << std::hex << rig.Centre();
    rig.clock.Advance(500);
    ASSERT_EQ(UpdateMovie(rig.m, rig.dest.get(), rig.full, 0), 0);
    EXPECT_TRUE(Near(rig.Centre(), kBlue)) << std::hex << rig.Centre();

    SuspendMovie(rig.m);
    EXPECT_EQ(rig.m.stream, nullptr);
    EXPECT_EQ(rig.m.rememberedTime, 1200 * 10000);
    rig.clock.Advance(60000);
    // With the last argument 1 the movie reopens from its remembered name and time, so the name
    // passed here has no effect. Blue below proves the position of 1200 ms survived.
    ASSERT_EQ(OpenMovie(rig.m, "ignored.mpg", nullptr, 1), 1);
    ASSERT_EQ(StartMovie(rig.m), 1);
    ASSERT_EQ(UpdateMovie(rig.m, rig.dest.get(), rig.full, 0), 0);
    EXPECT_TRUE(Near(rig.Centre(), kBlue)) << std::hex << rig.Centre();
}

TEST(Movie, SoundIsTheClock) {
    // Declared before the rig, so that it outlives it: the rig's destructor stops the movie while
    // the state still points at this mixer.
    audio::Mixer mixer;
    MovieRig rig(false);
    rig.m.mixer = &mixer;
    ASSERT_TRUE(rig.Open(1));
    ASSERT_TRUE(mixer.movie().active());
    // Room for 441 stereo frames, 10 ms at 44100 Hz. Seventy such mixes make the 700 ms expected
    // of the movie clock below.
    std::vector<int16_t> out(441 * 2);
    bool heard = false;
    // The engine clock stands still: only the mixed sound moves the movie.
    for (int i = 0; i < 70; ++i) {
        ASSERT_EQ(UpdateMovie(rig.m, rig.dest.get(), rig.full, 0), 0);
        mixer.Mix(out.data(), 441);
        for (int16_t s : out) heard |= s != 0;
    }
    EXPECT_TRUE(heard);
    EXPECT_NEAR(double(MovieClockUs(rig.m)), 700000.0, 1000.0);
    ASSERT_EQ(UpdateMovie(rig.m, rig.dest.get(), rig.full, 0), 0);
    EXPECT_TRUE(Near(rig.Centre(), kGreen)) << std::hex << rig.Centre();
    PauseMovie(rig.m);
    const uint64_t played = mixer.movie().played();
    mixer.Mix(out.data(), 441);
    EXPECT_EQ(mixer.movie().played(), played) << "a paused movie's sound stands still";
    StopMovie(rig.m);
    EXPECT_FALSE(mixer.movie().active());
}

TEST(Movie, MutedMovieMakesNoSoundChannel) {
    audio::Mixer mixer;
    MovieRig rig(true);
    // A mixer is on hand, so the mute setting alone accounts for the absent channel.
    rig.m.mixer = &mixer;
    ASSERT_TRUE(rig.Open(1));
    EXPECT_FALSE(mixer.movie().active());
    EXPECT_EQ(rig.m.soundMixer, nullptr);
}

TEST(Movie, SameSizeIsCopiedPlainlyOtherSizesAreScaled) {
    MovieRig rig;
    ASSERT_TRUE(rig.Open(1));
    ASSERT_EQ(rig.At(700), 0);
    // Exact equality, without Near's margin: a plain copy must not change a single pixel.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(rig.dest->GetPixel(x, y), rig.m.sample->GetPixel(x, y));

    auto big = CreateSurface(kW * 2, kH * 2, PixelFormatFor(PixelLayout::Xrgb8888));
    // The clock has not moved since the last update, yet a new target must still receive the
    // current picture.
    ASSERT_EQ(UpdateMovie(rig.m, big.get(), Rect{0, 0, kW * 2, kH * 2}, 0), 0);
    EXPECT_TRUE(Near(big->GetPixel(kW, kH) & 0xFFFFFF, kGreen));
    EXPECT_TRUE(Near(big->GetPixel(kW * 2 - 1, kH * 2 - 1) & 0xFFFFFF, kGreen));

    // Same right and bottom but another size: scaled into the smaller rectangle.
    auto small = CreateSurface(kW, kH, PixelFormatFor(PixelLayout::Xrgb8888));
    // The rectangle holds edges, not a size: 10 to 64 by 10 to 48 is 54 by 38. Pixel (5, 5) lies
    // outside it and must stay untouched.
    ASSERT_EQ(UpdateMovie(rig.m, small.get(), Rect{10, 10, kW, kH}, 0), 0);
    EXPECT_EQ(small->GetPixel(5, 5), 0u);
    EXPECT_TRUE(Near(small->GetPixel(kW - 1, kH - 1) & 0xFFFFFF, kGreen));

    // A 16-bit target gets the picture in its own layout.
    auto rgb565 = CreateSurface(kW, kH, PixelFormatFor(PixelLayout::Rgb565));
    ASSERT_EQ(UpdateMovie(rig.m, rgb565.get(), rig.full, 0), 0);
    uint8_t r, g, b;
    PixelToRgb(rgb565->format, rgb565->GetPixel(kW / 2, kH / 2), r, g, b);
    EXPECT_LT(r, 40);
    EXPECT_GT(g, 200);
}

// A damaged movie (found by fuzzing) whose audio decodes to frames of another
// channel layout than its header announced: the resampler made for the
// header read a plane those frames did not have.
TEST(Movie, AudioOfAnotherLayoutThanItsHeaderSaidPlaysOnWithoutCrashing) {
    audio::Mixer mixer;
    MovieRig rig(false);
    rig.m.mixer = &mixer;
    // Mode 3 starts over at the end, so the movie stays open for all the steps below; the updates'
    // results are ignored because an end is no failure here.
    rig.m.playMode = 3;
    const std::string path = std::string(HS_SOURCE_DIR) + "/tests/data/movie_audio_layout_changes.mpg";
    ASSERT_TRUE(OpenMovie(rig.m, path.c_str(), nullptr, 0));
    ASSERT_TRUE(StartMovie(rig.m));
    std::vector<int16_t> out(441 * 2);
    for (int i = 0; i < 100; ++i) {
        rig.At(uint32_t(i) * 20);
        mixer.Mix(out.data(), 441);
    }
}

TEST(Movie, MissingFileLeavesNothingOpen) {
    MovieRig rig;
    EXPECT_EQ(OpenMovie(rig.m, "no_such_movie.mpg", nullptr, 0), 0);
    EXPECT_EQ(rig.m.stream, nullptr);
    EXPECT_EQ(StartMovie(rig.m), 0);
    // With nothing open an update reports the end, and stopping repeatedly does no harm; the rig's
    // destructor stops it once more.
    EXPECT_EQ(UpdateMovie(rig.m, rig.dest.get(), rig.full, 0), 1);
    StopMovie(rig.m);
    StopMovie(rig.m);
}

}  // namespace
}  // namespace hs
