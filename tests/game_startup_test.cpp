// Game start-up and shutdown on the demo data, through the program's real
// start-up under the dummy drivers: every system picture in its slot, every
// mask and work plane made, the long-lived objects there; all of it gone after
// the shutdown; a missing system file ends the program with text 10.
#include "host/window.h"
#include "resources/names.h"
#include "host/paths.h"
#include "app/program.h"
#include "platform/app.h"
#include "platform/archive.h"
#include "tools/writers/archive_writer.h"
#include "tools/writers/yip_writer.h"
#include "platform/display_settings.h"
#include "platform/message_box.h"
#include "platform/monitors.h"
#include "platform/render_device.h"
#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"
#include "platform/string_table.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "platform/window.h"
#include "state/scene_layers.h"
#include "script/frame_tick.h"
#include "script/game.h"
#include "script/interpreter.h"
#include "script/script_file.h"
#include "state/keyword_states.h"
#include "state/read_flags.h"
#include "state/wait_flags.h"
#include "tests/support/fake_host.h"
#include "tests/support/recording_game.h"
#include "text/font_faces.h"
#include "text/glyph_cache.h"
#include "state/message_record.h"
#include "state/message_state.h"
#include "text/text_colors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>

using namespace hs;
namespace fs = std::filesystem;

namespace {

fs::path DemoData() { return fs::path(HS_HSTOOL).parent_path() / "demo-data"; }

struct SlotAtSize {
    int32_t slot, width, height;
};
// The fixed slots and their sizes (slot 0 aside).
const SlotAtSize kFixedSlots[] = {
    {1, 800, 600},    {2, 800, 222},    {3, 800, 222},    {4, 800, 222},    {9, 800, 600},   {10, 800, 600},
    {2035, 172, 172}, {2036, 172, 172}, {2032, 752, 232}, {2033, 752, 232}, {1125, 800, 600}, {1132, 800, 600},
    {5, 800, 600},    {6, 800, 600},    {7, 800, 600},    {2028, 800, 600}, {2015, 800, 600}, {2002, 800, 600},
};

bool AnyNonZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return true;
    return false;
}

