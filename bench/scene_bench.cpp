// One busy frame of the scene: a scrolled and zoomed background, six masked
// picture layers in their tones and a cross-fade running, composed by
// ComposeScreen at 800x600; beside it pixman compositing the same stack (the
// background scaled, one OVER per layer through its mask, the cross-fade as
// one OVER at constant alpha, the copy to the screen image), in one run.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/busy_scene.h"
#include "host/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_game.h"
#include "platform/render_device.h"
#include "platform/shell_game.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "scene/compositor.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/tweens.h"

namespace {

using namespace hs;
using namespace hs::bench;

void OurBusyFrame(benchmark::State& state) {
    BusyScene scene;
    for (auto _ : state) {
        Layer(0).rebuild = 1;  // the zoom moves every frame
        ComposeScreen(0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void PixmanBusyFrame(benchmark::State& state) {
    const int stride = kW * 4;
    std::vector<uint8_t> bg(size_t(kBgW) * kBgH * 4), page(size_t(stride) * kH), fade(size_t(stride) * kH),
        screen(size_t(stride) * kH);
    RandomFill(bg, 1);
    pixman_image_t* bgImage = pixman_image_create_bits(PIXMAN_x8r8g8b8, kBgW, kBgH,
                                                       reinterpret_cast<uint32_t*>(bg.data()), kBgW * 4);
    pixman_image_t* pageImage =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(page.data()), stride);
    pixman_image_t* fadeImage =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(fade.data()), stride);
    pixman_image_t* screenImage =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(screen.data()), stride);
    std::vector<std::vector<uint8_t>> layers(kPictureLayerCount), masks(kPictureLayerCount);
    std::vector<pixman_image_t*> layerImages, maskImages;
    for (int k = 0; k < kPictureLayerCount; ++k) {
        layers[size_t(k)].resize(size_t(kLayerW) * kLayerH * 4);
        RandomFill(layers[size_t(k)], 10 + uint32_t(k));
        const int32_t maskStride = (kLayerW + 3) & ~3;
        masks[size_t(k)].resize(size_t(maskStride) * kLayerH);
        std::vector<uint8_t> plane(size_t(kLayerW) * kLayerH);
        SilhouetteMask(plane.data(), kLayerW, kLayerH);
        for (int32_t y = 0; y < kLayerH; ++y)
            std::copy_n(&plane[size_t(y) * kLayerW], kLayerW, &masks[size_t(k)][size_t(y) * maskStride]);
        layerImages.push_back(pixman_image_create_bits(PIXMAN_x8r8g8b8, kLayerW, kLayerH,
                                                       reinterpret_cast<uint32_t*>(layers[size_t(k)].data()),
                                                       kLayerW * 4));
        maskImages.push_back(pixman_image_create_bits(PIXMAN_a8, kLayerW, kLayerH,
                                                      reinterpret_cast<uint32_t*>(masks[size_t(k)].data()),
                                                      maskStride));
    }
    // The background's zoom as a transform of the scroll window.
    pixman_transform_t zoom;
    pixman_transform_init_scale(&zoom, pixman_double_to_fixed(1.0 / kZoom), pixman_double_to_fixed(1.0 / kZoom));
    pixman_transform_translate(&zoom, nullptr, pixman_int_to_fixed(150 + 80), pixman_int_to_fixed(120 + 60));
    pixman_image_set_transform(bgImage, &zoom);
    pixman_image_set_filter(bgImage, PIXMAN_FILTER_NEAREST, nullptr, 0);  // as UseFilt 0
    pixman_color_t half = {0, 0, 0, 0x7F7F};
    pixman_image_t* crossFade = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, bgImage, nullptr, pageImage, 0, 0, 0, 0, 0, 0, kW, kH);
        for (int k = kPictureLayerCount - 1; k >= 0; --k) {
            const int32_t x = 20 + k * 100;
            pixman_image_composite32(PIXMAN_OP_OVER, layerImages[size_t(k)], maskImages[size_t(k)], pageImage, 0, 0,
                                     0, 0, x, 80, kLayerW, kLayerH);
        }
        pixman_image_composite32(PIXMAN_OP_OVER, fadeImage, crossFade, pageImage, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_composite32(PIXMAN_OP_SRC, pageImage, nullptr, screenImage, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    pixman_image_unref(crossFade);
    for (auto* i : layerImages) pixman_image_unref(i);
    for (auto* i : maskImages) pixman_image_unref(i);
    pixman_image_unref(bgImage);
    pixman_image_unref(pageImage);
    pixman_image_unref(fadeImage);
    pixman_image_unref(screenImage);
}

BENCHMARK(OurBusyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(PixmanBusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
