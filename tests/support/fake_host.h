// Fakes of the host services, for tests: a desktop that records what it is
// asked and fails on request, a memory renderer, a sound device without a
// card, message boxes, clipboard and start-up dialog that record, input
// devices that can be lost, and a generator that plays back a script.
#pragma once

#include "host/audio.h"
#include "host/clipboard.h"
#include "host/gtk_dialog.h"
#include "host/input.h"
#include "host/message_box.h"
#include "host/random.h"
#include "host/renderer.h"
#include "host/window.h"
#include "tests/support/call_log.h"
#include "tests/support/fake_clock.h"
#include "tests/support/triangle_raster.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace hs {

// One shown message, as the program asked for it (CP932 caption and text,
// the text ending in CR LF); type is MB_ICONHAND or MB_OK.
struct MessageBoxRecord {
    HostWindow* owner = nullptr;
    uint32_t type = 0;
    std::string caption;
    std::string text;
    bool notice = false;  // shown without waiting for the player
};

// A hook that receives every message box instead of the desktop (an empty
// function puts the desktop's back).
using MessageBoxHook = std::function<int(const MessageBoxRecord&)>;
void SetMessageBoxHook(MessageBoxHook hook);

// The desktop's displays replaced (an empty function puts the real ones
// back); everything else stays SDL's.
using DisplaySource = std::function<std::vector<HostDisplay>()>;
void SetDisplaySource(DisplaySource source);

// The next start-up dialog runs GTK's real dialog with this script (null:
// the dialog as the program shows it).
void SetStartupDialogScript(StartupDialogScript script);

}  // namespace hs

namespace hs::test {

// The time the fake renderer spent drawing in software what a real one
// hands to the graphics card, summed over every fake renderer: a run that
// judges the game's own frame time leaves it out.
struct FakeDrawTime {
    double wallMs = 0;
    double cpuMs = 0;  // the drawing thread's processor time
};
FakeDrawTime& FakeDrawing();

// A renderer that keeps its back buffer in memory: the screen quad is drawn
// by nearest sampling of the uploaded picture, so what a present shows can
// be read back.
class FakeRenderer : public HostRenderer {
public:
    FakeRenderer(CallLog& log, int32_t width, int32_t height, FakeRenderer** registry = nullptr);
    HostRendererInfo Info() const override;
    int32_t Width() const override { return width_; }
    int32_t Height() const override { return height_; }
    bool DrawScreenQuad(const HostPixels& texture, int32_t uploadWidth, int32_t uploadHeight,
                        const HostQuadCorner corners[4]) override;
    bool UploadBackBuffer(const HostPixels& picture) override;
    bool Present() override;
    bool ReadBackBuffer(uint32_t* out) override;
    bool TakeReset() override;
    bool CheckTexture(int32_t& width, int32_t& height, HostTextureFormat& format) override;
    HostTextureId CreateTexture(int32_t width, int32_t height, HostTextureFormat format) override;
    bool UpdateTexture(HostTextureId texture, const void* pixels, int32_t pitch) override;
    bool IsTextureLost(HostTextureId texture) const override;
    bool RestoreTexture(HostTextureId texture) override;
    void DestroyTexture(HostTextureId texture) override;
    bool BeginScene(int32_t width, int32_t height) override;
    bool DrawTriangles(HostTextureId texture, const HostVertex* vertices, int32_t count) override;
    bool EndScene(uint32_t* out, int32_t pitch) override;

    ~FakeRenderer() override;
    bool reset = false;  // the next TakeReset reports a lost device
    int presents = 0;
    // What CheckTexture answers instead of the request, when set.
    bool offerOtherFormat = false;
    int32_t offerSide = 0;
    bool failTextures = false;  // CreateTexture fails
    // Every texture loses its content, as with a device reset.
    void LoseTextures();
    const std::map<HostTextureId, SoftTexture>& textures() const { return textures_; }
    int scenes = 0;
    int triangles = 0;

private:
    CallLog& log_;
    int32_t width_, height_;
    std::vector<uint32_t> back_;
    std::map<HostTextureId, SoftTexture> textures_;
    HostTextureId nextTexture_ = 1;
    std::vector<uint32_t> scene_;
    int32_t sceneWidth_ = 0, sceneHeight_ = 0;
    bool inScene_ = false;
    FakeRenderer** registry_;
};

class FakeWindowSystem;

class FakeWindow : public HostWindow {
public:
    FakeWindow(FakeWindowSystem& system, int x, int y, int w, int h, bool fullScreen);
    ~FakeWindow() override;
    void* native() const override { return nullptr; }
    void Show() override;
    bool IsMinimized() const override { return minimized; }
    void Restore() override;
    void Minimize() override;
    bool HasInputFocus() const override { return !minimized; }
    bool SetWindowed(int x, int y, int w, int h) override;
    bool SetFullScreen(int display, int w, int h, bool exclusive) override;
    void SetAlwaysOnTop(bool onTop) override;
    void GetPosition(int& x, int& y) const override {
        x = this->x;
        y = this->y;
    }
    void GetBorders(int& top, int& left, int& bottom, int& right) const override { top = left = bottom = right = 0; }
    void WarpMouse(int clientX, int clientY) override;
    void GetMouseClientPosition(int& x, int& y) const override {
        x = mouseX;
        y = mouseY;
    }