// A temporary home (settings, saves, lock) and, when asked, a copy of the demo
// data without some members of CHIP.ARC.
class GameStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(DemoData() / "CHIP.ARC")) GTEST_SKIP() << "demo data not built";
        dir_ = fs::temp_directory_path() / ("hs_startup_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "run");
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("DISPLAY");  // no start-up dialog
        unsetenv("WAYLAND_DISPLAY");
        SetMessageBoxHook([this](const MessageBoxRecord& r) {
            messages_.push_back(r.text);
            return IDOK;
        });
        ResetShellState();
    }
    void TearDown() override {
        SetMessageBoxHook({});
        SafeMode = 0;
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    void Install(const fs::path& data) {
        std::string cmd = "XDG_CONFIG_HOME='" + (dir_ / "config").string() + "' '" HS_HSTOOL "' install --data '" +
                          data.string() + "' >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    // The demo data with `missing` left out of `archive`.
    fs::path DataWithout(const std::string& missing, const std::string& archive = "CHIP.ARC") {
        return DataEdited(missing, archive, nullptr);
    }
    // The demo data with `missing` of `archive` holding `with` instead, or
    // left out when `with` is null.
    fs::path DataEdited(const std::string& missing, const std::string& archive, const std::vector<uint8_t>* with) {
        fs::path data = dir_ / "game";
        fs::create_directories(data);
        for (const auto& e : fs::directory_iterator(DemoData()))
            if (e.path().filename() != archive) fs::copy(e.path(), data / e.path().filename());
        const std::string chip = (DemoData() / archive).string();
        std::vector<ArchiveListEntry> entries;
        std::string error;
        EXPECT_TRUE(ReadArchiveDirectory(chip, &entries, &error)) << error;
        std::vector<ArchiveSourceMember> members;
        bool left = false;
        for (const ArchiveListEntry& e : entries) {
            if (e.name == missing) {
                left = true;
                if (with) members.push_back(ArchiveSourceMember{e.name, *with});
                continue;
            }
            ArchiveFile f = OpenArchiveFileAt(chip, e.name.c_str());
            ArchiveSourceMember m{e.name, {}};
            EXPECT_TRUE(ReadArchiveMember(f, m.data)) << e.name;
            CloseArchiveFile(f);
            members.push_back(std::move(m));
        }
        EXPECT_TRUE(left) << missing << " is not in the demo's " << archive;
        EXPECT_TRUE(WriteArchive((data / archive).string(), members, &error)) << error;
        return data;
    }

    fs::path dir_;
    std::vector<std::string> messages_;
};

// The real program, with a look at the game right after start-up and right
// after shutdown, and a quit (as SIGTERM brings) after the first frame.
class WatchedGame : public Program {
public:
    int startResult = -1;
    bool shutDown = false;
    std::function<void()> afterStart;
    std::function<void()> afterShutdown;

    int StartGame(const char* name, int32_t isSave) override {
        startResult = Program::StartGame(name, isSave);
        if (startResult && afterStart) afterStart();
        return startResult;
    }
    void ShutdownGame() override {
        Program::ShutdownGame();
        shutDown = true;
        if (afterShutdown) afterShutdown();
    }
    void TickFrame(uint32_t elapsed, uint32_t now) override {
        Program::TickFrame(elapsed, now);
        HostPostSystemQuit();
    }
};

// WinMain over the real host (the message boxes recorded), the shell's game
// set back afterwards.
int RunWatched(const char* commandLine, WatchedGame& game, bool safeMode = false) {
    test::ScopedShellGame scoped(game);
    // The hidden safe-mode button of the start-up dialog, pressed.
    if (safeMode) SafeMode = 1;
    return WinMain(commandLine, game);
}

void ExpectEverythingLoaded(bool safeMode) {
    // Slot 0: the back buffer's texture, 1024 x 1024 as the start-up dialog
    // stores it.
    if (safeMode) {
        EXPECT_EQ(g_surfaceSlots.sizes[slot::kFinalScreen].inUse, 0) << "safe mode makes no slot 0";
    } else {
        EXPECT_EQ(g_surfaceSlots.sizes[slot::kFinalScreen].inUse, 1);
        int32_t w = 0, h = 0;
        EXPECT_EQ(GetSlotSize(slot::kFinalScreen, &w, &h), 1);
        EXPECT_EQ(w, 1024);
        EXPECT_EQ(h, 1024);
    }
    for (const SlotAtSize& s : kFixedSlots) {
        int32_t w = 0, h = 0;
        ASSERT_EQ(GetSlotSize(s.slot, &w, &h), 1) << "slot " << s.slot;
        EXPECT_EQ(w, s.width) << "slot " << s.slot;
        EXPECT_EQ(h, s.height) << "slot " << s.slot;
    }
    const Surface* fill = SlotSurface(kSlotStartupFill);
    ASSERT_NE(fill, nullptr);
    const uint32_t blue = ColourToPixel(fill->format, 0x00402000);
    EXPECT_EQ(RgbBits(fill->format, fill->GetPixel(0, 0)), RgbBits(fill->format, blue));
    EXPECT_EQ(RgbBits(fill->format, fill->GetPixel(799, 599)), RgbBits(fill->format, blue));

    for (const SystemPicture& p : kSystemPictures) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(g_surfaceSlots.sizes[p.slot].inUse, 1);
        const Surface* s = SlotSurface(p.slot);
        ASSERT_NE(s, nullptr);
        EXPECT_GT(s->width, 0);
        EXPECT_GT(s->height, 0);
        EXPECT_TRUE(AnyNonZero(s->pixels.data(), s->pixels.size())) << "picture pixels are there";
        // Reloadable after a device loss.
        EXPECT_STREQ(g_surfaceSlots.sources[p.slot].fileName, p.name);
        EXPECT_EQ(g_surfaceSlots.sources[p.slot].frame, 1);
    }
    for (const char* name : kSystemMasks) {
        SCOPED_TRACE(name);
        const MaskPlane* m = FindSystemMask(name);
        ASSERT_NE(m, nullptr);
        EXPECT_GT(m->width, 0);
        EXPECT_GT(m->height, 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(m->plane) % 8, 0u);
        EXPECT_TRUE(AnyNonZero(m->plane, size_t(m->width) * size_t(m->height)));
    }
    EXPECT_NE(FindSystemMask("SAVEEF.MSK"), nullptr) << "names match in any case";
    EXPECT_EQ(FindSystemMask("nothing.msk"), nullptr);

    const SystemPlanes& p = g_systemPlanes;
    ASSERT_TRUE(p.messageWindow);
    EXPECT_EQ(p.messageWindow.width, 800);
    EXPECT_EQ(p.messageWindow.height, 222);
    EXPECT_FALSE(AnyNonZero(p.messageWindow.plane, 800 * 222)) << "the message plane starts zeroed";
    EXPECT_TRUE(p.ruleRamp);
    EXPECT_EQ(p.novelPage.width, 800);
    EXPECT_EQ(p.novelPage.height, 600);
    for (int i = 0; i < 3; ++i) {
        const MaskPlane& mask = p.weather[kWeatherMaskSakuraL + i];
        EXPECT_EQ(p.sakuraWork[i].width, mask.width) << i;
        EXPECT_EQ(p.sakuraWork[i].height, mask.height) << i;
    }
    EXPECT_FALSE(p.weather[7]) << "the eighth weather entry stays empty";

    EXPECT_NE(g_scriptTrailerTotals, nullptr);
    ASSERT_NE(g_tipsData, nullptr);
    EXPECT_GT(g_tipsData->blobSize, 0u) << "the demo's tips.dat was read";
    ASSERT_NE(g_panTable, nullptr);
    EXPECT_GT(g_panTable->count, 0u) << "the demo's pan.dat was read";
    EXPECT_NE(g_systemMixer, nullptr);
    const ScreenGeometry* g = GetScreenGeometry();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->outputWidth, 800);
    EXPECT_EQ(g->outputHeight, 600);
    EXPECT_TRUE(g_scriptState.hasBody);
    EXPECT_STREQ(g_scriptState.name, "START");

    // The text's long-lived objects: the glyph cache with the message face,
    // the demo's colour names, the faces for the settings screen.
    ASSERT_NE(g_glyphCache, nullptr);
    EXPECT_NE(g_glyphCache->FindFace(GetResourceText(kTextFallbackFont), 12, 24), nullptr);
    EXPECT_EQ(g_textColorDefTable.count, 16);
    EXPECT_STREQ(g_textColorDefTable.entries[15].name, "plain");
    EXPECT_FALSE(g_fontFaceList.faces.empty());
    EXPECT_EQ(g_messageState.clearRequest, 1) << "the window is cleared before it first draws";
}

