// The compiled-script loader followed by a few interpreter steps: the input
// is a ".ysc" file, loaded as the loose script START and run for a few
// frames, as game start-up would. Scripts it goes to or calls are missing.
#include "fuzz/fuzz_support.h"
#include "platform/shell_state.h"
#include "script/game_state.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "state/wait_flags.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("START.ysc", data, size);
    FreeGameSurfaces();
    ResetGameState();
    g_shell.quitRequested = 0;
    std::vector<uint8_t> body;
    uint32_t trailer1 = 0, trailer2 = 0;
    (void)ParseScriptFile(std::vector<uint8_t>(data, data + size), body, trailer1, trailer2);
    if (!LoadScript("START")) return 0;
    uint32_t now = 1000;
    for (int frame = 0; frame < 8; ++frame, now += 15) {
        if (RunScript(now, frame & 1) == 0) break;
        g_waitFlags.Reset();  // whatever the script waits for is over by the next frame
    }
    FreeGameSurfaces();
    ResetGameState();
    return 0;
}
