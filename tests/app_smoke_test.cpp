// The real program path under the dummy video driver: start on the demo
// data, run frames of START, close by a system quit, settings written.
#include "platform/app.h"
#include "platform/settings.h"
#include "platform/settings_key.h"
#include "script/frame_tick.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace hs;
namespace fs = std::filesystem;

namespace {

class FramesThenQuit : public ShellServices {
public:
    int frames = 0;
    void TickFrame(uint32_t elapsed, uint32_t now) override {
        ShellServices::TickFrame(elapsed, now);
        if (++frames == 5) HostPostSystemQuit();  // as SIGTERM arrives
    }
};

TEST(ProgramSmoke, RunsTheDemoHeadlessAndSavesTheSettingsOnQuit) {
    fs::path demo = fs::path(HS_HSTOOL).parent_path() / "demo-data";
    if (!fs::exists(demo / "KEL.ARC")) GTEST_SKIP() << "demo data not built";
    fs::path dir = fs::temp_directory_path() / ("hs_smoke_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "run");
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");  // no start-up dialog
    unsetenv("WAYLAND_DISPLAY");
    std::string cmd = "XDG_CONFIG_HOME='" + (dir / "config").string() + "' '" HS_HSTOOL "' install --data '" +
                      demo.string() + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    ResetShellState();
    FramesThenQuit services;
    EXPECT_EQ(WinMain("", services), 0);
    EXPECT_EQ(services.frames, 5);
    EXPECT_EQ(g_mainWindow, nullptr);

    std::ifstream in(SettingsKey::FilePath(kSettingsSubkey));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\"WndPos\"=hex:"), std::string::npos);  // written at the close
    EXPECT_NE(text.str().find("\"InstallDir\""), std::string::npos);    // kept
    EXPECT_TRUE(fs::is_directory(dir / "data" / "Yolvane" / "HOLLOW\xE2\x80\xA0SIGNAL"));
    EXPECT_GT(PlayTimeTotal, 0u);
    fs::remove_all(dir);
}

}  // namespace
