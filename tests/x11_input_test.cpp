// The built program under a private X server, driven by real input events
// (xdotool through the XTEST extension): what the desktop delivers reaches
// the routing and, through it, the script. Each step waits for what the
// window shows (read back from the X server) or for the message box the
// program opens, never for a span of time: the program may run slowly.
#include "host/bytes.h"
#include "host/paths.h"
#include "resources/names.h"
#include "tests/support/stuck_pipe.h"
#include "tests/support/temp_home.h"
#include "tools/writers/script_asm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hs::testing {
namespace {

using namespace std::chrono_literals;

// How long any one thing the game should show may take: generous, for the
// sanitizer build on a machine busy with other work.
constexpr std::chrono::seconds kPatience{120};

// `ownGroup`: the child leads a process group of its own, so that what it
// forks (the desktop's message box runs in a child process) ends with it.
pid_t Spawn(const std::vector<std::string>& args, int outFd = -1, const std::string& errFile = "/dev/null",
            bool ownGroup = false, char* const* environment = environ) {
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
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environment) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// What the game's window showed at one moment, 0xRRGGBB per pixel.
struct WindowPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0;
        return pixels[size_t(y) * size_t(width) + size_t(x)];
    }
    // Whether the rectangle shows the same in both pictures.
    bool SameAs(const WindowPicture& other, int x0, int y0, int x1, int y1) const {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (At(x, y) != other.At(x, y)) return false;
        return true;
    }
    // The mean colour of a small area, as r, g, b.
    std::array<int, 3> Mean(int x0, int y0, int x1, int y1) const {
        long sum[3] = {}, n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n)
                for (int c = 0; c < 3; ++c) sum[c] += (At(x, y) >> (16 - 8 * c)) & 0xFF;
        if (n == 0) return {0, 0, 0};
        return {int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
    }
};

int Distance(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}
int Brightness(const std::array<int, 3>& a) { return a[0] + a[1] + a[2]; }

// A failed read of a window that is going away is no reason to end the test.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The game's screen.
constexpr int kScreenWidth = 800, kScreenHeight = 600;

