// The start-up display dialog drawn with GTK 3. It only shows and reads
// controls; what they mean is decided by the engine through the callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hs {

// Control ids, as the dialog resource numbers them.
enum StartupDialogControl : int32_t {
    kDlgOk = 1,
    kDlgCancel = 2,
    kDlgSafeMode = 4,
    kDlgMonitorList = 1001,
    kDlgFullScreen = 1004,
    kDlgWindowMode = 1005,
    kDlgSizeSlider = 1006,
    kDlgSizeLabel = 1007,
    kDlgRatioLabel = 1008,
    kDlgAspectList = 1009,
    kDlgVSync = 1010,
    kDlgMonitorInfo = 1011,
    kDlgDisableDialog = 1012,
    kDlgPadList = 1013,
    kDlgUseCv = 1014,
};

// Everything the dialog shows, UTF-8. The view fills the values back from its
// controls when the dialog ends.
struct StartupDialogView {
    struct Texts {
        std::string caption, ok, cancel, safeMode, modeCaption, fullScreen, windowMode, deviceCaption,
            windowSizeCaption, aspectCaption, padCaption, vsync, useCv, disableDialog;
    } texts;
    std::vector<std::string> monitors;
    std::vector<std::string> aspects;
    std::vector<std::string> pads;
    int32_t monitor = 0;
    int32_t sliderMax = 0;
    int32_t slider = 0;
    int32_t aspect = 0;
    int32_t pad = 0;
    bool fullScreen = false;
    bool vsync = true;
    bool useCv = false;
    bool disableDialog = false;
    std::string sizeLabel;    // 1007
    std::string ratioLabel;   // 1008
    std::string monitorInfo;  // 1011
};

// What the engine does when a control changes: it updates `view` (range,
// slider, labels), which the dialog then shows.
struct StartupDialogLogic {
    std::function<void(int32_t monitor, StartupDialogView& view)> monitorChanged;
    std::function<void(int32_t slider, StartupDialogView& view)> sliderMoved;
};

// Drives the open dialog's real controls, for scripted runs (tests).
class StartupDialogDriver {
public:
    virtual ~StartupDialogDriver() = default;
    virtual void SelectMonitor(int32_t index) = 0;
    virtual void MoveSlider(int32_t position) = 0;
    virtual void SetChecked(int32_t controlId, bool checked) = 0;  // check boxes and radio buttons
    virtual void SelectListItem(int32_t controlId, int32_t index) = 0;
    virtual void Press(int32_t buttonId) = 0;  // ends the dialog
    virtual const StartupDialogView& Shown() const = 0;  // the controls as they are now
};
using StartupDialogScript = std::function<void(StartupDialogDriver& driver)>;

// How a dialog run can end besides its buttons.
inline constexpr int32_t kDialogNoDisplay = -1;    // no display could be opened
inline constexpr int32_t kDialogInterrupted = -2;  // SIGINT or SIGTERM closed it

// Runs the modal dialog. The end: 1 OK, 0 Cancel (or the window closed),
// 4 the hidden safe-mode button (Ctrl+Shift+S in the dialog), or one of the
// two above. `script`, when given, runs once the dialog is up.
int32_t HostRunStartupDialog(StartupDialogView& view, const StartupDialogLogic& logic,
                             const StartupDialogScript& script = nullptr);

// A message box drawn with GTK, so that the desktop's own fonts draw its
// text: caption and text in UTF-8, an error icon or none, kept over the
// window `ownerX11Window` (0: none). Returns 1 once answered,
// kDialogNoDisplay when GTK cannot show it, or kDialogInterrupted when
// SIGINT or SIGTERM closed it; the signal is then raised again for the
// program's own handler.
int32_t HostRunGtkMessageBox(unsigned long ownerX11Window, bool errorIcon, const std::string& captionUtf8,
                             const std::string& textUtf8);

// The dialog as the program shows it: GTK's, or what a test put in its place.
class StartupDialogHost {
public:
    virtual ~StartupDialogHost() = default;
    virtual int32_t Run(StartupDialogView& view, const StartupDialogLogic& logic) = 0;
};
StartupDialogHost& GtkStartupDialog();
void SetStartupDialogHost(StartupDialogHost* host);
StartupDialogHost& StartupDialogs();

}  // namespace hs
