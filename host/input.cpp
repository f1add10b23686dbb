/*
 * Turns SDL events into keyboard, mouse and joypad state that another thread can sample at its own
 * pace. SdlInputDevices::Handle filters and translates each event into a HostInputEvent, Apply
 * stores it under mutex_, and the Read methods turn the stored state into samples under the same
 * mutex. Pressed inputs are kept twice, as a current state and as a latch that only a successful
 * read consumes. Open has to come before joypad reads, since it picks the device and registers the
 * listener; Close undoes both and clears the state. The SDL handles are used without the mutex, so
 * opening, closing and event handling must not overlap.
 */
#include "host/input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "host/window.h"

namespace hs {

namespace {

constexpr int32_t kAxisMax = 32767;
// Works out at 19660 in integer arithmetic; the product 196602000 still fits in 32 bits.
constexpr int32_t kDeadZone = kAxisMax * 6000 / 10000;

// The enum order is the index into lost_ and acquireFails_, so a new device kind also needs those
// arrays to grow.
int KindIndex(InputDeviceKind kind) { return int(kind); }

// One pair of the table that is searched in both directions, so a scancode or a key code listed
// twice would resolve to its first entry only.
struct KeyMapEntry {
    SDL_Scancode scancode;
    KeyCode code;
};

// Physical keys, so the layout of the keyboard does not move them; the
// keypad's 0 and 1 whatever Num Lock says.
constexpr KeyMapEntry kKeyMap[] = {
    {SDL_SCANCODE_ESCAPE, kKeyEscape},     {SDL_SCANCODE_TAB, kKeyTab},
    {SDL_SCANCODE_RETURN, kKeyReturn},     {SDL_SCANCODE_LCTRL, kKeyLeftCtrl},
    {SDL_SCANCODE_LALT, kKeyLeftAlt},      {SDL_SCANCODE_SPACE, kKeySpace},
    {SDL_SCANCODE_F1, kKeyF1},             {SDL_SCANCODE_F2, kKeyF2},
    {SDL_SCANCODE_F3, kKeyF3},             {SDL_SCANCODE_F4, kKeyF4},
    {SDL_SCANCODE_F5, kKeyF5},             {SDL_SCANCODE_F6, kKeyF6},
    {SDL_SCANCODE_F7, kKeyF7},             {SDL_SCANCODE_F8, kKeyF8},
    {SDL_SCANCODE_F9, kKeyF9},             {SDL_SCANCODE_F10, kKeyF10},
    {SDL_SCANCODE_KP_1, kKeyPad1},         {SDL_SCANCODE_KP_0, kKeyPad0},
    {SDL_SCANCODE_F11, kKeyF11},           {SDL_SCANCODE_F12, kKeyF12},
    {SDL_SCANCODE_KP_ENTER, kKeyPadEnter}, {SDL_SCANCODE_RCTRL, kKeyRightCtrl},
    {SDL_SCANCODE_HOME, kKeyHome},         {SDL_SCANCODE_UP, kKeyUp},
    {SDL_SCANCODE_PAGEUP, kKeyPageUp},     {SDL_SCANCODE_LEFT, kKeyLeft},
    {SDL_SCANCODE_RIGHT, kKeyRight},       {SDL_SCANCODE_END, kKeyEnd},
    {SDL_SCANCODE_DOWN, kKeyDown},         {SDL_SCANCODE_PAGEDOWN, kKeyPageDown},
};

// The result is an int because KeyCode is an unsigned byte and could not carry the -1 that marks a
// key outside the table. Handle drops such keys.
int KeyCodeFromScancode(SDL_Scancode sc) {
    for (const KeyMapEntry& e : kKeyMap)
        if (e.scancode == sc) return e.code;
    return -1;
}

SDL_Scancode ScancodeFromKeyCode(KeyCode code) {
    for (const KeyMapEntry& e : kKeyMap)
        if (e.code == code) return e.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

// SDL's mouse buttons in the order of the sampled button bytes.
constexpr uint8_t kMouseButtons[5] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
                                      SDL_BUTTON_X2};

// SDL numbers the middle button before the right one, so the position in kMouseButtons is used
// instead of the SDL number: SDL's right button, 3, gives index 1, and its middle button, 2, gives
// index 2.
int MouseIndexFromSdl(uint8_t button) {
    for (int i = 0; i < 5; ++i)
        if (kMouseButtons[i] == button) return i;
    return -1;
}

// Game controller buttons as numbered for the pad bits.
int PadButtonFromController(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return 0;
        case SDL_CONTROLLER_BUTTON_B: return 1;
        case SDL_CONTROLLER_BUTTON_X: return 2;
        case SDL_CONTROLLER_BUTTON_Y: return 3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
        case SDL_CONTROLLER_BUTTON_BACK: return 6;
        case SDL_CONTROLLER_BUTTON_START: return 7;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
        // The directional pad also ends here, which is why Handle asks HatFromControllerButton
        // first.
        default: return -1;
    }
}

// Returns a single direction bit. 0 can mean "not a direction" because no HatMask bit is 0.
int HatFromControllerButton(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return kHatUp;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kHatRight;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kHatDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kHatLeft;
        default: return 0;
    }
}