void ExpectEverythingFreed() {
    EXPECT_EQ(g_surfaceSlots.sizes[slot::kFinalScreen].inUse, 0);
    for (const SlotAtSize& s : kFixedSlots) EXPECT_EQ(g_surfaceSlots.sizes[s.slot].inUse, 0) << "slot " << s.slot;
    for (const SystemPicture& p : kSystemPictures) {
        EXPECT_EQ(g_surfaceSlots.sizes[p.slot].inUse, 0) << p.name;
        EXPECT_EQ(SlotSurface(p.slot), nullptr) << p.name;
    }
    for (const char* name : kSystemMasks) EXPECT_EQ(FindSystemMask(name), nullptr) << name;
    EXPECT_FALSE(g_systemPlanes.messageWindow);
    EXPECT_FALSE(g_systemPlanes.ruleRamp);
    EXPECT_FALSE(g_systemPlanes.novelPage);
    for (const MaskPlane& m : g_systemPlanes.sakuraWork) EXPECT_FALSE(m);
    EXPECT_EQ(g_scriptTrailerTotals, nullptr);
    EXPECT_EQ(g_tipsData, nullptr);
    EXPECT_EQ(g_panTable, nullptr);
    EXPECT_EQ(g_systemMixer, nullptr);
    EXPECT_EQ(GetScreenGeometry(), nullptr);
    EXPECT_EQ(g_glyphCache, nullptr);
    EXPECT_TRUE(g_fontFaceList.faces.empty());
}

