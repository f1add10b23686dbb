/*
 * Holds the state and rules of the start-up display dialog and runs it from stored settings to
 * saved ones. ShowStartupDialog loads the settings, opens a model on the monitor list and passes a
 * UTF-8 view of it to the toolkit side. While the dialog runs, two callbacks keep model and view
 * in step; afterwards the view is read back and Close turns the controls into settings. Selecting
 * a monitor sets the slider's range and returns it to 0, so the slider's position has to be
 * applied after the monitor.
 */
#include "platform/display_dialog.h"

#include <algorithm>
#include <cstdio>

#include "host/cp932.h"

namespace hs {

namespace {

// The right and bottom edges are exclusive: a monitor from 1920 to 3840 is 1920 wide.
int32_t RectWidth(const Rect32& r) { return r.right - r.left; }
int32_t RectHeight(const Rect32& r) { return r.bottom - r.top; }

std::string Number(int64_t v) { return std::to_string(v); }

}  // namespace

// Euclid's method: 1920 and 1080 leave the remainders 840, 240, 120 and 0, so the result is 120.
// Two zeros give 0, which callers must not divide by.
int32_t GreatestCommonDivisor(int32_t a, int32_t b) {
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const int32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

StartupDialogModel::StartupDialogModel(std::vector<MonitorInfo> monitors, WindowFrame frame)
    : monitors_(std::move(monitors)), frame_(frame) {}

int32_t StartupDialogModel::StepsThatFit(int32_t index) const {
    if (index < 0 || size_t(index) >= monitors_.size()) return 1;
    const Rect32& work = monitors_[size_t(index)].workSizeRect;
    // Held in 64 bits, like the sums below, so that adding the frame to a large size cannot
    // overflow.
    const int64_t workW = RectWidth(work), workH = RectHeight(work);
    int32_t k = 0;
    // Bounded by the work area; the cap only guards absurd reported sizes.
    while (k < 100000) {
        int32_t w = 0, h = 0;
        WindowSizeForStep(&w, &h, k);
        // Counting ends at the first step that does not fit. With the default frame, 16 wide and
        // 39 high in all, a 1920 x 1040 work area takes client areas up to 1904 x 1001.
        if (int64_t(w) + frame_.left + frame_.right > workW || int64_t(h) + frame_.top + frame_.bottom > workH) break;
        ++k;
    }
    // Step 0 is always offered, even on a work area smaller than the window.
    return std::max(k, 1);
}

void StartupDialogModel::UpdateSizeLabels() {
    int32_t w = 0, h = 0;
    WindowSizeForStep(&w, &h, slider);
    sizeLabel = Number(w) + " x " + Number(h) + dialog_text::kPixels;
    const int32_t g = GreatestCommonDivisor(w, h);
    // For 800 x 600 the divisor is 200 and the label reads "4 : 3"; a divisor of 0 means both
    // sizes are 0.
    ratioLabel = g ? Number(w / g) + " : " + Number(h / g) : "0 : 0";
}

void StartupDialogModel::SelectMonitor(int32_t index) {
    // With no monitors every control and label keeps its present value.
    if (monitors_.empty()) return;
    if (index < 0 || size_t(index) >= monitors_.size()) index = 0;
    monitor = index;
    // The highest step index, one less than the count: three fitting steps give a slider range of
    // 0..2. StepsThatFit returns at least 1, so this is never negative.
    sliderMax = StepsThatFit(index) - 1;
    slider = 0;
    const MonitorInfo& m = monitors_[size_t(index)];
    const int32_t W = RectWidth(m.sizeRect), H = RectHeight(m.sizeRect);
    std::string info = std::string(dialog_text::kScreenResolution) + Number(W) + " x " + Number(H);
    // The ratio is left out if either side is 0; a 1920 x 1080 screen gets "(16 : 9)".
    if (W != 0 && H != 0) {
        const int32_t g = GreatestCommonDivisor(W, H);
        info += " (" + Number(W / g) + " : " + Number(H / g) + ")";
    }
    info += "\n";
    info += std::string(dialog_text::kInternalResolution) + "800 x 600 (4 : 3)\n";
    info += std::string(dialog_text::kScreenCoords) + Number(m.monitorRect.left) + " , " + Number(m.monitorRect.top) +
            " - " + Number(m.monitorRect.right) + " , " + Number(m.monitorRect.bottom);
    monitorInfo = info;
    UpdateSizeLabels();
}

void StartupDialogModel::MoveSlider(int32_t position) {
    slider = std::clamp(position, 0, sliderMax);
    UpdateSizeLabels();
}

void StartupDialogModel::Open(const DisplaySettings& stored) {
    int32_t adapter = stored.Adapter;
    int32_t step = stored.DisplayMode_Window;
    // A monitor that is gone (or a number that never was one): the first
    // monitor, at the smallest window.
    if (adapter < 0 || size_t(adapter) >= monitors_.size()) {
        adapter = 0;
        step = 0;
    }
    // Must come before MoveSlider below: it sets the range the stored step is clamped to, and
    // would otherwise reset that step to 0.
    SelectMonitor(adapter);
    // An unknown value falls back to 0, the first entry of the aspect list, rather than to the
    // nearest valid one.
    aspect = (stored.KeepAspectRatio >= 0 && stored.KeepAspectRatio <= 3) ? stored.KeepAspectRatio : 0;
    // The list offers 0..3 only; anything else shows as "none".
    pad = (stored.JoyPad >= 0 && stored.JoyPad <= 3) ? stored.JoyPad : 0;
    MoveSlider(step);
    fullScreen = stored.FullScreen != 0;
    vsync = stored.VSync != 0;
    disableDialog = stored.DisableDialog != 0;
    useCv = stored.UseCV != 0;
}

DisplaySettings StartupDialogModel::Close() const {
    DisplaySettings s;
    s.Adapter = monitor;
    s.FullScreen = fullScreen ? 1 : 0;
    s.DisplayMode_Window = slider;
    s.KeepAspectRatio = aspect;
    s.JoyPad = pad;
    s.VSync = vsync ? 1 : 0;
    s.DisableDialog = disableDialog ? 1 : 0;
    s.UseCV = useCv ? 1 : 0;
    s.UnDivideTexture = 0;
    // With no such monitor, Size_Full keeps the values DisplaySettings starts with.
    if (size_t(monitor) < monitors_.size()) {
        const MonitorInfo& m = monitors_[size_t(monitor)];
        s.Size_Full.Width = RectWidth(m.sizeRect);
        s.Size_Full.Height = RectHeight(m.sizeRect);
    }
    WindowSizeForStep(&s.Size_Window.Width, &s.Size_Window.Height, slider);
    // The back buffer size is fixed and does not depend on any control.
    s.BackBuffer.Width = 1024;
    s.BackBuffer.Height = 1024;
    return s;
}

StartupDialogView StartupDialogModel::ToView() const {
    namespace t = dialog_text;
    StartupDialogView v;
    // The entries are matched by position, so their order here must agree with the order in which
    // the view's reader uses them.
    v.texts = {Cp932ToUtf8(t::kCaption),       Cp932ToUtf8(t::kOk),          Cp932ToUtf8(t::kCancel),
               Cp932ToUtf8(t::kSafeMode),      Cp932ToUtf8(t::kModeCaption), Cp932ToUtf8(t::kFullScreen),
               Cp932ToUtf8(t::kWindowMode),    Cp932ToUtf8(t::kDeviceCaption), Cp932ToUtf8(t::kWindowSizeCaption),
               Cp932ToUtf8(t::kAspectCaption), Cp932ToUtf8(t::kPadCaption),  Cp932ToUtf8(t::kVSync),
               Cp932ToUtf8(t::kUseCv),         Cp932ToUtf8(t::kDisableDialog)};
    for (const MonitorInfo& m : monitors_) v.monitors.push_back(Cp932ToUtf8(m.deviceString));
    // An entry's place in the list is the number stored for it: 0 is full, 1 letterbox, 2 side cut
    // and 3 none. The pad list below works the same way, so reordering either would change what
    // saved settings mean.
    for (const char* a : {t::kAspectFull, t::kAspectLetterbox, t::kAspectSideCut, t::kAspectNone})
        v.aspects.push_back(Cp932ToUtf8(a));
    for (const char* p : {t::kPadNone, t::kPad1, t::kPad2, t::kPad3}) v.pads.push_back(Cp932ToUtf8(p));
    v.monitor = monitor;
    v.sliderMax = sliderMax;
    v.slider = slider;
    v.aspect = aspect;
    v.pad = pad;
    v.fullScreen = fullScreen;
    v.vsync = vsync;
    v.useCv = useCv;
    v.disableDialog = disableDialog;
    v.sizeLabel = Cp932ToUtf8(sizeLabel);
    v.ratioLabel = Cp932ToUtf8(ratioLabel);
    v.monitorInfo = Cp932ToUtf8(monitorInfo);
    return v;
}

void StartupDialogModel::FromView(const StartupDialogView& v) {
    // A changed monitor is selected first because that resets the slider; the view's position is
    // then applied within the new range.
    if (v.monitor != monitor) SelectMonitor(v.monitor);
    MoveSlider(v.slider);
    // Out-of-range values go to the nearest end here, so 7 becomes 3, whereas Open turns it into
    // 0.
    aspect = std::clamp(v.aspect, 0, 3);
    pad = std::clamp(v.pad, 0, 3);
    fullScreen = v.fullScreen;
    vsync = v.vsync;
    useCv = v.useCv;
    disableDialog = v.disableDialog;
}


// Returns 0 when start-up should go on and -1 when the program should end.
int32_t ShowStartupDialog(bool forceDialog) {
    DisplaySettings stored;
    const int32_t storedExists = LoadDisplaySettings(stored);
    if (stored.DisableDialog && !forceDialog) return 0;
    MonitorList list;
    EnumMonitors(list);
    // Without a monitor there is nothing to choose: go on as with the dialog off.
    if (list.monitors.empty()) return 0;
    StartupDialogModel model(list.monitors);
    model.Open(stored);
    StartupDialogView view = model.ToView();
    StartupDialogLogic logic;
    // The view is read back first so that the player's other choices survive the rewrite of v;
    // selecting the monitor afterwards leaves the slider at 0. The model is captured by reference
    // and outlives the Run call.
    logic.monitorChanged = [&model](int32_t index, StartupDialogView& v) {
        model.FromView(v);
        model.SelectMonitor(index);
        v = model.ToView();
    };
    logic.sliderMoved = [&model](int32_t position, StartupDialogView& v) {
        model.MoveSlider(position);
        // Copies back just what the slider affects, including the clamped position, so the rest of
        // the view is left alone.
        v.slider = model.slider;
        v.sizeLabel = Cp932ToUtf8(model.sizeLabel);
        v.ratioLabel = Cp932ToUtf8(model.ratioLabel);
    };
    const int32_t end = StartupDialogs().Run(view, logic);
    // A signal ends the program; nothing the player did not confirm is stored.
    if (end == kDialogInterrupted) return -1;
    if (end == kDialogNoDisplay) {
        // No display for the dialog: go on as if it were disabled. A first
        // start still gets the sizes the dialog would have stored unchanged,
        // so that the window and the final-screen texture have a size.
        if (!storedExists) SaveDisplaySettings(model.Close());
        return 0;
    }
    model.FromView(view);
    // Has to be set before the save below, which depends on it.
    if (end == kDlgSafeMode) SafeMode = 1;
    SaveDisplaySettings(model.Close());  // also on Cancel; nothing in safe mode
    // An end value of 0 stops the program even though the settings have just been passed on for
    // saving.
    return end == 0 ? -1 : 0;
}

}  // namespace hs