// No controller axis maps to kPadAxisZ; the two triggers have slots of their own and are merged
// into Z only when the pad is read.
int PadAxisFromController(uint8_t axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return kPadAxisX;
        case SDL_CONTROLLER_AXIS_LEFTY: return kPadAxisY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return kPadAxisRx;
        case SDL_CONTROLLER_AXIS_RIGHTY: return kPadAxisRy;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return kPadAxisTriggerLeft;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return kPadAxisTriggerRight;
        default: return -1;
    }
}

// Translates bit by bit, so a diagonal keeps both of its directions and the result does not depend
// on SDL's bit values matching HatMask.
int HatMaskFromSdl(uint8_t value) {
    int mask = 0;
    if (value & SDL_HAT_UP) mask |= kHatUp;
    if (value & SDL_HAT_RIGHT) mask |= kHatRight;
    if (value & SDL_HAT_DOWN) mask |= kHatDown;
    if (value & SDL_HAT_LEFT) mask |= kHatLeft;
    return mask;
}

}  // namespace

int32_t ScalePadAxis(int32_t raw) {
    // Clamping to -32767 makes both halves the same length, so -32768 gives exactly -1000. It also
    // absorbs the sum that ReadJoypad passes for Z, which can lie outside the range of one axis.
    const int32_t v = std::clamp(raw, -kAxisMax, kAxisMax);
    const int32_t mag = v < 0 ? -v : v;
    if (mag <= kDeadZone) return 0;
    // Measuring from the edge of the dead zone lets the output start near 0 instead of jumping. A
    // raw value of 26214 gives (26214 - 19660) * 1000 / 13107 = 500, and 32767 gives 1000.
    // Multiplying before dividing keeps the precision, and the product stays below 14 million.
    const int32_t scaled = (mag - kDeadZone) * 1000 / (kAxisMax - kDeadZone);
    return v < 0 ? -scaled : scaled;
}

uint32_t HatMaskToPov(int32_t mask) {
    // Opposite directions cancel out.
    const int v = ((mask & kHatDown) ? 1 : 0) - ((mask & kHatUp) ? 1 : 0);
    const int h = ((mask & kHatRight) ? 1 : 0) - ((mask & kHatLeft) ? 1 : 0);
    static constexpr uint32_t kPov[3][3] = {
        {31500, 0, 4500},          // up: left, centre, right
        {27000, kPovCentred, 9000},
        {22500, 18000, 13500},     // down
    };
    // Shifts both differences from -1..1 to table indices 0..2. Up with right gives v = -1 and h =
    // 1, so row 0, column 2: 4500. Left with right leaves h = 0 and reads as if neither were
    // pressed.
    return kPov[v + 1][h + 1];
}

// --- HostInputState -------------------------------------------------------

void HostInputState::ResetLocked() {
    // The caller must already hold mutex_, which is not recursive, so this function cannot lock it
    // itself. Attachment, open and lost flags are left as they are.
    std::memset(keyDown_, 0, sizeof keyDown_);
    std::memset(keyLatched_, 0, sizeof keyLatched_);
    std::memset(mouseDown_, 0, sizeof mouseDown_);
    std::memset(mouseLatched_, 0, sizeof mouseLatched_);
    std::memset(padDown_, 0, sizeof padDown_);
    std::memset(padLatched_, 0, sizeof padLatched_);
    std::memset(padAxis_, 0, sizeof padAxis_);
    hatDown_ = hatLatched_ = 0;
    // The mouse counters start from 0 at every opening of the devices.
    mouseX_ = mouseY_ = mouseWheel_ = 0;
}

