// Decoding an 800x600 24-bit picture from the image container beside libpng
// decoding the same picture stored as a PNG.
#include "platform/png_replace.h"
#include "platform/yip.h"
#include "tools/writers/yip_writer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A picture like a game background: smooth gradients, flat shapes and a
// little grain, as red, green, blue bytes.
std::vector<uint8_t> BackgroundRgb(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The fixed seed and wrapping unsigned arithmetic give the same grain on every run, so
            // timings and encoded sizes stay comparable.
            seed = seed * 1103515245u + 12345u;
            const int grain = int((seed >> 16) & 3);
            uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            const bool house = x > 200 && x < 420 && y > 260 && y < 480;
            // The sums stay within a byte: at y = 599 red is at most 40 + 149 + 3 = 192, so no
            // gradient wraps round.
            p[0] = uint8_t(house ? 120 + grain : 40 + y * 150 / h + grain);
            p[1] = uint8_t(house ? 80 : 60 + int(40 * std::sin(x / 90.0)) + grain);
            p[2] = uint8_t(house ? 60 : 140 + x * 80 / w);
        }
    return rgb;
}

// Holds one picture in both encodings. The PNG is made first, and the container's frame is built
// from that PNG decoded again, so the steps must keep this order.
struct Pictures {
    std::vector<uint8_t> yip;
    std::vector<uint8_t> png;
    Pictures() {
        const int w = 800, h = 600;
        const std::vector<uint8_t> rgb = BackgroundRgb(w, h);
        hs::EncodePngRgb(w, h, rgb.data(), 3, &png);
        hs::PngPicture pic;
        hs::DecodePngBytes(png, &pic, nullptr);
        std::string error;
        hs::BuildYipContainer(hs::kYipfTag, 24, {hs::FrameFromPngRgb(pic)}, &yip, &error);
    }
};

// Built on the first call and then shared; both benchmarks call it before their loops, which keeps
// the encoding out of the timings.
const Pictures& Shared() {
    static const Pictures p;
    return p;
}

void BM_DecodeContainerFrame(benchmark::State& state) {
    const Pictures& p = Shared();
    // Opened once outside the loop, so only decoding the body of frame 0 is timed.
    hs::YipFile file = hs::OpenYipBytes(p.yip);
    std::vector<uint8_t> planes;
    for (auto _ : state) {
        bool ok = hs::DecodeYipBody(file.bytes.data(), file.bytes.size(), file.layout, 0, planes);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(planes.data());
    }
    state.counters["bytes"] = double(p.yip.size());
}
BENCHMARK(BM_DecodeContainerFrame)->Unit(benchmark::kMillisecond);

void BM_DecodeSamePictureAsPng(benchmark::State& state) {
    const Pictures& p = Shared();
    for (auto _ : state) {
        hs::PngImage img = hs::ReadPngImage(p.png.data(), p.png.size(), false);
        benchmark::DoNotOptimize(img.pixels.data());
    }
    // The encoded size, to set beside the container's, not the size of the decoded pixels.
    state.counters["bytes"] = double(p.png.size());
}
BENCHMARK(BM_DecodeSamePictureAsPng)->Unit(benchmark::kMillisecond);

}  // namespace
