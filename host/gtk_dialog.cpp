/*
 * Shows two modal GTK windows, the start-up dialog and a message box, and turns the way each one
 * ends into a result code. The dialog is built from the caller's view; a monitor or slider change
 * goes through the engine's callbacks, which update that view, and the view is then drawn back
 * onto the controls. When the run ends, the controls are read into the view before the widgets are
 * destroyed. Both windows need GTK up on the calling thread, and a guard turns SIGINT and SIGTERM
 * into a closing response while they wait.
 */
#include "host/gtk_dialog.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <clocale>
#include <csignal>

#include <algorithm>
#include <cmath>
#include <thread>

namespace hs {

namespace {

// GTK starts once, on the thread that first asks for it (the main thread,
// where every window of the program is shown); elsewhere it is not up.
bool GtkUp() {
    static int state = 0;  // 0 not tried, 1 up, -1 no display
    static std::thread::id owner;
    // The outcome of the first call is kept for good: a failed start is not tried again. A later
    // call from another thread gets false even when GTK is up.
    if (state == 0) {
        owner = std::this_thread::get_id();
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
        // GTK takes the desktop's locale; the engine reads and writes its
        // numbers in the C form whatever the desktop's language.
        std::setlocale(LC_NUMERIC, "C");
    }
    return state > 0 && owner == std::this_thread::get_id();
}

// While a GTK window waits for its answer, SDL's handlers would only queue
// an event that nobody reads: SIGINT and SIGTERM close the window instead.
// SDL's handlers come back when the guard ends.
class SignalsClose {
public:
    explicit SignalsClose(GtkDialog* dialog) : dialog_(dialog) {
        // With a null new action these calls only read the handlers. They must come before
        // g_unix_signal_add, which puts GLib's own handlers in place; afterwards GLib's would be
        // saved instead.
        sigaction(SIGINT, nullptr, &oldInt_);
        sigaction(SIGTERM, nullptr, &oldTerm_);
        onInt_ = g_unix_signal_add(SIGINT, OnInt, this);
        onTerm_ = g_unix_signal_add(SIGTERM, OnTerm, this);
    }
    ~SignalsClose() {
        // Removing GLib's last source for a signal sets that signal back to its default action, so
        // the saved handlers go in after the removal. In the other order the default action would
        // be what remains.
        g_source_remove(onInt_);
        g_source_remove(onTerm_);
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    // GLib holds this object's address in both sources, and a copy would remove the same sources a
    // second time.
    SignalsClose(const SignalsClose&) = delete;
    SignalsClose& operator=(const SignalsClose&) = delete;

    // The signal that closed the window, or 0.
    int caught() const { return caught_; }

private:
    // GLib calls these from the main loop, not from inside the signal handler itself, so they may
    // call GTK.
    static gboolean OnInt(gpointer self) { return static_cast<SignalsClose*>(self)->Caught(SIGINT); }
    static gboolean OnTerm(gpointer self) { return static_cast<SignalsClose*>(self)->Caught(SIGTERM); }
    gboolean Caught(int signal) {
        // The first signal is the one reported: a SIGTERM that follows a SIGINT leaves SIGINT
        // here.
        if (!caught_) caught_ = signal;
        gtk_dialog_response(dialog_, GTK_RESPONSE_DELETE_EVENT);
        // The sources stay until the destructor removes them by id; dropping one here would leave
        // the destructor an id that no longer exists.
        return G_SOURCE_CONTINUE;
    }

    GtkDialog* dialog_;
    struct sigaction oldInt_{}, oldTerm_{};
    guint onInt_ = 0, onTerm_ = 0;
    int caught_ = 0;
};

struct Dialog;

// Works on the same widgets as the user, so a scripted monitor or slider change emits the same GTK
// signals and reaches the engine's callbacks by the same path.
class Driver final : public StartupDialogDriver {
public:
    explicit Driver(Dialog& d) : d_(d) {}
    void SelectMonitor(int32_t index) override;
    void MoveSlider(int32_t position) override;
    void SetChecked(int32_t controlId, bool checked) override;
    void SelectListItem(int32_t controlId, int32_t index) override;
    void Press(int32_t buttonId) override;
    const StartupDialogView& Shown() const override;

private:
    Dialog& d_;
    // Refilled by each Shown() call, which returns a reference to it; a script that compares two
    // states must copy the first.
    mutable StartupDialogView shown_;
};

// The state of one dialog run. The GTK callbacks get its address, so it must stay in place while
// they can still be called. The first three pointers lead to the caller's objects, the rest to
// widgets that end with the dialog window.
struct Dialog {
    StartupDialogView* view = nullptr;
    const StartupDialogLogic* logic = nullptr;
    const StartupDialogScript* script = nullptr;
    GtkWidget* dialog = nullptr;
    GtkWidget* fullScreen = nullptr;
    GtkWidget* windowMode = nullptr;
    GtkWidget* monitors = nullptr;
    GtkWidget* slider = nullptr;
    GtkWidget* sizeLabel = nullptr;
    GtkWidget* ratioLabel = nullptr;
    GtkWidget* monitorInfo = nullptr;
    GtkWidget* aspects = nullptr;
    GtkWidget* pads = nullptr;
    GtkWidget* vsync = nullptr;
    GtkWidget* useCv = nullptr;
    GtkWidget* disableDialog = nullptr;
    // True while ShowMonitorPart writes to the controls, so that the change signals it sets off do
    // not call the engine again.
    bool updating = false;
};

bool Checked(GtkWidget* w) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)) != FALSE; }

