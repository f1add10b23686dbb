/*
 * Gives the fuzz targets a throwaway temporary folder and hosts that need no screen or user. The
 * first call that needs a path reaches Folder(), which builds the folder once, points the global
 * settings at it and installs the message box and window hosts. Archives are built in memory and
 * then go out through the same routine as loose files. A setup or write that fails aborts the
 * process, so it can't pass for a result of the input.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/message_box.h"
#include "host/paths.h"
#include "host/renderer.h"
#include "host/window.h"
#include "platform/settings.h"
#include "tools/writers/archive_writer.h"

namespace hs::fuzz {
namespace {

// Message boxes that nobody sees.
class QuietBoxes : public MessageBoxHost {
public:
    int Show(HostWindow*, bool, const std::string&, const std::string&) override {
        ++shown;
        return 1;
    }
    size_t shown = 0;
};
QuietBoxes g_boxes;

// A desktop that shows nothing on its one 1920x1080 monitor: the quit a
// script error asks for goes nowhere.
class NoDesktop : public WindowSystem {
public:
    VideoStart InitVideo() override { return VideoStart::kFailed; }
    void QuitVideo() override {}
    std::vector<HostDisplay> EnumDisplays() override {
        const HostRect screen{0, 0, kDesktopWidth, kDesktopHeight};
        return {HostDisplay{screen, screen, "fuzz"}};
    }
    std::unique_ptr<HostWindow> CreateWindow(const std::string&, int, int, int, int, bool, bool, int) override {
        return nullptr;
    }
    std::unique_ptr<HostRenderer> CreateRenderer(HostWindow&, const HostRendererOptions&, std::string* error) override {
        if (error) *error = "no display";
        return nullptr;
    }
    bool PollMessage(WindowMessage&) override { return false; }
    void PostClose() override {}
    void PostQuit(int) override {}
    void PostMixerChange() override {}
    void* CreateSystemCursor(HostCursorKind) override { return nullptr; }
    void FreeCursor(void*) override {}
    void SetCursor(void*) override {}
    void ShowCursor(bool) override {}
    void StopTextInput() override {}
};

std::string MakeFolder() {
    const char* base = IsDirectory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string dir = std::string(base) + "/hs_fuzz_XXXXXX";
    // mkdtemp replaces the six X's inside dir itself, so dir holds the real name from here on.
    if (!mkdtemp(dir.data())) std::abort();
    // Static because the exit handler captures nothing. It is constructed before atexit registers
    // the handler, so the handler runs before the string is destroyed.
    static std::string removeAtExit;
    removeAtExit = dir;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(removeAtExit, ec);
    });
    SetWorkingFolder(dir);
    g_settings.InstallType = 1;
    std::strncpy(g_settings.InstallDir, dir.c_str(), sizeof g_settings.InstallDir - 1);
    std::strncpy(g_settings.InstallSrc, dir.c_str(), sizeof g_settings.InstallSrc - 1);
    static NoDesktop desktop;
    SetMessageBoxHost(&g_boxes);
    SetWindowSystem(&desktop);
    return dir;
}

}  // namespace

const std::string& Folder() {
    static const std::string dir = MakeFolder();
    return dir;
}

std::string PathIn(const std::string& name) { return Folder() + "/" + name; }

size_t BoxesShown() { return g_boxes.shown; }

void ApplyPatches(InputSplitter& in, Bytes& file) {
    // Each round takes at least four bytes, so the loop ends. Offset and length are always real
    // input, but a patch's data may run out and continue as zeros.
    while (in.restSize() >= 4) {
        uint32_t at = in.Byte();
        at |= uint32_t(in.Byte()) << 8;
        at |= uint32_t(in.Byte()) << 16;
        // The product is taken in 64 bits, then shifted: offset 0x800000 in a 1000-byte file gives
        // 500. The result stays below the size unless the file is empty, when it is 0 and the
        // patch bytes are dropped.
        at = uint32_t(uint64_t(at) * file.size() >> 24);
        const size_t n = in.Byte();
        for (size_t i = 0; i < n; ++i) {
            const uint8_t b = in.Byte();
            if (size_t(at) + i < file.size()) file[at + i] = b;
        }
    }
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = PathIn(name);
    // A name of the data the started game links in is replaced, never written through.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    // write may take only part of the data, so the loop goes on from where it stopped.
    while (size > 0) {
        const ssize_t w = write(fd, data, size);
        if (w <= 0) std::abort();
        data += w;
        size -= size_t(w);
    }
    close(fd);
}

void WriteArchive(const std::string& archive, const std::vector<std::pair<std::string, Bytes>>& members) {
    std::vector<ArchiveSourceMember> list;
    for (const auto& [name, data] : members) list.push_back({name, data});
    Bytes bytes;
    std::string error;
    if (!BuildArchive(list, &bytes, &error)) std::abort();  // the targets name their members themselves
    WriteFile(archive, bytes);
}

}  // namespace hs::fuzz