// One X server of our own and the game on it, ended with the test.
class XSession {
public:
    XSession() {
        int fds[2];
        if (pipe(fds) != 0) return;
        // -noreset: a server resetting after its last client left (the
        // test's own reads come and go) may refuse a client connecting then.
        server_ = Spawn({"Xvfb", "-displayfd", "5", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}, fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (server_ > 0 && !number.empty()) display_ = ":" + number;
        if (!display_.empty() && !TakesConnections()) display_.clear();
    }
    ~XSession() {
        if (x_) XCloseDisplay(x_);
        EndGame();
        End(server_);
    }
    const std::string& display() const { return display_; }
    const std::string& window() const { return window_; }
    pid_t game() const { return game_; }

    // Starts the program with the settings of `home`; the start-up dialog
    // stays off and the window is 800 x 600, or the size given (pictures
    // and clicks are then scaled to the game's 800 x 600). Without
    // `displaySettings` the display settings' file is left as the test
    // laid it (the start-up dialog may then show: it is the program's
    // first window).
    bool StartGame(const TempHome& home, int windowWidth = kScreenWidth, int windowHeight = kScreenHeight,
                   bool displaySettings = true) {
        windowWidth_ = windowWidth;
        windowHeight_ = windowHeight;
        if (displaySettings) WriteDisplaySettings(home, windowWidth, windowHeight);
        setenv("DISPLAY", display_.c_str(), 1);
        return Launch(home);
    }
    // The display settings' file as the start-up dialog leaves it, off
    // next time, with the window's size.
    static void WriteDisplaySettings(const TempHome& home, int windowWidth, int windowHeight) {
        std::filesystem::create_directories(home.ConfigDir() + "/Yolvane");
        std::ofstream reg(home.ConfigDir() + "/Yolvane/HOLLOWSIGNAL_Disp.reg", std::ios::binary);
        reg << "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_CURRENT_USER\\software\\Yolvane\\HOLLOWSIGNAL_Disp]\r\n";
        const std::pair<const char*, int> values[] = {
            {"Adapter", 0},          {"DisplayMode_Window", 0},    {"Size_Full.Width", 1024},
            {"Size_Full.Height", 768}, {"Size_Window.Width", windowWidth}, {"Size_Window.Height", windowHeight},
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
    }
    // The program started on the server; whether a window of it shows.
    bool Launch(const TempHome& home) {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        log_ = home.str() + "/game.log";
        // A program was now and then refused its first connection to a
        // server that took ours a moment before: the server was resetting
        // after our connection left, which -noreset stops. Should the
        // desktop still refuse it (it then says it found no display), that
        // is not the game's doing: such a start is made again, and the
        // test's message counts them.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0) {
                EndGame();
                ++refusedStarts_;
                if (!TakesConnections()) break;
            }
            game_ = Spawn({HS_PROGRAM}, -1, log_, true);
            if (game_ <= 0) break;
            // A slow start (a loaded machine, the sanitizers) takes its time;
            // a program that ended will not show a window.
            const auto end = std::chrono::steady_clock::now() + kPatience;
            while (!FindWindow() && GameRuns() && !FoundNoDisplay() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(200ms);
            if (!window_.empty() || !FoundNoDisplay()) break;
        }
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        return !window_.empty();
    }
    // The game and whatever it started (a message box's helper) end.
    void EndGame() {
        const pid_t group = game_;
        End(game_);
        if (group > 0) kill(-group, SIGKILL);
    }
    // The program's log says the desktop refused it its display.
    bool FoundNoDisplay() { return Log().find("video: ") != std::string::npos; }
    // Whether the server answers a connection of ours, within a deadline.
    bool TakesConnections() {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            if (Display* d = XOpenDisplay(display_.c_str())) {
                XCloseDisplay(d);
                return true;
            }
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    // The game's visible window. The renderer may make the window anew once
    // at start-up (another X window): a window that went is looked for again.
    bool FindWindow() {
        window_ = Output("xdotool search --onlyvisible --pid " + std::to_string(game_) + " | tail -n 1");
        return !window_.empty();
    }

    // xdotool on our display, aimed at the game's window.
    bool Xdo(const std::string& args) {
        return std::system(("DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
    }
    // What the desktop says of the game's windows and the focus, for a test
    // that failed to give the focus.
    std::string Windows() {
        return "window " + window_ + "; the game's windows: [" +
               Output("xdotool search --pid " + std::to_string(game_) + " 2>&1 | tr '\\n' ' '") +
               "]; visible: [" + Output("xdotool search --onlyvisible --pid " + std::to_string(game_) + " 2>&1 | tr '\\n' ' '") +
               "]; focus: " + Output("xdotool getwindowfocus 2>&1") + "; focusing: " +
               Output("timeout 5 xdotool windowfocus " + window_ + " 2>&1; echo $?");
    }
    // Where each of the game's threads stands, for a game that shows no
    // window in time: stuck, or only slow.
    std::string Stacks() {
        if (!GameRuns()) return "";
        return Output("timeout 60 gdb -p " + std::to_string(game_) +
                      " -batch -ex 'thread apply all bt 12' 2>&1 | grep -E '^(Thread|#)' | head -120");
    }
    // A window just mapped may not take the focus yet on a loaded machine.
    bool Focus() {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            if (Xdo("windowfocus --sync " + window_)) return true;
            std::this_thread::sleep_for(200ms);
            FindWindow();
        }
        return false;
    }
    bool Click(int x, int y, int button = 1) {
        return Xdo("mousemove --window " + window_ + " " + InWindow(x, y) + " click " + std::to_string(button));
    }
    // A warp of the pointer, as a remote desktop or a tablet does it: no
    // device moves, the pointer is just elsewhere.
    bool MoveTo(int x, int y) { return Xdo("mousemove --window " + window_ + " " + InWindow(x, y)); }
    bool Key(const std::string& name) { return Xdo("key --window " + window_ + " " + name); }

    // What the game's window shows now; false while it cannot be read.
    bool Picture(WindowPicture& out) {
        if (!x_) {
            XSetErrorHandler(IgnoreXError);
            x_ = XOpenDisplay(display_.c_str());
            if (!x_) return false;
        }
        const Window window = Window(std::strtoul(window_.c_str(), nullptr, 10));
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x_, window, &attributes) || attributes.map_state != IsViewable) {
            FindWindow();
            return false;
        }
        XImage* image = XGetImage(x_, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                  AllPlanes, ZPixmap);
        if (!image) return false;
        if (attributes.width != kScreenWidth || attributes.height != kScreenHeight) {
            WindowPicture shown;
            if (!Read(image, attributes, shown)) return false;
            // A scaled window is read at the game's own size, nearest pixel.
            out.width = kScreenWidth;
            out.height = kScreenHeight;
            out.pixels.resize(size_t(out.width) * size_t(out.height));
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x)
                    out.pixels[size_t(y) * size_t(out.width) + size_t(x)] =
                        shown.At(x * shown.width / kScreenWidth, y * shown.height / kScreenHeight);
            return true;
        }
        return Read(image, attributes, out);
    }
    // The X image into `out`; the image is freed.
    static bool Read(XImage* image, const XWindowAttributes& attributes, WindowPicture& out) {
        out.width = attributes.width;
        out.height = attributes.height;
        out.pixels.resize(size_t(out.width) * size_t(out.height));
        if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
            image->green_mask == 0xFF00 && image->blue_mask == 0xFF) {
            // The usual layout: whole rows at once (the test reads the window
            // many times while the game runs, and must not slow it).
            for (int y = 0; y < out.height; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(image->data + size_t(y) * size_t(image->bytes_per_line));
                for (int x = 0; x < out.width; ++x) out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = row[x] & 0xFFFFFF;
            }
            XDestroyImage(image);
            return true;
        }
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                auto channel = [&](unsigned long mask) {
                    int shift = 0;
                    while (mask && !(mask & 1)) mask >>= 1, ++shift;
                    return uint32_t(mask ? ((p >> shift) & mask) * 255 / mask : 0);
                };
                out.pixels[size_t(y) * size_t(out.width) + size_t(x)] =
                    channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
            }
        XDestroyImage(image);
        return true;
    }

    // Waits until the window shows what `shows` looks for; the last picture
    // read stays in `last`.
    bool WaitForPicture(const std::function<bool(const WindowPicture&)>& shows, WindowPicture* last = nullptr,
                        std::chrono::milliseconds patience = kPatience) {
        const auto end = std::chrono::steady_clock::now() + patience;
        WindowPicture picture;
        for (int round = 0;; ++round) {
            if (Picture(picture) && shows(picture)) {
                if (last) *last = picture;
                return true;
            }
            // The game has stopped to say something.
            if (round % 10 == 9 && MessageBoxShows()) break;
            if (std::chrono::steady_clock::now() >= end) break;
            std::this_thread::sleep_for(100ms);
        }
        if (last) *last = picture;
        return false;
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
    bool WaitForMessageBox() {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            if (MessageBoxShows()) return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }
    std::string ServerState() {
        int status = 0;
        const bool runs = server_ > 0 && waitpid(server_, &status, WNOHANG) == 0;
        std::string out = std::to_string(refusedStarts_) + " start(s) refused the display; server " + display_ +
                          (runs ? " runs" : " ended");
        Display* d = XOpenDisplay(display_.c_str());
        out += d ? ", takes a connection" : ", refuses a connection";
        if (d) XCloseDisplay(d);
        const std::string number = display_.substr(1), lock = "/tmp/.X" + number + "-lock";
        out += "; " + Output("ls -la /tmp/.X11-unix/X" + number + " " + lock + "; cat " + lock + "; echo server pid " +
                             std::to_string(server_) + "; date +%T.%N");
        return out;
    }
    bool GameRuns() {
        int status = 0;
        return game_ > 0 && waitpid(game_, &status, WNOHANG) == 0;
    }

    // The desktop's close of the window (the title bar's close button): the
    // window manager's delete request, which a program may answer as it will.
    bool CloseWindow() {
        WindowPicture ignored;
        if (!x_ && !Picture(ignored)) return false;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = Window(std::strtoul(window_.c_str(), nullptr, 10));
        e.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        const bool sent = XSendEvent(x_, e.xclient.window, False, NoEventMask, &e) != 0;
        XFlush(x_);
        return sent;
    }
    // The visible window of process `pid` (the last made), or empty.
    std::string VisibleWindowOf(pid_t pid) {
        return Output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " | tail -n 1");
    }
    // The windows the desktop shows, the game's and any other.
    int VisibleWindows() {
        const std::string list = Output("xdotool search --onlyvisible --name .");
        return list.empty() ? 0 : int(std::count(list.begin(), list.end(), '\n')) + 1;
    }
    // The quit the system sends (a logout, `kill`): SIGTERM to the game alone.
    bool Terminate() { return game_ > 0 && kill(game_, SIGTERM) == 0; }
    // Waits up to `patience` for the program to end; its exit status then.
    bool WaitForEnd(int& status, std::chrono::milliseconds patience = kPatience) {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (game_ > 0) {
            const pid_t ended = waitpid(game_, &status, WNOHANG);
            if (ended == game_ || (ended < 0 && errno == ECHILD)) {
                game_ = -1;
                // The next game's window is another one.
                window_.clear();
                return true;
            }
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    // A signal to the game alone, as `kill` sends it.
    bool SignalGame(int signal) { return game_ > 0 && kill(game_, signal) == 0; }
    // Whether the running game has a GL driver loaded (a vendor library or
    // Mesa's DRI module): an accelerated renderer was made.
    bool LoadedAGlDriver() {
        std::ifstream maps("/proc/" + std::to_string(game_) + "/maps");
        for (std::string line; std::getline(maps, line);)
            if (line.find("libGLX_") != std::string::npos || line.find("libEGL_") != std::string::npos ||
                line.find("_dri.so") != std::string::npos)
                return true;
        return false;
    }
    // The window the desktop shows under `title` (UTF-8, as the desktop's
    // window list reads it), waited for; empty when none came.
    std::string WaitForWindowNamed(const std::string& title) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            const std::string found = Output("xdotool search --onlyvisible --name '^" + title + "$' | head -n 1");
            if (!found.empty()) return found;
            if (!GameRuns()) break;
            std::this_thread::sleep_for(200ms);
        }
        return "";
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
    // A point of the game's 800 x 600 screen, in the window.
    std::string InWindow(int x, int y) const {
        return std::to_string(x * windowWidth_ / kScreenWidth) + " " + std::to_string(y * windowHeight_ / kScreenHeight);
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

    Display* x_ = nullptr;
    pid_t server_ = -1;
    pid_t game_ = -1;
    int refusedStarts_ = 0;
    int windowWidth_ = kScreenWidth, windowHeight_ = kScreenHeight;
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

// START from `source` beside the demo's data, the game started on an X
// server of its own, its window given the focus.
void StartWith(XSession& x, TempHome& home, const TempDir& data, const std::string& source) {
    ASSERT_TRUE(InstallWithScripts(home, data, {{"START", source}}));
    ASSERT_FALSE(x.display().empty()) << "no X server";
    ASSERT_TRUE(x.StartGame(home)) << "no game window; the game " << (x.GameRuns() ? "runs" : "ended") << ": "
                                   << x.Log() << "; " << x.Windows() << "; " << x.ServerState() << "; where it stands:\n" << x.Stacks();
    ASSERT_TRUE(x.Focus()) << "the window never took the focus; the game " << (x.GameRuns() ? "runs" : "ended")
                           << ": " << x.Log() << "; " << x.Windows();
}

// Where the window shows what: the message's text, the middle of the
// click-wait icon, and the left ends of the two choice entries (away from
// their words).
constexpr int kTextLeft = 18, kTextTop = 420, kTextRight = 640, kTextBottom = 540;
constexpr int kIconCentreX = 693, kIconCentreY = 541;
constexpr int kEntryLeft = 30, kEntryRight = 60;
constexpr int kFirstEntryTop = 192, kSecondEntryTop = 246, kEntryRows = 16;
// Pointer places: on the message's text (away from the window's buttons and
// from the entries), and the middles of the two entries.
constexpr int kBesideX = 400, kBesideY = 450;
constexpr int kEntryX = 400, kFirstEntryY = 200, kSecondEntryY = 253;

std::array<int, 3> FirstEntry(const WindowPicture& p) {
    return p.Mean(kEntryLeft, kFirstEntryTop, kEntryRight, kFirstEntryTop + kEntryRows);
}
std::array<int, 3> SecondEntry(const WindowPicture& p) {
    return p.Mean(kEntryLeft, kSecondEntryTop, kEntryRight, kSecondEntryTop + kEntryRows);
}
// Both entries have begun to show.
bool ChoicesShown(const WindowPicture& p) {
    return Brightness(FirstEntry(p)) > 24 && Brightness(SecondEntry(p)) > 24;
}
// One entry lit by the hover, the other not.
bool FirstLit(const WindowPicture& p) {
    return ChoicesShown(p) && Distance(FirstEntry(p), SecondEntry(p)) > 60 &&
           Brightness(FirstEntry(p)) > Brightness(SecondEntry(p));
}
bool SecondLit(const WindowPicture& p) {
    return ChoicesShown(p) && Distance(FirstEntry(p), SecondEntry(p)) > 60 &&
           Brightness(SecondEntry(p)) > Brightness(FirstEntry(p));
}
bool NoneLit(const WindowPicture& p) {
    return ChoicesShown(p) && Distance(FirstEntry(p), SecondEntry(p)) < 12;
}

// Messages, then two ways: only the second runs past the script's end, and
// the program says so in a message box; the first way stays.
const char* const kMessagesThenChoices =
    "    ShowMessage 1, 0, 0, \"一つ目の文です。%K\"\n"
    "    ShowMessage 2, 0, 0, \"二つ目の文です。%K\"\n"
    "    ShowChoices {1, \"こちら\", 1, set 1, v60, 0, 1} {2, \"あちら\", 1, set 1, v60, 0, 2}\n"
    "    If v60 == 1 else away\n"
    "stay:\n"
    "    Yield\n"
    "    Jump stay\n"
    "away:\n"
    "    Yield\n";

// A line finished and waiting for its click shows the click-wait icon.
// The demo's yes/no question stands with its "yes" button lit (a left part
// of the button's face, clear of its label).
bool QuestionYesLit(const WindowPicture& p) {
    const auto c = p.Mean(245, 355, 255, 365);
    return c[0] > 200 && c[1] > 160 && c[2] < 120;
}

// The icon's middle is a saturated violet blue, whatever its pulse; a pale
// rain streak or the mist crossing that pixel while a cross-fade takes the
// window away is grey, and must not pass for a line waiting.
bool ClickWaitIconShown(const WindowPicture& p) {
    const uint32_t c = p.At(kIconCentreX, kIconCentreY);
    const int blue = int(c & 0xFF), green = int((c >> 8) & 0xFF);
    return blue > 200 && green > 120 && blue >= green + 30;
}

// A click on each finished line, until the choices show. What is waited for
// stays on the screen until the test acts again (a slow look must not miss
// it): a line waiting for its click, then other text or the choices.
void ClickThroughTheMessages(XSession& x) {
    for (int line = 1;; ++line) {
        WindowPicture waiting;
        ASSERT_TRUE(x.WaitForPicture([](const WindowPicture& p) { return ClickWaitIconShown(p) || ChoicesShown(p); },
                                     &waiting))
            << "line " << line << " never waited for its click: " << x.Log();
        if (ChoicesShown(waiting)) break;
        ASSERT_LE(line, 2) << "more lines than the script has";
        if (line == 1) {
            EXPECT_FALSE(x.MessageBoxShows()) << "nothing clicked yet: " << x.Log();
        }
        ASSERT_TRUE(x.Click(kBesideX, kBesideY));
        ASSERT_TRUE(x.WaitForPicture([&](const WindowPicture& p) {
            return ChoicesShown(p) || !p.SameAs(waiting, kTextLeft, kTextTop, kTextRight, kTextBottom);
        })) << "the click on line " << line << " changed nothing: " << x.Log();
    }
    // The pointer glides onto the first entry, and the hover lights it.
    ASSERT_TRUE(x.WaitForPicture(FirstLit)) << "the pointer's glide never lit the first entry: " << x.Log();
}

TEST(X11Input, TheHeldCtrlKeyOfTheDesktopReachesTheScript) {
    TempHome home;
    TempDir data{"hs_x11_data"};
    // The script looks at the skip key (variable 998) and only when it finds
    // it up brings in a background, then goes on looking; once it sees the
    // key held it runs past its end, and the program says so in a message box.
    XSession x;
    ASSERT_NO_FATAL_FAILURE(StartWith(x, home, data,
                                      "    GetSystemState\n"
                                      "    If v998 == 0 else held\n"
                                      "    LoadBackgroundScript 0, 0, 0, 0, \"sky\"\n"
                                      "    StartTransitionScript 25, 300, 0\n"
                                      "top:\n"
                                      "    GetSystemState\n"
                                      "    If v998 == 0 else held\n"
                                      "    Yield\n"
                                      "    Jump top\n"
                                      "held:\n"
                                      "    Yield\n"));
    ASSERT_TRUE(x.WaitForPicture([](const WindowPicture& p) { return p.At(400, 300) != 0; }))
        << "the background never came: " << x.Log();
    EXPECT_TRUE(x.GameRuns()) << "nothing held yet";
    EXPECT_FALSE(x.MessageBoxShows()) << "nothing held yet: " << x.Log();
    ASSERT_TRUE(x.Xdo("keydown Control_L"));
    EXPECT_TRUE(x.WaitForMessageBox()) << "the script never saw the key";
    x.Xdo("keyup Control_L");
}

TEST(X11Input, ClicksAdvanceTheMessagesAndPickTheChoiceUnderThePointer) {
    TempHome home;
    TempDir data{"hs_x11_data"};
    XSession x;
    ASSERT_NO_FATAL_FAILURE(StartWith(x, home, data, kMessagesThenChoices));
    ASSERT_NO_FATAL_FAILURE(ClickThroughTheMessages(x));
    // A click beside the entries picks none (neither way: the first stays,
    // the second would say so); the one on the second entry picks it.
    ASSERT_TRUE(x.Click(kBesideX, kBesideY));
    ASSERT_TRUE(x.WaitForPicture(NoneLit)) << "the choices went with a click beside them";
    EXPECT_TRUE(x.GameRuns());
    EXPECT_FALSE(x.MessageBoxShows()) << "a click beside the choices picks none: " << x.Log();
    ASSERT_TRUE(x.Click(kEntryX, kSecondEntryY));
    EXPECT_TRUE(x.WaitForMessageBox()) << "the click never picked the second way";
}

// A pointer moved by another program (a remote desktop, a tablet, an input
// tool) warps: no device moves. The hover follows it all the same, and the
// decide key takes the entry it lit.
TEST(X11Input, TheHoverFollowsAWarpedPointerAndTheDecideKeyTakesItsEntry) {
    TempHome home;
    TempDir data{"hs_x11_data"};
    XSession x;
    ASSERT_NO_FATAL_FAILURE(StartWith(x, home, data, kMessagesThenChoices));
    ASSERT_NO_FATAL_FAILURE(ClickThroughTheMessages(x));
    ASSERT_TRUE(x.MoveTo(kBesideX, kBesideY));
    ASSERT_TRUE(x.WaitForPicture(NoneLit)) << "the hover stayed on the first entry";
    ASSERT_TRUE(x.MoveTo(kEntryX, kSecondEntryY));
    ASSERT_TRUE(x.WaitForPicture(SecondLit)) << "the hover never reached the second entry";
    ASSERT_TRUE(x.MoveTo(kEntryX, kFirstEntryY));
    ASSERT_TRUE(x.WaitForPicture(FirstLit)) << "the hover never came back to the first entry";
    ASSERT_TRUE(x.MoveTo(kEntryX, kSecondEntryY));
    ASSERT_TRUE(x.WaitForPicture(SecondLit)) << "the hover never reached the second entry";
    EXPECT_FALSE(x.MessageBoxShows()) << "nothing decided yet: " << x.Log();
    ASSERT_TRUE(x.Key("Return"));
    EXPECT_TRUE(x.WaitForMessageBox()) << "the decide key never took the lit entry";
}

// A quick save somewhere under the player's data folder.
bool QuickSaveWritten(const TempHome& home) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(home.DataDir(), ec))
        if (e.path().filename().string().rfind("save101.", 0) == 0) return true;
    return false;
}

