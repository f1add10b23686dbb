#include "script/game.h"

#include "host/clock.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "host/random.h"
#include "platform/settings.h"
#include "script/frame_tick.h"
#include "script/script_file.h"
#include "script/wait_flags.h"

#include <cctype>
#include <ctime>

namespace hs {
namespace {

template <typename F, typename... A>
void Run(const F& f, A... a) {
    if (f) f(a...);
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(uint8_t(s[i])) != prefix[i]) return false;
    return true;
}

GameStartupSteps MakeDefaultSteps() {
    GameStartupSteps steps;
    steps.loadScript = [](std::string_view name) { return LoadScript(name); };
    return steps;
}

}  // namespace

GameStartupSteps& GetGameStartupSteps() {
    static GameStartupSteps steps = MakeDefaultSteps();
    return steps;
}

bool ParseLaunchSaveName(std::string_view path, int32_t& number, int32_t& autosave) {
    // The file title: after the last separator (either kind), at most 256
    // bytes, cut at its last dot.
    size_t slash = path.find_last_of("\\/");
    std::string_view title = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (title.size() > 255) title = title.substr(0, 255);
    size_t dot = title.rfind('.');
    if (dot != std::string_view::npos) title = title.substr(0, dot);
    size_t skip;
    if (StartsWithNoCase(title, "save")) {
        skip = 4;
        autosave = 0;
    } else if (StartsWithNoCase(title, "asave")) {
        skip = 5;
        autosave = 1;
    } else {
        return false;
    }
    std::string_view digits = title.substr(skip);
    size_t n = 0;
    int64_t value = 0;
    while (n < digits.size() && digits[n] >= '0' && digits[n] <= '9' && n < 9) {
        value = value * 10 + (digits[n] - '0');
        ++n;
    }
    if (n == 0) return false;
    number = int32_t(value);
    return true;
}

int StartGame(HostWindow* mainWindow, const char* name, int32_t isSave) {
    (void)mainWindow;
    GameStartupSteps& steps = GetGameStartupSteps();
    // The install folder is where archives opened without a folder are read;
    // the process's own directory is never changed.
    SetWorkingFolder(ResolvePath("", g_settings.InstallDir));
    PrepareSaveFolder();
    if (steps.createSlotsAndPictures && !steps.createSlotsAndPictures()) {
        Run(steps.freeSlotsAndPictures);
        return 0;
    }
    ClearFrameTickState();
    ClearWaitFlags();
    Run(steps.clearGameRecords);
    SeedRandom(uint32_t(std::time(nullptr)));
    Run(steps.createObjects);

    if (isSave == 1) {
        int32_t number = 0, autosave = 0;
        if (!ParseLaunchSaveName(name ? name : "", number, autosave)) return 0;
        if (!steps.loadGame || !steps.loadGame(number, autosave)) return 0;
        return 1;
    }
    if (!steps.loadScript || !steps.loadScript(name ? name : "START")) {
        Run(steps.freeSlotsAndPictures);
        return 0;
    }
    Run(steps.requestMessageClear);
    return 1;
}

void ShutdownGame() {
    GameStartupSteps& steps = GetGameStartupSteps();
    Run(steps.writeSystemFile);
    Run(steps.freeFontsAndThumbnail);
    Run(steps.freeSaveBlock);
    Run(steps.destroyChipManager);
    Run(steps.saveDisplayChoices);
    Run(steps.freeScreenBuffers);
    Run(steps.closeSystemMixer);
    Run(steps.destroyObjects);
    Run(steps.freePlanes);
    Run(steps.freeSlotsAndPictures);
}

}  // namespace hs