// The controls' current values into the view.
void ReadControls(Dialog& d, StartupDialogView& v) {
    // GTK gives -1 for a list without a selection, an empty list included. The view gets 0 then,
    // here and for the two lists below.
    v.monitor = gtk_combo_box_get_active(GTK_COMBO_BOX(d.monitors));
    if (v.monitor < 0) v.monitor = 0;
    // The range holds a double, so the position is rounded to the nearest step: 2.6 becomes 3.
    v.slider = int32_t(std::lround(gtk_range_get_value(GTK_RANGE(d.slider))));
    v.aspect = std::max(0, gtk_combo_box_get_active(GTK_COMBO_BOX(d.aspects)));
    v.pad = std::max(0, gtk_combo_box_get_active(GTK_COMBO_BOX(d.pads)));
    // The two radio buttons exclude each other, so the full-screen one alone tells the mode.
    v.fullScreen = Checked(d.fullScreen);
    v.vsync = Checked(d.vsync);
    v.useCv = Checked(d.useCv);
    v.disableDialog = Checked(d.disableDialog);
}

// The view's slider, labels and monitor information onto the controls.
void ShowMonitorPart(Dialog& d) {
    d.updating = true;
    const StartupDialogView& v = *d.view;
    // A range needs two ends: with one step the slider stays at 0, greyed.
    gtk_range_set_range(GTK_RANGE(d.slider), 0, v.sliderMax > 0 ? v.sliderMax : 1);
    // The range has to be set first because GTK clamps a value to the range in force: moving from
    // 0..3 to 0..8 with a slider of 6 would otherwise stop at 3.
    gtk_range_set_value(GTK_RANGE(d.slider), v.sliderMax > 0 ? v.slider : 0);
    gtk_widget_set_sensitive(d.slider, v.sliderMax > 0);
    gtk_label_set_text(GTK_LABEL(d.sizeLabel), v.sizeLabel.c_str());
    gtk_label_set_text(GTK_LABEL(d.ratioLabel), v.ratioLabel.c_str());
    gtk_label_set_text(GTK_LABEL(d.monitorInfo), v.monitorInfo.c_str());
    d.updating = false;
}

void OnMonitorChanged(GtkComboBox*, gpointer user) {
    Dialog& d = *static_cast<Dialog*>(user);
    // An empty std::function throws when called, so a missing callback leaves the view and the
    // controls as they are.
    if (d.updating || !d.logic->monitorChanged) return;
    // The whole view is brought up to date first, so the callback sees the other controls as the
    // user has left them.
    ReadControls(d, *d.view);
    d.logic->monitorChanged(d.view->monitor, *d.view);
    ShowMonitorPart(d);
}