// The player's quick save and quick load through the desktop's keys: F8 on
// the first line, two lines on, F9, and the first line is back.
TEST(X11Input, F8SavesTwoLinesOnF9BringsTheFirstLineBack) {
    TempHome home;
    TempDir data{"hs_x11_data"};
    XSession x;
    ASSERT_NO_FATAL_FAILURE(StartWith(x, home, data,
                                      "    ShowMessage 1, 0, 0, \"一つ目の文です。%K\"\n"
                                      "    ShowMessage 2, 0, 0, \"二つ目の文です。%K\"\n"
                                      "    ShowMessage 3, 0, 0, \"三つ目の文です。%K\"\n"
                                      "idle:\n"
                                      "    Yield\n"
                                      "    Jump idle\n"));
    WindowPicture first;
    ASSERT_TRUE(x.WaitForPicture(ClickWaitIconShown, &first)) << "the first line never waited: " << x.Log();
    ASSERT_TRUE(x.Key("F8"));
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!QuickSaveWritten(home) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(QuickSaveWritten(home)) << "F8 wrote no quick save: " << x.Log();

    WindowPicture shown = first;
    for (int line = 2; line <= 3; ++line) {
        ASSERT_TRUE(x.Click(kBesideX, kBesideY));
        ASSERT_TRUE(x.WaitForPicture(
            [&](const WindowPicture& p) {
                return ClickWaitIconShown(p) && !p.SameAs(shown, kTextLeft, kTextTop, kTextRight, kTextBottom);
            },
            &shown))
            << "line " << line << " never came: " << x.Log();
    }
    // F9 asks before loading, with "yes" lit; Return answers it. The
    // question takes no key while its opening wipe runs, and a slow machine
    // may show it lit before the wipe has ended: Return again while the
    // question still stands.
    ASSERT_TRUE(x.Key("F9"));
    ASSERT_TRUE(x.WaitForPicture(QuestionYesLit)) << "the load question never showed: " << x.Log();
    const auto firstBack = [&](const WindowPicture& p) {
        return ClickWaitIconShown(p) && p.SameAs(first, kTextLeft, kTextTop, kTextRight, kTextBottom);
    };
    bool back = false;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!back && std::chrono::steady_clock::now() < deadline) {
        WindowPicture now;
        if (x.Picture(now) && QuestionYesLit(now)) {
            ASSERT_TRUE(x.Key("Return"));
        }
        back = x.WaitForPicture(firstBack, nullptr, 5s);
    }
    EXPECT_TRUE(back) << "the first line never came back: " << x.Log();
    EXPECT_FALSE(x.MessageBoxShows()) << x.Log();
}

// The game's save folder in `home`, made before the game starts; empty when
// it cannot be made.
std::string SaveFolderOf(const TempHome& home) {
    const std::string folder = home.DataDir() + "/" + kMakerName + "/" + kWindowTitleUtf8;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder) ? folder : std::string();
}

// A system file cut short. The first run keeps it aside and tells the player
// without holding the game: SIGTERM ends the run at once while the notice
// stands. The next run shows its window and hears nothing more, and the
// progress of both runs is in the new file.
TEST(X11Input, ACutSystemFileIsPutAsideAndTheProgressOfEachLaterRunIsKept) {
    TempHome home;
    TempDir data{"hs_x11_data"};
    XSession x;
    const std::string folder = SaveFolderOf(home);
    ASSERT_FALSE(folder.empty());
    // Variable 1000 stands at 40 in what is left of the file.
    std::vector<uint8_t> cut(5000, 0);
    StoreU16(cut.data() + 4, 40);
    ASSERT_TRUE(WriteFileAtomic(folder + "/save000", cut));
    // Each run counts itself in variable 1000, then shows a line.
    const std::string source =
        "    SetVariable 2, v1000, 0, 1\n"
        "    ShowMessage 1, 0, 0, \"一つ目の文です。%K\"\n"
        "idle:\n"
        "    Yield\n"
        "    Jump idle\n";
    // How long a quit may take: the system file and the settings written,
    // on a loaded machine. A quit that waits for the player never ends.
    constexpr auto kQuit = 60s;
    const auto runs = [&](int run, bool told) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (run == 1) {
            ASSERT_NO_FATAL_FAILURE(StartWith(x, home, data, source));
        } else {
            ASSERT_TRUE(x.StartGame(home)) << "no game window; the game " << (x.GameRuns() ? "runs" : "ended") << ": "
                                           << x.Log();
        }
        // The notice may stand beside the game meanwhile: the line is waited
        // for whatever the game has said.
        bool shown = false;
        WindowPicture now;
        for (const auto end = std::chrono::steady_clock::now() + kPatience;
             !shown && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
            shown = x.Picture(now) && ClickWaitIconShown(now);
        ASSERT_TRUE(shown) << "the line never showed: " << x.Log();
        if (told) {
            // The notice stands on the desktop beside the running game.
            bool notice = false;
            for (const auto end = std::chrono::steady_clock::now() + kPatience;
                 !notice && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
                notice = x.VisibleWindows() >= 2;
            EXPECT_TRUE(notice) << "no notice on the desktop: " << x.Log();
            EXPECT_NE(x.Log().find("save000.damaged"), std::string::npos) << x.Log();
        } else {
            EXPECT_EQ(x.Log().find("save000"), std::string::npos) << "told again: " << x.Log();
        }
        ASSERT_TRUE(x.Terminate());
        int status = -1;
        ASSERT_TRUE(x.WaitForEnd(status, kQuit)) << "SIGTERM did not end the run: " << x.Log();
        const std::vector<uint8_t> file = [&] {
            std::vector<uint8_t> bytes;
            ReadWholeFile(folder + "/save000", bytes);
            return bytes;
        }();
        ASSERT_EQ(file.size(), 1012261u) << "no whole system file after the run: " << x.Log();
        EXPECT_EQ(int16_t(LoadU16(file.data() + 4)), 40 + run) << "a run's progress is lost";
        EXPECT_GT(LoadU32(file.data()), 0u) << "no play time kept";
    };
    ASSERT_NO_FATAL_FAILURE(runs(1, true));
    std::vector<uint8_t> kept;
    ASSERT_TRUE(ReadWholeFile(folder + "/save000.damaged", kept));
    EXPECT_TRUE(kept == cut) << "the cut file was not kept as it was";
    ASSERT_NO_FATAL_FAILURE(runs(2, false));
    EXPECT_FALSE(std::filesystem::exists(folder + "/save000.damaged2"));
}

// What a file of a process under /proc holds. Any process may end while it
// is read (the tests run side by side): a read that fails gives what came
// before it.
std::string ReadProcFile(const std::filesystem::path& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fd);
    return text;
}

