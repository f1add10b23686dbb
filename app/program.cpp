/*
 * Gives the shell its game and starts the whole program. RunProgram installs the host's services,
 * builds the Program and passes it to WinMain, which reaches the game through the ShellGame
 * interface. Program holds no state of its own: nearly all its methods forward to free functions
 * that work on the game's global state. A few add something of their own, namely the screens'
 * place in start and shutdown, the pictures read again after a restore, and an answer for when no
 * chip manager exists.
 */
#include "app/program.h"

#include "host/audio.h"
#include "host/clipboard.h"
#include "host/clock.h"
#include "host/gtk_dialog.h"
#include "host/input.h"
#include "host/message_box.h"
#include "host/random.h"
#include "host/window.h"
#include "platform/app.h"
#include "platform/command_line.h"
#include "platform/cpu_features.h"
#include "platform/input.h"
#include "platform/shell_state.h"
#include "scene/chip_layer.h"
#include "scene/compositor.h"
#include "scene/scene_timers.h"
#include "screens/config_screen.h"
#include "screens/confirmed_action.h"
#include "screens/screen_frame.h"
#include "script/frame_tick.h"
#include "script/game.h"
#include "script/mouse_routing.h"
#include "script/interpreter.h"
#include "state/wait_flags.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/message_text_draw.h"
#include "text/message_window.h"

#include <string>

namespace hs {

// Returns 0 when the game fails to start, and the screens are then left unstarted. The hs:: is
// needed here and in the methods below that share a name with the function they call: without it
// the name would resolve to the member itself.
int Program::StartGame(const char* name, int32_t isSave) {
    if (!hs::StartGame(MainWindow(), name, isSave)) return 0;
    // The player waits for the start anyway: no screen's opening reads its pictures later.
    StartScreens();
    return 1;
}
// The screens go down between the two halves of the game's shutdown, so the first half still runs
// with them up and the second runs after they are gone.
void Program::ShutdownGame() {
    ShutdownGameBeforeScreens();
    ShutdownScreens();
    ShutdownGameAfterScreens();
}

void Program::DispatchFrameInput(ButtonState& keys, ButtonState& pad, uint32_t now, int32_t& mouseInUse,
                                 int32_t& forceSkip) {
    hs::DispatchFrameInput(keys, pad, now, mouseInUse, forceSkip);
}
void Program::TickFrame(uint32_t elapsed, uint32_t now) { TickGameFrame(elapsed, now); }
void Program::RunScript(uint32_t now, int32_t forceSkip) { hs::RunScript(now, forceSkip); }
void Program::UpdateAndComposeFrame(uint32_t elapsed, uint32_t now, int32_t forceSkip) {
    hs::UpdateAndComposeFrame(elapsed, now, forceSkip);
}
void Program::AutosaveIfRequested() { AutosaveAtFrameEnd(); }
void Program::UpdateLinkCursor(int32_t gameX, int32_t gameY) { hs::UpdateLinkCursor(gameX, gameY); }

bool Program::IsSkipOrAutoActive() { return hs::IsSkipOrAutoActive() != 0; }
void Program::StopSkipMode() { hs::StopSkipMode(); }
int32_t Program::InputLock() { return g_waitFlags.inputLock; }

void Program::ShiftSceneTimers(uint32_t span) { hs::ShiftSceneTimers(span, 0); }

void Program::EndSliderDrag() { hs::EndSliderDrag(); }
void Program::CopyMessageToClipboard() { hs::CopyMessageToClipboard(); }
bool Program::ConfigScreenOnSoundPage() { return hs::ConfigScreenOnSoundPage(); }
void Program::RedrawAfterRestore() {
    // The redraw comes first, and the screens' pictures are read again only once it has returned.
    hs::RedrawAfterRestore();
    // The new display dropped what the screens kept, in the old one's pixel format.
    ReadScreenPicturesAhead();
}
void Program::RedrawMessageText() { hs::RedrawMessageText(0); }
// Without a chip manager nothing is restored and the answer is 1; otherwise the result of
// RestoreChipTextures is passed on.
int32_t Program::RebuildChipTextures() { return g_chipManager ? RestoreChipTextures() : 1; }
void Program::ReleaseChipTextures() { hs::ReleaseChipTextures(); }

void InstallRealHost() {
    SetClock(&SystemClock());
    SetGenerator(&LcgGenerator());
    SetWindowSystem(&SdlWindowSystem());
    audio::SetAudioDevice(&audio::SdlAudioDevice());
    SetInputDevices(&HostInputDevices());
    SetMessageBoxHost(&SdlMessageBoxes());
    SetClipboard(&SdlClipboard());
    SetStartupDialogHost(&GtkStartupDialog());
}

int RunProgram(int argc, const char* const* argv) {
    // The kernels' width is read once, first: a mistaken HS_KERNEL_WIDTH is
    // said at the start, not at the first picture drawn.
    ProcessorKernelWidth();
    // The host goes in before the Program exists and before WinMain runs, so code reached from
    // there finds these services already set.
    InstallRealHost();
    // WinMain gets a bare pointer into this string, so the string has to stay alive until WinMain
    // returns.
    const std::string commandLine = JoinCommandLine(argc, argv);
    Program program;
    const int code = WinMain(commandLine.c_str(), program);
    // The exit code is kept in a local so that the notices can be closed after the shell ends and
    // before the process returns.
    CloseNotices();
    return code;
}

}  // namespace hs
