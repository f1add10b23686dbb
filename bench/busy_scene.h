// The scene benchmark's busy frame: a scrolled and zoomed background and six
// masked picture layers in their tones, picture layer 0 fading in over
// picture layer 1 fading out, over a memory device at 800x600. The effects'
// benchmarks add their own drawing to the same frame.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "host/clock.h"
#include "platform/render_device.h"
#include "platform/shell_game.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "scene/effect_anim.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_game.h"

namespace hs::bench {

constexpr int32_t kW = 800, kH = 600;
constexpr int32_t kBgW = 1200, kBgH = 900;
constexpr int32_t kLayerW = 300, kLayerH = 500;
constexpr double kZoom = 1.25;
constexpr uint32_t kNow = 100000;

inline void RandomFill(std::vector<uint8_t>& v, uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto& b : v) b = uint8_t(rng());
}

// Masks with a soft edge: opaque inside, graded at the border, clear outside.
inline void SilhouetteMask(uint8_t* plane, int32_t w, int32_t h) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t d = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            plane[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::min(255, d * 16));
        }
}

// A round glow: opaque at the centre, fading to nothing at the edge.
inline void GlowMask(uint8_t* plane, int32_t w, int32_t h) {
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double d = std::hypot(x - w / 2.0, y - h / 2.0) / (w / 2.0);
            plane[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::clamp(255.0 * (1.0 - d), 0.0, 255.0));
        }
}

// An effect animation of `images` masked `side` x `side` glows of noise from
// `firstSlot` on, looping, each image shown `frameMs`.
inline std::unique_ptr<EffectAnimResource> MakeSparkResource(int32_t firstSlot, int32_t images, int32_t side,
                                                             uint32_t frameMs) {
    auto sparks = std::make_unique<EffectAnimResource>();
    sparks->firstSlot = firstSlot;
    sparks->imageCount = images;
    sparks->header.loops = -1;
    sparks->header.blendMode = kMatBlendMasked;
    sparks->header.frameCount = images;
    for (int32_t k = 0; k < images; ++k) {
        CreateSlotSurface(sparks->firstSlot + k, side, side);
        RandomFill(SlotSurface(sparks->firstSlot + k)->pixels, 10 + uint32_t(k));
        sparks->frames[k].width = side;
        sparks->frames[k].height = side;
        MakeMaskPlane(side, side, sparks->masks[k]);
        GlowMask(sparks->masks[k].plane, side, side);
        sparks->header.frameImage[k] = k;
        sparks->header.frameMs[k] = frameMs;
    }
    return sparks;
}

struct BusyScene {
    FakeClock clock{kNow};
    BusyScene() {
        // The device tells the game above it what it releases; a stand-in hears it.
        static test::RecordingGame game;
        SetShellGame(&game);
        CreateMemoryDevice(kW, kH, PixelLayout::Xrgb8888, 0);
        SetClock(&clock);
        for (int32_t s : {slot::kScreenImage, slot::kPageA, slot::kPageB, slot::kZoomScrolledBackground,
                          slot::kZoomedBackground, slot::kFadeSource})
            CreateSlotSurface(s, kW, kH);
        g_sceneLayers.Reset();
        g_layerAnimations.Reset();
        g_sceneTweens.Reset();
        g_transitionState.Reset();
        CreateSlotSurface(slot::kBackgroundPicture, kBgW, kBgH);
        RandomFill(SlotSurface(slot::kBackgroundPicture)->pixels, 1);
        LayerRecord& bg = Layer(0);
        bg.visible = 1;
        bg.srcRect = Rect{150, 120, 150 + kW, 120 + kH};
        bg.dstRect = Rect{0, 0, kW, kH};
        ZoomBackgroundNow(kZoom, kZoom, 400, 300);
        for (int k = 0; k < kPictureLayerCount; ++k) {
            LayerRecord& l = PictureLayer(k);
            const int32_t base = LayerBaseSlot(k + 1);
            CreateSlotSurface(base, kLayerW, kLayerH);
            RandomFill(SlotSurface(base)->pixels, 10 + uint32_t(k));
            CreateSlotSurface(slot::kLayerWork + k, kLayerW, kLayerH);
            MakeMaskPlane(kLayerW, kLayerH, l.mask);
            SilhouetteMask(l.mask.plane, kLayerW, kLayerH);
            l.visible = 1;
            l.tone = k;  // the colour tones they were loaded in
            l.srcRect = Rect{0, 0, kLayerW, kLayerH};
            const int32_t x = 20 + k * 100;
            l.dstRect = Rect{x, 80, x + kLayerW, 80 + kLayerH};
        }
        // Picture layer 0 fades in over picture layer 1 fading out.
        SetLayerMove(1, 0, 0, 1000, 1, 1000, 0);
        SetLayerMove(2, 0, 0, 1000, -1, 1000, 0);
        CommitLayerTweens(kTweenMove, 0, 0, 0, 0, false, kNow - 500);
    }
    ~BusyScene() {
        SetClock(nullptr);
        g_sceneLayers.Reset();
        g_sceneTweens.Reset();
        ReleaseRenderDevice();
    }
};

}  // namespace hs::bench