// The fields of /proc/<pid>/stat after the command's name, from the state
// on; empty for one that cannot be read.
std::string StatAfterName(const std::filesystem::path& process) {
    const std::string stat = ReadProcFile(process / "stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? std::string() : stat.substr(close + 2);
}

// The processes of this machine, as their folders under /proc.
std::vector<std::filesystem::path> Processes() {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) found.push_back(e.path());
    }
    return found;
}

// The children of `parent` that have ended and wait to be reaped.
std::vector<pid_t> ZombieChildrenOf(pid_t parent) {
    std::vector<pid_t> found;
    for (const auto& process : Processes()) {
        // "Z <ppid> ...": the state, then the parent.
        const std::string fields = StatAfterName(process);
        if (fields.empty() || fields[0] != 'Z') continue;
        if (std::strtol(fields.c_str() + 1, nullptr, 10) == parent)
            found.push_back(pid_t(std::stol(process.filename().string())));
    }
    return found;
}

// The notice processes standing for the game on `display`: the program
// started again with "--notice-box", on that display (an ended one that
// nobody has reaped yet does not stand).
std::vector<pid_t> NoticesOn(const std::string& display) {
    std::vector<pid_t> found;
    for (const auto& process : Processes()) {
        const std::string command = ReadProcFile(process / "cmdline");
        const size_t first = command.find('\0');
        const std::string argument = std::string("--notice-box") + '\0';
        if (first == std::string::npos || command.compare(first + 1, argument.size(), argument) != 0) continue;
        const std::string fields = StatAfterName(process);
        if (fields.empty() || fields[0] == 'Z') continue;
        const std::string environment = '\0' + ReadProcFile(process / "environ");
        if (environment.find(std::string("\0DISPLAY=") + display + '\0') == std::string::npos) continue;
        found.push_back(pid_t(std::stol(process.filename().string())));
    }
    return found;
}

// The game started with `systemFile` in its save folder (`folder`), on one
// line that then stands: a damaged file is kept aside and told of in a
// notice while the line shows.
void StartOnOneLineWithSystemFile(XSession& x, TempHome& home, TempDir& data, const std::vector<uint8_t>& systemFile,
                                  std::string& folder) {
    folder = SaveFolderOf(home);
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(WriteFileAtomic(folder + "/save000", systemFile));
    ASSERT_NO_FATAL_FAILURE(StartWith(x, home, data,
                                      "    ShowMessage 1, 0, 0, \"一つ目の文です。%K\"\n"
                                      "idle:\n"
                                      "    Yield\n"
                                      "    Jump idle\n"));
}

// A system file of some hours' play (play time, read flags, keywords, a
// system-wide variable) with one byte added: damaged. The game keeps it
// aside and says so in a notice; killed outright while the notice stands
// (nothing of the game's own end runs), it leaves a whole new system file
// holding everything the damaged one held, the damaged one kept as it was,
// and its notice ends with it.
TEST(X11Input, AGameKilledAfterTheDamagedSystemFileNoticeLosesNothingAndItsNoticeEndsWithIt) {
    TempHome home;
    TempDir data{"hs_x11_data"};
    XSession x;
    constexpr size_t kSize = 1012261, kFlagsAt = 4004, kKeywordsAt = 1012004;
    std::vector<uint8_t> progress(kSize, 0);
    StoreU32(progress.data(), 507000);
    StoreU16(progress.data() + 4, 40);
    for (size_t i = 0; i < 30000; ++i) progress[kFlagsAt + i] = uint8_t(i * 37 + 1);
    for (size_t k = 0; k < 200; ++k) progress[kKeywordsAt + k] = uint8_t(1 + k % 2);
    std::vector<uint8_t> damaged = progress;
    damaged.push_back(0x5A);
    std::string folder;
    ASSERT_NO_FATAL_FAILURE(StartOnOneLineWithSystemFile(x, home, data, damaged, folder));
    // The notice stands on the desktop beside the running game.
    std::vector<pid_t> notices;
    bool shown = false;
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         !shown && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
        notices = NoticesOn(x.display());
        shown = !notices.empty() && x.VisibleWindows() >= 2;
    }
    ASSERT_TRUE(shown) << "no notice on the desktop: " << x.Log();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(x.Log().find("save000.damaged"), std::string::npos) << x.Log();

    ASSERT_TRUE(x.SignalGame(SIGKILL));
    int status = 0;
    ASSERT_TRUE(x.WaitForEnd(status, 60s));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    std::vector<uint8_t> file, kept;
    ASSERT_TRUE(ReadWholeFile(folder + "/save000", file)) << "no system file after the kill";
    ASSERT_EQ(file.size(), kSize) << "no whole system file after the kill";
    EXPECT_GE(LoadU32(file.data()), 507000u) << "play time lost";
    EXPECT_EQ(int16_t(LoadU16(file.data() + 4)), 40) << "a system-wide variable lost";
    EXPECT_TRUE(std::equal(file.begin() + kFlagsAt, file.begin() + kKeywordsAt, progress.begin() + kFlagsAt))
        << "read flags or their counts lost";
    EXPECT_TRUE(std::equal(file.begin() + kKeywordsAt, file.end(), progress.begin() + kKeywordsAt)) << "keywords lost";
    ASSERT_TRUE(ReadWholeFile(folder + "/save000.damaged", kept));
    EXPECT_TRUE(kept == damaged) << "the damaged file was not kept as it was";

    // The notice goes with the game, whatever ended it.
    bool gone = false;
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         !gone && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
        gone = NoticesOn(x.display()).empty();
    EXPECT_TRUE(gone) << "the notice outlived the killed game";
    for (const pid_t pid : NoticesOn(x.display())) kill(-pid, SIGKILL);
}

// A notice the player answers ends, and the game, playing on, reaps it at
// once: no ended notice lingers under it until the game's own end.
TEST(X11Input, AnAnsweredNoticeLeavesNoZombieUnderThePlayingGame) {
    TempHome home;
    TempDir data{"hs_x11_data"};
    XSession x;
    // A system file cut short.
    std::string folder;
    ASSERT_NO_FATAL_FAILURE(StartOnOneLineWithSystemFile(x, home, data, std::vector<uint8_t>(5000, 0), folder));
    std::vector<pid_t> notices;
    std::string box;
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         box.empty() && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
        notices = NoticesOn(x.display());
        if (notices.size() == 1) box = x.VisibleWindowOf(notices[0]);
    }
    ASSERT_FALSE(box.empty()) << "no notice on the desktop: " << x.Log() << "; " << x.Windows();

    // The player answers it; a key pressed before the box took it is pressed again.
    bool answered = false;
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         !answered && std::chrono::steady_clock::now() < end;) {
        x.Xdo("windowfocus --sync " + box);
        x.Xdo("key --window " + box + " Return");
        for (const auto again = std::chrono::steady_clock::now() + 10s;
             !answered && std::chrono::steady_clock::now() < again; std::this_thread::sleep_for(100ms))
            answered = NoticesOn(x.display()).empty();
    }
    ASSERT_TRUE(answered) << "the notice never took its answer: " << x.Windows();

    bool reaped = false;
    for (const auto end = std::chrono::steady_clock::now() + 60s;
         !reaped && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
        reaped = ZombieChildrenOf(x.game()).empty();
    EXPECT_TRUE(reaped) << "the answered notice stays a zombie under the game";
    EXPECT_TRUE(x.GameRuns()) << "the game ended with its notice: " << x.Log();
}

