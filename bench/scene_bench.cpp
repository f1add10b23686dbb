// One busy frame of the scene: a scrolled and zoomed background, six masked
// picture layers in their tones and a cross-fade running, composed by
// ComposeScreen at 800x600; beside it pixman doing the same work in the same
// run, step by step:
//   - the background's scroll window scaled by the zoom into the zoomed view
//     (nearest, or with smoothing: our bilinear against pixman's) and the
//     view copied onto the page;
//   - the cross-fade: the page's part under the layers copied to a second
//     page, the old set (every layer but the one fading in) drawn onto the
//     page, the new set (every layer but the one fading out) onto the second
//     page, each layer through its mask; the second page mixed over the page
//     at the fade's constant alpha;
//   - the page copied to the screen image.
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
#include "platform/settings.h"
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

void OurBusyFrame(benchmark::State& state, int32_t smooth) {
    BusyScene scene;
    const int32_t kept = g_settings.values[kUseFilt];
    g_settings.values[kUseFilt] = smooth;
    for (auto _ : state) {
        Layer(0).rebuild = 1;  // the zoom moves every frame
        ComposeScreen(0, 0);
        benchmark::ClobberMemory();
    }
    g_settings.values[kUseFilt] = kept;
    state.SetItemsProcessed(state.iterations());
}

void PixmanBusyFrame(benchmark::State& state, int32_t smooth) {
    const int stride = kW * 4;
    std::vector<uint8_t> bg(size_t(kBgW) * kBgH * 4), zoomed(size_t(stride) * kH), page(size_t(stride) * kH),
        fade(size_t(stride) * kH), screen(size_t(stride) * kH);
    RandomFill(bg, 1);
    auto image = [](std::vector<uint8_t>& bits, int32_t w, int32_t h) {
        return pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, reinterpret_cast<uint32_t*>(bits.data()), w * 4);
    };
    pixman_image_t* bgImage = image(bg, kBgW, kBgH);
    pixman_image_t* zoomedImage = image(zoomed, kW, kH);
    pixman_image_t* pageImage = image(page, kW, kH);
    pixman_image_t* fadeImage = image(fade, kW, kH);
    pixman_image_t* screenImage = image(screen, kW, kH);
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
        layerImages.push_back(image(layers[size_t(k)], kLayerW, kLayerH));
        maskImages.push_back(pixman_image_create_bits(PIXMAN_a8, kLayerW, kLayerH,
                                                      reinterpret_cast<uint32_t*>(masks[size_t(k)].data()),
                                                      maskStride));
    }
    // The background's zoom as a transform of the scroll window.
    pixman_transform_t zoom;
    pixman_transform_init_scale(&zoom, pixman_double_to_fixed(1.0 / kZoom), pixman_double_to_fixed(1.0 / kZoom));
    pixman_transform_translate(&zoom, nullptr, pixman_int_to_fixed(150 + 80), pixman_int_to_fixed(120 + 60));
    pixman_image_set_transform(bgImage, &zoom);
    pixman_image_set_filter(bgImage, smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    // Half way through the fade, as ours: alpha 127 of 255.
    pixman_color_t half = {0, 0, 0, 127 * 257};
    pixman_image_t* crossFade = pixman_image_create_solid_fill(&half);
    // The layers' rectangles together, cut at the page: what both passes touch.
    const int32_t areaX = 20, areaY = 80, areaW = kW - areaX, areaH = kLayerH;
    // Picture layer 0 fades in (the new set alone), layer 1 fades out (the old set alone).
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, bgImage, nullptr, zoomedImage, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_composite32(PIXMAN_OP_SRC, zoomedImage, nullptr, pageImage, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_composite32(PIXMAN_OP_SRC, pageImage, nullptr, fadeImage, areaX, areaY, 0, 0, areaX, areaY,
                                 areaW, areaH);
        for (int k = kPictureLayerCount - 1; k >= 0; --k) {
            const int32_t x = 20 + k * 100;
            if (k != 0)
                pixman_image_composite32(PIXMAN_OP_OVER, layerImages[size_t(k)], maskImages[size_t(k)], pageImage, 0,
                                         0, 0, 0, x, 80, kLayerW, kLayerH);
            if (k != 1)
                pixman_image_composite32(PIXMAN_OP_OVER, layerImages[size_t(k)], maskImages[size_t(k)], fadeImage, 0,
                                         0, 0, 0, x, 80, kLayerW, kLayerH);
        }
        pixman_image_composite32(PIXMAN_OP_OVER, fadeImage, crossFade, pageImage, areaX, areaY, 0, 0, areaX, areaY,
                                 areaW, areaH);
        pixman_image_composite32(PIXMAN_OP_SRC, pageImage, nullptr, screenImage, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    pixman_image_unref(crossFade);
    for (auto* i : layerImages) pixman_image_unref(i);
    for (auto* i : maskImages) pixman_image_unref(i);
    for (auto* i : {bgImage, zoomedImage, pageImage, fadeImage, screenImage}) pixman_image_unref(i);
}

BENCHMARK_CAPTURE(OurBusyFrame, Nearest, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PixmanBusyFrame, Nearest, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OurBusyFrame, Smooth, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PixmanBusyFrame, Bilinear, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