TEST_F(GameStartupTest, DemoDataStartsWithEverySystemPictureAndShutdownFreesThem) {
    Install(DemoData());
    WatchedGame shell;
    bool checkedStart = false, checkedShutdown = false;
    shell.afterStart = [&] {
        ExpectEverythingLoaded(false);
        // A layer of the running game holds its mask and its zoomed mask.
        ASSERT_TRUE(MakeMaskPlane(16, 8, Layer(2).mask));
        ASSERT_TRUE(MakeMaskPlane(32, 16, Layer(2).zoomMask));
        checkedStart = true;
    };
    shell.afterShutdown = [&] {
        ExpectEverythingFreed();
        for (int k = 0; k < kLayerCount; ++k) {
            EXPECT_FALSE(Layer(k).mask) << "layer " << k;
            EXPECT_FALSE(Layer(k).zoomMask) << "layer " << k;
        }
        checkedShutdown = true;
    };
    EXPECT_EQ(RunWatched("", shell), 0);
    EXPECT_EQ(shell.startResult, 1);
    EXPECT_TRUE(checkedStart);
    EXPECT_TRUE(checkedShutdown);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(MainWindow(), nullptr);

    // The shutdown stored the display choices made in the game.
    DisplaySettings stored;
    EXPECT_EQ(LoadDisplaySettings(stored), 1);
    EXPECT_EQ(stored.FullScreen, 0);
    EXPECT_EQ(stored.KeepAspectRatio, 0);
}

TEST_F(GameStartupTest, SafeModeMakesEverythingButSlotZero) {
    Install(DemoData());
    WatchedGame shell;
    bool checked = false;
    shell.afterStart = [&] {
        ExpectEverythingLoaded(true);
        checked = true;
    };
    EXPECT_EQ(RunWatched("", shell, true), 0);
    EXPECT_EQ(shell.startResult, 1);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(shell.shutDown);
}

TEST_F(GameStartupTest, ShutdownStoresTheAspectModeAndFullScreenChoice) {
    Install(DemoData());
    WatchedGame shell;
    DisplaySettings before;
    shell.afterStart = [&] {
        LoadDisplaySettings(before);
        // As the configuration screen and F5 would leave them.
        ScreenGeometry* g = GetScreenGeometry();
        ASSERT_NE(g, nullptr);
        g->aspectMode = 2;
        g_shell.FullScreenMode = 1;
    };
    EXPECT_EQ(RunWatched("", shell), 0);
    DisplaySettings stored;
    LoadDisplaySettings(stored);
    EXPECT_EQ(stored.KeepAspectRatio, 2);
    EXPECT_EQ(stored.FullScreen, 1);
    // Nothing else there changes.
    EXPECT_EQ(stored.Size_Window.Width, before.Size_Window.Width);
    EXPECT_EQ(stored.Size_Full.Height, before.Size_Full.Height);
    EXPECT_EQ(stored.BackBuffer.Width, before.BackBuffer.Width);
    EXPECT_EQ(stored.VSync, before.VSync);
    EXPECT_EQ(stored.Adapter, before.Adapter);
}

