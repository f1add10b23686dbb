// A stand-in for the game above the shell, for the tests of the platform
// layer: it records what the shell asks of it and answers as told. The real
// game is tested through the frame harness.
#pragma once

#include "platform/shell_game.h"
#include "tests/support/call_log.h"

#include <functional>
#include <string>
#include <vector>

namespace hs::test {

class RecordingGame : public ShellGame, public CallLog {
public:
    std::vector<std::string>* log = nullptr;  // a shared log, when set (host and game in one order)
    int startResult = 1;
    bool skipOrAuto = false;
    int32_t inputLock = 0;
    uint32_t shiftedSpan = 0;
    int32_t chipRebuildResult = 1;
    bool onSoundPage = false;
    std::vector<uint32_t> elapsedSeen;
    std::function<void(const std::string&)> onCall;  // runs after each call is noted

    void Note(const std::string& name) {
        CallLog::Note(name);
        if (log) log->push_back(name);
        if (onCall) onCall(name);
    }

    int StartGame(const char*, int32_t) override {
        Note("StartGame");
        return startResult;
    }
    void ShutdownGame() override { Note("ShutdownGame"); }
    void DispatchFrameInput(ButtonState&, ButtonState&, uint32_t, int32_t& mouseInUse, int32_t& forceSkip) override {
        Note("DispatchFrameInput");
        mouseInUse = forceSkip = 0;
    }
    void TickFrame(uint32_t elapsed, uint32_t) override {
        elapsedSeen.push_back(elapsed);
        Note("TickFrame");
    }
    void RunScript(uint32_t, int32_t) override { Note("RunScript"); }
    void UpdateAndComposeFrame(uint32_t, uint32_t, int32_t) override { Note("UpdateAndComposeFrame"); }
    void AutosaveIfRequested() override { Note("AutosaveIfRequested"); }
    void UpdateLinkCursor(int32_t, int32_t) override { Note("UpdateLinkCursor"); }
    bool IsSkipOrAutoActive() override { return skipOrAuto; }
    void StopSkipMode() override { Note("StopSkipMode"); }
    int32_t InputLock() override { return inputLock; }
    void ShiftSceneTimers(uint32_t span) override {
        shiftedSpan = span;
        Note("ShiftSceneTimers");
    }
    void EndSliderDrag() override { Note("EndSliderDrag"); }
    void CopyMessageToClipboard() override { Note("CopyMessageToClipboard"); }
    bool ConfigScreenOnSoundPage() override { return onSoundPage; }
    void RedrawAfterRestore() override { Note("RedrawAfterRestore"); }
    void RedrawMessageText() override { Note("RedrawMessageText"); }
    int32_t RebuildChipTextures() override {
        Note("RebuildChipTextures");
        return chipRebuildResult;
    }
    void ReleaseChipTextures() override { Note("ReleaseChipTextures"); }
};

// Makes `game` the shell's game for its lifetime; the default test game
// comes back after it.
class ScopedShellGame {
public:
    explicit ScopedShellGame(ShellGame& game);
    ~ScopedShellGame();
};

// The game every test runs with unless it sets its own.
RecordingGame& DefaultTestGame();

}  // namespace hs::test
