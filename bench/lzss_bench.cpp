// DecodeLzss beside zlib's inflate on the same picture-like bytes, each packed
// by its own coder. Throughput is counted in unpacked bytes per second.
#include "platform/lzss.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A 1024x1024 32-bit picture: a sky gradient, flat shapes with hard edges,
// a noisy grass band and an untouched alpha byte, the way the game's
// background and character pictures look once unpacked. `grain` adds the
// small pixel noise of a scanned or painted picture to a third of the pixels.
Bytes MakePicture(bool grain) {
    const int w = 1024, h = 1024;
    Bytes px(size_t(w) * h * 4);
    std::mt19937 rng(1234);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            int b = 200 - y / 8, g = 120 + y / 10, r = 60 + x / 16;
            if ((x - 400) * (x - 400) + (y - 500) * (y - 500) < 200 * 200) { b = 40; g = 90; r = 200; }
            if (x > 700 && x < 900 && y > 100 && y < 800) { b = 230; g = 230; r = 235; }
            if (y > 850) {  // grass: noisy texture
                int n = int(rng() % 24);
                b = 30 + n; g = 110 + n; r = 40 + n / 2;
            }
            if (grain && rng() % 3 == 0) {
                int n = int(rng() % 5) - 2;
                b += n; g += n; r += n;
            }
            p[0] = uint8_t(b);
            p[1] = uint8_t(g);
            p[2] = uint8_t(r);
            p[3] = 255;
        }
    }
    return px;
}

struct Data {
    Bytes raw, lzss, deflated;
    explicit Data(bool grain) {
        raw = MakePicture(grain);
        lzss = hs::EncodeLzss(raw.data(), raw.size());
        uLongf len = compressBound(uLong(raw.size()));
        deflated.resize(len);
        if (compress2(deflated.data(), &len, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
            std::abort();
        deflated.resize(len);
    }
};

// range(0): 0 = clean drawing, 1 = with grain.
const Data& TheData(int64_t kind) {
    static const Data clean(false), grainy(true);
    return kind ? grainy : clean;
}

void BM_DecodeLzss(benchmark::State& state) {
    const Data& d = TheData(state.range(0));
    Bytes out(d.raw.size());
    for (auto _ : state) {
        ptrdiff_t n = hs::DecodeLzss(d.lzss.data(), d.lzss.size(), out.data(), out.size());
        if (n != ptrdiff_t(out.size())) state.SkipWithError("DecodeLzss failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.raw.size()));
    state.counters["packed_bytes"] = double(d.lzss.size());
}

void BM_Inflate(benchmark::State& state) {
    const Data& d = TheData(state.range(0));
    Bytes out(d.raw.size());
    for (auto _ : state) {
        uLongf len = uLongf(out.size());
        if (uncompress(out.data(), &len, d.deflated.data(), uLong(d.deflated.size())) != Z_OK ||
            len != out.size())
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.raw.size()));
    state.counters["packed_bytes"] = double(d.deflated.size());
}

// The save thumbnail is packed in the main thread while saving.
void BM_EncodeLzssThumbnail(benchmark::State& state) {
    const Data& d = TheData(1);
    Bytes thumb(d.raw.begin(), d.raw.begin() + 22500);
    for (auto _ : state) benchmark::DoNotOptimize(hs::EncodeLzss(thumb.data(), thumb.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(thumb.size()));
}

BENCHMARK(BM_DecodeLzss)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLzssThumbnail)->Unit(benchmark::kMicrosecond);

}  // namespace
