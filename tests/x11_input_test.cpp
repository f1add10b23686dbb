// The built program under a private X server, driven by real input events
// (xdotool through the XTEST extension): what the desktop delivers reaches
// the routing and, through it, the script.
#include "host/paths.h"
#include "tests/support/temp_home.h"
#include "tools/writers/script_asm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hs::testing {
namespace {

using namespace std::chrono_literals;

// `ownGroup`: the child leads a process group of its own, so that what it
// forks (the desktop's message box runs in a child process) ends with it.
pid_t Spawn(const std::vector<std::string>& args, int outFd = -1, const std::string& errFile = "/dev/null",
            bool ownGroup = false) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 5);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// One X server of our own and the game on it, ended with the test.
class XSession {
public:
    XSession() {
        int fds[2];
        if (pipe(fds) != 0) return;
        server_ = Spawn({"Xvfb", "-displayfd", "5", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (server_ > 0 && !number.empty()) display_ = ":" + number;
    }
    ~XSession() {
        const pid_t group = game_;
        End(game_);
        if (group > 0) kill(-group, SIGKILL);
        End(server_);
    }
    const std::string& display() const { return display_; }

    // Starts the program with the settings of `home`; the start-up dialog
    // stays off and the window is 800 x 600.
    bool StartGame(const TempHome& home) {
        std::filesystem::create_directories(home.ConfigDir() + "/Yolvane");
        std::ofstream reg(home.ConfigDir() + "/Yolvane/HOLLOWSIGNAL_Disp.reg", std::ios::binary);
        reg << "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_CURRENT_USER\\software\\Yolvane\\HOLLOWSIGNAL_Disp]\r\n";
        const std::pair<const char*, int> values[] = {
            {"Adapter", 0},          {"DisplayMode_Window", 0},    {"Size_Full.Width", 1024},
            {"Size_Full.Height", 768}, {"Size_Window.Width", 800},   {"Size_Window.Height", 600},
            {"FullScreen", 0},       {"BackBuffer.Width", 1024},   {"BackBuffer.Height", 1024},
            {"KeepAspectRatio", 0},  {"VSync", 0},                 {"UnDivideTexture", 0},
            {"DisableDialog", 1},    {"UseCV", 0},                 {"JoyPad", 0},
        };
        char line[96];
        for (const auto& [name, value] : values) {
            std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\r\n", name, value);
            reg << line;
        }
        reg.close();
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        log_ = home.str() + "/game.log";
        game_ = Spawn({HS_PROGRAM}, -1, log_, true);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (game_ <= 0) return false;
        for (int i = 0; i < 100 && window_.empty(); ++i) {
            window_ = Output("xdotool search --sync --onlyvisible --pid " + std::to_string(game_) + " | head -n 1");
            if (window_.empty()) std::this_thread::sleep_for(100ms);
        }
        return !window_.empty();
    }

    // xdotool on our display, aimed at the game's window.
    bool Xdo(const std::string& args) {
        return std::system(("DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
    }
    // A window just mapped may not take the focus yet on a loaded machine.
    bool Focus() {
        for (int i = 0; i < 50; ++i) {
            if (Xdo("windowfocus --sync " + window_)) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    bool Click(int x, int y, int button = 1) {
        return Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) +
                   " click " + std::to_string(button));
    }

    // A message box of the game: shown on the desktop (a second visible
    // window) or, where none can show, written to its error output.
    bool MessageBoxShows() {
        std::ifstream in(log_);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty()) return true;
        const std::string list = Output("xdotool search --onlyvisible --name .");
        return list.find('\n') != std::string::npos;
    }
    std::string Log() {
        std::ifstream in(log_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    bool WaitForMessageBox(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (MessageBoxShows()) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    bool GameRuns() {
        int status = 0;
        return game_ > 0 && waitpid(game_, &status, WNOHANG) == 0;
    }

private:
    std::string Output(const std::string& command) {
        std::string out;
        if (FILE* p = popen(("DISPLAY=" + display_ + " " + command + " 2>/dev/null").c_str(), "r")) {
            char buf[128];
            while (std::fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    static void End(pid_t& pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 40; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(50ms);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    pid_t server_ = -1;
    pid_t game_ = -1;
    std::string display_;
    std::string window_;
    std::string log_ = "/dev/null";
};

// The demo's data with `scripts` (base name, assembler source) laid loose
// beside it, installed for `home`.
bool InstallWithScripts(TempHome& home, const TempDir& data,
                        const std::vector<std::pair<std::string, std::string>>& scripts) {
    for (const auto& e : std::filesystem::directory_iterator(DemoDataDir()))
        std::filesystem::create_symlink(e.path(), std::filesystem::path(data.str()) / e.path().filename());
    for (const auto& [base, source] : scripts) {
        std::vector<uint8_t> ysc;
        std::string error;
        if (!AssembleScriptFile(source, ysc, &error)) {
            ADD_FAILURE() << base << ": " << error;
            return false;
        }
        if (!WriteFileAtomic(data.Path(base + ".ysc"), ysc.data(), ysc.size())) return false;
    }
    return home.Install(data.str());
}

TEST(X11Input, TheHeldCtrlKeyOfTheDesktopReachesTheScript) {
    TempHome home;
    TempDir data{"hs_x11_data"};
    // Once the script sees the skip key held (variable 998) it runs past its
    // end, and the program says so in a message box.
    ASSERT_TRUE(InstallWithScripts(home, data,
                                   {{"START",
                                     "top:\n"
                                     "    GetSystemState\n"
                                     "    If v998 == 0 else held\n"
                                     "    Yield\n"
                                     "    Jump top\n"
                                     "held:\n"
                                     "    Yield\n"}}));
    XSession x;
    ASSERT_FALSE(x.display().empty()) << "no X server";
    ASSERT_TRUE(x.StartGame(home)) << "no game window";
    ASSERT_TRUE(x.Focus());
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(x.GameRuns()) << "nothing held yet";
    EXPECT_FALSE(x.MessageBoxShows()) << "nothing held yet: " << x.Log();
    ASSERT_TRUE(x.Xdo("keydown Control_L"));
    EXPECT_TRUE(x.WaitForMessageBox(40s)) << "the script never saw the key";
    x.Xdo("keyup Control_L");
}

TEST(X11Input, ClicksAdvanceTheMessagesAndPickTheChoiceUnderThePointer) {
    TempHome home;
    TempDir data{"hs_x11_data"};
    // Only the second way runs past the script's end, and the program says
    // so in a message box; the first way stays.
    ASSERT_TRUE(InstallWithScripts(home, data,
                                   {{"START",
                                     "    ShowMessage 1, 0, 0, \"一つ目の文です。%K\"\n"
                                     "    ShowMessage 2, 0, 0, \"二つ目の文です。%K\"\n"
                                     "    ShowChoices {1, \"こちら\", 1, set 1, v60, 0, 1} {2, \"あちら\", 1, set 1, v60, 0, 2}\n"
                                     "    If v60 == 1 else away\n"
                                     "stay:\n"
                                     "    Yield\n"
                                     "    Jump stay\n"
                                     "away:\n"
                                     "    Yield\n"}}));
    XSession x;
    ASSERT_FALSE(x.display().empty()) << "no X server";
    ASSERT_TRUE(x.StartGame(home)) << "no game window";
    ASSERT_TRUE(x.Focus());
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(x.MessageBoxShows()) << "nothing clicked yet: " << x.Log();
    // Each message: a click completes it, the next lets it go. Clicks on the
    // text, away from the window's buttons and from where the choices stand.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(x.Click(400, 450));
        std::this_thread::sleep_for(400ms);
    }
    std::this_thread::sleep_for(1s);  // the choices fade in, the pointer glides onto the first
    EXPECT_TRUE(x.GameRuns());
    EXPECT_FALSE(x.MessageBoxShows()) << "a click beside the choices picks none: " << x.Log();
    // The second of two choices stands at rows 230..275.
    ASSERT_TRUE(x.Click(400, 253));
    EXPECT_TRUE(x.WaitForMessageBox(40s)) << "the click never picked the second way";
}

}  // namespace
}  // namespace hs::testing
