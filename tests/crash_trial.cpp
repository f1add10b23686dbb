// The crash trial: a child process saves the game over and over into a
// private XDG folder, and is killed with SIGKILL at a random instant; then
// the slot file and the system file must each be, byte for byte, the version
// before the save that was cut off or the one it was writing, and load.
//
//   crash_trial TRIALS [SEED]
//
// prints one line per failed trial and a summary, and exits 0 when no file
// was lost or half written.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/paths.h"
#include "platform/render_device.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "script/backlog.h"
#include "script/frame_tick.h"
#include "script/game_state.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "script/slot_save.h"
#include "script/system_file.h"
#include "state/message_record.h"
#include "state/message_state.h"
#include "tests/support/fake_host.h"
#include "tests/support/recording_game.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/script_asm.h"

namespace {

using hs::testing::TempDir;

constexpr int32_t kSlot = 1;
constexpr const char* kScript = "trial";

std::vector<uint8_t> ReadAll(const std::string& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = bool(in);
    return exists ? std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}) : std::vector<uint8_t>();
}

void UseHome(const std::string& home) {
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    hs::PrepareSaveFolder();
}

// Version v of the game: the same records every time for the same v, the
// save counter's clock included.
void ApplyVersion(hs::test::FakeHost& host, uint32_t v) {
    host.clock.Set(5000 + v);
    hs::g_scriptVariables.values[5] = int16_t(v & 0x7FFF);
    hs::g_scriptVariables.values[1000] = int16_t(v & 0x7FFF);
    hs::g_scriptVariables.values[2999] = int16_t(~v & 0x7FFF);
    hs::g_frameTick.PlayTimeTotal = v * 15;
    hs::g_frameTick.PlayTimeGame = v * 15;
    hs::MessageState& m = hs::g_messageRecord;
    m.messageActive = 1;
    m.waitingForClick = 1;
    std::snprintf(m.text, sizeof m.text, "version %u", v);
    hs::g_backlog.count = int32_t(v % 256 + 1);
    hs::g_backlog.writeIndex = int32_t((v + 1) % 256);
}

// The game at its start, on the trial's script, in the install folder.
bool StartGame(const std::string& install) {
    hs::SetWorkingFolder(install);
    hs::g_settings.InstallType = 1;
    std::snprintf(hs::g_settings.InstallDir, sizeof hs::g_settings.InstallDir, "%s", install.c_str());
    hs::FreeGameSurfaces();
    hs::ResetGameState();
    return hs::LoadScript(kScript) == 1;
}

bool WriteScript(const std::string& install) {
    std::vector<uint8_t> ysc;
    std::string error;
    if (!hs::AssembleScriptFile("SetVariable 1, v6, 0, 1\nYield\n", ysc, &error)) return false;
    std::ofstream out(install + "/" + kScript + ".ysc", std::ios::binary);
    out.write(reinterpret_cast<const char*>(ysc.data()), std::streamsize(ysc.size()));
    return bool(out);
}

[[noreturn]] void RunChild(hs::test::FakeHost& host, const std::string& install, const std::string& home,
                           int progress) {
    if (!StartGame(install)) _exit(3);
    UseHome(home);
    for (uint32_t v = 1;; ++v) {
        ApplyVersion(host, v);
        char line[32];
        int n = std::snprintf(line, sizeof line, "s %u\n", v);
        if (write(progress, line, size_t(n)) != n) _exit(4);
        if (!hs::SaveGame(kSlot, 0)) _exit(5);
        n = std::snprintf(line, sizeof line, "d %u\n", v);
        if (write(progress, line, size_t(n)) != n) _exit(4);
    }
}

struct Version {
    std::vector<uint8_t> slot;
    std::vector<uint8_t> system;
};

// The files version v makes, written once by this process into its own home.
const Version& Reference(hs::test::FakeHost& host, const std::string& install, const std::string& home,
                         uint32_t v) {
    static std::map<uint32_t, Version> cache;
    auto it = cache.find(v);
    if (it != cache.end()) return it->second;
    Version& out = cache[v];
    StartGame(install);
    UseHome(home);
    ApplyVersion(host, v);
    hs::SaveGame(kSlot, 0);
    bool exists = false;
    out.slot = ReadAll(hs::SlotSavePath(kSlot, 0), exists);
    out.system = ReadAll(hs::SystemFilePath(), exists);
    return out;
}

struct Progress {
    uint32_t started = 0;
    uint32_t done = 0;
};

void ReadProgress(const std::string& text, Progress& p) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        char kind = 0;
        unsigned v = 0;
        if (std::sscanf(text.c_str() + at, "%c %u", &kind, &v) == 2) (kind == 's' ? p.started : p.done) = v;
        at = end + 1;
    }
}

// Waits for the child's first save to begin: false when it ended or ten
// seconds went by first.
bool WaitForFirstSave(int fd, std::string& text) {
    for (int waited = 0; waited < 10000 && text.find('s') == std::string::npos;) {
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, 100);
        waited += 100;
        if (r <= 0) continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        text.append(buffer, size_t(n));
    }
    return text.find('s') != std::string::npos;
}