    FakeWindowSystem& system;
    int x, y, width, height;
    bool fullScreen;
    bool minimized = false;
    bool topmost = false;
    int mouseX = 0, mouseY = 0;
};

// The desktop: video that starts, the displays given, windows and renderers
// that record, and a message queue tests fill.
class FakeWindowSystem : public WindowSystem {
public:
    CallLog& log;
    std::vector<HostDisplay> displays = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, "Fake display"}};
    std::deque<WindowMessage> queue;
    FakeWindow* window = nullptr;      // the one that exists, if any
    FakeRenderer* renderer = nullptr;  // the last one made, while it exists
    bool cursorShown = true;
    void* cursorSet = nullptr;
    HostRendererOptions lastRendererOptions;

    explicit FakeWindowSystem(CallLog& log) : log(log) {}
    // Where a start finds no display (the real desktop's fallback on a driver that shows nothing).
    bool noDisplay = false;
    VideoStart InitVideo() override {
        if (!log.Note("InitVideo")) return VideoStart::kFailed;
        return noDisplay ? VideoStart::kNoDisplay : VideoStart::kUp;
    }
    void QuitVideo() override { log.Note("QuitVideo"); }
    std::vector<HostDisplay> EnumDisplays() override { return displays; }
    std::unique_ptr<HostWindow> CreateWindow(const std::string& titleUtf8, int x, int y, int w, int h, bool fullScreen,
                                             bool exclusive, int display) override;
    std::unique_ptr<HostRenderer> CreateRenderer(HostWindow& window, const HostRendererOptions& options,
                                                 std::string* error) override;
    bool PollMessage(WindowMessage& out) override;
    void PostClose() override;
    void PostQuit(int code) override;
    void PostMixerChange() override;
    void* CreateSystemCursor(HostCursorKind kind) override;
    void FreeCursor(void* cursor) override;
    void SetCursor(void* cursor) override;
    void ShowCursor(bool shown) override;
    void StopTextInput() override {}

    // Called while polling, before each message is taken (a pump that eats time).
    std::function<void()> onPoll;

private:
    int cursors_[2] = {};
};

// A sound device without a card: it opens (unless told to fail) and its mixer
// is pulled by the test.
class FakeAudioDevice : public audio::AudioDevice {
public:
    explicit FakeAudioDevice(CallLog& log) : log_(log) {}
    audio::Mixer* Open() override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    audio::Mixer& mixer() override { return mixer_; }

private:
    CallLog& log_;
    bool open_ = false;
    audio::Mixer mixer_;
};

// Records every message box (as the program worded it, in CP932).
class MessageBoxRecorder : public MessageBoxHost {
public:
    explicit MessageBoxRecorder(CallLog* log = nullptr);
    ~MessageBoxRecorder() override;
    int Show(HostWindow* owner, bool errorIcon, const std::string& captionUtf8, const std::string& textUtf8) override;
    void Notify(HostWindow* owner, bool errorIcon, const std::string& captionUtf8,
                const std::string& textUtf8) override;
    std::vector<MessageBoxRecord> records;

private:
    CallLog* log_;
};

class FakeClipboard : public Clipboard {
public:
    bool SetText(const std::string& utf8) override {
        text = utf8;
        ++writes;
        return true;
    }
    std::string text;
    int writes = 0;
};

// The start-up dialog: answers `result` without showing anything, or, with a
// script, runs GTK's real dialog under it.
class FakeStartupDialog : public StartupDialogHost {
public:
    int32_t Run(StartupDialogView& view, const StartupDialogLogic& logic) override;
    int32_t result = kDialogNoDisplay;
    StartupDialogScript script;
    int runs = 0;
};

// The host input state with the knobs a lost or missing device needs.
class FakeInputDevices : public HostInputState {
public:
    explicit FakeInputDevices(CallLog* log = nullptr) : log_(log) {}
    void SetJoypadAttached(bool attached, bool canRumble = false);
    void SetSwapButtons(bool swap);
    void SetDeviceLost(InputDeviceKind kind, bool lost);
    void SetAcquireFails(InputDeviceKind kind, bool fails);
    bool SwapButtons() override;
    int Open(bool forceFeedback) override;
    void Close() override;
    bool failOpen = false;  // Open reports failure

private:
    CallLog* log_;
    bool swap_ = false;
};

// The draws given, then the engine's generator from `seed`. The game seeds
// it from the time of day at start-up; with `keepSeed` that is ignored, so
// that a run draws the same numbers every time.
class ScriptedGenerator : public Generator {
public:
    void Seed(uint32_t seed) override {
        if (!keepSeed) lcg_ = seed;
    }
    int Next() override;
    std::deque<int> script;
    bool keepSeed = false;
    void Reseed(uint32_t seed) { lcg_ = seed; }

private:
    uint32_t lcg_ = 1;
};

// Every host service faked for the object's lifetime; the real ones are put
// back after it.
class FakeHost {
public:
    explicit FakeHost(uint32_t clockStart = 1000);
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    CallLog log;
    FakeClock clock;
    ScriptedGenerator generator;
    FakeWindowSystem windows{log};
    FakeAudioDevice audio{log};
    FakeInputDevices input{&log};
    MessageBoxRecorder boxes{&log};
    FakeClipboard clipboard;
    FakeStartupDialog dialog;
};

}  // namespace hs::test
