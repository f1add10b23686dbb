// Sound streams driven step by step with a fake clock and the mixer called by
// hand, over a fake source whose samples tell which frame they are; plus the
// real Ogg Vorbis path over archive members and the threaded worker.
#include <gtest/gtest.h>
#include <vorbis/codec.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "host/audio.h"
#include "host/clock.h"
#include "tests/support/fake_clock.h"
#include "host/paths.h"
#include "platform/archive.h"
#include "tools/writers/archive_writer.h"
#include "tools/writers/ogg_writer.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "tests/support/crafted_ogg.h"
#include "tests/support/temp_dir.h"

namespace hs {
namespace {

// Frame i sounds as (i % 30000 + 1, i / 30000 + 1) so silence (0, 0) stands apart.
int16_t RampLeft(int64_t i) { return int16_t(i % 30000 + 1); }
int16_t RampRight(int64_t i) { return int16_t(i / 30000 + 1); }
int64_t RampIndex(int16_t l, int16_t r) {
    if (l == 0 && r == 0) return -1;
    return int64_t(r - 1) * 30000 + (l - 1);
}

struct RampSource : PcmSource {
    int64_t frames = 44100;
    int32_t loopStart = -1, loopLength = -1;
    int64_t pos = 0;
    int16_t constant = 0;  // non-zero: every sample has this value
    long failWith = 0;     // non-zero: every read returns this
    std::atomic<int>* opens = nullptr;
    bool openOk = true;
    // Comment texts given as they stand (instead of loopStart, loopLength).
    std::string loopStartText, loopLengthText;
    int64_t holeAt = -1;  // the first read reaching this frame reports a hole
    int seeks = 0;

    bool Open() override {
        if (opens) ++*opens;
        return openOk;
    }
    int channels() const override { return 2; }
    int rate() const override { return 44100; }
    int64_t totalFrames() override { return frames; }
    std::string Comment(const char* key) override {
        if (!std::strcmp(key, "LOOPSTART") && !loopStartText.empty()) return loopStartText;
        if (!std::strcmp(key, "LOOPLENGTH") && !loopLengthText.empty()) return loopLengthText;
        if (!std::strcmp(key, "LOOPSTART") && loopStart >= 0) return std::to_string(loopStart);
        if (!std::strcmp(key, "LOOPLENGTH") && loopLength >= 0) return std::to_string(loopLength);
        return {};
    }
    long Read(char* dest, int bytes) override {
        if (failWith) return failWith;
        if (holeAt >= 0 && pos + bytes / 4 > holeAt) {
            holeAt = -1;
            return kPcmHole;
        }
        auto* out = reinterpret_cast<int16_t*>(dest);
        int n = 0;
        while (n + 4 <= bytes && pos < frames) {
            out[n / 2] = constant ? constant : RampLeft(pos);
            out[n / 2 + 1] = constant ? constant : RampRight(pos);
            ++pos;
            n += 4;
        }
        return n;
    }
    bool SeekFrame(int64_t frame) override {
        ++seeks;
        if (frame < 0 || frame > frames) return false;
        pos = frame;
        return true;
    }
};

// One stream, one mixer and the engine clock, moved together in 16 ms ticks.
struct Rig {
    FakeClock clock{1000};
    audio::Mixer mixer;
    SoundStream stream;
    std::vector<int16_t> heard;
    bool ended = false;
    uint64_t elapsed = 0;
    size_t mixed = 0;