void OnSliderMoved(GtkRange*, gpointer user) {
    Dialog& d = *static_cast<Dialog*>(user);
    if (d.updating || !d.logic->sliderMoved) return;
    const int32_t position = int32_t(std::lround(gtk_range_get_value(GTK_RANGE(d.slider))));
    // The position is passed on but not stored here. ShowMonitorPart then sets the slider from the
    // view, so the callback must put the position it accepts into view.slider, or the slider jumps
    // back.
    d.logic->sliderMoved(position, *d.view);
    ShowMonitorPart(d);
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer user) {
    Dialog& d = *static_cast<Dialog*>(user);
    // The mask drops lock keys such as Caps Lock, which would otherwise spoil the exact comparison
    // below. Caps Lock can also turn the shifted letter into a small one, hence the test for both.
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    // The hidden safe-mode button has no place on screen: Ctrl+Shift+S presses it.
    if (mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && (event->keyval == GDK_KEY_S || event->keyval == GDK_KEY_s)) {
        gtk_dialog_response(GTK_DIALOG(d.dialog), kDlgSafeMode);
        return TRUE;
    }
    return FALSE;
}

gboolean RunScript(gpointer user) {
    Dialog& d = *static_cast<Dialog*>(user);
    Driver driver(d);
    (*d.script)(driver);
    // Takes the idle source out after one call; otherwise the script would run again and again.
    return G_SOURCE_REMOVE;
}

GtkWidget* Caption(const std::string& text) {
    GtkWidget* label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    return label;
}

GtkWidget* ComboOf(const std::vector<std::string>& items, int32_t active) {
    GtkWidget* combo = gtk_combo_box_text_new();
    for (const std::string& s : items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), s.c_str());
    // An index outside the list goes to the nearest end: with 3 items, 5 becomes 2 and -1 becomes
    // 0. An empty list is left out, since std::clamp needs a lower bound that is not above the
    // upper one, and here they would be 0 and -1.
    if (!items.empty()) gtk_combo_box_set_active(GTK_COMBO_BOX(combo), std::clamp<int32_t>(active, 0, int32_t(items.size()) - 1));
    return combo;
}

