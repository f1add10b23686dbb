// The real program path under SDL's dummy drivers: start on the demo data
// with the real host, run frames of START, close by a system quit, settings
// written.
#include "app/program.h"
#include "host/window.h"
#include "platform/app.h"
#include "platform/settings.h"
#include "platform/settings_key.h"
#include "script/frame_tick.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "tests/support/recording_game.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace hs;
namespace fs = std::filesystem;

namespace {

// The program as main runs it; after five frames a player's change of the
// text speed, then a quit as SIGTERM brings it.
class FramesThenQuit : public Program {
public:
    int frames = 0;
    uint32_t scriptPcAfterFrames = 0;
    uint8_t lastOpcode = 0;
    void TickFrame(uint32_t elapsed, uint32_t now) override {
        Program::TickFrame(elapsed, now);
        if (++frames == 5) {
            g_settings.values[kMsgSpeed] = 7;
            scriptPcAfterFrames = g_scriptState.pc;
            lastOpcode = g_interpreter.lastOpcode;
            HostPostSystemQuit();
        }
    }
};

TEST(ProgramSmoke, RunsTheDemoHeadlessAndSavesTheSettingsOnQuit) {
    hs::testing::TempHome home;
    ASSERT_TRUE(home.Install(hs::testing::DemoDataDir()));
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");  // no start-up dialog
    unsetenv("WAYLAND_DISPLAY");

    ResetShellState();
    FramesThenQuit program;
    {
        test::ScopedShellGame scoped(program);
        InstallRealHost();
        EXPECT_EQ(WinMain("", program), 0);
    }
    EXPECT_EQ(program.frames, 5);
    EXPECT_EQ(MainWindow(), nullptr);
    // START ran: instructions were taken from it.
    EXPECT_GT(program.scriptPcAfterFrames, 0u);
    EXPECT_NE(program.lastOpcode, 0);

    std::ifstream in(SettingsKey::FilePath(kSettingsSubkey));
    std::stringstream text;
    text << in.rdbuf();
    // Written at the close: the value the player changed during the game.
    EXPECT_NE(text.str().find("\"MsgSpeed\"=hex:07,00,00,00"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"InstallDir\""), std::string::npos);  // kept
    EXPECT_TRUE(fs::is_directory(home.DataDir() + "/Yolvane/HOLLOW\xE2\x80\xA0SIGNAL"));
    EXPECT_GT(g_frameTick.PlayTimeTotal, 0u);
}

}  // namespace