// The letters of the message: the light pixels of the text area. What shows
// through the window behind them (the lamp's flickering flame, the figures)
// stays far darker, so two pictures of one line have the same letters.
std::vector<uint8_t> Letters(const WindowPicture& p) {
    std::vector<uint8_t> ink;
    for (int y = kTextTop; y < kTextBottom; ++y)
        for (int x = kTextLeft; x < kTextRight; ++x) {
            const uint32_t c = p.At(x, y);
            ink.push_back(((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200);
        }
    return ink;
}
int LetterCount(const std::vector<uint8_t>& ink) { return int(std::count(ink.begin(), ink.end(), 1)); }
// Whether two pictures' letters are one line's. What moves behind the
// window's text (mist drifting, a fairy's sparks) lights a few pixels more or
// less from one picture to the next, some tens at most, where another line's
// letters differ in hundreds: a line is known again within that play, or a
// press the game did not take would never be given again, and a still picture
// of the line waiting would pass for the next.
bool SameLetters(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return false;
    int differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    return differing <= 60;
}

// A line finished with other letters than `last` and waiting for its click.
bool OtherLineWaits(const WindowPicture& p, const std::vector<uint8_t>& last) {
    if (!ClickWaitIconShown(p)) return false;
    const std::vector<uint8_t> ink = Letters(p);
    return LetterCount(ink) > 50 && !SameLetters(ink, last);
}

// The next line of the story that waits for its click, after `last` (the
// letters of the line before; none at the start). Return goes on from a
// line; a press the game did not take (a slow machine may still be turning
// the window's page) is given again while the same line still waits.
// `orElse`, where given, also ends the wait: a picture without the message
// window that the caller waits for.
void NextLine(XSession& x, const std::vector<uint8_t>& last, WindowPicture& line, bool pressReturn,
              const std::function<bool(const WindowPicture&)>& orElse = {}) {
    if (pressReturn) {
        ASSERT_TRUE(x.Key("Return"));
    }
    const auto end = std::chrono::steady_clock::now() + kPatience;
    auto pressed = std::chrono::steady_clock::now();
    // A line counts once its letters stand still over two looks: a keyword
    // link fading in changes a waiting line's letters, which must not pass
    // for the next line (the next Return would then read past one).
    std::vector<uint8_t> before;
    const auto otherLineStands = [&](const WindowPicture& p) {
        if (!OtherLineWaits(p, last)) {
            before.clear();
            return false;
        }
        std::vector<uint8_t> now = Letters(p);
        const bool still = now == before;
        before = std::move(now);
        return still;
    };
    while (std::chrono::steady_clock::now() < end) {
        WindowPicture now;
        if (x.WaitForPicture([&](const WindowPicture& p) { return otherLineStands(p) || (orElse && orElse(p)); },
                             &now, 10s)) {
            line = now;
            return;
        }
        ASSERT_FALSE(x.MessageBoxShows()) << x.Log();
        if (pressReturn && ClickWaitIconShown(now) && SameLetters(Letters(now), last) &&
            std::chrono::steady_clock::now() - pressed > 10s) {
            ASSERT_TRUE(x.Key("Return"));
            pressed = std::chrono::steady_clock::now();
        }
    }
    FAIL() << "no other line came: " << x.Log();
}

// A pipe nobody writes to, or a link to a good file, in a settings file's
// place: the program never waits on either and reads and writes neither.
// In the display settings' place the game starts on their defaults (the
// start-up dialog shows, as on a first start), tells the player in a notice
// and plays on; in the game settings' place (they say where the game is)
// the program says so in its registry error and ends when it is answered.
TEST(X11Input, APipeOrALinkInASettingsFilesPlaceHoldsNothingUpAndIsLeftAsItIs) {
    namespace fs = std::filesystem;
    const std::string source =
        "    ShowMessage 1, 0, 0, \"一つ目の文です。%K\"\n"
        "    ShowMessage 2, 0, 0, \"二つ目の文です。%K\"\n"
        "idle:\n"
        "    Yield\n"
        "    Jump idle\n";
    for (const bool display : {true, false}) {
        for (const bool pipeThere : {true, false}) {
            SCOPED_TRACE(std::string(display ? "display settings, " : "game settings, ") + (pipeThere ? "a pipe" : "a link"));
            TempHome home;
            TempDir data{"hs_x11_data"};
            XSession x;
            ASSERT_FALSE(x.display().empty()) << "no X server";
            ASSERT_TRUE(InstallWithScripts(home, data, {{"START", source}}));
            const std::string path =
                home.ConfigDir() + "/Yolvane/" + (display ? "HOLLOWSIGNAL_Disp.reg" : "HOLLOWSIGNAL.reg");
            const std::string good = home.str() + "/good.reg";
            if (display) XSession::WriteDisplaySettings(home, kScreenWidth, kScreenHeight);
            fs::rename(path, good);
            std::vector<uint8_t> goodBytes;
            ASSERT_TRUE(ReadWholeFile(good, goodBytes));
            std::unique_ptr<StuckPipeGuard> pipe;
            if (pipeThere) {
                pipe = std::make_unique<StuckPipeGuard>(path);
                ASSERT_TRUE(pipe->made());
            } else {
                fs::create_symlink(good, path);
            }
            ASSERT_TRUE(x.StartGame(home, kScreenWidth, kScreenHeight, !display))
                << "no window; the game " << (x.GameRuns() ? "runs" : "ended") << ": " << x.Log() << "\n" << x.Stacks();
            if (display) {
                const std::string thing = pipeThere ? "パイプ" : "リンク";
                // The start-up dialog, and the notice beside it.
                const std::string dialog = x.WaitForWindowNamed("起動設定");
                ASSERT_FALSE(dialog.empty()) << "no start-up dialog: " << x.Log();
                bool told = false;
                for (const auto end = std::chrono::steady_clock::now() + kPatience;
                     !told && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
                    told = !NoticesOn(x.display()).empty();
                EXPECT_TRUE(told) << "no notice: " << x.Log();
                EXPECT_NE(x.Log().find("の場所に" + thing + "があります\n画面の設定は読み込まず、保存もしません"),
                          std::string::npos)
                    << x.Log();
                ASSERT_TRUE(x.Xdo("windowfocus --sync " + dialog));
                ASSERT_TRUE(x.Xdo("key --window " + dialog + " Return"));
                // The game plays: its line shows, and Return brings the next.
                WindowPicture first;
                bool shown = false;
                for (const auto end = std::chrono::steady_clock::now() + kPatience;
                     !shown && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
                    shown = x.Picture(first) && ClickWaitIconShown(first);
                ASSERT_TRUE(shown) << "the first line never showed: " << x.Log();
                ASSERT_TRUE(x.Focus()) << x.Windows();
                WindowPicture second;
                ASSERT_NO_FATAL_FAILURE(NextLine(x, Letters(first), second, true))
                    << "the game did not answer Return";
                ASSERT_TRUE(x.Terminate());
            } else {
                // The registry error's box (its words are the shell tests'),
                // the program's only window.
                const std::string box = x.WaitForWindowNamed(kWindowTitleUtf8);
                ASSERT_FALSE(box.empty()) << "no box: " << x.Log();
                ASSERT_TRUE(x.Xdo("windowfocus --sync " + box));
                ASSERT_TRUE(x.Xdo("key --window " + box + " Return"));
            }
            int status = -1;
            ASSERT_TRUE(x.WaitForEnd(status, 60s)) << "the program did not end: " << x.Log();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << x.Log();
            EXPECT_EQ(fs::symlink_status(path).type(), pipeThere ? fs::file_type::fifo : fs::file_type::symlink);
            std::vector<uint8_t> after;
            ASSERT_TRUE(ReadWholeFile(good, after));
            EXPECT_TRUE(after == goodBytes) << "written through the link";
            if (pipe) {
                EXPECT_FALSE(pipe->Stop()) << "the program waited on the pipe";
            }
        }
    }
}

// ---- The demo as a player meets it ----------------------------------------------

// The demo's title stands: the game's name in gold letters along the top.
bool TitleShown(const WindowPicture& p) {
    int n = 0;
    for (int y = 30; y < 90; ++y)
        for (int x = 90; x < 710; ++x) n += p.At(x, y) == 0xFAE18C;
    return n > 1000;
}
// The middle of the title's first entry, a new game, while no save exists
// (three entries shown).
constexpr int kNewGameX = 400, kNewGameY = 175;

// The demo's data installed for `home` as the README's run command does it,
// the game started on its X server, its window given the focus, its title
// shown.
void StartDemoOnTitle(XSession& x, TempHome& home) {
    ASSERT_FALSE(x.display().empty()) << "no X server";
    ASSERT_TRUE(home.Install(DemoDataDir()));
    ASSERT_TRUE(x.StartGame(home)) << "no game window; the game " << (x.GameRuns() ? "runs" : "ended") << ": "
                                   << x.Log() << "; " << x.Windows() << "; " << x.ServerState() << "; where it stands:\n" << x.Stacks();
    ASSERT_TRUE(x.Focus()) << "the window never took the focus: " << x.Log() << "; " << x.Windows();
    ASSERT_TRUE(x.WaitForPicture(TitleShown)) << "the title never showed: " << x.Log();
}

// The demo started and a new game picked on its title by a click on the
// first entry, given again while the title stands (its offer takes no click
// while it fades in).
void StartDemo(XSession& x, TempHome& home) {
    ASSERT_NO_FATAL_FAILURE(StartDemoOnTitle(x, home));
    bool left = false;
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         !left && std::chrono::steady_clock::now() < end;) {
        WindowPicture now;
        if (x.Picture(now) && TitleShown(now)) {
            ASSERT_TRUE(x.Click(kNewGameX, kNewGameY));
        }
        left = x.WaitForPicture([](const WindowPicture& p) { return !TitleShown(p); }, nullptr, 5s);
    }
    ASSERT_TRUE(left) << "the title's new game never began the story: " << x.Log();
}

// A yes/no question of the demo stands (the pale edge of its box).
bool QuestionShown(const WindowPicture& p) {
    const auto edge = p.Mean(300, 164, 500, 167);
    return edge[2] > 200 && edge[0] > 110 && edge[0] < 170 && edge[1] > 140 && edge[1] < 200;
}
// The middle of the question's "yes" button.
constexpr int kYesX = 310, kYesY = 361;

// Pixels of one colour in `area` (left, top, right, bottom).
int CountOf(const WindowPicture& p, uint32_t rgb, const std::array<int, 4>& area) {
    int n = 0;
    for (int y = area[1]; y < area[3]; ++y)
        for (int x = area[0]; x < area[2]; ++x) n += p.At(x, y) == rgb;
    return n;
}

// The save/load screen and nothing else: its panels are pale blue in save
// mode, pale green in load mode, beside its column of page tabs, the current
// page's in gold. A lightning flash or a cross-fade may tint the panels'
// place as pale, but shows no such tab.
constexpr uint32_t kCurrentTab = 0xC8AA3C;
constexpr std::array<int, 4> kTabColumn{15, 98, 105, 506};
bool SaveLoadPanels(const WindowPicture& p, bool load) {
    const auto c = p.Mean(320, 330, 420, 360);
    const bool panels = load ? c[1] > 190 && c[1] > c[0] + 25 && c[1] > c[2] + 15
                             : c[2] > 200 && c[2] > c[0] + 25 && c[2] > c[1] + 15;
    return panels && CountOf(p, kCurrentTab, kTabColumn) > 1500;
}
// The save/load screen, whole (its opening wipe ended: two pictures alike).
bool WaitForSaveLoadScreen(XSession& x, bool load) {
    WindowPicture before;
    return x.WaitForPicture([&](const WindowPicture& p) {
        const bool whole = SaveLoadPanels(p, load) && SaveLoadPanels(before, load) && p.SameAs(before, 0, 0, 800, 600);
        before = p;
        return whole;
    });
}
// The middle of the third panel of the page, and its thumbnail's place.
constexpr int kPanel3X = 279, kPanel3Y = 323;
constexpr int kThumb3Left = 129, kThumb3Top = 288, kThumb3Right = 229, kThumb3Bottom = 362;
// The message window's buttons, on its bottom row.
constexpr int kButtonRowY = 577, kSaveButtonX = 333, kLogButtonX = 403, kConfigButtonX = 683;

// Clicks at (px, py) with `button` while the screen still shows what
// `still` looks for, until it shows `done`: a screen takes no click during
// its opening wipe, which a slow machine may show already drawn.
bool ClickUntil(XSession& x, int px, int py, int button, const std::function<bool(const WindowPicture&)>& still,
                const std::function<bool(const WindowPicture&)>& done) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        WindowPicture now;
        if (x.Picture(now) && still(now) && !x.Click(px, py, button)) return false;
        if (x.WaitForPicture(done, nullptr, 5s)) return true;
    }
    return false;
}

// As NextLine, through the story's save point: the save screen it opens is
// closed by the right button, as by a player who records nothing, and the
// line after it is the next.
void NextStoryLine(XSession& x, const std::vector<uint8_t>& last, WindowPicture& line, bool pressReturn,
                   const std::function<bool(const WindowPicture&)>& orElse = {}) {
    const auto saveScreen = [](const WindowPicture& p) { return SaveLoadPanels(p, false); };
    ASSERT_NO_FATAL_FAILURE(NextLine(x, last, line, pressReturn,
                                     [&](const WindowPicture& p) { return saveScreen(p) || (orElse && orElse(p)); }));
    if (!saveScreen(line)) return;
    ASSERT_TRUE(ClickUntil(x, 400, 300, 3, saveScreen, [](const WindowPicture& p) { return !SaveLoadPanels(p, false); }))
        << "the right button never closed the story's save screen: " << x.Log();
    ASSERT_NO_FATAL_FAILURE(NextLine(x, last, line, false, orElse));
}

// Reads the story on by Return, a line at a time, until what `shows` looks
// for stands (a line that waits for its click, or a picture without the
// message window such as the novel page), with one deadline for the whole
// way; `line` and `last` hold the picture and the letters of the line the
// reading stopped at. `press`: the line standing before is let go first.
void ReadOnUntil(XSession& x, const std::function<bool(const WindowPicture&)>& shows, WindowPicture& line,
                 std::vector<uint8_t>& last, bool press) {
    const auto end = std::chrono::steady_clock::now() + 4 * kPatience;
    // What is looked for counts once two looks in a row show it, both after
    // the last Return: one look into a cross-fade can show the new scene
    // with what seems a waiting line, and a Return given then is lost to the
    // fade.
    bool seen = false;
    const auto stands = [&](const WindowPicture& p) {
        const bool now = shows(p);
        const bool twice = now && seen;
        seen = now;
        return twice;
    };
    while (std::chrono::steady_clock::now() < end) {
        seen = false;
        ASSERT_NO_FATAL_FAILURE(NextStoryLine(x, last, line, press, stands));
        last = Letters(line);
        if (shows(line)) return;
        press = true;
    }
    FAIL() << "the story never came to it: " << x.Log();
}

// Answers the question standing with "yes", by the mouse, until `done`
// shows: the question takes no click during its opening wipe, which a slow
// machine may show already drawn.
bool AnswerYesUntil(XSession& x, const std::function<bool(const WindowPicture&)>& done) {
    return ClickUntil(x, kYesX, kYesY, 1, QuestionShown, done);
}

// The player's save outlives the program: the message window's SAVE button
// opens the save screen, a click saves into the third slot, the window's
// close asks and "yes" ends the game; started again on the title, F3 opens
// the load screen, the third slot is loaded after its question, and the
// line shown at the save is back.
// The game's normal end: the window's close, "yes" to the question. The
// program must end of itself with status 0 (under the sanitizers, with
// nothing reported at its exit).
void EndByTheWindowsClose(XSession& x) {
    ASSERT_TRUE(x.CloseWindow());
    ASSERT_TRUE(x.WaitForPicture(QuestionShown)) << "the window's close asked nothing: " << x.Log();
    // "Yes", again while the question still stands (it takes no click
    // during its opening wipe).
    int status = -1;
    bool ended = false;
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         !ended && std::chrono::steady_clock::now() < end;) {
        WindowPicture now;
        if (x.Picture(now) && QuestionShown(now)) {
            ASSERT_TRUE(x.Click(kYesX, kYesY));
        }
        ended = x.WaitForEnd(status, 5s);
    }
    ASSERT_TRUE(ended) << "yes never ended the game: " << x.Log();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << x.Log();
}

