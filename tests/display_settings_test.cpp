/*
 * Checks the stored display settings, the window size steps, the start-up dialog's model, and the
 * dialog itself when a script works its controls. Settings go out and back through a
 * registry-style text file that the fixture keeps in a temporary directory. The model takes a
 * monitor list, is filled by Open, changed like the controls, and gives the values to store on
 * Close. Apart from the disabled case, the dialog is called in a forked child, so a test learns
 * its outcome from the exit code and from what the child left on disk. SafeMode and the display
 * source are process-wide: fake monitors must be set before the fork, and the fixture resets both.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/cp932.h"
#include "host/paths.h"
#include "platform/display_dialog.h"
#include "platform/display_settings.h"
#include "platform/monitors.h"
#include "host/window.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_dir.h"

namespace hs {
namespace {

// An unreadable file gives an empty string, the same as an empty one.
std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return {};
    return std::string(bytes.begin(), bytes.end());
}

class DisplaySettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.made());
        // The settings path follows this variable, so every test starts with no saved file and
        // leaves the real user's configuration alone. A forked child inherits it and writes to the
        // same place.
        setenv("XDG_CONFIG_HOME", dir_.str().c_str(), 1);
        SafeMode = 0;
    }
    // GoogleTest calls this even after SetUp failed or skipped, so nothing here may rely on SetUp
    // having finished.
    void TearDown() override {
        SafeMode = 0;
        SetDisplaySource(nullptr);
    }
    // Replaces the whole settings file with the header and `values`, which go in as they stand:
    // each entry needs its own line end, and a key left out is absent on the next load. The
    // directory is made first, as no save may have run yet.
    void WriteKey(const std::string& values) {
        const std::string path = DisplaySettingsPath();
        MakeDirectories(path.substr(0, path.rfind('/')));
        ASSERT_TRUE(WriteFileAtomic(path, "Windows Registry Editor Version 5.00\n\n"
                                          "[HKEY_CURRENT_USER\\software\\Yolvane\\HOLLOWSIGNAL_Disp]\n" +
                                              values));
    }
    testing::TempDir dir_{"hs_disp"};
};

// A configuration that differs from the defaults where a lost value would hide, such as VSync 0
// against the default 1. The sizes agree with each other: step 3 is 800 + 3*32 by 600 + 3*24,
// which is 896x672.
DisplaySettings Sample() {
    DisplaySettings s;
    s.Adapter = 1;
    s.DisplayMode_Window = 3;
    s.Size_Full = {1920, 1080};
    s.Size_Window = {896, 672};
    s.FullScreen = 1;
    s.BackBuffer = {1024, 1024};
    s.KeepAspectRatio = 2;
    s.JoyPad = 3;
    s.VSync = 0;
    s.UnDivideTexture = 1;
    s.DisableDialog = 1;
    s.UseCV = 1;
    return s;
}

// Compares raw bytes, so a new field is covered without a change here. This holds only while the
// struct is plain values with no padding or pointers; a failure tells that something differs, not
// which field.
void ExpectSame(const DisplaySettings& a, const DisplaySettings& b) {
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST_F(DisplaySettingsTest, FirstStartGivesDefaultsAndCreatesTheKey) {
    DisplaySettings s;
    // A value that is no default, to show that loading overwrites what the caller's struct held
    // even when nothing is saved.
    s.Adapter = 9;
    // 0 means that no saved configuration was found; the call still creates the file, as checked
    // below.
    EXPECT_EQ(LoadDisplaySettings(s), 0);
    ExpectSame(s, DisplaySettings{});
    EXPECT_EQ(s.VSync, 1);
    EXPECT_EQ(s.DisableDialog, 0);
    EXPECT_TRUE(FileExists(DisplaySettingsPath()));
    EXPECT_NE(DisplaySettingsPath().find("Yolvane/HOLLOWSIGNAL_Disp"), std::string::npos);
}

TEST_F(DisplaySettingsTest, SaveThenLoadAllFifteenValues) {
    SaveDisplaySettings(Sample());
    DisplaySettings s;
    EXPECT_EQ(LoadDisplaySettings(s), 1);
    ExpectSame(s, Sample());
    // The text is checked too, since a round trip alone would also pass if saving and loading
    // shared the same wrong name or format. The numbers are hexadecimal: 1920 is 780, 1080 is 438,
    // 896 is 380 and 672 is 2a0.
    const std::string text = ReadText(DisplaySettingsPath());
    for (const char* line : {"\"Adapter\"=dword:00000001", "\"DisplayMode_Window\"=dword:00000003",
                             "\"Size_Full.Width\"=dword:00000780", "\"Size_Full.Height\"=dword:00000438",
                             "\"Size_Window.Width\"=dword:00000380", "\"Size_Window.Height\"=dword:000002a0",
                             "\"FullScreen\"=dword:00000001", "\"BackBuffer.Width\"=dword:00000400",
                             "\"BackBuffer.Height\"=dword:00000400", "\"KeepAspectRatio\"=dword:00000002",
                             "\"VSync\"=dword:00000000", "\"UnDivideTexture\"=dword:00000001",
                             "\"DisableDialog\"=dword:00000001", "\"UseCV\"=dword:00000001",
                             "\"JoyPad\"=dword:00000003"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Written in the stored order, JoyPad last.
    EXPECT_LT(text.find("\"UseCV\""), text.find("\"JoyPad\""));
    // A missing second key would give npos and pass as "later"; the loop above has already shown
    // that both are there.
    EXPECT_LT(text.find("\"KeepAspectRatio\""), text.find("\"VSync\""));
}

TEST_F(DisplaySettingsTest, ValuesOfAnotherSizeTakeTheirDefault) {
    // VSync has two bytes and UseCV five, so both are passed over for their defaults, 1 and 0.
    // JoyPad has four, read with the low byte first as 2. The last value fills all 32 bits and
    // comes back as -1: loading does not limit the range, that is left to the model's Open.
    WriteKey("\"VSync\"=hex:00,00\n\"UseCV\"=hex:01,00,00,00,00\n\"JoyPad\"=hex:02,00,00,00\n"
             "\"KeepAspectRatio\"=dword:ffffffff\n");
    DisplaySettings s;
    EXPECT_EQ(LoadDisplaySettings(s), 0);  // no Adapter: no saved configuration
    EXPECT_EQ(s.VSync, 1);
    EXPECT_EQ(s.UseCV, 0);
    EXPECT_EQ(s.JoyPad, 2);  // any 4-byte value counts, whatever its type
    EXPECT_EQ(s.KeepAspectRatio, -1);
}

TEST_F(DisplaySettingsTest, LoadSeesChangesMadeOnDisk) {
    SaveDisplaySettings(Sample());
    DisplaySettings s;
    LoadDisplaySettings(s);
    EXPECT_EQ(s.UseCV, 1);
    // JoyPad is left out on purpose: `s` still holds 3 from the first load, and the second must
    // put the default 0 there.
    WriteKey("\"Adapter\"=dword:00000000\n\"UseCV\"=dword:00000000\n");
    LoadDisplaySettings(s);
    EXPECT_EQ(s.UseCV, 0);
    EXPECT_EQ(s.JoyPad, 0);
}

// Safe mode changes what a load returns, not what is stored: 1920x1080 and 896x672 both come back
// as 800x600 and pad 3 as 0, while the file keeps its text even through a save of other values.
TEST_F(DisplaySettingsTest, SafeModeOverridesAndStoresNothing) {
    SaveDisplaySettings(Sample());
    const std::string before = ReadText(DisplaySettingsPath());
    SafeMode = 1;
    DisplaySettings s;
    EXPECT_EQ(LoadDisplaySettings(s), 1);
    EXPECT_EQ(s.Size_Full.Width, 800);
    EXPECT_EQ(s.Size_Full.Height, 600);
    EXPECT_EQ(s.Size_Window.Width, 800);
    EXPECT_EQ(s.Size_Window.Height, 600);
    EXPECT_EQ(s.JoyPad, 0);
    EXPECT_EQ(s.FullScreen, 1);  // the stored mode still applies
    SaveDisplaySettings(DisplaySettings{});
    EXPECT_EQ(ReadText(DisplaySettingsPath()), before);
}

// A step adds 32 to the width and 24 to the height, which keeps 4:3: step 5 is 800 + 160 by 600 +
// 120.
TEST(WindowSize, Steps) {
    int32_t w = 0, h = 0;
    WindowSizeForStep(&w, &h, 0);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    WindowSizeForStep(&w, &h, 5);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
}

// The size rectangles start at 0,0; only monitorRect carries the place on the desktop. The name is
// CP932 bytes, which for plain ASCII letters are the same as UTF-8.
MonitorInfo Monitor(const char* name, int32_t w, int32_t h, int32_t workW, int32_t workH, int32_t x = 0,
                    int32_t y = 0) {
    MonitorInfo m;
    m.sizeRect = {0, 0, w, h};
    m.workSizeRect = {0, 0, workW, workH};
    m.monitorRect = {x, y, x + w, y + h};
    std::strncpy(m.deviceString, name, sizeof m.deviceString - 1);
    return m;
}

TEST(StartupDialogModel, StepsThatFitTheWorkArea) {
    // The frame adds 8 + 8 to the width and 31 + 8 to the height, so 800x600 needs 816x639. The
    // result is a count, one more than the last step, and is never below 1. For 1366x728 the
    // height decides: 639 + 3*24 = 711 fits and 735 does not, which gives 4.
    const WindowFrame frame{8, 31, 8, 8};
    struct Case {
        int32_t workW, workH, steps;
    } cases[] = {
        {1024, 738, 5},   // height bound: 600 + 24n + 39 <= 738 for n = 0..4
        {1920, 1040, 17}, // 600 + 24n + 39 <= 1040 for n = 0..16
        {848, 663, 2},    // 832x624 framed fits exactly
        {847, 662, 1},    // 832x624 framed does not fit: only 800x600
        {815, 638, 1},    // nothing fits: step 0 is still offered
        {0, 0, 1},
        {1366, 728, 4},
    };
    for (const Case& c : cases) {
        StartupDialogModel m({Monitor("A", c.workW, c.workH, c.workW, c.workH)}, frame);
        EXPECT_EQ(m.StepsThatFit(0), c.steps) << c.workW << "x" << c.workH;
    }
}

// Stored values may come from another set of monitors or a damaged file, so Open must leave each
// control on an entry it can show. Monitor 1 has four steps, so step 99 becomes 3. An unknown
// monitor also drops the step: 3 would fit on the first monitor, yet becomes 0. A pad or aspect
// outside its list of four becomes 0.
TEST(StartupDialogModel, OpenRepairsAndFillsTheControls) {
    const WindowFrame frame{8, 31, 8, 8};
    std::vector<MonitorInfo> monitors = {Monitor("\x82`", 1024, 768, 1024, 738),
                                         Monitor("B", 1366, 768, 1366, 728, 1024, 0)};
    struct Case {
        int32_t adapter, step, joy, aspect;
        int32_t wantMonitor, wantStep, wantJoy, wantAspect;
    } cases[] = {
        {1, 3, 2, 1, 1, 3, 2, 1},
        {1, 99, 3, 3, 1, 3, 3, 3},   // step beyond the monitor's range: its last step
        {5, 3, 0, 0, 0, 0, 0, 0},    // monitor gone: first monitor, step 0
        {-1, 2, 0, 0, 0, 0, 0, 0},   // never a monitor
        {0, 2, 7, 9, 0, 2, 0, 0},    // values the lists cannot show
        {0, -4, -1, -2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        StartupDialogModel m(monitors, frame);
        DisplaySettings stored;
        stored.Adapter = c.adapter;
        stored.DisplayMode_Window = c.step;
        stored.JoyPad = c.joy;
        stored.KeepAspectRatio = c.aspect;
        stored.FullScreen = 1;
        stored.VSync = 0;
        stored.UseCV = 1;
        m.Open(stored);
        EXPECT_EQ(m.monitor, c.wantMonitor) << c.adapter;
        EXPECT_EQ(m.slider, c.wantStep) << c.adapter << " " << c.step;
        EXPECT_EQ(m.pad, c.wantJoy);
        EXPECT_EQ(m.aspect, c.wantAspect);
        EXPECT_TRUE(m.fullScreen);
        EXPECT_FALSE(m.vsync);
        EXPECT_TRUE(m.useCv);
    }
}

TEST(StartupDialogModel, LabelsAndClosingValues) {
    std::vector<MonitorInfo> monitors = {Monitor("A", 1024, 768, 1024, 738),
                                         Monitor("B", 1366, 768, 1366, 728, 1024, -10)};
    StartupDialogModel m(monitors, WindowFrame{8, 31, 8, 8});
    m.Open(DisplaySettings{});
    // The slider's maximum is the last step, one less than the five that fit.
    EXPECT_EQ(m.sliderMax, 4);
    EXPECT_EQ(Cp932ToUtf8(m.sizeLabel), "800 x 600 ピクセル");
    EXPECT_EQ(m.ratioLabel, "4 : 3");
    EXPECT_EQ(Cp932ToUtf8(m.monitorInfo),
              "画面解像度 : 1024 x 768 (4 : 3)\n内部解像度 : 800 x 600 (4 : 3)\nスクリーン座標 : 0 , 0 - 1024 , 768");
    m.MoveSlider(2);
    EXPECT_EQ(Cp932ToUtf8(m.sizeLabel), "864 x 648 ピクセル");
    EXPECT_EQ(m.ratioLabel, "4 : 3");
    // Past the end the slider stops at its last step.
    m.MoveSlider(50);
    EXPECT_EQ(m.slider, 4);
    // Another monitor: its information, and the slider back to 0.
    m.SelectMonitor(1);
    EXPECT_EQ(m.slider, 0);
    // The work area is 728 high, so four steps fit, 0 to 3. Below, 1366 and 768 share the divisor
    // 2, hence 683 : 384, and the far corner is 1024 + 1366 by -10 + 768.
    EXPECT_EQ(m.sliderMax, 3);
    EXPECT_EQ(Cp932ToUtf8(m.monitorInfo),
              "画面解像度 : 1366 x 768 (683 : 384)\n内部解像度 : 800 x 600 (4 : 3)\nスクリーン座標 : 1024 , -10 - 2390 , 758");
    m.MoveSlider(3);
    m.pad = 3;
    m.aspect = 1;
    m.disableDialog = true;
    // The full size is the chosen monitor's whole size, not its work area; the window size is
    // computed from the step, here 3. VSync keeps the default that Open put in.
    const DisplaySettings s = m.Close();
    EXPECT_EQ(s.Adapter, 1);
    EXPECT_EQ(s.DisplayMode_Window, 3);
    EXPECT_EQ(s.Size_Full.Width, 1366);
    EXPECT_EQ(s.Size_Full.Height, 768);
    EXPECT_EQ(s.Size_Window.Width, 896);
    EXPECT_EQ(s.Size_Window.Height, 672);
    EXPECT_EQ(s.BackBuffer.Width, 1024);
    EXPECT_EQ(s.BackBuffer.Height, 1024);
    EXPECT_EQ(s.JoyPad, 3);
    EXPECT_EQ(s.KeepAspectRatio, 1);
    EXPECT_EQ(s.DisableDialog, 1);
    EXPECT_EQ(s.VSync, 1);
    EXPECT_EQ(s.UnDivideTexture, 0);
    // A monitor reporting no size shows no ratio.
    StartupDialogModel zero({Monitor("Z", 0, 0, 0, 0)});
    zero.Open(DisplaySettings{});
    const std::string info = Cp932ToUtf8(zero.monitorInfo);
    // Only the first line is compared, line end included, so a ratio after the size would fail.
    EXPECT_EQ(info.substr(0, info.find('\n') + 1), "画面解像度 : 0 x 0\n");
    EXPECT_EQ(GreatestCommonDivisor(1366, 768), 2);
    EXPECT_EQ(GreatestCommonDivisor(0, 5), 5);
}

TEST(StartupDialogModel, ViewCarriesTheTextsAsUtf8) {
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // "a" would become part of the second \x82. The bytes 82 60 and 82 61 are the full-width A and
    // B.
    StartupDialogModel m({Monitor("\x82`\x82" "a", 1024, 768, 1024, 738)});
    m.Open(DisplaySettings{});
    const StartupDialogView v = m.ToView();
    EXPECT_EQ(v.texts.caption, "起動設定");
    EXPECT_EQ(v.texts.cancel, "キャンセル");
    EXPECT_EQ(v.texts.vsync, "VSYNC待ちする(主モニタのみ有効)");
    EXPECT_EQ(v.texts.useCv, "ソフトウェアで全画面へ拡大(32bitColorのみ)");
    EXPECT_EQ(v.monitors, std::vector<std::string>{"ＡＢ"});
    EXPECT_EQ(v.aspects, (std::vector<std::string>{"フル", "レターボックス", "サイドカット", "補正なし"}));
    ASSERT_EQ(v.pads.size(), 4u);
    EXPECT_EQ(v.pads[1], "キーアサイン１ - [Xbox 360 Controller for Windows用]");
    EXPECT_EQ(v.pads[3], "キーアサイン２ - [X360cデフォルト設定用 - 振動あり]");
    EXPECT_TRUE(v.vsync);
}

// Runs `body` in a child process (GTK keeps process-wide state and its own
// allocations); returns the child's exit code, or -1 when it did not exit.
int RunInChild(const std::function<int()>& body) {
    // The child has its own copy of memory: SafeMode, the environment and failed expectations in
    // it never reach the parent. Bodies therefore return a code, of which only the low eight bits
    // survive. _exit leaves without running the exit handlers copied from the test program.
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Two monitors side by side, the second 2560x1440 from x = 1024. The usable heights are smaller
// than the full ones, so mixing up the two shows in the results.
void FakeMonitors() {
    SetDisplaySource([] {
        HostDisplay a, b;
        a.bounds = {0, 0, 1024, 768};
        a.usableBounds = {0, 0, 1024, 738};
        a.nameUtf8 = "Left";
        b.bounds = {1024, 0, 3584, 1440};
        b.usableBounds = {1024, 0, 3584, 1400};
        b.nameUtf8 = "Right";
        return std::vector<HostDisplay>{a, b};
    });
}

// The stored DisableDialog keeps the dialog away when the argument is false; the start then goes
// on with 0 and the file is not rewritten. No window opens, so this runs without a child.
TEST_F(DisplaySettingsTest, DisabledDialogShowsOnlyWithS) {
    DisplaySettings s = Sample();
    SaveDisplaySettings(s);  // DisableDialog = 1
    const std::string before = ReadText(DisplaySettingsPath());
    bool ran = false;
    SetStartupDialogScript([&](StartupDialogDriver& d) {
        ran = true;
        d.Press(kDlgCancel);
    });
    EXPECT_EQ(ShowStartupDialog(false), 0);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ReadText(DisplaySettingsPath()), before);
    // The script refers to the local `ran`, so it must be gone before the test returns.
    SetStartupDialogScript(nullptr);
}

TEST_F(DisplaySettingsTest, NoDisplayGoesOnAsDisabled) {
    FakeMonitors();
    // The variables are removed only in the child, so later tests still find the display. Result 0
    // lets the start go on, as with a disabled dialog.
    const int code = RunInChild([] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        return ShowStartupDialog(true) == 0 ? 0 : 1;
    });
    ASSERT_EQ(code, 0);
    // A first start stores what the dialog would have shown.
    DisplaySettings s;
    EXPECT_EQ(LoadDisplaySettings(s), 1);
    EXPECT_EQ(s.Size_Window.Width, 800);
    EXPECT_EQ(s.Size_Full.Width, 1024);
    EXPECT_EQ(s.BackBuffer.Width, 1024);
    EXPECT_EQ(s.VSync, 1);
}

class DialogOnX : public DisplaySettingsTest {
protected:
    void SetUp() override {
        // The skip returns from SetUp before the base part runs, and GoogleTest then leaves out
        // the test body.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
        DisplaySettingsTest::SetUp();
        FakeMonitors();
    }
};

TEST_F(DialogOnX, OkStoresTheChosenValues) {
    const int code = RunInChild([] {
        int failures = 0;
        SetStartupDialogScript([&](StartupDialogDriver& d) {
            // What the dialog shows when it opens on a first start.
            const StartupDialogView& v = d.Shown();
            failures += v.texts.caption != "起動設定";
            failures += v.monitors != std::vector<std::string>{"Left", "Right"};
            // The assignment binds last, so this adds at most 1 however many of the three are
            // wrong.
            failures += !v.vsync || v.disableDialog || v.fullScreen;
            failures += v.sizeLabel != "800 x 600 ピクセル";
            // The monitor comes before the slider, because a change of monitor puts the model's
            // step back to 0. Step 6 is then 800 + 192 by 600 + 144.
            d.SelectMonitor(1);
            d.MoveSlider(6);
            failures += d.Shown().sizeLabel != "992 x 744 ピクセル";
            d.SetChecked(kDlgUseCv, true);
            d.SetChecked(kDlgVSync, false);
            d.SetChecked(kDlgFullScreen, true);
            d.SelectListItem(kDlgAspectList, 2);
            d.SelectListItem(kDlgPadList, 3);
            d.Press(kDlgOk);
        });
        const int32_t result = ShowStartupDialog(true);
        // The tens count the wrong texts and states seen inside the dialog; the units give 1 for a
        // wrong result and 2 for safe mode switched on.
        return failures * 10 + (result == 0 ? 0 : 1) + (SafeMode ? 2 : 0);
    });
    ASSERT_EQ(code, 0);
    DisplaySettings s;
    ASSERT_EQ(LoadDisplaySettings(s), 1);
    EXPECT_EQ(s.Adapter, 1);
    EXPECT_EQ(s.DisplayMode_Window, 6);
    EXPECT_EQ(s.Size_Full.Width, 2560);
    EXPECT_EQ(s.Size_Full.Height, 1440);
    EXPECT_EQ(s.Size_Window.Width, 992);
    EXPECT_EQ(s.Size_Window.Height, 744);
    EXPECT_EQ(s.FullScreen, 1);
    EXPECT_EQ(s.UseCV, 1);
    EXPECT_EQ(s.VSync, 0);
    EXPECT_EQ(s.KeepAspectRatio, 2);
    EXPECT_EQ(s.JoyPad, 3);
    EXPECT_EQ(s.BackBuffer.Width, 1024);
}

// Cancel gives -1, which ends the start, but the values on show are stored all the same: step 2 is
// 864x648 on the next load.
TEST_F(DialogOnX, CancelEndsButStoresWhatItShows) {
    const int code = RunInChild([] {
        SetStartupDialogScript([](StartupDialogDriver& d) {
            d.MoveSlider(2);
            d.SetChecked(kDlgDisableDialog, true);
            d.Press(kDlgCancel);
        });
        return ShowStartupDialog(true) == -1 ? 0 : 1;
    });
    ASSERT_EQ(code, 0);
    DisplaySettings s;
    ASSERT_EQ(LoadDisplaySettings(s), 1);
    EXPECT_EQ(s.DisplayMode_Window, 2);
    EXPECT_EQ(s.Size_Window.Width, 864);
    EXPECT_EQ(s.DisableDialog, 1);
}

// The stored DisableDialog is 1, so the true argument is what brings the dialog up. Safe mode goes
// on with 0, and the change to window mode made before the button must not reach the file.
TEST_F(DialogOnX, SafeModeStoresNothing) {
    SaveDisplaySettings(Sample());
    const std::string before = ReadText(DisplaySettingsPath());
    const int code = RunInChild([] {
        SetStartupDialogScript([](StartupDialogDriver& d) {
            d.SetChecked(kDlgWindowMode, true);
            d.Press(kDlgSafeMode);
        });
        const int32_t result = ShowStartupDialog(true);  // /s: shown although disabled
        DisplaySettings s;
        LoadDisplaySettings(s);
        // Each check has its own bit, so the code tells which failed: 5 would mean a wrong result
        // and a load that did not give 800.
        return (result == 0 ? 0 : 1) + (SafeMode == 1 ? 0 : 2) + (s.Size_Full.Width == 800 ? 0 : 4);
    });
    ASSERT_EQ(code, 0);
    EXPECT_EQ(ReadText(DisplaySettingsPath()), before);
}

TEST_F(DialogOnX, ASignalClosesTheDialogAtOnceAndStoresNothing) {
    SaveDisplaySettings(Sample());
    // A store would show in the text: closing the model on monitor 1 gives a full size of
    // 2560x1440, where the saved one is 1920x1080.
    const std::string before = ReadText(DisplaySettingsPath());
    const int code = RunInChild([] {
        // A dialog the signal cannot close would hang: the alarm ends it.
        alarm(120);
        // SDL's own signal handlers are in place, as at start-up.
        if (SdlWindowSystem().InitVideo() != VideoStart::kUp) return 8;
        bool ran = false;
        SetStartupDialogScript([&](StartupDialogDriver& d) {
            ran = true;
            d.SetChecked(kDlgFullScreen, true);  // not confirmed by the player
            // Raised from within the script, so the signal arrives while the dialog is open. It
            // must end with -1 like Cancel, but unlike Cancel without storing.
            std::raise(SIGTERM);
        });
        const int32_t result = ShowStartupDialog(true);
        return (ran ? 0 : 1) + (result == -1 ? 0 : 2);
    });
    EXPECT_EQ(code, 0) << "-1: the dialog stayed open until the alarm";
    EXPECT_EQ(ReadText(DisplaySettingsPath()), before);
}

}  // namespace
}  // namespace hs