// Codes outside the arrays are ignored rather than stored, so an event record with a bad code
// changes nothing. A press sets both the current state and the latch, while a release clears only
// the current state; that leaves the latch for the next read to report.
void HostInputState::Apply(const HostInputEvent& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (e.kind) {
        case HostInputEvent::kKeyDown:
            // Code 0 is excluded as well, since no KeyCode has that value.
            if (e.code > 0 && e.code < 256) keyDown_[e.code] = keyLatched_[e.code] = true;
            break;
        case HostInputEvent::kKeyUp:
            if (e.code > 0 && e.code < 256) keyDown_[e.code] = false;
            break;
        case HostInputEvent::kMouseMotion:
            mouseX_ += e.a;
            mouseY_ += e.b;
            break;
        case HostInputEvent::kMouseButtonDown:
            if (e.code >= 0 && e.code < 8) mouseDown_[e.code] = mouseLatched_[e.code] = true;
            break;
        case HostInputEvent::kMouseButtonUp:
            if (e.code >= 0 && e.code < 8) mouseDown_[e.code] = false;
            break;
        case HostInputEvent::kMouseWheel:
            // Each notch adds 120 to the running total, so two notches away from the user add 240
            // and two back take them off again.
            mouseWheel_ += e.a * 120;
            break;
        case HostInputEvent::kPadAxis:
            if (e.code >= 0 && e.code < kPadAxisCount) padAxis_[e.code] = std::clamp(e.a, -32768, 32767);
            break;
        case HostInputEvent::kPadButtonDown:
            if (e.code >= 0 && e.code < 16) padDown_[e.code] = padLatched_[e.code] = true;
            break;
        case HostInputEvent::kPadButtonUp:
            if (e.code >= 0 && e.code < 16) padDown_[e.code] = false;
            break;
        case HostInputEvent::kPadHat:
            // The latch must be computed before hatDown_ is overwritten, because it collects only
            // directions that were not held before. Going from up (1) to up-right (3) latches
            // right (2) alone; a tap of up followed by centre leaves the latch at 1 and hatDown_
            // at 0.
            hatLatched_ |= e.code & ~hatDown_;
            hatDown_ = e.code & 0xF;
            break;
        case HostInputEvent::kPadRemoved:
            // padOpen_ stays set, so HasJoypad still answers true, but ReadJoypad and Acquire now
            // fail for the pad. Clearing the state keeps its last buttons and stick positions from
            // lingering.
            padAttached_ = false;
            std::memset(padDown_, 0, sizeof padDown_);
            std::memset(padLatched_, 0, sizeof padLatched_);
            std::memset(padAxis_, 0, sizeof padAxis_);
            hatDown_ = hatLatched_ = 0;
            break;
        case HostInputEvent::kFocusLost:
            // Keys released while another window has the focus never reach
            // us; nothing stays held across the switch.
            std::memset(keyDown_, 0, sizeof keyDown_);
            // The latches go too, or a press made just before the switch would still show up in
            // the next read. Axes and mouse counters are positions rather than held buttons and
            // keep their values.
            std::memset(keyLatched_, 0, sizeof keyLatched_);
            std::memset(mouseDown_, 0, sizeof mouseDown_);
            std::memset(mouseLatched_, 0, sizeof mouseLatched_);
            std::memset(padDown_, 0, sizeof padDown_);
            std::memset(padLatched_, 0, sizeof padLatched_);
            hatDown_ = hatLatched_ = 0;
            break;
    }
}

bool HostInputState::OpenJoypad(bool forceFeedback) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The plain state finds no hardware itself; it answers from the two flags. SdlInputDevices
    // overrides this with a real search.
    return padAttached_ && (!forceFeedback || padCanRumble_);
}

void HostInputState::CloseJoypad() {}

int HostInputState::Open(bool forceFeedback) {
    // Called before the lock is taken, because OpenJoypad locks mutex_ itself and a second lock on
    // the same thread would deadlock.
    const bool pad = OpenJoypad(forceFeedback);
    std::lock_guard<std::mutex> lock(mutex_);
    padOpen_ = pad;
    // A missing pad is a failure only when force feedback was asked for; otherwise keyboard and
    // mouse are enough and the result is 1.
    if (forceFeedback && !pad) return 0;
    return 1;
}

