// The output step of a frame: the finished screen image (slot 1) carried to
// the back buffer through the screen quad (or the software scale) and
// presented, or, with the picture unchanged, found unchanged and left as the
// window shows it. Runs with SDL's software renderer unless SDL_RENDER_DRIVER names
// another (e.g. SDL_RENDER_DRIVER=opengl on a machine with a GPU).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "host/renderer.h"
#include "host/window.h"
#include "tests/support/recording_game.h"
#include "platform/display_settings.h"
#include "platform/render_device.h"
#include "platform/screen_geometry.h"
#include "platform/slot_numbers.h"

namespace hs {
namespace {

void PrepareEnvironment() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("SDL_RENDER_DRIVER", "software", 0);
}

void OutputStep(benchmark::State& state) {
    PrepareEnvironment();
    const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
    const bool useCv = state.range(2) != 0;
    const bool changing = state.range(3) != 0;
    DisplaySettings ds;
    ds.KeepAspectRatio = 1;
    ds.UseCV = useCv ? 1 : 0;
    ds.VSync = 0;
    ds.BackBuffer = {1024, 1024};
    SaveDisplaySettings(ds);
    // The device tells the game above it what it releases; a stand-in hears it.
    static test::RecordingGame game;
    SetShellGame(&game);
    SdlWindowSystem().InitVideo();
    std::unique_ptr<HostWindow> owner = SdlWindowSystem().CreateWindow("bench", 0, 0, w, h, false, false, 0);
    HostWindow* window = owner.get();
    if (!window || !CreateWindowedDevice(window, 0)) {
        state.SkipWithError("no renderer");
        return;
    }
    CreateSlotSurface(slot::kFinalScreen, 1024, 1024);
    CreateSlotSurface(slot::kScreenImage, 800, 600);
    CreateScreenGeometry(1, w, h);
    Surface& screen = *SlotSurface(slot::kScreenImage);
    uint32_t frame = 0;
    for (auto _ : state) {
        // One pixel a frame changes the picture: nothing can be skipped as unchanged.
        if (changing) screen.SetPixel(int32_t(frame % 800), int32_t((frame / 800) % 600), frame * 2654435761u);
        ++frame;
        OutputScreenImage();
        benchmark::DoNotOptimize(PresentChangedFrame(window));
    }
    const RenderDeviceReport report = GetRenderDeviceReport();
    state.SetLabel(report.rendererName + (report.accelerated ? " (accelerated)" : " (software)") +
                   (useCv ? ", UseCV" : ", quad") + (changing ? "" : ", unchanged"));
    FreeScreenGeometry();
    ReleaseRenderDevice();
}

BENCHMARK(OutputStep)
    ->Args({800, 600, 0, 1})
    ->Args({1920, 1080, 0, 1})
    ->Args({800, 600, 1, 1})
    ->Args({1920, 1080, 1, 1})
    ->Args({1920, 1080, 0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hs
