// CPU cost of the host mixer: 24 buffers as a game scene has them (two music
// pairs, voices and effects at several rates, pans, volumes, two with reverb)
// mixed for 10 s of audio in the device's 1024-frame blocks. The counter
// "realtime_fraction" is mixing time / 10 s (the goal: under 0.02).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "host/audio.h"

namespace {

using hs::audio::Mixer;

void FillBuffer(hs::audio::VirtualBuffer& b, double hz) {
    std::vector<int16_t> pcm(b.bytes() / 2);
    const int ch = b.channels();
    for (size_t i = 0; i < pcm.size() / size_t(ch); ++i)
        for (int c = 0; c < ch; ++c)
            pcm[i * size_t(ch) + size_t(c)] = int16_t(8000 * std::sin(6.283185307 * hz * double(i) / b.rate()));
    b.Write(0, pcm.data(), uint32_t(pcm.size() * 2));
}

void BM_Mix24Streams10s(benchmark::State& state) {
    Mixer mixer;
    std::vector<std::shared_ptr<hs::audio::VirtualBuffer>> buffers;
    auto add = [&](int ch, int rate, int32_t volume, int32_t pan, int reverb) {
        auto b = mixer.CreateBuffer(ch, rate, uint32_t(5 * rate * ch * 2), false);
        FillBuffer(*b, 220 + 37 * double(buffers.size()));
        b->SetVolume(volume);
        b->SetPan(pan);
        if (reverb) b->SetReverbPreset(reverb);
        b->Play(true);
        buffers.push_back(b);
    };
    for (int i = 0; i < 4; ++i) add(2, 44100, i % 2 ? -999 : 0, 0, 0);           // music pairs
    for (int i = 0; i < 10; ++i) add(1, i % 2 ? 22050 : 44100, -500, (i - 5) * 900, 0);  // voices
    for (int i = 0; i < 10; ++i) add(i % 3 ? 2 : 1, i % 2 ? 48000 : 44100, -1200, (i - 5) * 700, i < 2 ? 8 : 0);  // effects

    const int block = 1024;
    const int blocks = hs::audio::kOutputRate * 10 / block;
    std::vector<int16_t> out(size_t(block) * 2);
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < blocks; ++i) mixer.Mix(out.data(), block);
        benchmark::DoNotOptimize(out.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["realtime_fraction"] = seconds / double(state.iterations()) / 10.0;
}
BENCHMARK(BM_Mix24Streams10s)->Unit(benchmark::kMillisecond);

}  // namespace