void HostInputState::Close() {
    // Runs outside the lock for the same reason as OpenJoypad in Open. The handles are gone before
    // the state is wiped.
    CloseJoypad();
    std::lock_guard<std::mutex> lock(mutex_);
    padOpen_ = false;
    ResetLocked();
}

bool HostInputState::HasJoypad() {
    std::lock_guard<std::mutex> lock(mutex_);
    return padOpen_;
}

bool HostInputState::SwapButtons() {
    std::lock_guard<std::mutex> lock(mutex_);
    return swapButtons_;
}

bool HostInputState::Acquire(InputDeviceKind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int i = KindIndex(kind);
    if (acquireFails_[i]) return false;
    // A pad has to have been chosen at Open and still be attached. Keyboard and mouse have no such
    // condition.
    if (kind == InputDeviceKind::kJoypad && !(padOpen_ && padAttached_)) return false;
    lost_[i] = false;
    return true;
}

bool HostInputState::ReadKeyboard(uint8_t keys[256]) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A failed read leaves both the caller's buffer and the latches untouched, so presses made
    // meanwhile are still there for a later successful read.
    if (lost_[KindIndex(InputDeviceKind::kKeyboard)]) return false;
    for (int i = 0; i < 256; ++i) {
        // A key tapped between two reads gives 0x80 once and 0 afterwards; a held key keeps giving
        // 0x80 through keyDown_ after its latch is cleared. Because reading clears the latch, a
        // second reader would miss such taps.
        keys[i] = (keyDown_[i] || keyLatched_[i]) ? 0x80 : 0;
        keyLatched_[i] = false;
    }
    return true;
}

bool HostInputState::ReadMouse(MouseSample& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lost_[KindIndex(InputDeviceKind::kMouse)]) return false;
    // The counters are copied without being reset, so a caller that wants the movement since its
    // last read has to subtract the previous sample.
    out.x = mouseX_;
    out.y = mouseY_;
    out.wheel = mouseWheel_;
    for (int i = 0; i < 8; ++i) {
        out.buttons[i] = (mouseDown_[i] || mouseLatched_[i]) ? 0x80 : 0;
        mouseLatched_[i] = false;
    }
    return true;
}

bool HostInputState::ReadJoypad(JoypadSample& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!padOpen_ || !padAttached_ || lost_[KindIndex(InputDeviceKind::kJoypad)]) return false;
    out.x = ScalePadAxis(padAxis_[kPadAxisX]);
    out.y = ScalePadAxis(padAxis_[kPadAxisY]);
    // Only one source is in play at a time: a raw joystick fills the Z slot and leaves the
    // triggers at 0, a game controller does the reverse. A fully pressed left trigger gives 1000,
    // the right one -1000, and both together cancel to 0.
    out.z = ScalePadAxis(padAxis_[kPadAxisZ] + padAxis_[kPadAxisTriggerLeft] - padAxis_[kPadAxisTriggerRight]);
    out.rx = ScalePadAxis(padAxis_[kPadAxisRx]);
    out.ry = ScalePadAxis(padAxis_[kPadAxisRy]);
    // Joining the held and latched directions lets a brief push of the hat appear in one sample;
    // the latch is then emptied.
    out.pov = HatMaskToPov(hatDown_ | hatLatched_);
    hatLatched_ = 0;
    for (int i = 0; i < 16; ++i) {
        out.buttons[i] = (padDown_[i] || padLatched_[i]) ? 0x80 : 0;
        padLatched_[i] = false;
    }
    return true;
}

// --- SDL devices ----------------------------------------------------------

namespace {

class SdlInputDevices : public HostInputState {
public:
    int Open(bool forceFeedback) override {
        // The flag keeps a repeated Open from registering the same listener twice.
        if (!listening_) {
            AddHostEventListener(&SdlInputDevices::Listener, this);
            listening_ = true;
        }
        const int result = HostInputState::Open(forceFeedback);
        // Undoes a partial opening: the listener is already registered and the SDL subsystem may
        // be running even though no suitable pad was found.
        if (result == 0) Close();
        return result;
    }

