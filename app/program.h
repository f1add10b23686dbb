// The composition root: the one place that knows every subsystem. It puts
// the real host under the engine and hands the shell the game it runs.
#pragma once

#include "platform/shell_game.h"

namespace hs {

// The game as the shell sees it: each step is the game's own function.
class Program : public ShellGame {
public:
    int StartGame(const char* name, int32_t isSave) override;
    void ShutdownGame() override;
    void DispatchFrameInput(ButtonState& keys, ButtonState& pad, uint32_t now, int32_t& mouseInUse,
                            int32_t& forceSkip) override;
    void TickFrame(uint32_t elapsed, uint32_t now) override;
    void RunScript(uint32_t now, int32_t forceSkip) override;
    void UpdateAndComposeFrame(uint32_t elapsed, uint32_t now, int32_t forceSkip) override;
    void AutosaveIfRequested() override;
    void UpdateLinkCursor(int32_t gameX, int32_t gameY) override;
    bool IsSkipOrAutoActive() override;
    void StopSkipMode() override;
    int32_t InputLock() override;
    void ShiftSceneTimers(uint32_t span) override;
    void EndSliderDrag() override;
    void CopyMessageToClipboard() override;
    bool ConfigScreenOnSoundPage() override;
    void RedrawAfterRestore() override;
    void RedrawMessageText() override;
    int32_t RebuildChipTextures() override;
    void ReleaseChipTextures() override;
};

// The real host: SDL's desktop, sound device and input devices, its message
// boxes and clipboard, GTK's start-up dialog, the system clock and the
// engine's generator.
void InstallRealHost();

// main: the real host, then the shell over the program.
int RunProgram(int argc, const char* const* argv);

}  // namespace hs