TEST(X11Input, ASaveFromTheWindowsButtonComesBackByTheLoadKeyAfterARestart) {
    TempHome home;
    XSession x;
    ASSERT_NO_FATAL_FAILURE(StartDemo(x, home));
    WindowPicture first, atSave;
    ASSERT_NO_FATAL_FAILURE(NextLine(x, {}, first, false));
    ASSERT_NO_FATAL_FAILURE(NextLine(x, Letters(first), atSave, true));
    const std::vector<uint8_t> saved = Letters(atSave);

    ASSERT_TRUE(x.Click(kSaveButtonX, kButtonRowY));
    ASSERT_TRUE(WaitForSaveLoadScreen(x, false)) << "the SAVE button opened no save screen: " << x.Log();
    WindowPicture screen;
    ASSERT_TRUE(x.Picture(screen));
    EXPECT_LT(Brightness(screen.Mean(kThumb3Left, kThumb3Top, kThumb3Right, kThumb3Bottom)), 10)
        << "the third slot is empty";
    ASSERT_TRUE(x.Click(kPanel3X, kPanel3Y));
    ASSERT_TRUE(x.WaitForPicture([](const WindowPicture& p) {
        return Brightness(p.Mean(kThumb3Left, kThumb3Top, kThumb3Right, kThumb3Bottom)) > 60;
    })) << "the panel never showed the save's picture: " << x.Log();
    ASSERT_TRUE(ClickUntil(
        x, 400, 590, 3, [](const WindowPicture& p) { return SaveLoadPanels(p, false); },
        [&](const WindowPicture& p) { return ClickWaitIconShown(p) && SameLetters(Letters(p), saved); }))
        << "the right button never brought the game back: " << x.Log();

    ASSERT_NO_FATAL_FAILURE(EndByTheWindowsClose(x));

    ASSERT_NO_FATAL_FAILURE(StartDemoOnTitle(x, home));
    // F3 again while the title stands: its offer takes no key while it
    // fades in.
    bool loadScreen = false;
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         !loadScreen && std::chrono::steady_clock::now() < end;) {
        WindowPicture now;
        if (x.Picture(now) && TitleShown(now)) {
            ASSERT_TRUE(x.Key("F3"));
        }
        loadScreen = x.WaitForPicture([](const WindowPicture& p) { return SaveLoadPanels(p, true); }, nullptr, 5s);
    }
    ASSERT_TRUE(WaitForSaveLoadScreen(x, true)) << "F3 opened no load screen: " << x.Log();
    ASSERT_TRUE(x.Picture(screen));
    EXPECT_GT(Brightness(screen.Mean(kThumb3Left, kThumb3Top, kThumb3Right, kThumb3Bottom)), 60)
        << "the third panel shows the save's picture";
    ASSERT_TRUE(x.Click(kPanel3X, kPanel3Y));
    ASSERT_TRUE(x.WaitForPicture(QuestionShown)) << "the load asked nothing: " << x.Log();
    EXPECT_TRUE(AnswerYesUntil(x, [&](const WindowPicture& p) {
        return !QuestionShown(p) && ClickWaitIconShown(p) && SameLetters(Letters(p), saved);
    })) << "the saved line never came back: " << x.Log();
    EXPECT_FALSE(x.MessageBoxShows()) << x.Log();
}

// The sheet of the first panel of the load screen is grey (the slot holds
// something other than a save file of its own), between its picture and its
// words.
bool FirstPanelGreyed(const WindowPicture& p) {
    return Distance(p.Mean(236, 106, 270, 180), {120, 120, 126}) < 20;
}
// The middle of the title's second entry, continue, while a save exists
// (four entries shown).
constexpr int kContinueX = 400, kContinueY = 206;

// A pipe in the first slot's place, nobody writing to it, and a save of its
// own beside it. On the title F3 brings the load screen up, the pipe's panel
// greyed, and Space takes it away; the title's continue entry brings it up
// once more and the right button leads back to the title. The game never
// waits on the pipe.
TEST(X11Input, APipeInASlotsPlaceHoldsNeitherTheLoadKeyNorTheTitlesContinue) {
    TempHome home;
    XSession x;
    const std::string folder = SaveFolderOf(home);
    ASSERT_FALSE(folder.empty());
    const std::string extension = std::string(kWindowTitleUtf8) + "Save-" + kMakerName;
    StuckPipeGuard pipe(folder + "/save001." + extension);
    ASSERT_TRUE(pipe.made());
    // Any file of its own is a save the title offers to continue from; the
    // newest, on the first page, where the load screen opens.
    ASSERT_TRUE(WriteFileAtomic(folder + "/save002." + extension, std::string("not a whole save")));
    ASSERT_NO_FATAL_FAILURE(StartDemoOnTitle(x, home));

    const auto loadScreen = [](const WindowPicture& p) { return SaveLoadPanels(p, true); };
    // F3 again while the title stands: its offer takes no key while it
    // fades in.
    bool up = false;
    for (const auto end = std::chrono::steady_clock::now() + kPatience; !up && std::chrono::steady_clock::now() < end;) {
        WindowPicture now;
        if (x.Picture(now) && TitleShown(now)) {
            ASSERT_TRUE(x.Key("F3"));
        }
        up = x.WaitForPicture(loadScreen, nullptr, 5s);
    }
    ASSERT_TRUE(up && WaitForSaveLoadScreen(x, true)) << "F3 opened no load screen: " << x.Log() << "\n" << x.Stacks();
    WindowPicture screen;
    ASSERT_TRUE(x.Picture(screen));
    EXPECT_TRUE(FirstPanelGreyed(screen)) << "the pipe's panel is not greyed";
    // Space, again while the screen still stands (it takes no key during
    // its opening wipe).
    bool back = false;
    for (const auto end = std::chrono::steady_clock::now() + kPatience; !back && std::chrono::steady_clock::now() < end;) {
        WindowPicture now;
        if (x.Picture(now) && loadScreen(now)) {
            ASSERT_TRUE(x.Key("space"));
        }
        back = x.WaitForPicture(TitleShown, nullptr, 5s);
    }
    ASSERT_TRUE(back) << "Space never brought the title back: " << x.Log();

    ASSERT_TRUE(ClickUntil(x, kContinueX, kContinueY, 1, TitleShown, loadScreen))
        << "the title's continue opened no load screen: " << x.Log() << "\n" << x.Stacks();
    ASSERT_TRUE(WaitForSaveLoadScreen(x, true));
    ASSERT_TRUE(x.Picture(screen));
    EXPECT_TRUE(FirstPanelGreyed(screen)) << "the pipe's panel is not greyed";
    EXPECT_TRUE(ClickUntil(x, 400, 300, 3, loadScreen, TitleShown))
        << "the right button never brought the title back: " << x.Log();
    EXPECT_FALSE(pipe.Stop()) << "the game waited on the pipe";
    EXPECT_FALSE(x.MessageBoxShows()) << x.Log();
}