    void Close() override {
        // The listener goes first, so that no further events are delivered into state that is
        // about to be cleared. The flag makes a repeated Close skip the removal.
        if (listening_) {
            RemoveHostEventListener(&SdlInputDevices::Listener, this);
            listening_ = false;
        }
        HostInputState::Close();
    }

    void Handle(const SDL_Event& e) {
        HostInputEvent ev;
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // A repeat would set the latch again, and a key released just after it would then
                // read as down one time too many.
                if (e.key.repeat) return;
                const int code = KeyCodeFromScancode(e.key.keysym.scancode);
                if (code < 0) return;
                ev.kind = e.type == SDL_KEYDOWN ? HostInputEvent::kKeyDown : HostInputEvent::kKeyUp;
                ev.code = code;
                break;
            }
            case SDL_MOUSEMOTION:
                ev.kind = HostInputEvent::kMouseMotion;
                ev.a = e.motion.xrel;
                ev.b = e.motion.yrel;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int index = MouseIndexFromSdl(e.button.button);
                if (index < 0) return;
                ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? HostInputEvent::kMouseButtonDown
                                                        : HostInputEvent::kMouseButtonUp;
                ev.code = index;
                break;
            }
            case SDL_MOUSEWHEEL:
                ev.kind = HostInputEvent::kMouseWheel;
                // SDL negates the wheel value when the system scrolls in the flipped direction;
                // negating it once more keeps "away from the user" positive in both modes.
                ev.a = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
                ev.kind = HostInputEvent::kFocusLost;
                break;
            case SDL_CONTROLLERAXISMOTION: {
                // Events from other pads are dropped by instance id, which stays with a device
                // while it is connected, unlike its index in the device list.
                if (!controller_ || e.caxis.which != instance_) return;
                const int axis = PadAxisFromController(e.caxis.axis);
                if (axis < 0) return;
                ev.kind = HostInputEvent::kPadAxis;
                ev.code = axis;
                ev.a = e.caxis.value;
                break;
            }
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: {
                if (!controller_ || e.cbutton.which != instance_) return;
                const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
                const int hat = HatFromControllerButton(e.cbutton.button);
                if (hat) {
                    // SDL reports the directional pad as four separate buttons, while kPadHat
                    // carries the whole mask, so the held directions are gathered here. Pressing
                    // up and then right sends 1 and then 3; releasing up sends 2.
                    dpad_ = down ? (dpad_ | hat) : (dpad_ & ~hat);
                    ev.kind = HostInputEvent::kPadHat;
                    ev.code = dpad_;
                    break;
                }
                const int button = PadButtonFromController(e.cbutton.button);
                if (button < 0) return;
                ev.kind = down ? HostInputEvent::kPadButtonDown : HostInputEvent::kPadButtonUp;
                ev.code = button;
                break;
            }
            case SDL_JOYAXISMOTION:
                // SDL sends joystick events for a game controller as well, so the raw events are
                // ignored while controller_ is set; otherwise every input would be applied twice,
                // with the wrong numbering. Axes from the sixth on have no place in the sample.
                if (controller_ || !joystick_ || e.jaxis.which != instance_ || e.jaxis.axis >= 5) return;
                ev.kind = HostInputEvent::kPadAxis;
                ev.code = e.jaxis.axis;  // X, Y, Z, Rx, Ry in this order
                ev.a = e.jaxis.value;
                break;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                if (controller_ || !joystick_ || e.jbutton.which != instance_ || e.jbutton.button >= 16) return;
                ev.kind = e.type == SDL_JOYBUTTONDOWN ? HostInputEvent::kPadButtonDown : HostInputEvent::kPadButtonUp;
                ev.code = e.jbutton.button;
                break;
            case SDL_JOYHATMOTION:
                if (controller_ || !joystick_ || e.jhat.which != instance_ || e.jhat.hat != 0) return;
                ev.kind = HostInputEvent::kPadHat;
                ev.code = HatMaskFromSdl(e.jhat.value);
                break;
            case SDL_JOYDEVICEREMOVED:
                // This check does not look at controller_, because removal is handled through the
                // joystick event for both kinds of pad. In this event "which" is an instance id,
                // so it can be compared directly.
                if (!joystick_ || e.jdevice.which != instance_) return;
                ev.kind = HostInputEvent::kPadRemoved;
                break;
            default:
                return;
        }
        Apply(ev);
    }