    Rig() { SetClock(&clock); }
    ~Rig() {
        StopSoundStream(stream);
        SetClock(nullptr);
    }
    // Opens and takes the first step at the current time.
    void Open(std::unique_ptr<PcmSource> src, SoundStreamParams p = {}) {
        ASSERT_TRUE(OpenSoundStreamWithSource(stream, &mixer, 1, std::move(src), p, false));
        if (stream.Step(clock.NowMs()) < 0) ended = true;
    }
    // Moves the clock on by `ms` in steps of at most 16 ms, stepping the
    // stream after each move and hearing 44.1 frames a millisecond.
    void Run(uint32_t ms) {
        while (ms > 0) {
            const uint32_t d = std::min<uint32_t>(16, ms);
            ms -= d;
            clock.Advance(d);
            elapsed += d;
            if (!ended && stream.Step(clock.NowMs()) < 0) ended = true;
            const size_t due = size_t(elapsed * 441 / 10);
            std::vector<int16_t> out((due - mixed) * 2);
            mixer.Mix(out.data(), int(due - mixed));
            mixed = due;
            heard.insert(heard.end(), out.begin(), out.end());
        }
    }
    int64_t At(size_t frame) const { return RampIndex(heard[frame * 2], heard[frame * 2 + 1]); }
    int32_t BufferMb() const {
        auto b = stream.buffer();
        return b ? b->volume() : 12345;
    }
};

TEST(SoundStream, EndlessLoopRepeatsExactlyItsSegment) {
    Rig rig;
    auto src = std::make_unique<RampSource>();
    src->frames = 44100 * 4;  // a tail after the loop that must never be heard
    src->loopStart = 44100;
    src->loopLength = 88200;
    SoundStreamParams p;
    p.loopCount = -1;
    rig.Open(std::move(src), p);
    double maxPos = 0;
    for (int i = 0; i < 625; ++i) {  // 10 s
        rig.Run(16);
        maxPos = std::max(maxPos, GetStreamPositionSeconds(rig.stream));
    }
    EXPECT_EQ(rig.stream.state.load(), kStreamDecoding);
    const size_t n = rig.heard.size() / 2;
    ASSERT_GT(n, 44100u * 9);
    for (size_t f = 0; f < n; ++f) {
        const int64_t want = f < 132300 ? int64_t(f) : 44100 + int64_t((f - 132300) % 88200);
        ASSERT_EQ(rig.At(f), want) << "frame " << f;
    }
    EXPECT_LE(maxPos, 3.0);
    EXPECT_GT(maxPos, 2.9);
}

TEST(SoundStream, LoopCountsAndCommentsTable) {
    struct Case {
        int32_t loopStart, loopLength, count;
        std::vector<std::pair<int64_t, int64_t>> segments;  // heard in this order, then silence
    };
    const int64_t N = 22050;
    const Case cases[] = {
        {-1, -1, 0, {{0, N}}},
        {-1, -1, 2, {{0, N}, {0, N}, {0, N}}},
        // The last pass has no loop end: the second loop runs on into the tail.
        {5000, 10000, 1, {{0, 15000}, {5000, N}}},
        {5000, 10000, 2, {{0, 15000}, {5000, 15000}, {5000, N}}},
        {5000, -1, 1, {{0, N}, {5000, N}}},
    };
    for (const Case& c : cases) {
        Rig rig;
        auto src = std::make_unique<RampSource>();
        src->frames = N;
        src->loopStart = c.loopStart;
        src->loopLength = c.loopLength;
        SoundStreamParams p;
        p.loopCount = c.count;
        rig.Open(std::move(src), p);
        rig.Run(5000);
        ASSERT_TRUE(rig.ended) << "a finite stream plays out and stops";
        EXPECT_EQ(rig.stream.state.load(), kStreamStopped);
        EXPECT_EQ(rig.stream.playedOut.load(), 1);
        size_t f = 0;
        for (auto [from, to] : c.segments)
            for (int64_t i = from; i < to; ++i, ++f) ASSERT_EQ(rig.At(f), i) << "frame " << f;
        for (; f < rig.heard.size() / 2; ++f) ASSERT_EQ(rig.At(f), -1) << "silence after the end, frame " << f;
    }
}

// A loop of 300 frames is shorter than one 16 ms tick: each chunk crosses its
// end many times, so the sound never runs dry and the position stays inside.
TEST(SoundStream, ALoopShorterThanATickKeepsPlayingAndReportsItsPosition) {
    Rig rig;
    auto src = std::make_unique<RampSource>();
    src->frames = 44100;
    src->loopStart = 1000;
    src->loopLength = 300;
    SoundStreamParams p;
    p.loopCount = -1;
    rig.Open(std::move(src), p);
    double minPos = 1e9, maxPos = 0;
    for (int i = 0; i < 190; ++i) {  // about 3 s
        rig.Run(16);
        if (i >= 10) {
            const double pos = GetStreamPositionSeconds(rig.stream);
            minPos = std::min(minPos, pos);
            maxPos = std::max(maxPos, pos);
        }
    }
    EXPECT_EQ(rig.stream.state.load(), kStreamDecoding);
    const size_t n = rig.heard.size() / 2;
    ASSERT_GT(n, 44100u * 2);
    for (size_t f = 0; f < n; ++f) {
        const int64_t want = f < 1300 ? int64_t(f) : 1000 + int64_t((f - 1300) % 300);
        ASSERT_EQ(rig.At(f), want) << "frame " << f;
    }
    EXPECT_GE(minPos, 1000.0 / 44100);
    EXPECT_LT(maxPos, 1300.0 / 44100);
}

// Loop comments that cannot be read as frame counts inside the data are no
// loop points: the whole file loops.
TEST(SoundStream, UnusableLoopCommentsLoopTheWholeFile) {
    const int64_t N = 22050;
    struct Case {
        const char* what;
        std::string start, length;
    };
    const Case cases[] = {
        {"length with trailing garbage", "5000", "12x"},
        {"negative start", "-5", "100"},
        {"start past 32 bits", "4294967296", ""},
        {"start and length summing past 32 bits", "2147483600", "100"},
        {"start past the data", std::to_string(N + 1), ""},
        {"end past the data", "5000", std::to_string(N)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        auto src = std::make_unique<RampSource>();
        src->frames = N;
        src->loopStartText = c.start;
        src->loopLengthText = c.length;
        SoundStreamParams p;
        p.loopCount = 1;
        rig.Open(std::move(src), p);
        EXPECT_EQ(rig.stream.loopStart, 0);
        EXPECT_EQ(rig.stream.loopLength, 0);
        rig.Run(3000);
        ASSERT_TRUE(rig.ended);
        size_t f = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (int64_t i = 0; i < N; ++i, ++f) ASSERT_EQ(rig.At(f), i) << "frame " << f;
        for (; f < rig.heard.size() / 2; ++f) ASSERT_EQ(rig.At(f), -1) << "frame " << f;
    }
}

// A stream that met a hole in its data plays out instead of seeking back to
// its loop start.
TEST(SoundStream, AStreamThatMetDamageIsNotSeekedIn) {
    Rig rig;
    auto src = std::make_unique<RampSource>();
    RampSource* ramp = src.get();
    src->frames = 5000;
    src->holeAt = 2000;
    SoundStreamParams p;
    p.loopCount = -1;
    rig.Open(std::move(src), p);
    rig.Run(1000);
    EXPECT_TRUE(rig.ended);
    EXPECT_EQ(ramp->seeks, 0);
    for (size_t f = 0; f < 5000; ++f) ASSERT_EQ(rig.At(f), int64_t(f)) << "frame " << f;
    EXPECT_EQ(rig.At(5000), -1);
}

TEST(SoundStream, FadeInPausedHalfwayFinishesTheOtherHalf) {
    Rig rig;
    auto src = std::make_unique<RampSource>();
    src->frames = 44100 * 60;
    SoundStreamParams p;
    p.fadeIn = 1;
    p.fadeInTime = 10000;
    p.loopCount = -1;
    rig.Open(std::move(src), p);
    EXPECT_EQ(rig.BufferMb(), audio::kSilenceMb);
    rig.Run(5000);  // 5 s into the fade
    PauseSoundStream(rig.stream, 1);
    EXPECT_EQ(rig.stream.paused.load(), 1);
    const uint32_t cursor = rig.stream.buffer()->PlayCursor();
    rig.Run(5000);
    EXPECT_EQ(rig.stream.buffer()->PlayCursor(), cursor) << "a paused buffer does not move";
    PauseSoundStream(rig.stream, 0);
    rig.Run(2500);  // 7.5 s of fade time
    // v = trunc(1000 / 10000 * 7500) = 750 -> trunc(3320 log10 0.75)
    EXPECT_EQ(rig.BufferMb(), int32_t(std::trunc(3320 * std::log10(0.75))));
    EXPECT_EQ(rig.stream.fade.load(), 1);
    rig.Run(2500);
    EXPECT_EQ(rig.stream.fade.load(), 0);
    EXPECT_EQ(rig.BufferMb(), 0);
}

TEST(SoundStream, FadeOutRulesAndEnd) {
    Rig rig;
    auto src = std::make_unique<RampSource>();
    src->frames = 44100 * 60;
    rig.Open(std::move(src));
    rig.Run(160);
    EXPECT_EQ(FadeOutSoundStream(rig.stream, 0), 0) << "a zero fade-out is refused";
    EXPECT_EQ(FadeOutSoundStream(rig.stream, 1000), 1);
    EXPECT_EQ(FadeOutSoundStream(rig.stream, 500), 0) << "a second fade-out is refused";
    rig.Run(500);
    EXPECT_EQ(rig.BufferMb(), int32_t(std::trunc(3320 * std::log10(0.5))));
    rig.Run(500);
    EXPECT_EQ(rig.stream.state.load(), kStreamStopped) << "the fade-out's end stops the stream";
    rig.Run(16);
    EXPECT_TRUE(rig.ended);
    EXPECT_EQ(rig.stream.state.load(), kStreamStopped);
    EXPECT_EQ(FadeOutSoundStream(rig.stream, 500), 0) << "nothing to fade once stopped";
}

TEST(SoundStream, SlidesMoveFromTheSettledVolume) {
    Rig rig;
    auto src = std::make_unique<RampSource>();
    src->frames = 44100 * 60;
    SoundStreamParams p;
    p.volume = 1000;
    rig.Open(std::move(src), p);
    rig.Run(16);
    SlideSoundStream(rig.stream, 1000, 0);
    rig.Run(500);
    EXPECT_EQ(rig.BufferMb(), VolumeToMillibels(1000 - 500));
    EXPECT_EQ(rig.stream.volume.load(), 1000) << "settled only at the end";
    rig.Run(500);
    EXPECT_EQ(rig.stream.volume.load(), 0);
    EXPECT_EQ(rig.BufferMb(), audio::kSilenceMb);
    SlideSoundStream(rig.stream, 0, 500);  // untimed: at once
    rig.Run(16);
    EXPECT_EQ(rig.BufferMb(), VolumeToMillibels(500));

    // During a fade the target becomes the fade's volume.
    ASSERT_EQ(FadeOutSoundStream(rig.stream, 1000), 1);
    SlideSoundStream(rig.stream, 1000, 800);
    rig.Run(16);
    EXPECT_EQ(rig.stream.volume.load(), 800);
    EXPECT_EQ(rig.stream.slideRequest.load(), 0);

    SetSoundStreamPan(rig.stream, -1000);
    rig.Run(16);
    EXPECT_EQ(rig.stream.buffer()->pan(), -10000);
}

TEST(SoundStream, StopDuringStartDelayNeverOpensTheDecoder) {
    std::atomic<int> opens{0};
    Rig rig;
    auto src = std::make_unique<RampSource>();
    src->opens = &opens;
    SoundStreamParams p;
    p.startDelay = 500;
    rig.Open(std::move(src), p);
    rig.Run(480);
    EXPECT_EQ(rig.stream.state.load(), kStreamStarting);
    // A pause holds the delay: the stream does not open while it lasts.
    PauseSoundStream(rig.stream, 1);
    EXPECT_EQ(rig.stream.paused.load(), 1);
    rig.Run(200);
    EXPECT_EQ(rig.stream.state.load(), kStreamStarting);
    EXPECT_EQ(opens.load(), 0);
    rig.stream.stopRequest = 1;
    rig.Run(64);
    EXPECT_TRUE(rig.ended);
    EXPECT_EQ(opens.load(), 0);
    EXPECT_EQ(rig.stream.state.load(), kStreamStopped);
}

TEST(SoundStream, BrokenDataFailsInsteadOfSpinning) {
    for (long error : {-1L, kPcmHole}) {
        Rig rig;
        auto src = std::make_unique<RampSource>();
        src->failWith = error;
        rig.Open(std::move(src));
        rig.Run(64);
        EXPECT_EQ(rig.stream.state.load(), kStreamFailed) << error;
        EXPECT_FALSE(rig.ended) << "a failed stream waits for its owner";
    }
    Rig rig;
    auto src = std::make_unique<RampSource>();
    src->openOk = false;
    rig.Open(std::move(src));
    rig.Run(32);
    EXPECT_EQ(rig.stream.state.load(), kStreamFailed);
    EXPECT_EQ(GetStreamLengthBytes(rig.stream), 0);
    EXPECT_EQ(GetStreamPositionSeconds(rig.stream), 0.0);
}

TEST(SoundStream, LengthFollowsTheLoopSetting) {
    Rig rig;
    auto src = std::make_unique<RampSource>();
    src->frames = 50000;
    src->loopStart = 100;
    src->loopLength = 20000;  // longer than a chunk: the first ticks do not use up the passes
    SoundStreamParams p;
    p.loopCount = 3;
    p.startDelay = 100;
    rig.Open(std::move(src), p);
    EXPECT_EQ(GetStreamLengthBytes(rig.stream), 0) << "no format yet";
    rig.Run(112);
    EXPECT_EQ(GetStreamLengthBytes(rig.stream), 20100 * 4);
    rig.stream.loopsLeft = 0;
    EXPECT_EQ(GetStreamLengthBytes(rig.stream), 50000 * 4);
}

// ---------------------------------------------------------------------------
// Real Ogg Vorbis data in archives.

using testing::TempDir;

std::vector<uint8_t> Ogg(size_t frames, int64_t loopStart, int64_t loopLength, uint32_t serial, double hz = 440) {
    OggEncodeOptions o;
    o.loopStart = loopStart;
    o.loopLength = loopLength;
    o.serial = serial;
    auto pcm = MakeTone(hz, 12000, frames, 2, 44100);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(EncodeOggVorbis(pcm.data(), frames, o, &out, &error)) << error;
    return out;
}

TEST(SoundStreamOgg, CallbacksStayInsideTheMember) {
    TempDir dir("hs_sound");
    ASSERT_TRUE(dir.made());
    // The member is followed at once by another whole Ogg stream: reading past
    // the member would chain it on and change the length.
    std::vector<RawArchiveGroup> groups(1);
    groups[0].ext = "ogg";
    groups[0].members.push_back({"a", Ogg(30000, 1000, 20000, 1)});
    groups[0].members.push_back({"b", Ogg(50000, -1, -1, 2)});
    auto bytes = BuildRawArchive(groups);
    ASSERT_TRUE(WriteFileAtomic(dir.Path("se.arc"), bytes));

    ArchiveFile file = OpenArchiveFile("se.arc", "a.ogg", dir.str().c_str());
    ASSERT_NE(file.stream, nullptr);
    auto src = MakeOggSource(&file);
    ASSERT_TRUE(src->Open());
    EXPECT_EQ(src->channels(), 2);
    EXPECT_EQ(src->rate(), 44100);
    EXPECT_EQ(src->totalFrames(), 30000);
    EXPECT_EQ(src->Comment("LOOPSTART"), "1000");
    EXPECT_EQ(src->Comment("looplength"), "20000");
    std::vector<char> buf(8192);
    int64_t total = 0;
    long n;
    while ((n = src->Read(buf.data(), 8192)) > 0) total += n;
    EXPECT_EQ(n, 0);
    EXPECT_EQ(total, 30000 * 4);
    ASSERT_TRUE(src->SeekFrame(1000));
    src.reset();
    CloseArchiveFile(file);
}

// Counts the seeks asked of the source it wraps.
struct SeekCounter : PcmSource {
    explicit SeekCounter(std::unique_ptr<PcmSource> s) : inner(std::move(s)) {}
    bool Open() override { return inner->Open(); }
    int channels() const override { return inner->channels(); }
    int rate() const override { return inner->rate(); }
    int64_t totalFrames() override { return inner->totalFrames(); }
    std::string Comment(const char* key) override { return inner->Comment(key); }
    long Read(char* dest, int bytes) override { return inner->Read(dest, bytes); }
    bool SeekFrame(int64_t frame) override {
        ++*seeks;
        return inner->SeekFrame(frame);
    }
    std::unique_ptr<PcmSource> inner;
    std::shared_ptr<int> seeks = std::make_shared<int>(0);
};

// The crafted stream opens, fails its first read, and would bring libvorbis
// down if it were then asked to seek. Looping for ever, the engine's stream
// fails instead and never seeks.
TEST(SoundStreamOgg, AStreamWhoseDecoderCannotBeMadeFailsWithoutASeek) {
    TempDir dir("hs_sound");
    ASSERT_TRUE(dir.made());
    std::string error;
    ASSERT_TRUE(WriteArchive(dir.Path("se.arc"), {{"broken.ogg", testing::CraftedOggWithBrokenCodebook()}}, &error))
        << error;
    const std::string folder = dir.str();
    {
        ArchiveFile file = OpenArchiveFile("se.arc", "broken.ogg", folder.c_str());
        ASSERT_NE(file.stream, nullptr);
        auto src = MakeOggSource(&file);
        ASSERT_TRUE(src->Open());
        EXPECT_EQ(src->totalFrames(), 199 * 128);
        EXPECT_EQ(src->Comment("LOOPSTART"), "0");
        std::vector<char> buf(4096);
        EXPECT_LT(src->Read(buf.data(), 4096), 0);
        if (std::string(vorbis_version_string()).find(" 1.3.7") != std::string::npos) {
            // The seek sets the decoder up again; it, or the decoding right
            // after it, divides by zero.
            EXPECT_DEATH(
                {
                    src->SeekFrame(0);
                    src->Read(buf.data(), 4096);
                },
                "")
                << "the library's seek in such a stream";
        }
        src.reset();
        CloseArchiveFile(file);
    }
    Rig rig;
    ArchiveFile file = OpenArchiveFile("se.arc", "broken.ogg", folder.c_str());
    ASSERT_NE(file.stream, nullptr);
    auto counter = std::make_unique<SeekCounter>(MakeOggSource(&file));
    const std::shared_ptr<int> seeks = counter->seeks;
    SoundStreamParams p;
    p.loopCount = -1;
    rig.Open(std::move(counter), p);
    rig.Run(500);
    EXPECT_EQ(rig.stream.state.load(), kStreamFailed);
    EXPECT_EQ(*seeks, 0);
    StopSoundStream(rig.stream);
    CloseArchiveFile(file);
}

TEST(SoundStreamOgg, ThreadedStopAlwaysReturns) {
    TempDir dir("hs_sound");
    ASSERT_TRUE(dir.made());
    std::vector<ArchiveSourceMember> members;
    members.push_back({"tone.ogg", Ogg(44100, -1, -1, 1)});
    std::vector<uint8_t> junk(5000);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 7);
    std::memcpy(junk.data(), "OggS", 4);
    members.push_back({"bad.ogg", junk});
    std::string error;
    ASSERT_TRUE(WriteArchive(dir.Path("se.arc"), members, &error)) << error;
    const std::string folder = dir.str();

    audio::Mixer mixer;
    std::atomic<bool> mixing{true};
    std::thread audioThread([&] {
        std::vector<int16_t> out(512 * 2);
        while (mixing) {
            mixer.Mix(out.data(), 512);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    {  // a corrupt member fails and still stops
        SoundStream s;
        ASSERT_TRUE(OpenSoundStream(s, &mixer, 0, "se.arc", "bad.ogg", folder.c_str(), {}));
        for (int i = 0; i < 2000 && s.state.load() == kStreamStarting; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(s.state.load(), kStreamFailed);
        StopSoundStream(s);
    }
    {  // a missing member is refused at once
        SoundStream s;
        EXPECT_FALSE(OpenSoundStream(s, &mixer, 0, "se.arc", "none.ogg", folder.c_str(), {}));
        EXPECT_EQ(s.state.load(), kStreamFailed);
    }
    {  // a long start delay does not hold up the stop
        SoundStream s;
        SoundStreamParams p;
        p.startDelay = 600000;
        ASSERT_TRUE(OpenSoundStream(s, &mixer, 0, "se.arc", "tone.ogg", folder.c_str(), p));
        StopSoundStream(s);
        EXPECT_EQ(s.state.load(), kStreamStopped);
        EXPECT_EQ(s.openCalls(), 0);
    }
    {  // nor does a pause
        SoundStream s;
        SoundStreamParams p;
        p.loopCount = -1;
        ASSERT_TRUE(OpenSoundStream(s, &mixer, 0, "se.arc", "tone.ogg", folder.c_str(), p));
        for (int i = 0; i < 2000 && !s.buffer(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        PauseSoundStream(s, 1);
        StopSoundStream(s);
    }
    // Start and stop over and over while the mixer runs.
    for (int i = 0; i < 40; ++i) {
        SoundStream s;
        SoundStreamParams p;
        p.loopCount = -1;
        p.fadeIn = i % 2;
        p.fadeInTime = 100;
        p.reverbPreset = i % 3;
        ASSERT_TRUE(OpenSoundStream(s, &mixer, i % 2, "se.arc", "tone.ogg", folder.c_str(), p));
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (i % 7)));
        if (i % 4 == 1) PauseSoundStream(s, 1);
        if (i % 5 == 2) FadeOutSoundStream(s, 50);
        SlideSoundStream(s, 10, 500);
        (void)GetStreamPositionSeconds(s);
        StopSoundStream(s);
    }
    mixing = false;
    audioThread.join();
    EXPECT_EQ(mixer.bufferCount(), 0u) << "every stopped stream gave its buffer back";
}

}  // namespace
}  // namespace hs