// Each system file start-up needs; a missing one, or a mask laid whole over
// its system picture but of another size, ends the program with text 10
// after the window and devices were made, and leaves nothing behind.
TEST_F(GameStartupTest, AMissingOrMisfittingSystemFileEndsTheProgramWithText10) {
    std::vector<YipSourceFrame> frame(1);
    frame[0].width = 64;
    frame[0].height = 48;
    frame[0].planes.assign(64 * 48, 200);
    frame[0].palette.assign(kYipPaletteSize, 0);
    std::vector<uint8_t> small;
    std::string error;
    ASSERT_TRUE(BuildYipContainer(kYipfTag, 8, frame, &small, &error)) << error;
    struct Case {
        const char* member;
        const std::vector<uint8_t>* with;  // null: left out
    };
    const Case cases[] = {{"light.yip", nullptr},   {"novel.yip", nullptr},    {"chatwnd.yip", nullptr},
                          {"SaveEf.msk", nullptr},  {"sakura_s.msk", nullptr}, {"chatwnd.msk", nullptr},
                          {"chatwnd.msk", &small},  {"tdfilt.msk", &small}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + (c.with ? " of another size" : " missing"));
        fs::remove_all(dir_ / "game");
        fs::remove_all(dir_ / "config");
        messages_.clear();
        ResetShellState();
        Install(DataEdited(c.member, "CHIP.ARC", c.with));
        WatchedGame shell;
        EXPECT_EQ(RunWatched("", shell), 0);
        EXPECT_EQ(shell.startResult, 0);
        EXPECT_FALSE(shell.shutDown);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], std::string(GetResourceText(kTextAppInit)) + "\r\n");
        EXPECT_EQ(MainWindow(), nullptr);
        ExpectEverythingFreed();
    }
}

TEST_F(GameStartupTest, AMissingFirstScriptEndsTheProgramWithText10) {
    Install(DataWithout("START.ysc", "KEL.ARC"));
    WatchedGame shell;
    EXPECT_EQ(RunWatched("", shell), 0);
    EXPECT_EQ(shell.startResult, 0);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], std::string(GetResourceText(kTextAppInit)) + "\r\n");
    ExpectEverythingFreed();
}

// A kill inside a write leaves its temporary file beside the file it was to
// replace. The start removes those of the game's own files, from the save
// folder and from the settings folder, and nothing else there: a link named
// like one (what it leads to is untouched), a folder, a file of a name the
// game never writes.
TEST_F(GameStartupTest, TheStartRemovesTheTemporaryFilesAKillLeftAndNothingElse) {
    Install(DemoData());
    const fs::path saves = dir_ / "data" / kMakerName / kWindowTitleUtf8;
    const fs::path settings = dir_ / "config" / kMakerName;
    const fs::path outside = dir_ / "outside";
    fs::create_directories(saves);
    const std::string extension = std::string(kWindowTitleUtf8) + "Save-" + kMakerName;
    ASSERT_TRUE(WriteFileAtomic(outside.string(), std::string("outside")));
    const auto file = [](const fs::path& p) { ASSERT_TRUE(WriteFileAtomic(p.string(), std::string(5000, 'c'))); };
    const auto link = [&](const fs::path& p) { fs::create_symlink(outside, p); };
    const auto folder = [](const fs::path& p) { fs::create_directory(p); };
    const struct {
        fs::path path;
        std::function<void(const fs::path&)> make;
        bool removed;
    } cases[] = {
        {saves / "save000.tmpAb12Cd", file, true},
        {saves / ("save001." + extension + ".tmpXy34Zw"), file, true},
        {saves / ("save105." + extension + ".tmpQ0q0Q0"), file, true},
        {saves / ("asave3." + extension + ".tmp000aaa"), file, true},
        {settings / "HOLLOWSIGNAL.reg.tmpQq11Ww", file, true},
        {settings / "HOLLOWSIGNAL_Disp.reg.tmpRr22Ee", file, true},
        {saves / "save000.tmpL1nkAA", link, false},
        {saves / ("save002." + extension + ".tmpF0ldAA"), folder, false},
        {saves / "notes.txt.tmpAbCdEf", file, false},
        {saves / ("save106." + extension + ".tmpAbCdEf"), file, false},
        {settings / "HOLLOWSIGNAL.reg.tmpL1nkBB", link, false},
        {settings / "hollowsignal.reg.tmpAbCdEf", file, false},
    };
    for (const auto& c : cases) c.make(c.path);
    WatchedGame shell;
    bool checked = false;
    shell.afterStart = [&] {
        for (const auto& c : cases)
            EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), !c.removed) << c.path.filename().string();
        EXPECT_EQ(fs::file_size(outside), 7u) << "what a link leads to was touched";
        checked = true;
    };
    EXPECT_EQ(RunWatched("", shell), 0);
    EXPECT_EQ(shell.startResult, 1);
    EXPECT_TRUE(checked);
}

