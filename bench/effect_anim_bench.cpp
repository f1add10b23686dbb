// One frame of the effect animations and of the captions and ticker at
// 800x600, each over the screen image as the frame driver lays them: an
// animation of 30 masked 256x256 images stepping on the clock, sixteen
// instances of it at once, a full-screen flash at half alpha, and the two
// captions with the ticker running. Beside each, pixman compositing the same
// pictures (OVER through the mask, or at the constant alpha), in one run.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/busy_scene.h"
#include "host/clock.h"
#include "platform/render_device.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "scene/effect_anim.h"
#include "tests/support/fake_clock.h"
#include "text/captions.h"
#include "text/glyph_cache.h"

namespace {

using namespace hs;
using bench::GlowMask;
using bench::RandomFill;

constexpr int32_t kW = 800, kH = 600;
constexpr int32_t kSpark = 256;
constexpr int32_t kImages = 30;
constexpr uint32_t kNow = 100000;
// Frames advance by 15 ms, so an image stays for two or three frames, and the loop of 30 images
// lasts 990 ms, or 66 frames.
constexpr uint32_t kFrameMs = 33;

// The device, the clock and the player are globals, so only one scene may be alive at a time. The
// constructor sets them up in the order device, clock, screen image, player and resources.
struct EffectScene {
    FakeClock clock{kNow};
    EffectScene() {
        CreateMemoryDevice(kW, kH, PixelLayout::Xrgb8888, 0);
        SetClock(&clock);
        CreateSlotSurface(slot::kScreenImage, kW, kH);
        RandomFill(SlotSurface(slot::kScreenImage)->pixels, 1);
        CreateEffectAnimPlayer();
        // Resource 0: 30 masked images; resource 1: one full-screen picture.
        auto sparks = bench::MakeSparkResource(kEffectAnimFirstSlot, kImages, kSpark, kFrameMs);
        // Ownership passes to the player here and sparks is null afterwards, which is why the
        // flash's slot below is worked out from the constants.
        g_effectAnimPlayer->resources[0] = std::move(sparks);
        auto flash = std::make_unique<EffectAnimResource>();
        // The sparks fill the 30 slots from kEffectAnimFirstSlot on, so the flash takes the next
        // one, at offset 30. A change to kImages moves it along.
        flash->firstSlot = kEffectAnimFirstSlot + kImages;
        flash->imageCount = 1;
        flash->header.loops = -1;
        flash->header.frameCount = 1;
        // With the one frame lasting 1000 ms, the fade-in is half done 500 ms after the start,
        // which is the moment the flash benchmark holds.
        flash->header.fadeIn = 1;
        flash->header.frameMs[0] = 1000;
        CreateSlotSurface(flash->firstSlot, kW, kH);
        RandomFill(SlotSurface(flash->firstSlot)->pixels, 2);
        flash->frames[0].width = kW;
        flash->frames[0].height = kH;
        g_effectAnimPlayer->resources[1] = std::move(flash);
    }
    // The global clock is cleared here because it points at the clock member, which is destroyed
    // as soon as this body ends.
    ~EffectScene() {
        DestroyEffectAnimPlayer();
        SetClock(nullptr);
        ReleaseRenderDevice();
    }
    // One frame of the player 15 ms on.
    void Frame() {
        // The clock moves before the drawing, so the first frame is drawn at 100015 and not at the
        // start time itself.
        clock.Advance(15);
        const Rect areas[3] = {Rect{0, 400, 800, 600}, Rect{100, 100, 700, 400}, Rect{0, 380, 180, 600}};
        benchmark::DoNotOptimize(DrawEffectAnims(areas, clock.NowMs()));
    }
};

void OurEffectAnimThirtyMaskedFrames(benchmark::State& state) {
    EffectScene scene;
    // The position centres the image: (800 - 256) / 2 is 272 and (600 - 256) / 2 is 172.
    PlayEffectAnim(0, 0, 272, 172, 0, 0, kNow);
    for (auto _ : state) {
        scene.Frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void OurEffectAnimSixteenInstances(benchmark::State& state) {
    EffectScene scene;
    // Four columns 180 apart and rows 120 apart make the 256-pixel images overlap. Instance 5
    // lands at (180, 120); instance 15 lands at (540, 360) and reaches down to 616, past the
    // screen's 600, so drawing it needs clipping. The step of 7 per instance spreads their phases,
    // as in the pixman version.
    for (int i = 0; i < kEffectAnimInstanceCount; ++i)
        PlayEffectAnim(i, 0, (i % 4) * 180, (i / 4) * 120, uint32_t(i) * 7, 0, kNow);
    for (auto _ : state) {
        scene.Frame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void OurEffectAnimFullScreenFlash(benchmark::State& state) {
    EffectScene scene;
    for (auto _ : state) {
        // Half way through its fade-in, every frame.
        state.PauseTiming();
        // Frame adds 15 ms before drawing, so the start is set 500 ms before that later time. With
        // the clock at 100000 the start is 99515 and the drawing happens at 100015, 500 ms in.
        // Restarting on each pass keeps the alpha constant, and the pause keeps the restart itself
        // out of the figure.
        PlayEffectAnim(0, 1, 0, 0, 0, 0, scene.clock.NowMs() + 15 - 500);
        state.ResumeTiming();
        scene.Frame();
        benchmark::ClobberMemory();
    }
    // Items are whole frames here, not pixels, so the rate reads as frames per second.
    state.SetItemsProcessed(state.iterations());
}

// The image points into the screen vector. The vector is filled in place and never resized, and it
// is freed only after the destructor has released the image.
struct PixmanScreen {
    std::vector<uint8_t> screen = std::vector<uint8_t>(size_t(kW) * kH * 4);
    pixman_image_t* image;
    PixmanScreen() {
        RandomFill(screen, 1);
        image = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(screen.data()), kW * 4);
    }
    ~PixmanScreen() { pixman_image_unref(image); }
};

// Holds the pictures in pixman's form, with the same seeds and the same glow masks as the sparks
// of EffectScene, so both sides blend like data.
struct PixmanSparks {
    std::vector<std::vector<uint8_t>> pixels, masks;
    std::vector<pixman_image_t*> images, maskImages;
    PixmanSparks() {
        for (int32_t k = 0; k < kImages; ++k) {
            // The outer vectors may grow while images already point at earlier buffers. That is
            // sound because growth moves the inner vectors, and a moved vector keeps its heap
            // buffer at the same address.
            pixels.emplace_back(size_t(kSpark) * kSpark * 4);
            RandomFill(pixels.back(), 10 + uint32_t(k));
            masks.emplace_back(size_t(kSpark) * kSpark);
            GlowMask(masks.back().data(), kSpark, kSpark);
            images.push_back(pixman_image_create_bits(PIXMAN_x8r8g8b8, kSpark, kSpark,
                                                      reinterpret_cast<uint32_t*>(pixels.back().data()), kSpark * 4));
            maskImages.push_back(pixman_image_create_bits(PIXMAN_a8, kSpark, kSpark,
                                                          reinterpret_cast<uint32_t*>(masks.back().data()), kSpark));
        }
    }
    ~PixmanSparks() {
        for (auto* i : images) pixman_image_unref(i);
        for (auto* i : maskImages) pixman_image_unref(i);
    }
};

void PixmanEffectAnimThirtyMaskedFrames(benchmark::State& state) {
    PixmanScreen screen;
    PixmanSparks sparks;
    uint32_t t = 0;
    for (auto _ : state) {
        t += 15;
        // Picks the image by elapsed time as a looping animation would: t = 45 gives 45 / 33 = 1,
        // and t = 990 gives 30, which wraps to image 0.
        const size_t k = (t / kFrameMs) % kImages;
        pixman_image_composite32(PIXMAN_OP_OVER, sparks.images[k], sparks.maskImages[k], screen.image, 0, 0, 0, 0,
                                 272, 172, kSpark, kSpark);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void PixmanEffectAnimSixteenInstances(benchmark::State& state) {
    PixmanScreen screen;
    PixmanSparks sparks;
    uint32_t t = 0;
    for (auto _ : state) {
        t += 15;
        for (int i = 0; i < kEffectAnimInstanceCount; ++i) {
            // Each instance runs 7 ms ahead of the one before. At t = 15 instance 0 shows image 0,
            // while instance 15 is at 15 + 105 = 120 ms and shows image 3.
            const size_t k = ((t + uint32_t(i) * 7) / kFrameMs) % kImages;
            pixman_image_composite32(PIXMAN_OP_OVER, sparks.images[k], sparks.maskImages[k], screen.image, 0, 0, 0,
                                     0, (i % 4) * 180, (i / 4) * 120, kSpark, kSpark);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void PixmanEffectAnimFullScreenFlash(benchmark::State& state) {
    PixmanScreen screen;
    std::vector<uint8_t> flash(size_t(kW) * kH * 4);
    RandomFill(flash, 2);
    pixman_image_t* flashImage =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(flash.data()), kW * 4);
    // 0x7F7F is 127 * 257, so the constant alpha is 127 of 255, just under half.
    pixman_color_t half = {0, 0, 0, 0x7F7F};
    pixman_image_t* alpha = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, flashImage, alpha, screen.image, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    pixman_image_unref(alpha);
    pixman_image_unref(flashImage);
}

// The chapter and clock captions shown whole with their cursors, and a
// looping ticker of 40 characters across the screen, once a frame.
void OurCaptionsAndTickerFrame(benchmark::State& state) {
    // Builds its own device and screen image instead of an EffectScene: no effect player is
    // needed, and the captions and the ticker are handed their time steps directly, with no clock
    // set.
    CreateMemoryDevice(kW, kH, PixelLayout::Xrgb8888, 0);
    CreateSlotSurface(slot::kScreenImage, kW, kH);
    RandomFill(SlotSurface(slot::kScreenImage)->pixels, 1);
    g_captions.Reset();
    CreateTicker();
    Caption& chapter = g_captions.captions[kCaptionChapter];
    Caption& clock = g_captions.captions[kCaptionClock];
    SetCaption(chapter, 32, 16, 2011, "Chapter two: the hill where stars burst");
    SetCaption(clock, 482, 48, 2010, ClockCaptionText(13, 5));
    // Past the reveal's delay and its characters, before the fade-out.
    for (int i = 0; i < 300; ++i) {
        DrawCaption(chapter, 15);
        DrawCaption(clock, 15);
    }
    g_captions.ticker.x = 0;
    g_captions.ticker.y = 96;
    StartTicker(std::string(40, 'W'), 12, 24, 15, 0, 3, 0, kW);
    const Rect areas[3] = {Rect{0, 400, 800, 600}, Rect{100, 100, 700, 400}, Rect{0, 380, 180, 600}};
    for (auto _ : state) {
        // A step of 0 keeps the captions at the point reached above, so each iteration draws the
        // same state, while the ticker below does move on by 1.
        DrawCaption(chapter, 0);
        DrawCaption(clock, 0);
        AdvanceTicker(1);
        benchmark::DoNotOptimize(DrawTicker(areas));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    // Captions, ticker, glyph cache and device are all global, so they are torn down here;
    // otherwise they would carry over into whatever benchmark runs next in the process.
    DestroyTicker();
    g_captions.Reset();
    DestroyGlyphCache();
    ReleaseRenderDevice();
}

// Each effect benchmark is registered right before its pixman counterpart, so the two figures
// stand together in the report. The captions and ticker come last, without a counterpart.
BENCHMARK(OurEffectAnimThirtyMaskedFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(PixmanEffectAnimThirtyMaskedFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(OurEffectAnimSixteenInstances)->Unit(benchmark::kMicrosecond);
BENCHMARK(PixmanEffectAnimSixteenInstances)->Unit(benchmark::kMicrosecond);
BENCHMARK(OurEffectAnimFullScreenFlash)->Unit(benchmark::kMicrosecond);
BENCHMARK(PixmanEffectAnimFullScreenFlash)->Unit(benchmark::kMicrosecond);
BENCHMARK(OurCaptionsAndTickerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