void Build(Dialog& d) {
    const StartupDialogView& v = *d.view;
    d.dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(d.dialog), v.texts.caption.c_str());
    gtk_window_set_resizable(GTK_WINDOW(d.dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(d.dialog), GTK_WIN_POS_CENTER);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(box), 10);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(d.dialog))), box, TRUE, TRUE, 0);

    GtkWidget* modeFrame = gtk_frame_new(v.texts.modeCaption.c_str());
    GtkWidget* modeBox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(modeBox), 6);
    d.fullScreen = gtk_radio_button_new_with_label(nullptr, v.texts.fullScreen.c_str());
    // Made from the first button to join its group; switching one on then switches the other off.
    d.windowMode = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(d.fullScreen), v.texts.windowMode.c_str());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(v.fullScreen ? d.fullScreen : d.windowMode), TRUE);
    gtk_box_pack_start(GTK_BOX(modeBox), d.fullScreen, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(modeBox), d.windowMode, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(modeFrame), modeBox);
    gtk_box_pack_start(GTK_BOX(box), modeFrame, FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(box), Caption(v.texts.deviceCaption), FALSE, FALSE, 0);
    d.monitors = ComboOf(v.monitors, v.monitor);
    gtk_box_pack_start(GTK_BOX(box), d.monitors, FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(box), Caption(v.texts.windowSizeCaption), FALSE, FALSE, 0);
    // The range 0 to 1 is only a start; ShowMonitorPart sets the real one from the view.
    d.slider = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 1, 1);
    gtk_scale_set_draw_value(GTK_SCALE(d.slider), FALSE);
    gtk_range_set_increments(GTK_RANGE(d.slider), 1, 1);
    gtk_range_set_round_digits(GTK_RANGE(d.slider), 0);
    gtk_box_pack_start(GTK_BOX(box), d.slider, FALSE, FALSE, 0);
    GtkWidget* sizeBox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    d.sizeLabel = gtk_label_new("");
    d.ratioLabel = gtk_label_new("");
    gtk_box_pack_start(GTK_BOX(sizeBox), d.sizeLabel, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(sizeBox), d.ratioLabel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), sizeBox, FALSE, FALSE, 0);
    d.monitorInfo = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(d.monitorInfo), 0.0f);
    gtk_box_pack_start(GTK_BOX(box), d.monitorInfo, FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(box), Caption(v.texts.aspectCaption), FALSE, FALSE, 0);
    d.aspects = ComboOf(v.aspects, v.aspect);
    gtk_box_pack_start(GTK_BOX(box), d.aspects, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), Caption(v.texts.padCaption), FALSE, FALSE, 0);
    d.pads = ComboOf(v.pads, v.pad);
    gtk_box_pack_start(GTK_BOX(box), d.pads, FALSE, FALSE, 0);

    d.vsync = gtk_check_button_new_with_label(v.texts.vsync.c_str());
    d.useCv = gtk_check_button_new_with_label(v.texts.useCv.c_str());
    d.disableDialog = gtk_check_button_new_with_label(v.texts.disableDialog.c_str());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.vsync), v.vsync);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.useCv), v.useCv);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.disableDialog), v.disableDialog);
    gtk_box_pack_start(GTK_BOX(box), d.vsync, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), d.useCv, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), d.disableDialog, FALSE, FALSE, 0);

    // The control ids serve as GTK response ids. They are positive and GTK's own are negative, so
    // a button is never mistaken for a closed window.
    gtk_dialog_add_button(GTK_DIALOG(d.dialog), v.texts.ok.c_str(), kDlgOk);
    gtk_dialog_add_button(GTK_DIALOG(d.dialog), v.texts.cancel.c_str(), kDlgCancel);
    gtk_dialog_set_default_response(GTK_DIALOG(d.dialog), kDlgOk);

    // The signals are connected after the first values are in, so building the dialog does not
    // call the engine. The caller's view must already hold the slider range and the labels.
    ShowMonitorPart(d);
    g_signal_connect(d.monitors, "changed", G_CALLBACK(OnMonitorChanged), &d);
    g_signal_connect(d.slider, "value-changed", G_CALLBACK(OnSliderMoved), &d);
    g_signal_connect(d.dialog, "key-press-event", G_CALLBACK(OnKeyPress), &d);
}

// Gives null for an id that is no check box or radio button, and SetChecked then does nothing.
GtkWidget* Toggle(Dialog& d, int32_t id) {
    switch (id) {
    case kDlgFullScreen: return d.fullScreen;
    case kDlgWindowMode: return d.windowMode;
    case kDlgVSync: return d.vsync;
    case kDlgUseCv: return d.useCv;
    case kDlgDisableDialog: return d.disableDialog;
    default: return nullptr;
    }
}

void Driver::SelectMonitor(int32_t index) { gtk_combo_box_set_active(GTK_COMBO_BOX(d_.monitors), index); }
void Driver::MoveSlider(int32_t position) { gtk_range_set_value(GTK_RANGE(d_.slider), position); }
void Driver::SetChecked(int32_t id, bool checked) {
    if (GtkWidget* w = Toggle(d_, id)) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), checked);
}
void Driver::SelectListItem(int32_t id, int32_t index) {
    if (id == kDlgMonitorList) SelectMonitor(index);
    else if (id == kDlgAspectList) gtk_combo_box_set_active(GTK_COMBO_BOX(d_.aspects), index);
    else if (id == kDlgPadList) gtk_combo_box_set_active(GTK_COMBO_BOX(d_.pads), index);
}
// The response makes gtk_dialog_run return, but only after the running script has come to its end.
void Driver::Press(int32_t id) { gtk_dialog_response(GTK_DIALOG(d_.dialog), id); }
const StartupDialogView& Driver::Shown() const {
    // A copy is filled from the controls, so looking at the dialog does not change the view the
    // engine works on.
    shown_ = *d_.view;
    ReadControls(d_, shown_);
    shown_.sizeLabel = gtk_label_get_text(GTK_LABEL(d_.sizeLabel));
    shown_.ratioLabel = gtk_label_get_text(GTK_LABEL(d_.ratioLabel));
    shown_.monitorInfo = gtk_label_get_text(GTK_LABEL(d_.monitorInfo));
    return shown_;
}

}  // namespace

