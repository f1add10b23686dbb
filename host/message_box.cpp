#include "host/message_box.h"

#include "host/gtk_dialog.h"
#include "host/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hs {

namespace {

// The X window behind an SDL window, or 0 (another desktop, no window).
unsigned long X11WindowOf(SDL_Window* window) {
    if (!window) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

// SDL's box, where GTK cannot show one. Its wait cannot be broken into, so
// while it is up SIGINT and SIGTERM end the program at once, as they end any
// program that does not catch them.
bool ShowSdlBox(SDL_Window* parent, bool errorIcon, const std::string& captionUtf8, const std::string& textUtf8) {
    struct sigaction byDefault{}, oldInt{}, oldTerm{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGINT, &byDefault, &oldInt);
    sigaction(SIGTERM, &byDefault, &oldTerm);
    const Uint32 flags = errorIcon ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    const bool shown = SDL_ShowSimpleMessageBox(flags, captionUtf8.c_str(), textUtf8.c_str(), parent) == 0;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    return shown;
}

}  // namespace

bool HostIsHeadless() {
    if (VideoDriverShowsNothing(std::getenv("SDL_VIDEODRIVER"))) return true;
    if (SDL_WasInit(SDL_INIT_VIDEO)) return VideoDriverShowsNothing(SDL_GetCurrentVideoDriver());
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return !(x && *x) && !(wl && *wl);
}

namespace {

constexpr const char* kNoticeArgument = "--notice-box";

void WriteToStandardError(const std::string& captionUtf8, const std::string& textUtf8) {
    std::fprintf(stderr, "%s: %s", captionUtf8.c_str(), textUtf8.c_str());
    if (textUtf8.empty() || textUtf8.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The descriptor on which a notice process watches the program: the read
// end of a pipe whose only write end the program holds. The kernel closes
// that end however the program ends (SIGKILL and crashes included), and the
// notice then reads the pipe's end.
constexpr int kProgramWatchFd = 3;

// The notice processes this program started, ended with it: at its orderly
// end by CloseAll, at any other by their own watch on the program.
class NoticeProcesses {
public:
    ~NoticeProcesses() { CloseAll(); }
    void Add(pid_t pid, int watchFd) {
        Reap();
        notices_.push_back({pid, watchFd});
    }
    // Notices the player answered have ended: each is reaped (else it
    // stays a zombie under the program) and its watch closed.
    void Reap() {
        if (notices_.empty()) return;
        std::vector<Notice> standing;
        for (const Notice& n : notices_) {
            if (waitpid(n.pid, nullptr, WNOHANG) == 0)
                standing.push_back(n);
            else
                close(n.watchFd);
        }
        notices_.swap(standing);
    }
    void CloseAll() {
        for (const Notice& n : notices_) {
            // The box may stand in a process of the notice's own group.
            kill(-n.pid, SIGTERM);
            while (waitpid(n.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            close(n.watchFd);
        }
        notices_.clear();
    }

private:
    struct Notice {
        pid_t pid;
        int watchFd;  // the write end of the notice's watch
    };
    std::vector<Notice> notices_;
};

NoticeProcesses& Notices() {
    static NoticeProcesses notices;
    return notices;
}

class SdlBoxes final : public MessageBoxHost {
public:
    int Show(HostWindow* owner, bool errorIcon, const std::string& captionUtf8, const std::string& textUtf8) override;
    void Notify(HostWindow* owner, bool errorIcon, const std::string& captionUtf8,
                const std::string& textUtf8) override;
};

// The program's own file, started again for a notice: a fresh process that
// shares nothing with this one (no lock, no display connection), so that
// neither waits for the other.
bool StartNoticeProcess(bool errorIcon, const std::string& captionUtf8, const std::string& textUtf8) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = '\0';
    std::string icon = errorIcon ? "error" : "information";
    std::string argument = kNoticeArgument, caption = captionUtf8, text = textUtf8;
    char* argv[] = {self, argument.data(), icon.data(), caption.data(), text.data(), nullptr};
    // The watch: the read end goes to the notice as kProgramWatchFd; the
    // write end stays here alone (closed on exec, so no other program this
    // one starts holds it).
    int watch[2];
    if (pipe2(watch, O_CLOEXEC) != 0) return false;
    if (watch[0] == kProgramWatchFd) {
        // A copy elsewhere, so that the child's copy onto the place is a
        // real one (one onto itself would keep its close-on-exec).
        const int moved = fcntl(watch[0], F_DUPFD_CLOEXEC, kProgramWatchFd + 1);
        close(watch[0]);
        watch[0] = moved;
        if (moved < 0) {
            close(watch[1]);
            return false;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, watch[0], kProgramWatchFd);
    // A group of its own, which the program's end closes whole.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, self, &actions, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(watch[0]);
    if (!started) {
        close(watch[1]);
        return false;
    }
    Notices().Add(pid, watch[1]);
    return true;
}

MessageBoxHost* g_installed = nullptr;

}  // namespace

MessageBoxHost& SdlMessageBoxes() {
    static SdlBoxes boxes;
    return boxes;
}

void SetMessageBoxHost(MessageBoxHost* host) { g_installed = host; }
MessageBoxHost& MessageBoxes() { return g_installed ? *g_installed : SdlMessageBoxes(); }

int SdlBoxes::Show(HostWindow* owner, bool errorIcon, const std::string& captionUtf8, const std::string& textUtf8) {
    if (!HostIsHeadless()) {
        SDL_Window* parent = owner ? static_cast<SDL_Window*>(owner->native()) : nullptr;
        // GTK draws with the desktop's fonts (SDL's box on X draws with the
        // server's core fonts, which show Japanese as escape codes).
        if (HostRunGtkMessageBox(X11WindowOf(parent), errorIcon, captionUtf8, textUtf8) != kDialogNoDisplay) return 1;
        if (ShowSdlBox(parent, errorIcon, captionUtf8, textUtf8)) return 1;
    }
    WriteToStandardError(captionUtf8, textUtf8);
    return 1;
}

void SdlBoxes::Notify(HostWindow* owner, bool errorIcon, const std::string& captionUtf8,
                      const std::string& textUtf8) {
    // The error output keeps what the notice said, whoever answers it.
    WriteToStandardError(captionUtf8, textUtf8);
    if (HostIsHeadless()) return;
    if (!StartNoticeProcess(errorIcon, captionUtf8, textUtf8)) Show(owner, errorIcon, captionUtf8, textUtf8);
}

bool IsNoticeProcess(int argc, const char* const* argv) {
    return argc == 5 && std::strcmp(argv[1], kNoticeArgument) == 0;
}

int RunNoticeProcess(int argc, const char* const* argv) {
    if (!IsNoticeProcess(argc, argv)) return 1;
    const bool error = std::strcmp(argv[2], "error") == 0;
    // The program's end closes the notice: nothing is left to answer.
    std::signal(SIGTERM, SIG_DFL);
    // However the program ended (killed, crashed), its end of the watch is
    // closed: the notice and whatever its box started end at once. A program
    // that ended before this reads as ended here too.
    struct stat watch;
    if (fstat(kProgramWatchFd, &watch) == 0 && S_ISFIFO(watch.st_mode)) {
        std::thread([] {
            char byte;
            for (;;) {
                const ssize_t n = read(kProgramWatchFd, &byte, 1);
                if (n == 0 || (n < 0 && errno != EINTR)) break;
            }
            // Its own group when it leads one (as the program starts it).
            kill(getpgrp() == getpid() ? 0 : getpid(), SIGKILL);
        }).detach();
    }
    // GTK draws the text with the desktop's own fonts; SDL's box only where
    // GTK cannot start.
    if (HostRunGtkMessageBox(0, error, argv[3], argv[4]) != kDialogNoDisplay) return 0;
    const Uint32 flags = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, argv[3], argv[4], nullptr) == 0 ? 0 : 1;
}

void ReapEndedNotices() { Notices().Reap(); }

void CloseNotices() { Notices().CloseAll(); }

}  // namespace hs
