// A ShellServices that records every call and fails on request, for the
// start-up, frame-loop and window-procedure tests.
#pragma once

#include "host/clock.h"
#include "platform/app.h"
#include "platform/message_box.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace hs::test {

// Stands in for the shell so that start-up, the frame loop and the window procedure can run
// without a real window or devices. Most overrides pass a name to Note, which logs it in calls and
// looks it up in failing; many turn that answer into their own result. Others answer from plain
// fields that a test sets beforehand, and these queries leave no trace in calls. Messages go
// through queue, which the test and the Post methods both fill and PollMessage drains. When clock
// is set, frame work and sleeps move fake time forward.
class FakeShell : public ShellServices {
public:
    std::vector<std::string> calls;
    // Entries must match the string given to Note, which is not always the method name:
    // LoadDisplaySettingsInto logs "LoadDisplaySettings", for instance. An entry has no effect
    // where the override ignores Note's answer, as PresentFrame does.
    std::set<std::string> failing;  // names of calls that fail
    std::deque<WindowMessage> queue;
    DisplaySettings display;
    // InitInput returns this whatever failing holds; soundError and presentResult work the same
    // way for their calls.
    int inputResult = 1;
    int soundError = 0;
    bool minimized = false;
    bool moviePlaying = false;
    bool skipOrAuto = false;
    int32_t inputLock = 0;
    bool cursorInside = true;
    uint32_t shiftedSpan = 0;
    int presentResult = 1;
    // Not owned. While null, TickFrame and SleepMs still record their arguments but no time
    // passes.
    FakeClock* clock = nullptr;
    uint32_t workMs = 0;  // how long the frame work takes on the fake clock

    FakeShell() {
        display.Size_Window = {800, 600};
        display.Size_Full = {1024, 768};
        display.BackBuffer = {800, 600};
    }