// The configuration screen from the message window's CFG button: its
// picture (the chosen setting of each row lit) and its words.
TEST(X11Input, TheWindowsConfigButtonOpensTheConfigurationScreen) {
    TempHome home;
    XSession x;
    ASSERT_NO_FATAL_FAILURE(StartDemo(x, home));
    WindowPicture line;
    ASSERT_NO_FATAL_FAILURE(NextLine(x, {}, line, false));
    // The rows' names, in the screen's own pale ink.
    const auto names = [](const WindowPicture& p) {
        int n = 0;
        for (int y = 110; y < 400; ++y)
            for (int x = 55; x < 140; ++x) n += p.At(x, y) == 0xC8D2EB;
        return n;
    };
    ASSERT_LT(names(line), 50) << "the game shows no such words";
    ASSERT_TRUE(x.Click(kConfigButtonX, kButtonRowY));
    WindowPicture shown;
    const bool open = x.WaitForPicture(
        [&](const WindowPicture& p) {
            const auto lit = p.Mean(335, 115, 405, 132);  // the display row's "window", chosen
            return names(p) > 500 && lit[0] > 200 && lit[1] > 130 && lit[1] < 190 && lit[2] < 110;
        },
        &shown);
    EXPECT_TRUE(open) << "the CFG button opened no configuration screen (names " << names(shown) << "): " << x.Log();
}

// The backlog from the message window's LOG button: its picture (the
// grey bar of scroll buttons at the right) and its text (the line before
// the one shown, in light letters where the game shows the sky).
TEST(X11Input, TheWindowsLogButtonOpensTheBacklog) {
    TempHome home;
    XSession x;
    ASSERT_NO_FATAL_FAILURE(StartDemo(x, home));
    WindowPicture line;
    ASSERT_NO_FATAL_FAILURE(NextLine(x, {}, line, false));
    // The first line's place in the backlog's list.
    const auto firstEntry = [](const WindowPicture& p) {
        int n = 0;
        for (int y = 232; y < 262; ++y)
            for (int x = 18; x < 560; ++x) {
                const uint32_t c = p.At(x, y);
                n += ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200;
            }
        return n;
    };
    const auto scrollBar = [](const WindowPicture& p) {
        const auto c = p.Mean(737, 45, 787, 95);
        return c[2] < c[0] + 25 && Brightness(c) > 90;
    };
    ASSERT_LT(firstEntry(line), 100) << "the game shows no text there";
    ASSERT_FALSE(scrollBar(line));
    ASSERT_TRUE(x.MoveTo(kLogButtonX, kButtonRowY));
    ASSERT_TRUE(x.Click(kLogButtonX, kButtonRowY));
    WindowPicture shown;
    EXPECT_TRUE(x.WaitForPicture([&](const WindowPicture& p) { return firstEntry(p) > 600 && scrollBar(p); }, &shown))
        << "the LOG button opened no backlog (" << firstEntry(shown) << " light pixels of text): " << x.Log();
}

// Pixels of `area` (left, top, right, bottom) that differ between two pictures.
int Differing(const WindowPicture& a, const WindowPicture& b, const std::array<int, 4>& area) {
    int n = 0;
    for (int y = area[1]; y < area[3]; ++y)
        for (int x = area[0]; x < area[2]; ++x) n += a.At(x, y) != b.At(x, y);
    return n;
}
// The share of `area`'s pixels that `a` shows brighter than `b` by more
// than `by` (the sum of the three channels).
double BrighterShare(const WindowPicture& a, const WindowPicture& b, const std::array<int, 4>& area, int by) {
    int n = 0, all = 0;
    for (int y = area[1]; y < area[3]; ++y)
        for (int x = area[0]; x < area[2]; ++x, ++all) {
            auto sum = [](uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); };
            n += sum(a.At(x, y)) - sum(b.At(x, y)) > by;
        }
    return all ? double(n) / all : 0;
}
// The night sky's brightness (the sum of its mean's channels; about 200
// bare, 250 under the mist at its thinnest) that only the mist passes.
constexpr int kMistLevel = 225;
// The light pixels of the chapter caption's strip at the top left.
int CaptionInk(const WindowPicture& p) {
    int n = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 300; ++x) {
            const uint32_t c = p.At(x, y);
            n += ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200;
        }
    return n;
}

// The demo read by a player pressing Return: rain falls in the room's
// window and nowhere else of the room, mist then lies over the night sky,
// and the chapter's title types itself at the top left and goes again.
TEST(X11Input, TheDemoShowsRainInTheWindowThenMistThenTheChapterCaption) {
    TempHome home;
    XSession x;
    ASSERT_NO_FATAL_FAILURE(StartDemo(x, home));
    // The room: a brown wall around a window of four blue panes.
    const std::array<int, 4> panes{482, 100, 700, 258}, wall{20, 20, 460, 200}, sky{0, 40, 800, 250};
    const auto inTheRoom = [&](const WindowPicture& p) {
        const auto c = p.Mean(wall[0], wall[1], wall[2], wall[3]);
        return c[0] > c[2] + 20;
    };
    WindowPicture line;
    std::vector<uint8_t> last;
    ASSERT_NO_FATAL_FAILURE(ReadOnUntil(
        x, [&](const WindowPicture& p) { return inTheRoom(p) && ClickWaitIconShown(p); }, line, last, false))
        << "the story never came to the room";
    // Drops move in the panes from one picture to the next, while the wall
    // stays as it was: the rain is clipped to the window.
    WindowPicture previous = line;
    int panesMoved = 0, wallMoved = 0;
    EXPECT_TRUE(x.WaitForPicture([&](const WindowPicture& p) {
        panesMoved = Differing(p, previous, panes);
        wallMoved = Differing(p, previous, wall);
        previous = p;
        return inTheRoom(p) && panesMoved > 40 && wallMoved == 0;
    })) << "no rain moved in the window's panes alone (at the last look " << panesMoved
        << " pixels changed there, " << wallMoved << " on the wall)";
    // Outdoors again, the mist over the night sky, pale where the bare sky
    // is dark.
    const auto misty = [&](const WindowPicture& p) {
        return !inTheRoom(p) && Brightness(p.Mean(sky[0], sky[1], sky[2], sky[3])) > kMistLevel;
    };
    WindowPicture mist;
    ASSERT_NO_FATAL_FAILURE(
        ReadOnUntil(x, [&](const WindowPicture& p) { return misty(p) && ClickWaitIconShown(p); }, mist, last, true))
        << "no line showed the mist";
    // The line after it is the chapter's: its title types itself after its
    // delay, holds and fades.
    ASSERT_NO_FATAL_FAILURE(NextLine(x, last, line, true, [](const WindowPicture& p) { return CaptionInk(p) > 400; }))
        << "the chapter's line";
    WindowPicture caption, plain;
    EXPECT_TRUE(x.WaitForPicture([](const WindowPicture& p) { return CaptionInk(p) > 400; }, &caption))
        << "no caption showed at the top left: " << CaptionInk(caption) << " light pixels";
    ASSERT_TRUE(x.WaitForPicture([](const WindowPicture& p) { return CaptionInk(p) < 100; }, &plain))
        << "the caption never went: " << CaptionInk(plain) << " light pixels";
    // The mist over the same sky: most of the sky brighter than it is bare.
    const double brighter = BrighterShare(mist, plain, sky, 24);
    EXPECT_GT(brighter, 0.3) << "the mist brightened only " << brighter << " of the sky";
    EXPECT_FALSE(x.MessageBoxShows()) << x.Log();
}

// The demo's page in novel mode: the speaker's name in pale yellow at the
// top left, then the keyword link in the page's link green.
constexpr uint32_t kNovelNameInk = 0xFFFFB0, kLinkInk = 0xB0FFB0, kEntryButton = 0x2E2860;
constexpr std::array<int, 4> kNovelNameArea{20, 35, 120, 62}, kNovelTextArea{0, 60, 800, 200};