// "/l" with a save path whose save is not there, or whose title names no
// slot, ends the program with text 10 alone and leaves nothing behind.
TEST_F(GameStartupTest, LaunchSavePathsEndTheProgramWhenNoSaveCanLoad) {
    Install(DemoData());
    for (const char* path : {"save012.dat", "ASAVE3", "foo.dat"}) {
        SCOPED_TRACE(path);
        messages_.clear();
        ResetShellState();
        WatchedGame shell;
        const std::string line = std::string("/l") + (dir_ / path).string();
        EXPECT_EQ(RunWatched(line.c_str(), shell), 0);
        EXPECT_EQ(shell.startResult, 0);
        EXPECT_EQ(messages_.size(), 1u);
        ExpectEverythingFreed();
    }
}

}  // namespace

namespace {

// A display key that exists but holds no sizes (the dialog did not store
// them): the window still opens at 800 x 600 and start-up succeeds.
TEST_F(GameStartupTest, ADisplayKeyWithoutSizesStillOpensAnUsableWindow) {
    Install(DemoData());
    DisplaySettings partial;  // every size 0; Adapter present, so the key "exists"
    SaveDisplaySettings(partial);
    WatchedGame shell;
    int32_t clientW = 0, clientH = 0, backW = 0, backH = 0;
    shell.afterStart = [&] {
        clientW = g_shell.ClientWidth;
        clientH = g_shell.ClientHeight;
        GetSlotSize(slot::kFinalScreen, &backW, &backH);
    };
    EXPECT_EQ(RunWatched("", shell), 0);
    EXPECT_EQ(shell.startResult, 1);
    EXPECT_EQ(clientW, 800);
    EXPECT_EQ(clientH, 600);
    EXPECT_EQ(backW, 1024);
    EXPECT_EQ(backH, 1024);
}

}  // namespace

namespace {

// Start-up clears every record of the game, whatever an earlier game left.
TEST_F(GameStartupTest, StartUpBeginsFromClearedGameRecords) {
    Install(DemoData());
    g_scriptVariables.values[5] = 99;
    g_scriptVariables.values[2000] = 7;
    g_frameTick.PlayTimeTotal = 1234;
    g_waitFlags.clickWait = 1;
    g_interpreter.lastOpcode = 0x41;
    g_callStack.depth = 3;
    g_messageRecord.sizePercent = 50;
    g_messageRecord.messageActive = 1;
    g_keywordStates.states[3] = kKeywordRead;
    g_readFlags.rows[4][2] = 0x81;
    g_readFlags.readMessageCounts[4] = 5;
    g_readFlags.chosenEntryCounts[4] = 2;
    WatchedGame shell;
    bool checked = false;
    shell.afterStart = [&] {
        EXPECT_EQ(g_scriptVariables.values[5], 0);
        EXPECT_EQ(g_scriptVariables.values[2000], 0) << "no system file yet holds it";
        EXPECT_EQ(g_frameTick.PlayTimeTotal, 0u);
        EXPECT_EQ(g_waitFlags.clickWait, 0);
        EXPECT_EQ(g_interpreter.lastOpcode, 0);
        EXPECT_EQ(g_callStack.depth, 0u);
        EXPECT_EQ(g_messageState.sizePercent, 100);
        EXPECT_EQ(g_messageState.messageActive, 0);
        EXPECT_EQ(g_keywordStates.states[3], 0) << "no system file yet holds it";
        EXPECT_EQ(g_readFlags.rows[4][2], 0) << "no system file yet holds it";
        EXPECT_EQ(g_readFlags.readMessageCounts[4], 0u);
        EXPECT_EQ(g_readFlags.chosenEntryCounts[4], 0u);
        EXPECT_STREQ(g_scriptState.name, "START");
        checked = true;
    };
    EXPECT_EQ(RunWatched("", shell), 0);
    EXPECT_TRUE(checked);
}

}  // namespace
