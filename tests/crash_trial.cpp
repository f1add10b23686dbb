// The crash trial: a child process saves the game over and over into a
// private XDG folder, and is killed with SIGKILL: at a random instant, or
// while a save's temporary file is being filled, or while a damaged system
// file's renewal fills its new file (the fill stopped at a random point of a
// random write). Then the slot file and the system file must each be, byte
// for byte, the version before the save that was cut off or the one it was
// writing, and load (the damaged system file stays as it was); and the
// clean-up the game runs at start must remove every temporary file the kill
// left and nothing else: a link, a folder or a file of another name that
// looks like one stays, and what the link leads to is untouched.
//
//   crash_trial TRIALS [SEED]
//
// prints one line per failed trial and a summary, and exits 0 when no file
// was lost, half written or left behind and nothing else was touched.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

#include "host/instance_lock.h"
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

// How a trial's kill comes.
enum class Kill {
    kAtRandom,        // at a random instant of the saves
    kInsideASave,     // while a save's temporary file is being filled
    kInsideRenewing,  // while a damaged system file's new file is being filled
};

// Where the child's fill stops, to wait for its kill: in the `atFill`th
// write into a temporary file, after `fraction` of its bytes.
struct Stop {
    uint32_t atFill = 0;  // 0: nowhere
    double fraction = 0;
};

// The child's side of a stop: written to the parent once stopped.
int g_progress = -1;
Stop g_stop;
uint32_t g_fills = 0;

ssize_t StopPartway(int fd, const void* data, size_t size) {
    if (++g_fills < g_stop.atFill) return write(fd, data, size);
    const size_t part = std::min(size, size_t(double(size) * g_stop.fraction));
    if (part > 0 && write(fd, data, part) != ssize_t(part)) _exit(6);
    if (write(g_progress, "f\n", 2) != 2) _exit(4);
    // Until the kill.
    for (;;) pause();
}

// What a damaged system file holds before its renewal.
const std::vector<uint8_t>& DamagedSystemFile() {
    static const std::vector<uint8_t> bytes(4096, 0x5A);
    return bytes;
}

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
                           int progress, Kill kill, const Stop& stop) {
    if (!StartGame(install)) _exit(3);
    UseHome(home);
    g_progress = progress;
    g_stop = stop;
    if (kill == Kill::kInsideRenewing && !hs::WriteFileAtomic(hs::SystemFilePath(), DamagedSystemFile())) _exit(7);
    if (kill != Kill::kAtRandom) hs::SetFillStep(StopPartway);
    if (kill == Kill::kInsideRenewing) {
        hs::ReadSystemFile();
        _exit(8);  // never stopped
    }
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

// Waits for the child to tell `mark` (its first save begun, or its fill
// stopped): false when it ended or a minute went by first.
bool WaitForChild(int fd, char mark, std::string& text) {
    for (int waited = 0; waited < 60000 && text.find(mark) == std::string::npos;) {
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, 100);
        waited += 100;
        if (r <= 0) continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        text.append(buffer, size_t(n));
    }
    return text.find(mark) != std::string::npos;
}

enum class Outcome { kKept, kLost, kHalfWritten, kNotLoaded, kLeftBehind, kOtherTouched, kChildFailed };

const char* Name(Outcome o) {
    switch (o) {
    case Outcome::kKept: return "kept";
    case Outcome::kLost: return "lost";
    case Outcome::kHalfWritten: return "half written";
    case Outcome::kNotLoaded: return "not loaded";
    case Outcome::kLeftBehind: return "left behind";
    case Outcome::kOtherTouched: return "other touched";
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

// The temporary files in the save folder: regular files with the mark in
// their names, other than `others`.
std::vector<std::string> TemporaryFiles(const std::vector<std::string>& others) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(hs::SaveFolderPath())) {
        const std::string name = e.path().filename().string();
        if (e.symlink_status().type() == std::filesystem::file_type::regular &&
            name.find(".tmp") != std::string::npos && std::find(others.begin(), others.end(), name) == others.end())
            found.push_back(name);
    }
    return found;
}

// Things that look like temporary files of the game's but are not its to
// remove, beside what the kill left: a link to a file outside the folder,
// a folder, a file of a name the game never writes and a name that nearly
// is a temporary one. Their names.
std::vector<std::string> PutOthersThere(const std::string& outside) {
    namespace fs = std::filesystem;
    const std::string folder = hs::SaveFolderPath();
    const std::string slot = fs::path(hs::SlotSavePath(kSlot, 0)).filename().string();
    const std::string slot999 = "save999" + slot.substr(slot.find('.'));
    const std::vector<std::string> names = {"save000.tmpL1nkAA", slot + ".tmpF0ldAA", slot999 + ".tmpAbCdEf",
                                            "save000.tmpAbc"};
    std::error_code ec;
    fs::create_symlink(outside, folder + "/" + names[0], ec);
    fs::create_directory(folder + "/" + names[1], ec);
    hs::WriteFileAtomic(folder + "/" + names[2], std::string("not the game's"));
    hs::WriteFileAtomic(folder + "/" + names[3], std::string("not the game's"));
    return names;
}

