// A compiled script (".ysc") run on a started game: the demo's window skin,
// choice pictures, transitions, sounds and movie are there to be used. The
// input is loaded as the loose script "fz" and played for a few dozen frames
// by a player who clicks, taps Return and Down, moves over the choices and
// holds Ctrl to skip for a while; scripts it calls or jumps to are the
// demo's.
#include "fuzz/started_game.h"
#include "platform/shell_state.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "state/message_transitions.h"

using namespace hs;

namespace {

// The player: what happens before frame f (of kFrames, 30 ms apart).
constexpr int kFrames = 32;

void Play(int f) {
    switch (f % 8) {
    case 1: fuzz::Key(kKeyReturn, true); break;
    case 2: fuzz::Key(kKeyReturn, false); break;
    case 3: fuzz::MouseTo(400, 200 + (f * 13) % 250); break;
    case 4: fuzz::MouseButton(0, true); break;
    case 5: fuzz::MouseButton(0, false); break;
    case 6: fuzz::Key(kKeyDown, true); break;
    case 7: fuzz::Key(kKeyDown, false); break;
    default: break;
    }
    if (f == 16) fuzz::Key(kKeyLeftCtrl, true);
    if (f == 24) fuzz::Key(kKeyLeftCtrl, false);
    if (f == 28) fuzz::MouseButton(1, true);  // the right button hides the window
    if (f == 29) fuzz::MouseButton(1, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::StartGame();
    fuzz::WriteFile("fz.ysc", data, size);
    if (!LoadScript("fz")) return 0;
    RequestMessageRebuild();
    for (int f = 0; f < kFrames && !g_shell.quitRequested; ++f) {
        Play(f);
        fuzz::RunFrames(1, 30);
    }
    // A few frames more after an error, as the quit would draw them.
    fuzz::RunFrames(2);
    return 0;
}