// A player reads on to the novel-mode page and clicks the keyword its text
// links to: the dictionary's entry screen opens (its PREV and LIST buttons,
// drawn solid over the page).
TEST(X11Input, AKeywordLinkOnTheNovelPageOpensTheDictionarysEntry) {
    TempHome home;
    XSession x;
    ASSERT_NO_FATAL_FAILURE(StartDemo(x, home));
    const auto novelPage = [](const WindowPicture& p) { return CountOf(p, kNovelNameInk, kNovelNameArea) > 100; };
    WindowPicture line;
    std::vector<uint8_t> last;
    ASSERT_NO_FATAL_FAILURE(ReadOnUntil(x, novelPage, line, last, false)) << "the story never came to the novel page";
    // The page's next message holds the link. Return goes on once the page
    // stands still (its first message typed out); a press the game did not
    // take is given again while the page still stands without the link.
    WindowPicture linked;
    const auto linkShown = [](const WindowPicture& p) { return CountOf(p, kLinkInk, kNovelTextArea) > 100; };
    bool shown = false;
    auto pressed = std::chrono::steady_clock::now() - 1h;
    for (const auto end = std::chrono::steady_clock::now() + kPatience;
         !shown && std::chrono::steady_clock::now() < end;) {
        WindowPicture before = line;
        ASSERT_TRUE(x.WaitForPicture(
            [&](const WindowPicture& p) {
                const bool standing = linkShown(p) || p.SameAs(before, 0, 60, 800, 200);
                before = p;
                return standing;
            },
            &line))
            << "the novel page never stood still";
        if (linkShown(line)) {
            linked = line;
            break;
        }
        if (std::chrono::steady_clock::now() - pressed > 10s) {
            ASSERT_TRUE(x.Key("Return"));
            pressed = std::chrono::steady_clock::now();
        }
        shown = x.WaitForPicture(linkShown, &linked, 10s);
    }
    ASSERT_TRUE(linkShown(linked)) << "no link showed on the novel page: " << x.Log();
    // A click while the text still types itself only finishes it: the link
    // is clicked once the page stands still, and again while it still shows.
    const auto buttons = [](const WindowPicture& p) {
        return CountOf(p, kEntryButton, {52, 505, 150, 533}) + CountOf(p, kEntryButton, {100, 550, 218, 578});
    };
    const auto entryShown = [&](const WindowPicture& p) { return buttons(p) > 4000; };
    WindowPicture entry;
    bool opened = false;
    for (int tries = 0; tries < 3 && !opened; ++tries) {
        WindowPicture before = linked;
        ASSERT_TRUE(x.WaitForPicture(
            [&](const WindowPicture& p) {
                const bool still = linkShown(p) && p.SameAs(before, 0, 60, 800, 200);
                before = p;
                return still;
            },
            &linked))
            << "the novel page never stood still with its link";
        long sx = 0, sy = 0, n = 0;
        for (int y = kNovelTextArea[1]; y < kNovelTextArea[3]; ++y)
            for (int px = kNovelTextArea[0]; px < kNovelTextArea[2]; ++px)
                if (linked.At(px, y) == kLinkInk) sx += px, sy += y, ++n;
        ASSERT_TRUE(x.Click(int(sx / n), int(sy / n)));
        opened = x.WaitForPicture(entryShown, &entry, 10s);
        if (!opened) {
            ASSERT_TRUE(linkShown(entry)) << "the click took the page on instead of opening the entry";
        }
    }
    EXPECT_TRUE(opened) << "the link opened no entry (" << buttons(entry) << " pixels of its buttons): " << x.Log();
    EXPECT_FALSE(x.MessageBoxShows()) << x.Log();
}

// A script error (a return with no caller) stands in a box titled with the
// script-error caption, which the desktop reads as such: the box is drawn
// with the desktop's fonts, not the X server's core fonts that show Japanese
// as escape codes. Answering it ends the program, as every script error
// does, with the window's ordinary quit code; a SIGTERM while it stands ends
// the program as promptly as at any other time.
TEST(X11Input, AScriptErrorBoxIsTitledInJapaneseAndTheProgramEndsWhenItIsAnsweredOrOnSigterm) {
    const std::string caption = "スクリプト実行エラー";
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "SIGTERM");
        TempHome home;
        TempDir data{"hs_x11_data"};
        XSession x;
        ASSERT_NO_FATAL_FAILURE(StartWith(x, home, data, "    Return\n"));
        const std::string box = x.WaitForWindowNamed(caption);
        ASSERT_FALSE(box.empty()) << "no box titled " << caption << ": " << x.Log() << "; " << x.Windows();
        EXPECT_TRUE(x.GameRuns()) << "the program waits for the answer";
        if (answered) {
            ASSERT_TRUE(x.Xdo("windowfocus --sync " + box));
            ASSERT_TRUE(x.Xdo("key --window " + box + " Return"));
        } else {
            ASSERT_TRUE(x.SignalGame(SIGTERM));
        }
        int status = 0;
        ASSERT_TRUE(x.WaitForEnd(status, 60s)) << "the program went on after the box: " << x.Log();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << x.Log();
    }
}

// The game ends normally whichever renderer the desktop gives it. An
// accelerated renderer loads a GL driver (Xvfb offers Mesa's through GLX):
// at 1:1 a software renderer takes over from it when it draws on the
// processor, a renderer named in SDL_RENDER_DRIVER is kept, and a scaled
// window keeps it. The driver must not go before the program's end has
// been checked: the sanitizer build's leak checker reports what only an
// unloaded driver pointed at, and fails the end.
TEST(X11Input, TheGameEndsCleanlyWhicheverRendererDraws) {
    struct Case {
        const char* what;
        const char* renderDriver;  // SDL_RENDER_DRIVER, or none
        int width, height;
    };
    const Case cases[] = {
        {"1:1, the GL renderer tried, a software one drawing", nullptr, 800, 600},
        {"1:1, the GL renderer named and drawing", "opengl", 800, 600},
        {"a scaled window, the GL renderer drawing", nullptr, 1000, 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        XSession x;
        ASSERT_FALSE(x.display().empty()) << "no X server";
        ASSERT_TRUE(home.Install(DemoDataDir()));
        if (c.renderDriver) setenv("SDL_RENDER_DRIVER", c.renderDriver, 1);
        const bool started = x.StartGame(home, c.width, c.height);
        unsetenv("SDL_RENDER_DRIVER");
        ASSERT_TRUE(started) << "no game window: " << x.Log() << "; " << x.Windows() << "; " << x.ServerState();
        ASSERT_TRUE(x.Focus()) << "the window never took the focus: " << x.Log() << "; " << x.Windows();
        // Within the screen, where it can be read.
        ASSERT_TRUE(x.Xdo("windowmove --sync " + x.window() + " 0 0"));
        // A scaled window's filtering blends the letters' edges.
        ASSERT_TRUE(x.WaitForPicture([](const WindowPicture& p) {
            int n = 0;
            for (int y = 30; y < 90; ++y)
                for (int x = 90; x < 710; ++x) {
                    const uint32_t c = p.At(x, y);
                    n += Distance({int(c >> 16), int(c >> 8 & 0xFF), int(c & 0xFF)}, {0xFA, 0xE1, 0x8C}) < 24;
                }
            return n > 1000;
        })) << "the title never showed: " << x.Log();
        // The path is taken on every machine the test runs on: the test
        // command installs Mesa's GL driver, which Xvfb offers through GLX.
        EXPECT_TRUE(x.LoadedAGlDriver()) << "no GL driver was loaded (Mesa's libgl1-mesa-dri and libglx-mesa0)";
        ASSERT_NO_FATAL_FAILURE(EndByTheWindowsClose(x));
    }
}

// Every file under `folder` with what it holds.
std::map<std::string, std::string> FilesUnder(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().string()] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

// Started where no display answers (a terminal over ssh, DISPLAY naming a
// server that is gone), SDL would fall back on a driver that shows nothing
// and the game would play on unseen for ever. The program ends at once with
// one line saying why and how to give it a display, a status that is not
// success, and nothing stored: the start-up dialog, which could not show,
// stores no display settings either, on a first start or asked for by /s.
TEST(X11Input, WithNoDisplayTheProgramEndsAtOnceSayingWhyAndStoresNothing) {
    struct Case {
        const char* what;
        bool named;  // DISPLAY and WAYLAND_DISPLAY name places where nothing answers
        const char* option;
    };
    const Case cases[] = {
        {"no display named, a first start", false, nullptr},
        {"displays named that do not answer", true, nullptr},
        {"no display named, the start-up dialog asked for", false, "/s"},
    };
    // An X display number nothing serves.
    int unused = 4000;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        ASSERT_TRUE(home.Install(DemoDataDir()));
        // The environment of a terminal without a desktop: neither the
        // video driver nor the display given, sound played on SDL's dummy
        // driver (as scripts/run.sh does without a sound device).
        std::vector<std::string> variables;
        for (char** v = environ; *v; ++v) {
            std::string variable = *v;
            bool dropped = false;
            for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="})
                dropped = dropped || variable.rfind(name, 0) == 0;
            // Under the sanitizers, the leak checker's list of the leaks it
            // was told to pass over (D-Bus's, which SDL opens on its way to
            // finding no display) is no word of the program's.
            if (variable.rfind("LSAN_OPTIONS=", 0) == 0) variable += ":print_suppressions=0";
            if (!dropped) variables.push_back(variable);
        }
        variables.push_back("SDL_AUDIODRIVER=dummy");
        if (c.named) {
            variables.push_back("DISPLAY=:" + std::to_string(unused));
            variables.push_back("WAYLAND_DISPLAY=hs-no-such-display");
        }
        std::vector<char*> environment;
        for (std::string& v : variables) environment.push_back(v.data());
        environment.push_back(nullptr);
        const auto config = FilesUnder(home.ConfigDir()), saves = FilesUnder(home.DataDir());

        const std::string log = home.str() + "/game.log";
        std::vector<std::string> args = {HS_PROGRAM};
        if (c.option) args.push_back(c.option);
        const pid_t game = Spawn(args, -1, log, true, environment.data());
        ASSERT_GT(game, 0);
        int status = 0;
        bool ended = false;
        for (const auto end = std::chrono::steady_clock::now() + 60s;
             !ended && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
            ended = waitpid(game, &status, WNOHANG) == game;
        if (!ended) {
            kill(-game, SIGKILL);
            waitpid(game, nullptr, 0);
        }
        std::ifstream in(log);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(ended) << "the program plays on with no display; it said: " << said;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("no display found"), std::string::npos) << said;
        EXPECT_NE(said.find("DISPLAY=:0"), std::string::npos) << "no word of how to give one: " << said;
        EXPECT_FALSE(std::filesystem::exists(home.ConfigDir() + "/Yolvane/HOLLOWSIGNAL_Disp.reg"));
        EXPECT_TRUE(FilesUnder(home.ConfigDir()) == config) << "settings written";
        EXPECT_TRUE(FilesUnder(home.DataDir()) == saves) << "saves written";
    }
}

}  // namespace
}  // namespace hs::testing
