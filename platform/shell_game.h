// What the shell asks of the game above it. The program's composition root
// implements it with the game's own functions; the shell is handed one
// before start-up and calls nothing of the game any other way.
#pragma once

#include "platform/input.h"

#include <cstdint>

namespace hs {

class ShellGame {
public:
    virtual ~ShellGame() = default;

    // Start-up and the final close. StartGame: 1 on success, 0 on failure
    // (the shell then shows text 10 and ends).
    virtual int StartGame(const char* name, int32_t isSave) = 0;
    virtual void ShutdownGame() = 0;

    // One frame's work, in this order.
    // Routes this frame's input; gives back mouseInUse and forceSkip.
    virtual void DispatchFrameInput(ButtonState& keys, ButtonState& pad, uint32_t now, int32_t& mouseInUse,
                                    int32_t& forceSkip) = 0;
    virtual void TickFrame(uint32_t elapsed, uint32_t now) = 0;
    virtual void RunScript(uint32_t now, int32_t forceSkip) = 0;
    virtual void UpdateAndComposeFrame(uint32_t elapsed, uint32_t now, int32_t forceSkip) = 0;
    virtual void AutosaveIfRequested() = 0;
    // The cursor over keyword links (game coordinates), before the idle hide.
    virtual void UpdateLinkCursor(int32_t gameX, int32_t gameY) = 0;

    // What the window procedure asks.
    virtual bool IsSkipOrAutoActive() = 0;
    virtual void StopSkipMode() = 0;
    virtual int32_t InputLock() = 0;
    // Every stored start time moves on by the span the game was paused.
    virtual void ShiftSceneTimers(uint32_t span) = 0;
    virtual void EndSliderDrag() = 0;
    virtual void CopyMessageToClipboard() = 0;
    // True when the configuration screen shows its sound page (it then
    // redraws itself).
    virtual bool ConfigScreenOnSoundPage() = 0;

    // What the render device's restore asks once the pictures are back.
    virtual void RedrawAfterRestore() = 0;
    virtual void RedrawMessageText() = 0;
    // 1 / 0.
    virtual int32_t RebuildChipTextures() = 0;
    virtual void ReleaseChipTextures() = 0;
};

// The game the shell runs; WinMain and the frame harness set it. Asking for
// it before it is set is a programming error and ends the program.
void SetShellGame(ShellGame* game);
ShellGame& CurrentGame();
bool HasShellGame();

}  // namespace hs