// The clean-up the game runs at start, after a kill: every temporary file
// the kill left goes, and nothing else changes (the files themselves, the
// others put there, the file the link leads to). What it found in
// `leftovers`; `mustFind` when the kill came inside a write.
Outcome CleanUpAsAtStart(const std::string& outside, bool mustFind, uint32_t& leftovers) {
    namespace fs = std::filesystem;
    const std::vector<std::string> others = PutOthersThere(outside);
    const size_t found = TemporaryFiles(others).size();
    if (mustFind && found == 0) {
        std::printf("no temporary file after a kill inside a write\n");
        return Outcome::kChildFailed;
    }
    leftovers += uint32_t(found);
    bool exists = false;
    const std::vector<uint8_t> system = ReadAll(hs::SystemFilePath(), exists);
    const std::vector<uint8_t> slot = ReadAll(hs::SlotSavePath(kSlot, 0), exists);
    hs::RemoveLeftoverSaveFiles();
    if (!TemporaryFiles(others).empty()) return Outcome::kLeftBehind;
    const std::string folder = hs::SaveFolderPath();
    if (!fs::is_symlink(folder + "/" + others[0]) || !fs::is_directory(folder + "/" + others[1]) ||
        !fs::is_regular_file(folder + "/" + others[2]) || !fs::is_regular_file(folder + "/" + others[3]) ||
        ReadAll(outside, exists) != std::vector<uint8_t>{'o', 'u', 't'} ||
        ReadAll(hs::SystemFilePath(), exists) != system || ReadAll(hs::SlotSavePath(kSlot, 0), exists) != slot)
        return Outcome::kOtherTouched;
    return Outcome::kKept;
}

Outcome RunTrial(std::mt19937& random, hs::test::FakeHost& host, const std::string& install,
                 const std::string& referenceHome, const std::string& outside, Kill how, uint32_t& versionsSeen,
                 uint32_t& leftovers) {
    TempDir home("hs_crash_home");
    int fds[2];
    if (!home.made() || pipe(fds) != 0) return Outcome::kChildFailed;
    // Any of the first three saves' two writes (the system file's, then the
    // slot's), or the renewal's one, from its very first byte to its last.
    Stop stop;
    if (how != Kill::kAtRandom) {
        stop.atFill = how == Kill::kInsideASave ? std::uniform_int_distribution<uint32_t>(1, 6)(random) : 1;
        stop.fraction = std::uniform_real_distribution<double>(0, 1)(random);
    }
    const pid_t child = fork();
    if (child < 0) return Outcome::kChildFailed;
    if (child == 0) {
        close(fds[0]);
        RunChild(host, install, home.str(), fds[1], how, stop);
    }
    close(fds[1]);
    std::string text;
    const bool began = WaitForChild(fds[0], how == Kill::kAtRandom ? 's' : 'f', text);
    // Anywhere in the next few saves, from the very first byte on.
    std::uniform_int_distribution<int> delayUs(0, 300000);
    if (began && how == Kill::kAtRandom) usleep(useconds_t(delayUs(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(fds[0]);
    if (!began || !WIFSIGNALED(status)) return Outcome::kChildFailed;

    if (how == Kill::kInsideRenewing) {
        // The damaged file stays as it was until its new one is whole.
        UseHome(home.str());
        bool exists = false;
        if (ReadAll(hs::SystemFilePath(), exists) != DamagedSystemFile()) return Outcome::kHalfWritten;
        return CleanUpAsAtStart(outside, true, leftovers);
    }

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
    const Outcome cleaned = CleanUpAsAtStart(outside, how == Kill::kInsideASave, leftovers);
    if (cleaned != Outcome::kKept) return cleaned;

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
    TempDir run("hs_crash_run");
    if (!install.made() || !referenceHome.made() || !run.made() || !WriteScript(install.str())) {
        std::fprintf(stderr, "crash_trial: cannot set up its folders\n");
        return 2;
    }
    // The clean-up runs only where this copy holds the lock, as the game's
    // start-up does.
    setenv("XDG_RUNTIME_DIR", run.str().c_str(), 1);
    if (!hs::AcquireInstanceLock("crash_trial") || !hs::HoldsInstanceLock()) {
        std::fprintf(stderr, "crash_trial: cannot take the instance lock\n");
        return 2;
    }
    const std::string outside = install.Path("outside");
    if (!hs::WriteFileAtomic(outside, std::string("out"))) return 2;
    hs::test::FakeHost host;
    hs::test::RecordingGame game;
    hs::SetShellGame(&game);
    if (hs::CreateMemoryDevice(800, 600, hs::PixelLayout::Xrgb8888, 0) != 1) return 2;
    for (int32_t s : {hs::slot::kScreenImage, hs::slot::kPageA, hs::slot::kPageB}) hs::CreateSlotSurface(s, 800, 600);

    std::mt19937 random(seed);
    std::map<Outcome, int> counts;
    std::map<Kill, int> kills;
    uint32_t versions = 0, leftovers = 0;
    constexpr Kill kKills[] = {Kill::kAtRandom, Kill::kInsideASave, Kill::kInsideRenewing};
    for (int t = 0; t < trials; ++t) {
        const Kill how = kKills[size_t(t) % std::size(kKills)];
        ++kills[how];
        const Outcome o =
            RunTrial(random, host, install.str(), referenceHome.str(), outside, how, versions, leftovers);
        ++counts[o];
        if (o != Outcome::kKept) std::printf("trial %d: %s\n", t + 1, Name(o));
    }
    hs::ReleaseRenderDevice();
    std::printf("crash trials: %d (seed %u), killed at random %d, inside a save's write %d, inside a renewal %d; "
                "saves completed before the kills: %u, temporary files the kills left: %u; kept %d, lost %d, "
                "half written %d, not loaded %d, left behind %d, other touched %d, child failed %d\n",
                trials, seed, kills[Kill::kAtRandom], kills[Kill::kInsideASave], kills[Kill::kInsideRenewing], versions,
                leftovers, counts[Outcome::kKept], counts[Outcome::kLost], counts[Outcome::kHalfWritten],
                counts[Outcome::kNotLoaded], counts[Outcome::kLeftBehind], counts[Outcome::kOtherTouched],
                counts[Outcome::kChildFailed]);
    return counts[Outcome::kKept] == trials ? 0 : 1;
}