int32_t HostRunStartupDialog(StartupDialogView& view, const StartupDialogLogic& logic, const StartupDialogScript& script) {
    if (!GtkUp()) return kDialogNoDisplay;
    Dialog d;
    d.view = &view;
    d.logic = &logic;
    d.script = &script;
    Build(d);
    gint response = 0;
    bool interrupted = false;
    {
        SignalsClose signals(GTK_DIALOG(d.dialog));
        gtk_widget_show_all(d.dialog);
        // The idle callback waits for the main loop that gtk_dialog_run turns, so the script meets
        // a dialog already built and shown.
        if (script) g_idle_add(RunScript, &d);
        response = gtk_dialog_run(GTK_DIALOG(d.dialog));
        interrupted = signals.caught() != 0;
    }
    // The view is filled however the dialog ended, Cancel included, so the caller must look at the
    // result before using the values.
    ReadControls(d, view);
    // No GTK loop runs after this, so the pending events are worked off here to let the window
    // vanish from the screen.
    gtk_widget_destroy(d.dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    // Tested first because a signal closes the dialog with the same response as the window's close
    // button, which would come out as 0.
    if (interrupted) return kDialogInterrupted;
    if (response == kDlgOk) return 1;
    if (response == kDlgSafeMode) return kDlgSafeMode;
    return 0;  // Cancel, or the window closed
}

namespace {

// The text as GTK lays it out: line breaks of one byte, none at the end.
std::string GtkText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // For example "a\r\nb\r\n" becomes "a\nb": the carriage returns go here, the line breaks at
    // the end in the loop below.
    for (char c : text)
        if (c != '\r') out += c;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

int32_t HostRunGtkMessageBox(unsigned long ownerX11Window, bool errorIcon, const std::string& captionUtf8,
                             const std::string& textUtf8) {
    if (!GtkUp()) return kDialogNoDisplay;
    // The text goes in through "%s" so that a percent sign in it is shown and not read as a
    // format.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, errorIcon ? GTK_MESSAGE_ERROR : GTK_MESSAGE_OTHER,
                                            GTK_BUTTONS_OK, "%s", GtkText(textUtf8).c_str());
    gtk_window_set_title(GTK_WINDOW(box), captionUtf8.c_str());
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    // Over the game's window, full screen or not.
    gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
    // The box has no GDK window until it is realized, and the owner is to be set before the box
    // appears.
    gtk_widget_realize(box);
    GdkDisplay* display = gtk_widget_get_display(box);
    if (ownerX11Window && GDK_IS_X11_DISPLAY(display)) {
        // Gives null when the X11 window no longer exists; the box is then shown without an owner.
        if (GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, ownerX11Window)) {
            gdk_window_set_transient_for(gtk_widget_get_window(box), owner);
            g_object_unref(owner);
        }
    }
    int caught = 0;
    {
        SignalsClose signals(GTK_DIALOG(box));
        gtk_widget_show_all(box);
        gtk_dialog_run(GTK_DIALOG(box));
        caught = signals.caught();
    }
    gtk_widget_destroy(box);
    while (gtk_events_pending()) gtk_main_iteration();
    if (caught) {
        // The signal goes on to the handler it was meant for, now back in
        // place (SDL's asks the program to close).
        raise(caught);
        return kDialogInterrupted;
    }
    return 1;
}

namespace {
class Gtk final : public StartupDialogHost {
public:
    int32_t Run(StartupDialogView& view, const StartupDialogLogic& logic) override {
        return HostRunStartupDialog(view, logic, nullptr);
    }
};
// Not owned: an installed host must live until it is replaced or null brings GTK's back.
StartupDialogHost* g_installed = nullptr;
}  // namespace

StartupDialogHost& GtkStartupDialog() {
    static Gtk gtk;
    return gtk;
}

void SetStartupDialogHost(StartupDialogHost* host) { g_installed = host; }
StartupDialogHost& StartupDialogs() { return g_installed ? *g_installed : GtkStartupDialog(); }

}  // namespace hs