enum class Outcome { kKept, kLost, kHalfWritten, kNotLoaded, kChildFailed };

const char* Name(Outcome o) {
    switch (o) {
    case Outcome::kKept: return "kept";
    case Outcome::kLost: return "lost";
    case Outcome::kHalfWritten: return "half written";
    case Outcome::kNotLoaded: return "not loaded";
    case Outcome::kChildFailed: return "child failed";
    }
    return "?";
}

// One file against the versions it may be: none before the first save was
// done, else the last one done or the one being written.
Outcome CheckFile(const std::string& path, const Progress& p, const std::vector<uint8_t>& done,
                  const std::vector<uint8_t>& writing) {
    bool exists = false;
    const std::vector<uint8_t> bytes = ReadAll(path, exists);
    if (!exists) return p.done == 0 ? Outcome::kKept : Outcome::kLost;
    if ((p.done != 0 && bytes == done) || bytes == writing) return Outcome::kKept;
    return Outcome::kHalfWritten;
}

Outcome RunTrial(std::mt19937& random, hs::test::FakeHost& host, const std::string& install,
                 const std::string& referenceHome, uint32_t& versionsSeen) {
    TempDir home("hs_crash_home");
    int fds[2];
    if (!home.made() || pipe(fds) != 0) return Outcome::kChildFailed;
    const pid_t child = fork();
    if (child < 0) return Outcome::kChildFailed;
    if (child == 0) {
        close(fds[0]);
        RunChild(host, install, home.str(), fds[1]);
    }
    close(fds[1]);
    std::string text;
    const bool began = WaitForFirstSave(fds[0], text);
    // Anywhere in the next few saves, from the very first byte on.
    std::uniform_int_distribution<int> delayUs(0, 300000);
    if (began) usleep(useconds_t(delayUs(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fds[0]);
    if (!began || !WIFSIGNALED(status)) return Outcome::kChildFailed;

    Progress p;
    ReadProgress(text, p);
    versionsSeen += p.done;
    const Version none;
    const Version& done = p.done ? Reference(host, install, referenceHome, p.done) : none;
    const Version& writing = Reference(host, install, referenceHome, p.started);

    UseHome(home.str());
    const Outcome system = CheckFile(hs::SystemFilePath(), p, done.system, writing.system);
    if (system != Outcome::kKept) return system;
    const Outcome slot = CheckFile(hs::SlotSavePath(kSlot, 0), p, done.slot, writing.slot);
    if (slot != Outcome::kKept) return slot;

    // What is there loads.
    StartGame(install);
    UseHome(home.str());
    bool exists = false;
    ReadAll(hs::SystemFilePath(), exists);
    if (exists && !hs::ReadSystemFile()) return Outcome::kNotLoaded;
    ReadAll(hs::SlotSavePath(kSlot, 0), exists);
    if (exists && !hs::LoadGame(kSlot, 0)) return Outcome::kNotLoaded;
    return Outcome::kKept;
}

}  // namespace

int main(int argc, char** argv) {
    const int trials = argc > 1 ? std::atoi(argv[1]) : 100;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : unsigned(time(nullptr));
    if (trials <= 0) {
        std::fprintf(stderr, "usage: crash_trial TRIALS [SEED]\n");
        return 2;
    }
    TempDir install("hs_crash_install");
    TempDir referenceHome("hs_crash_reference");
    if (!install.made() || !referenceHome.made() || !WriteScript(install.str())) {
        std::fprintf(stderr, "crash_trial: cannot set up its folders\n");
        return 2;
    }
    hs::test::FakeHost host;
    hs::test::RecordingGame game;
    hs::SetShellGame(&game);
    if (hs::CreateMemoryDevice(800, 600, hs::PixelLayout::Xrgb8888, 0) != 1) return 2;
    for (int32_t s : {hs::slot::kScreenImage, hs::slot::kPageA, hs::slot::kPageB}) hs::CreateSlotSurface(s, 800, 600);

    std::mt19937 random(seed);
    std::map<Outcome, int> counts;
    uint32_t versions = 0;
    for (int t = 0; t < trials; ++t) {
        const Outcome o = RunTrial(random, host, install.str(), referenceHome.str(), versions);
        ++counts[o];
        if (o != Outcome::kKept) std::printf("trial %d: %s\n", t + 1, Name(o));
    }
    hs::ReleaseRenderDevice();
    std::printf("crash trials: %d (seed %u), saves completed before the kills: %u; kept %d, lost %d, "
                "half written %d, not loaded %d, child failed %d\n",
                trials, seed, versions, counts[Outcome::kKept], counts[Outcome::kLost], counts[Outcome::kHalfWritten],
                counts[Outcome::kNotLoaded], counts[Outcome::kChildFailed]);
    return counts[Outcome::kKept] == trials ? 0 : 1;
}
