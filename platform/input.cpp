#include "platform/input.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "host/input.h"
#include "platform/command_line.h"
#include "platform/settings.h"

namespace hs {

MouseState g_mouseState;

namespace {

// Pad bits as one sample decodes them; Z has its own two bits until the
// JoyPad setting picks between Z and buttons 10/11 at decode time.
constexpr uint32_t kSampleZAbove = 1u << 16;
constexpr uint32_t kSampleZBelow = 1u << 17;

struct InputSampleBuffer {
    int32_t dx = 0, dy = 0, wheel = 0;
    uint8_t keys[256] = {};
    uint8_t mouseButtons[8] = {};
    // The pad's bytes are not ORed (that mixes axis and hat values of two
    // samples into nonsense); each sample's direction and button bits are.
    uint32_t padBits = 0;
    int32_t padX = 0, padRx = 0, padRy = 0;  // the last sample's
    bool padXZeroSeen = false;
    // Left and right of the samples from the first one with X at 0 on: the
    // samples before it still rest where the stick rested at start.
    uint32_t padSidesSinceXZero = 0;
};

struct InputSampleBuffers {
    bool taken = false;
    InputSampleBuffer buffer[2];
    int current = 0;
    int32_t lastX = 0, lastY = 0, lastWheel = 0;
};

std::mutex g_inputLock;  // stands for the "yol_ip" semaphore
InputSampleBuffers g_buffers;
bool g_ready = false;
InputDevices* g_devices = nullptr;
InputDevices* g_installed = nullptr;
bool g_swapButtons = false;
bool g_hasJoypad = false;
int32_t padXNegativeAtStart = 0;

// The timer thread.
std::thread g_timer;
std::mutex g_timerMutex;
std::condition_variable g_timerWake;
bool g_timerStop = false;
bool g_timerRunning = false;
constexpr auto kSamplePeriod = std::chrono::milliseconds(15);

// Keyboard bit k is the key byte of kKeyBitCodes[k].
constexpr uint8_t kKeyBitCodes[28] = {
    kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyReturn, kKeySpace, kKeyLeftCtrl, kKeyRightCtrl,
    kKeyTab, kKeyEscape, kKeyF1, kKeyF2, kKeyF3, kKeyF4, kKeyLeftAlt, kKeyF6,
    kKeyF7, kKeyF8, kKeyF9, kKeyF10, kKeyF11, kKeyF12, kKeyPad0, kKeyPad1,
    kKeyHome, kKeyEnd, kKeyPageUp, kKeyPageDown,
};

int JoyPadSetting() { return g_settings.values[kJoyPad]; }

uint32_t DecodePadSample(const JoypadSample& s) {
    uint32_t bits = 0;
    const uint32_t pov = s.pov;
    if (s.y < 0 || pov == 0 || pov == 4500 || pov == 31500) bits |= 1u << 0;
    if (s.y > 0 || pov == 13500 || pov == 18000 || pov == 22500) bits |= 1u << 1;
    if (s.x < 0 || pov == 22500 || pov == 27000 || pov == 31500) bits |= 1u << 2;
    if (s.x > 0 || pov == 4500 || pov == 9000 || pov == 13500) bits |= 1u << 3;
    for (int b = 0; b < 8; ++b)
        if (s.buttons[b] & 0x80) bits |= 1u << (4 + b);
    if (s.buttons[10] & 0x80) bits |= 1u << 12;
    if (s.buttons[11] & 0x80) bits |= 1u << 13;
    if (s.buttons[8] & 0x80) bits |= 1u << 14;
    if (s.buttons[9] & 0x80) bits |= 1u << 15;
    if (s.z > 0) bits |= kSampleZAbove;
    if (s.z < 0) bits |= kSampleZBelow;
    return bits;
}

void ClearBuffer(InputSampleBuffer& b) { b = InputSampleBuffer{}; }

void SetEdges(ButtonState& s, uint32_t held) {
    const uint32_t old = s.held;
    s.held = held;
    s.pressed = held & ~old;
    s.released = old & ~held;
}

void StopTimer() {
    {
        std::lock_guard<std::mutex> lock(g_timerMutex);
        if (!g_timerRunning) return;
        g_timerStop = true;
    }
    g_timerWake.notify_all();
    if (g_timer.joinable()) g_timer.join();
    std::lock_guard<std::mutex> lock(g_timerMutex);
    g_timerRunning = false;
    g_timerStop = false;
}

void TimerLoop() {
    std::unique_lock<std::mutex> lock(g_timerMutex);
    auto next = std::chrono::steady_clock::now() + kSamplePeriod;
    while (!g_timerStop) {
        if (g_timerWake.wait_until(lock, next, [] { return g_timerStop; })) break;
        lock.unlock();
        SampleInputDevices();
        lock.lock();
        next += kSamplePeriod;
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now + kSamplePeriod;  // a stall does not make a burst of ticks
    }
}

}  // namespace

void SetInputDevices(InputDevices* devices) { g_installed = devices; }

int InitInputDevices(bool forceFeedback) {
    ShutdownInputDevices();
    g_devices = g_installed ? g_installed : &HostInputDevices();
    const int result = g_devices->Open(forceFeedback);
    if (result == 0) {
        ShutdownInputDevices();
        return 0;
    }
    g_swapButtons = g_devices->SwapButtons();
    g_hasJoypad = g_devices->HasJoypad();
    padXNegativeAtStart = 0;
    if (g_hasJoypad) {
        JoypadSample s;
        if (!g_devices->ReadJoypad(s)) {
            s = JoypadSample{};
            if (!g_devices->Acquire(InputDeviceKind::kJoypad) || !g_devices->ReadJoypad(s))
                s = JoypadSample{};
        }
        if (s.x < 0) padXNegativeAtStart = 1;
    }
    std::lock_guard<std::mutex> lock(g_inputLock);
    g_buffers = InputSampleBuffers{};
    g_ready = true;
    return result;
}

void StartInputSampling() {
    {
        std::lock_guard<std::mutex> lock(g_inputLock);
        ClearBuffer(g_buffers.buffer[0]);
        ClearBuffer(g_buffers.buffer[1]);
        g_buffers.current = 0;
        g_buffers.taken = false;
        if (!g_ready) return;
    }
    std::lock_guard<std::mutex> lock(g_timerMutex);
    if (g_timerRunning) return;
    g_timerStop = false;
    g_timer = std::thread(TimerLoop);
    g_timerRunning = true;
}

void StopInputSampling() { StopTimer(); }

void SampleInputDevices() {
    std::lock_guard<std::mutex> lock(g_inputLock);
    if (!g_ready || !g_devices) return;
    InputSampleBuffers& bufs = g_buffers;
    if (bufs.taken) {
        bufs.current ^= 1;
        ClearBuffer(bufs.buffer[bufs.current]);
        bufs.taken = false;
    }
    InputDevices& dev = *g_devices;

    uint8_t keys[256];
    if (!dev.ReadKeyboard(keys)) {
        if (!dev.Acquire(InputDeviceKind::kKeyboard) || !dev.ReadKeyboard(keys)) std::memset(keys, 0, sizeof keys);
    }

    MouseSample mouse;
    int32_t dx = 0, dy = 0, dw = 0;
    if (dev.ReadMouse(mouse)) {
        dx = mouse.x - bufs.lastX;
        dy = mouse.y - bufs.lastY;
        dw = mouse.wheel - bufs.lastWheel;
        bufs.lastX = mouse.x;
        bufs.lastY = mouse.y;
        bufs.lastWheel = mouse.wheel;
    } else if (!dev.Acquire(InputDeviceKind::kMouse)) {
        mouse = MouseSample{};
    } else {
        if (dev.ReadMouse(mouse)) {
            bufs.lastX = mouse.x;
            bufs.lastY = mouse.y;
            bufs.lastWheel = mouse.wheel;
        } else {
            mouse = MouseSample{};
        }
    }

    JoypadSample pad;
    bool padRead = false;
    if (g_hasJoypad && JoyPadSetting() != 0) {
        padRead = dev.ReadJoypad(pad);
        if (!padRead) padRead = dev.Acquire(InputDeviceKind::kJoypad) && dev.ReadJoypad(pad);
    }
    // A pad that cannot be read reports nothing held; its all-zero state
    // would read as the hat pointing up.
    if (!padRead) pad = JoypadSample{};

    InputSampleBuffer& b = bufs.buffer[bufs.current];
    for (int i = 0; i < 256; ++i) b.keys[i] |= keys[i];
    b.dx += dx;
    b.dy += dy;
    b.wheel += dw;
    for (int i = 0; i < 8; ++i) b.mouseButtons[i] |= mouse.buttons[i];
    const uint32_t padBits = DecodePadSample(pad);
    b.padBits |= padBits;
    b.padX = pad.x;
    b.padRx = pad.rx;
    b.padRy = pad.ry;
    if (pad.x == 0) b.padXZeroSeen = true;
    if (b.padXZeroSeen) b.padSidesSinceXZero |= padBits & (kPadBitLeft | kPadBitRight);
}

int ReadInputState(ButtonState& keys, ButtonState& pad) {
    InputSampleBuffer b;
    {
        // The buffer is copied under the lock so that the timer can never
        // write into what is being decoded, however late this frame runs.
        std::lock_guard<std::mutex> lock(g_inputLock);
        if (!g_ready) return 0;
        b = g_buffers.buffer[g_buffers.current];
        // Taken before and not ticked since: the same buffer again. Its keys
        // are still what is held, but its movement was already reported.
        if (g_buffers.taken) b.dx = b.dy = b.wheel = 0;
        g_buffers.taken = true;
    }

    uint32_t held = 0;
    for (int k = 0; k < 28; ++k)
        if (b.keys[kKeyBitCodes[k]] & 0x80) held |= 1u << k;
    if (b.keys[kKeyPadEnter] & 0x80) held |= kKeyBitReturn;
    keys.axisX = 0;
    keys.axisY = 0;
    SetEdges(keys, held);

    MouseState& m = g_mouseState;
    m.dx = b.dx;
    m.dy = b.dy;
    m.wheel = g_commandLine.OptionNoWheel ? 0 : b.wheel;
    uint16_t buttons = 0;
    const int first = g_swapButtons ? 1 : 0;
    if (b.mouseButtons[first] & 0x80) buttons |= kMouseBitLeft;
    if (b.mouseButtons[first ^ 1] & 0x80) buttons |= kMouseBitRight;
    for (int i = 2; i < 8; ++i)
        if (b.mouseButtons[i] & 0x80) buttons |= uint16_t(1u << i);
    const uint16_t changed = buttons ^ m.buttons;
    m.pressed = changed & buttons;
    m.released = changed & m.buttons;
    m.buttons = buttons;

    if (!g_hasJoypad || JoyPadSetting() == 0) {
        pad = ButtonState{};
        return 1;
    }
    pad.axisX = b.padRx;
    pad.axisY = b.padRy;
    uint32_t padHeld = b.padBits & 0xFFFFu;
    if (JoyPadSetting() == 1) {
        padHeld &= ~((1u << 12) | (1u << 13));
        if (b.padBits & kSampleZAbove) padHeld |= 1u << 12;
        if (b.padBits & kSampleZBelow) padHeld |= 1u << 13;
    }
    if (padXNegativeAtStart) {
        padHeld &= ~(kPadBitLeft | kPadBitRight);
        if (b.padXZeroSeen) {
            padXNegativeAtStart = 0;
            padHeld |= b.padSidesSinceXZero;
        }
    }
    SetEdges(pad, padHeld);
    return 1;
}

int FlushInputState() {
    std::lock_guard<std::mutex> lock(g_inputLock);
    if (!g_ready) return 0;
    ClearBuffer(g_buffers.buffer[0]);
    ClearBuffer(g_buffers.buffer[1]);
    g_buffers.taken = true;
    return 1;
}

void ShutdownInputDevices() {
    // The timer thread takes the lock on every tick, so it is stopped before
    // the lock is held here.
    StopTimer();
    std::lock_guard<std::mutex> lock(g_inputLock);
    if (g_devices) g_devices->Close();
    g_devices = nullptr;
    g_ready = false;
    g_hasJoypad = false;
    g_swapButtons = false;
    padXNegativeAtStart = 0;
}

void ReleaseInputForInactiveFrame(ButtonState& keys, ButtonState& pad) {
    for (ButtonState* s : {&keys, &pad}) {
        s->released = s->held;
        s->held = 0;
        s->pressed = 0;
    }
    // Left as it was, the mouse record would hand the last active frame's
    // clicks to every frame that still runs while inactive.
    MouseState& m = g_mouseState;
    m.dx = m.dy = m.wheel = 0;
    m.released = m.buttons;
    m.buttons = 0;
    m.pressed = 0;
    FlushInputState();
}

}  // namespace hs