protected:
    bool OpenJoypad(bool forceFeedback) override {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
        // Remembered even when no pad is found afterwards, so that CloseJoypad balances the
        // reference-counted start of the subsystem exactly once.
        subsystem_ = true;
        const int count = SDL_NumJoysticks();
        // The first device that meets the conditions wins. One that cannot be opened or lacks a
        // needed feature is closed and skipped, so with force feedback a second pad that rumbles
        // is taken over a first that does not.
        for (int i = 0; i < count; ++i) {
            if (SDL_IsGameController(i)) {
                SDL_GameController* c = SDL_GameControllerOpen(i);
                if (!c) continue;
                if (forceFeedback && !PrepareRumble(SDL_GameControllerGetJoystick(c))) {
                    SDL_GameControllerClose(c);
                    continue;
                }
                controller_ = c;
                // This pointer is borrowed from the controller and must not be closed separately.
                // Having it lets the instance id and the removal check work the same way for both
                // kinds.
                joystick_ = SDL_GameControllerGetJoystick(c);
            } else {
                SDL_Joystick* j = SDL_JoystickOpen(i);
                if (!j) continue;
                // The pad needs the five axes X, Y, Z, Rx and Ry.
                if (SDL_JoystickNumAxes(j) < 5 || (forceFeedback && !PrepareRumble(j))) {
                    SDL_JoystickClose(j);
                    continue;
                }
                joystick_ = j;
            }
            instance_ = SDL_JoystickInstanceID(joystick_);
            // Runs before padAttached_ is set, so a read cannot succeed until the starting axis
            // values are in place.
            ReadInitialState();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                padAttached_ = true;
                // Rumble is probed only on request, so false here means "not asked for" and not
                // "unable".
                padCanRumble_ = forceFeedback;
            }
            return true;
        }
        return false;
    }

    void CloseJoypad() override {
        // Closing the controller also releases its joystick, hence one or the other and never
        // both.
        if (controller_) SDL_GameControllerClose(controller_);
        else if (joystick_) SDL_JoystickClose(joystick_);
        controller_ = nullptr;
        joystick_ = nullptr;
        instance_ = -1;
        dpad_ = 0;
        if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        subsystem_ = false;
        std::lock_guard<std::mutex> lock(mutex_);
        padAttached_ = false;
    }

private:
    static void Listener(const void* sdlEvent, void* user) {
        // The pointers arrive untyped so that the window's interface needs no SDL types; user is
        // the object passed when the listener was registered.
        static_cast<SdlInputDevices*>(user)->Handle(*static_cast<const SDL_Event*>(sdlEvent));
    }

    // The force-feedback effect: a zero-strength rumble that is set up and
    // never played.
    static bool PrepareRumble(SDL_Joystick* j) {
        return SDL_JoystickHasRumble(j) && SDL_JoystickRumble(j, 0, 0, 0) == 0;
    }

    void ReadInitialState() {
        // Refreshes SDL's stored values first. Axis events report changes, so a stick already held
        // to one side would otherwise read as centred until it moved.
        SDL_JoystickUpdate();
        std::lock_guard<std::mutex> lock(mutex_);
        if (controller_) {
            for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
                const int axis = PadAxisFromController(uint8_t(a));
                if (axis >= 0) padAxis_[axis] = SDL_GameControllerGetAxis(controller_, SDL_GameControllerAxis(a));
            }
        } else {
            // Reading five axes without a check relies on OpenJoypad having turned away joysticks
            // with fewer. A hat is optional and is asked for separately.
            for (int a = 0; a < 5; ++a) padAxis_[a] = SDL_JoystickGetAxis(joystick_, a);
            if (SDL_JoystickNumHats(joystick_) > 0) hatDown_ = HatMaskFromSdl(SDL_JoystickGetHat(joystick_, 0));
        }
    }

    bool listening_ = false;
    bool subsystem_ = false;
    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID instance_ = -1;
    int dpad_ = 0;
};

}  // namespace

InputDevices& HostInputDevices() {
    // Built on the first call and shared by all callers. Nothing is opened at that point; Open
    // does that.
    static SdlInputDevices devices;
    return devices;
}

// SDL_SCANCODE_UNKNOWN is 0, so a key code outside the table comes back as 0.
int SdlScancodeOf(KeyCode code) { return int(ScancodeFromKeyCode(code)); }

}  // namespace hs
