#include "host/message_box.h"

#include "host/window.h"

#include <SDL.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hs {

bool HostIsHeadless() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen"))) return true;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* current = SDL_GetCurrentVideoDriver();
        if (current && (!std::strcmp(current, "dummy") || !std::strcmp(current, "offscreen"))) return true;
        return false;
    }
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

// The notice processes this program started, ended with it.
class NoticeProcesses {
public:
    ~NoticeProcesses() { CloseAll(); }
    void Add(pid_t pid) {
        Reap();
        pids_.push_back(pid);
    }
    void CloseAll() {
        for (pid_t pid : pids_) {
            // The box may stand in a process of the notice's own group.
            kill(-pid, SIGTERM);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        pids_.clear();
    }

private:
    // Notices the player answered have ended.
    void Reap() {
        std::vector<pid_t> standing;
        for (pid_t pid : pids_)
            if (waitpid(pid, nullptr, WNOHANG) == 0) standing.push_back(pid);
        pids_.swap(standing);
    }
    std::vector<pid_t> pids_;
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
    // A group of its own, which the program's end closes whole.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, self, nullptr, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    if (started) Notices().Add(pid);
    return started;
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
        Uint32 flags = errorIcon ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        if (SDL_ShowSimpleMessageBox(flags, captionUtf8.c_str(), textUtf8.c_str(), parent) == 0) return 1;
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
    // GTK draws the text with the desktop's own fonts; SDL's box only where
    // GTK cannot start.
    if (gtk_init_check(nullptr, nullptr)) {
        GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                                                GTK_BUTTONS_OK, "%s", argv[4]);
        gtk_window_set_title(GTK_WINDOW(box), argv[3]);
        gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
        gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
        return 0;
    }
    const Uint32 flags = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    return SDL_ShowSimpleMessageBox(flags, argv[3], argv[4], nullptr) == 0 ? 0 : 1;
}

void CloseNotices() { Notices().CloseAll(); }

}  // namespace hs
