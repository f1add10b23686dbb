// The scene over a memory device: an install folder whose archives the tests
// fill with small pictures of plain colours, the fixed slots game start-up
// makes, a fake clock, and every scene record at its start-up state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/clock.h"
#include "tests/support/fake_clock.h"
#include "host/random.h"
#include "tools/writers/archive_writer.h"
#include "platform/render_device.h"
#include "platform/slot_numbers.h"
#include "tools/writers/yip_writer.h"
#include "scene/compositor.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/scene_timers.h"
#include "scene/tweens.h"
#include "script/interpreter.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/anm_writer.h"

namespace hs::testing {

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};
inline void PrintTo(const Colour& c, std::ostream* os) {
    *os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

// What the blend routine makes of A towards B at a constant alpha (32-bit pixels).
inline Colour BlendColour(Colour a, Colour b, uint32_t alpha) {
    auto mix = [alpha](uint8_t x, uint8_t y) { return uint8_t((int32_t(x) * 256 + (int32_t(y) - x) * int32_t(alpha)) >> 8); };
    return Colour{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

// A 24-bit frame of one colour (or a colour per pixel from `fn`).
template <typename Fn>
YipSourceFrame PictureFrame(int32_t w, int32_t h, Fn fn, int32_t x = 0, int32_t y = 0, uint32_t key = 0) {
    YipSourceFrame f;
    f.width = w;
    f.height = h;
    f.x = x;
    f.y = y;
    f.keyFlag = key;
    const size_t n = size_t(w) * size_t(h);
    f.planes.resize(n * 3);
    for (int32_t yy = 0; yy < h; ++yy)
        for (int32_t xx = 0; xx < w; ++xx) {
            const Colour c = fn(xx, yy);
            const size_t i = size_t(yy) * size_t(w) + size_t(xx);
            f.planes[i] = c.b;
            f.planes[n + i] = c.g;
            f.planes[2 * n + i] = c.r;
        }
    return f;
}
inline YipSourceFrame SolidFrame(int32_t w, int32_t h, Colour c, int32_t x = 0, int32_t y = 0) {
    return PictureFrame(w, h, [c](int32_t, int32_t) { return c; }, x, y);
}
// An 8-bit mask frame with the value `fn` gives each pixel.
template <typename Fn>
YipSourceFrame MaskFrame(int32_t w, int32_t h, Fn fn) {
    YipSourceFrame f;
    f.width = w;
    f.height = h;
    f.planes.resize(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) f.planes[size_t(y) * size_t(w) + size_t(x)] = fn(x, y);
    f.palette.assign(kYipPaletteSize, 0);
    return f;
}
inline YipSourceFrame FlatMask(int32_t w, int32_t h, uint8_t v) {
    return MaskFrame(w, h, [v](int32_t, int32_t) { return v; });
}

inline std::vector<uint8_t> Picture24(const std::vector<YipSourceFrame>& frames) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(BuildYipContainer(kYipfTag, 24, frames, &out, &error)) << error;
    return out;
}
inline std::vector<uint8_t> Mask8(const std::vector<YipSourceFrame>& frames) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(BuildYipContainer(kYipfTag, 8, frames, &out, &error)) << error;
    return out;
}
inline std::vector<uint8_t> AnmBytes(const std::string& text) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(AnmFromText(text, &out, &error)) << error;
    return out;
}

// A memory device with the slots game start-up makes for the scene.
inline void OpenSceneDevice() {
    ASSERT_EQ(CreateMemoryDevice(800, 600, PixelLayout::Xrgb8888, 0), 1);
    for (int32_t s : {slot::kScreenImage, slot::kPageA, slot::kPageB, slot::kZoomScrolledBackground,
                      slot::kZoomedBackground, slot::kFadeSource})
        ASSERT_EQ(CreateSlotSurface(s, 800, 600), 1);
}

// Every scene record back to its start-up state.
inline void ResetSceneRecords() {
    g_sceneLayers.Reset();
    g_layerAnimations.Reset();
    g_sceneTweens.Reset();
    g_transitionState.Reset();
    g_compositor.Reset();
    g_scriptVariables = ScriptVariables{};
}

class SceneTest : public InstallFolderTest {
protected:
    void SetUp() override {
        InstallFolderTest::SetUp();
        if (HasFatalFailure()) return;
        OpenSceneDevice();
        if (HasFatalFailure()) return;
        ResetSceneRecords();
        SetClock(&clock_);
        clock_.Set(100000);
        SeedRandom(1);
    }
    void TearDown() override {
        SetClock(nullptr);
        ResetSceneRecords();
        ReleaseRenderDevice();
        InstallFolderTest::TearDown();
    }

    // Members collected per archive (a member added again replaces the
    // first), written by Flush().
    void Add(const std::string& archive, const std::string& member, std::vector<uint8_t> bytes) {
        auto& members = archives_[archive];
        for (ArchiveSourceMember& m : members)
            if (m.name == member) {
                m.data = std::move(bytes);
                return;
            }
        members.push_back(ArchiveSourceMember{member, std::move(bytes)});
    }
    void Flush() {
        for (auto& [name, members] : archives_) WriteArc(name, members);
    }
    // A picture-layer picture and its mask in its letter's archive.
    void AddLayerPicture(const std::string& name, const std::vector<YipSourceFrame>& frames, YipSourceFrame mask) {
        const std::string arc = std::string("Chip_") + name[0] + ".arc";
        Add(arc, name + ".yip", Picture24(frames));
        Add(arc, name + ".msk", Mask8({std::move(mask)}));
    }
    void AddBackground(const std::string& name, const std::vector<YipSourceFrame>& frames) {
        Add("CHIP.ARC", name + ".yip", Picture24(frames));
    }

    Colour At(int32_t slotNo, int32_t x, int32_t y) {
        const Surface* s = SlotSurface(slotNo);
        EXPECT_TRUE(s != nullptr);
        if (!s) return {};
        const uint32_t p = s->GetPixel(x, y);
        return Colour{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    }
    Colour Back(int32_t x, int32_t y) { return At(g_transitionState.backPage, x, y); }
    void Fill(int32_t slotNo, Colour c) { FillSlot(slotNo, uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16); }

    FakeClock clock_;

private:
    std::map<std::string, std::vector<ArchiveSourceMember>> archives_;
};

}  // namespace hs::testing