    bool Called(const std::string& name) const {
        for (const auto& c : calls)
            if (c == name) return true;
        return false;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& c : calls) n += c == name;
        return n;
    }
    // Index of the first call of `name`, or -1.
    int IndexOf(const std::string& name) const {
        // Since -1 is below every real index, a test comparing two positions should also check
        // that the earlier call happened; otherwise a missing call passes as the first one.
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == name) return int(i);
        return -1;
    }

    bool Note(const std::string& name) {
        // Logged before the failure check, so a call that fails still shows up in calls and in its
        // count.
        calls.push_back(name);
        return !failing.count(name);
    }

    bool AcquireSingleInstance() override { return Note("AcquireSingleInstance"); }
    bool InitSystem() override { return Note("InitSystem"); }
    void QuitSystem() override { Note("QuitSystem"); }
    DirectXVersion ProbeSystem() override {
        DirectXVersion v;
        // Failure here is a lower level, not an error code: the probe itself still returns a
        // version.
        v.level = Note("ProbeSystem") ? 0x800 : 0x600;
        return v;
    }
    int32_t ShowStartupDialog(bool) override { return Note("ShowStartupDialog") ? 0 : -1; }
    void LoadDisplaySettingsInto(DisplaySettings& s) override {
        Note("LoadDisplaySettings");
        // Copied even when the name is in failing. SaveDisplaySettingsFrom writes the same field,
        // so a load after a save gives back what was saved.
        s = display;
    }
    void CreateCursors() override { Note("CreateCursors"); }
    void DestroyCursors() override { Note("DestroyCursors"); }
    int LoadSettings(int32_t, int32_t) override { return Note("LoadSettings") ? 1 : 0; }
    bool RegisterWindowClass() override { return Note("RegisterWindowClass"); }
    bool CreateMainWindow(const DisplaySettings&) override { return Note("CreateMainWindow"); }
    void ShowMainWindow() override { Note("ShowMainWindow"); }
    void DestroyMainWindow() override { Note("DestroyMainWindow"); }
    void CreateImeField() override { Note("CreateImeField"); }
    void FreeImeField() override { Note("FreeImeField"); }
    bool LocaleSupported() override { return Note("LocaleSupported"); }
    int StartGame(const char*, int32_t) override { return Note("StartGame") ? 1 : 0; }
    void ShutdownGame() override { Note("ShutdownGame"); }
    bool SaveSettings() override { return Note("SaveSettings"); }
    void ClearMouseState() override { Note("ClearMouseState"); }
    void StartInputSampling() override { Note("StartInputSampling"); }
    int InitInput(bool) override {
        Note("InitInput");
        return inputResult;
    }
    int CreateWindowedDevice(int32_t) override { return Note("CreateWindowedDevice") ? 1 : 0; }
    int CreateFullScreenDevice(int32_t, int32_t) override { return Note("CreateFullScreenDevice") ? 1 : 0; }
    int CreateSoundManager(int32_t) override {
        Note("CreateSoundManager");
        return soundError;
    }
    void StopMovie() override { Note("StopMovie"); }
    void ShutdownInput() override { Note("ShutdownInput"); }
    void ReleaseRenderDevice() override { Note("ReleaseRenderDevice"); }
    void ReleaseSoundManager() override { Note("ReleaseSoundManager"); }
    void ReadInputState(ButtonState&, ButtonState&) override { Note("ReadInputState"); }
    void ReleaseInputForInactiveFrame(ButtonState& keys, ButtonState& pad) override {
        Note("ReleaseInput");
        for (ButtonState* s : {&keys, &pad}) {
            // released must take held before the next line clears it. With held 5 and pressed 1,
            // the result is released 5, held 0 and pressed 0, so buttons that were down are
            // reported as let go.
            s->released = s->held;
            s->held = s->pressed = 0;
        }
    }
    void DispatchFrameInput(ButtonState&, ButtonState&, uint32_t, int32_t& mouseInUse, int32_t& forceSkip) override {
        Note("DispatchFrameInput");
        // Both outputs are always cleared, so the caller never sees the mouse in use or a forced
        // skip from this call.
        mouseInUse = forceSkip = 0;
    }
    void TickFrame(uint32_t elapsed, uint32_t) override {
        Note("TickFrame");
        elapsedSeen.push_back(elapsed);
        // Time moves after elapsed is recorded, so the work shows up only in later clock readings.
        // With workMs 5, a clock at 1000 stands at 1005 on return.
        if (clock) clock->Advance(workMs);
    }
    void RunScript(uint32_t, int32_t) override { Note("RunScript"); }
    void UpdateAndComposeFrame(uint32_t, uint32_t, int32_t) override { Note("UpdateAndComposeFrame"); }
    void UpdateCursorAutoHide(uint32_t, int32_t) override { Note("UpdateCursorAutoHide"); }
    int PresentFrame() override {
        Note("PresentFrame");
        return presentResult;
    }
    void AutosaveIfRequested() override { Note("AutosaveIfRequested"); }
    bool PollMessage(WindowMessage& out) override {
        // An empty queue leaves out untouched.
        if (queue.empty()) return false;
        out = queue.front();
        queue.pop_front();
        return true;
    }
    void PostQuit(int code) override {
        Note("PostQuit");
        // Goes to the back, so messages already waiting are delivered before the quit.
        queue.push_back({WindowMessageKind::kQuit, code, 0});
    }
    void PostClose() override {
        Note("PostClose");
        queue.push_back({WindowMessageKind::kClose, 0, 0});
    }
    bool IsMinimized() override { return minimized; }
    bool IsMoviePlaying() override { return moviePlaying; }
    void PauseMovie() override { Note("PauseMovie"); }
    void ResumeMovie() override { Note("ResumeMovie"); }
    bool IsSkipOrAutoActive() override { return skipOrAuto; }
    void StopSkipMode() override { Note("StopSkipMode"); }
    int32_t InputLock() override { return inputLock; }
    void ShiftSceneTimers(uint32_t span) override {
        Note("ShiftSceneTimers");
        // Keeps only the latest span; earlier ones are overwritten, not summed.
        shiftedSpan = span;
    }
    // The two directions are logged under separate names, so a test can count or order them
    // separately; PauseAllSounds does likewise.
    void SetTopmost(bool topmost) override { Note(topmost ? "SetTopmost" : "ClearTopmost"); }
    int RestoreLostSurfaces() override { return Note("RestoreLostSurfaces") ? 1 : 0; }
    void PauseAllSounds(int pause) override { Note(pause ? "PauseSounds" : "ResumeSounds"); }
    void EndSliderDrag() override { Note("EndSliderDrag"); }
    void ShowCursorNow() override { Note("ShowCursorNow"); }
    bool CursorInClientArea() override { return cursorInside; }
    void CopyMessageToClipboard() override { Note("CopyMessageToClipboard"); }
    bool ConfigScreenOnSoundPage() override { return false; }
    void SaveDisplaySettingsFrom(const DisplaySettings& s) override {
        Note("SaveDisplaySettings");
        display = s;
    }
    void ClearAndPresent() override { Note("ClearAndPresent"); }
    void SuspendMovie() override { Note("SuspendMovie"); }
    void ReopenMovie() override { Note("ReopenMovie"); }
    void NotifyClientSize(int32_t, int32_t) override { Note("NotifyClientSize"); }
    // Reports no mapping and leaves the coordinates as the caller passed them.
    bool MapClientToGame(int32_t&, int32_t&) override { return false; }
    void WarpCursor(int32_t, int32_t) override { Note("WarpCursor"); }
    void RestoreWindow() override { Note("RestoreWindow"); }
    bool SetWindowedMode(int32_t, int32_t, int32_t, int32_t) override { return Note("SetWindowedMode"); }
    bool SetFullScreenMode(int32_t, int32_t, int32_t, bool) override { return Note("SetFullScreenMode"); }
    void SleepMs(uint32_t ms) override {
        // Recorded with or without a clock, so the requested waits can be checked in order; the
        // test itself never really sleeps here.
        sleeps.push_back(ms);
        if (clock) clock->SleepMs(ms);
    }

    std::vector<uint32_t> elapsedSeen;
    std::vector<uint32_t> sleeps;
};

// Records every message box instead of showing it.
class MessageBoxRecorder {
public:
    MessageBoxRecorder() {
        // The hook holds this object's address, so the recorder must stay where it was built until
        // it is destroyed. Each box is answered at once with IDOK.
        SetMessageBoxHook([this](const MessageBoxRecord& r) {
            records.push_back(r);
            return IDOK;
        });
    }
    // Clears the hook rather than restoring an earlier one, so of two overlapping recorders, the
    // first to go stops the other from recording.
    ~MessageBoxRecorder() { SetMessageBoxHook(nullptr); }
    std::vector<MessageBoxRecord> records;
};

}  // namespace hs::test
