#include "script/game.h"

#include "host/ascii.h"
#include "host/clock.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "host/random.h"
#include "platform/display_settings.h"
#include "platform/screen_geometry.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "platform/window.h"
#include "scene/chip_layer.h"
#include "scene/frame_overlays.h"
#include "scene/screen_effects.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/effect_anim.h"
#include "scene/transition.h"
#include "scene/weather.h"
#include "script/frame_tick.h"
#include "script/game_state.h"
#include "script/return_to_title.h"
#include "script/script_operands.h"
#include "script/save_rotation.h"
#include "script/save_thumbnail.h"
#include "script/script_file.h"
#include "script/slot_save.h"
#include "script/system_file.h"
#include "state/screen_modes.h"
#include "state/system_menu.h"
#include "state/wait_flags.h"
#include "text/captions.h"
#include "text/choice_window.h"
#include "text/font_faces.h"
#include "text/glyph_cache.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/message_window.h"
#include "text/text_colors.h"

#include <ctime>
#include <new>
#include <vector>

namespace hs {

namespace {

// Every slot start-up made or loaded, so that a failure and the shutdown free
// exactly those.
std::vector<int32_t> g_startupSlots;
bool g_skinLoaded = false;

bool MakeSlot(int32_t slot, int32_t width, int32_t height) {
    if (!CreateSlotSurface(slot, width, height)) return false;
    g_startupSlots.push_back(slot);
    return true;
}

bool LoadPicture(const char* name, int32_t slot) {
    // A failed load may already have made the slot.
    g_startupSlots.push_back(slot);
    return LoadSystemPicture(name, slot) != 0;
}

bool LoadMask(const char* name, MaskPlane& out) { return LoadSystemMask(name, &out) != 0; }
// A mask the game lays over its picture whole, loaded only when it fits it.
bool LoadMaskOf(const char* name, MaskPlane& out, int32_t pictureSlot) {
    return LoadMask(name, out) && MaskFits(out, pictureSlot);
}

bool MakePlane(int32_t width, int32_t height, MaskPlane& out) { return MakeMaskPlane(width, height, out); }

MaskPlane& Mask(const char* name) {
    if (MaskPlane* plane = SystemMaskPlane(name)) return *plane;
    static MaskPlane none;
    return none;
}

// Steps 4 to 14: slots, system pictures, planes, masks and the skin, in
// their fixed order. False at the first failure.
bool CreateSlotsAndPictures(const DisplaySettings& display) {
    using namespace slot;
    SystemPlanes& p = g_systemPlanes;
    if (!SafeMode && !MakeSlot(kFinalScreen, display.BackBuffer.Width, display.BackBuffer.Height)) return false;

    struct SlotAtSize {
        int32_t slot, width, height;
    };
    const SlotAtSize slots[] = {
        {kScreenImage, kScreenW, kScreenH},
        {kMessageWindow, kScreenW, kMessageWindowHeight},
        {kMessageText, kScreenW, kMessageWindowHeight},
        {kUnderMessageWindow, kScreenW, kMessageWindowHeight},
        {kPageA, kScreenW, kScreenH},
        {kPageB, kScreenW, kScreenH},
        {kFaceDrawn, kFaceSide, kFaceSide},
        {kFaceLoaded, kFaceSide, kFaceSide},
        {kChoiceWindowA, kChoiceWidth, kChoiceHeight},
        {kChoiceWindowB, kChoiceWidth, kChoiceHeight},
        {kZoomScrolledBackground, kScreenW, kScreenH},
        {kZoomedBackground, kScreenW, kScreenH},
        {kWork5, kScreenW, kScreenH},
        {kNovelPage, kScreenW, kScreenH},
        {kWork7, kScreenW, kScreenH},
        {kSystemBackdrop, kScreenW, kScreenH},
        {kSlotWork2015, kScreenW, kScreenH},
    };
    for (const SlotAtSize& s : slots)
        if (!MakeSlot(s.slot, s.width, s.height)) return false;

    // Step 6: the first ten system pictures (the rest load with their masks).
    for (size_t i = 0; i < 10; ++i)
        if (!LoadPicture(kSystemPictures[i].name, kSystemPictures[i].slot)) return false;

    // Step 7.
    if (!LoadMessageWindowSkin(g_settings.values[kSimpleWindow])) return false;
    g_skinLoaded = true;
    // Step 8.
    if (!MakePlane(kScreenW, kMessageWindowHeight, p.messageWindow)) return false;
    if (!MakePlane(kScreenW, kScreenH, p.ruleRamp)) return false;

    // Step 9: the rule image, the weather table (emptied first), and a work
    // plane of each sakura mask's size after it.
    // The rule wipes read it as a whole 800 x 600 plane.
    if (!LoadMask("SaveEf.msk", p.ruleImage) || !IsRulePlane(p.ruleImage)) return false;
    for (MaskPlane& m : p.weather) m = MaskPlane{};
    for (const char* name : {"snow.msk", "rain.msk", "rain3.msk", "sun.msk"})
        if (!LoadMask(name, Mask(name))) return false;
    const char* const sakura[3] = {"sakura_l.msk", "sakura_m.msk", "sakura_s.msk"};
    for (int i = 0; i < 3; ++i) {
        MaskPlane& m = Mask(sakura[i]);
        if (!LoadMask(sakura[i], m)) return false;
        if (!MakePlane(m.width, m.height, p.sakuraWork[i])) return false;
    }

    // Step 10.
    if (!LoadPicture("novel.yip", 2014) || !LoadMask("novel.msk", p.novel)) return false;
    if (!MakePlane(kScreenW, kScreenH, p.novelPage)) return false;
    // Step 11.
    g_systemMenu.Reset();
    g_screenModes.systemMenuOpen = 0;
    if (!LoadPicture("tdfilt.yip", 2029) || !LoadMaskOf("tdfilt.msk", p.filter, 2029)) return false;
    // Step 12.
    if (!LoadMask("clkwait.msk", p.clickWait)) return false;
    if (!LoadPicture("new.yip", 2027) || !LoadMask("new.msk", p.newMark)) return false;
    // Step 13.
    if (!MakeSlot(kSlotStartupFill, kScreenW, kScreenH)) return false;
    FillSlot(kSlotStartupFill, kStartupFillColour);
    // Step 14.
    if (!LoadPicture("chatns.yip", 1982) || !LoadPicture("chatwnd.yip", 1983)) return false;
    if (!LoadMask("fog.msk", p.fog) || !LoadMaskOf("chatwnd.msk", p.chatWindow, 1983)) return false;
    return true;
}

// The skin, the planes and masks, and the slots start-up made.
void FreeSlotsAndPlanes() {
    g_systemPlanes = SystemPlanes{};
    if (g_skinLoaded) {
        ReleaseMessageWindowSkin();
        g_skinLoaded = false;
    }
    for (int32_t slot : g_startupSlots) FreeSlotSurface(slot);
    g_startupSlots.clear();
}

void DestroyCoreObjects() {
    if (g_systemMixer) {
        CloseSystemMixer(*g_systemMixer);
        delete g_systemMixer;
        g_systemMixer = nullptr;
    }
    delete g_panTable;
    g_panTable = nullptr;
    delete g_tipsData;
    g_tipsData = nullptr;
    delete g_scriptTrailerTotals;
    g_scriptTrailerTotals = nullptr;
    FreeScreenGeometry();
}

// Step 20: the long-lived objects in their fixed order.
void CreateObjects(HostWindow* mainWindow, const DisplaySettings& display) {
    CreateEffectAnimPlayer();
    CreateTicker();
    InitChipManager();
    CreateGlyphCache();
    AddMessageFaceToGlyphCache();
    DestroyCoreObjects();  // a second start-up replaces, never leaks
    g_scriptTrailerTotals = new (std::nothrow) ScriptTrailerTotals(SumScriptTrailers(g_settings.InstallDir));
    CreateFogEffect();
    g_tipsData = new (std::nothrow) TipsData(LoadTipsData());
    g_panTable = new (std::nothrow) PanTable(LoadPanTable());
    CreateFairyEffect();
    const DisplaySettings::Size& out = display.FullScreen ? display.Size_Full : display.Size_Window;
    CreateScreenGeometry(display.KeepAspectRatio, out.Width, out.Height);
    g_systemMixer = new (std::nothrow) SystemMixer;
    if (g_systemMixer) OpenSystemMixer(*g_systemMixer, mainWindow ? mainWindow->native() : nullptr);
}

// Everything StartGame made, after a failure.
void UndoStartGame() {
    DestroyTicker();
    DestroyEffectAnimPlayer();
    FreeSlotsAndPlanes();
    DestroyCoreObjects();
    DestroyGlyphCache();
    FreeFontFaceList();
}

}  // namespace

bool ParseLaunchSaveName(std::string_view path, int32_t& number, int32_t& autosave) {
    // The file title: after the last separator (either kind), at most 256
    // bytes, cut at its last dot.
    std::string_view title = path.substr(Cp932FileTitleStart(path));
    if (title.size() > 255) title = title.substr(0, 255);
    size_t dot = title.rfind('.');
    if (dot != std::string_view::npos) title = title.substr(0, dot);
    size_t skip;
    if (AsciiStartsWithNoCase(title, "save")) {
        skip = 4;
        autosave = 0;
    } else if (AsciiStartsWithNoCase(title, "asave")) {
        skip = 5;
        autosave = 1;
    } else {
        return false;
    }
    std::string_view digits = title.substr(skip);
    size_t n = 0;
    int64_t value = 0;
    while (n < digits.size() && digits[n] >= '0' && digits[n] <= '9' && n < 9) {
        value = value * 10 + (digits[n] - '0');
        ++n;
    }
    if (n == 0) return false;
    number = int32_t(value);
    return true;
}

int StartGame(HostWindow* mainWindow, const char* name, int32_t isSave) {
    // Step 1: the install folder is where archives opened without a folder
    // are read; the process's own directory is never changed.
    SetWorkingFolder(ResolvePath("", g_settings.InstallDir));
    PrepareSaveFolder();
    RemoveLeftoverSaveFiles();
    DisplaySettings display;
    LoadDisplaySettings(display);
    SaneDisplaySizes(display);

    FreeSlotsAndPlanes();  // a second start-up starts clean
    if (!CreateSlotsAndPictures(display)) {
        UndoStartGame();
        return 0;
    }

    // Steps 15 and 16: every record of the game from the start. Play time
    // lives in the system file: cleared before it is read.
    FreeGameSurfaces();
    ResetGameState();
    ReadSystemFile();
    // Step 17.
    SeedRandom(uint32_t(std::time(nullptr)));
    // Steps 18 to 21.
    FindSaveScreenFacts();
    LoadTextColorTable();
    CreateObjects(mainWindow, display);
    EnumerateFontFaces();

    if (isSave == 1) {
        int32_t number = 0, autosave = 0;
        if (!ParseLaunchSaveName(name ? name : "", number, autosave) || !LoadGame(number, autosave)) {
            UndoStartGame();
            return 0;
        }
        return 1;
    }
    if (!LoadScript(name && name[0] ? name : "START")) {
        UndoStartGame();
        return 0;
    }
    RequestMessageRebuild();
    return 1;
}

void ShutdownGameBeforeScreens() {
    WriteSystemFile();
    FreeFontFaceList();
    FreeSaveThumbnail();
    FreeSaveBlock();
    DestroyChipManager();
    // Step 5: the aspect mode and full-screen choice made in the game go back
    // to the display settings; nothing else there changes.
    {
        DisplaySettings display;
        LoadDisplaySettings(display);
        const ScreenGeometry* geometry = GetScreenGeometry();
        display.KeepAspectRatio = geometry ? geometry->aspectMode : 0;
        display.FullScreen = g_shell.FullScreenMode;
        SaveDisplaySettings(display);
        FreeScreenGeometry();
    }
}

void ShutdownGameAfterScreens() {
    if (g_systemMixer) {
        CloseSystemMixer(*g_systemMixer);
        delete g_systemMixer;
        g_systemMixer = nullptr;
    }
    DestroyFairyEffect();
    delete g_panTable;
    g_panTable = nullptr;
    delete g_tipsData;
    g_tipsData = nullptr;
    DestroyFogEffect();
    delete g_scriptTrailerTotals;
    g_scriptTrailerTotals = nullptr;
    DestroyGlyphCache();
    DestroyTicker();
    DestroyEffectAnimPlayer();
    FreeWeatherClip();
    // The layers' masks and animations of the running game; the planes and
    // the window skin follow.
    FreeSceneMasksAndAnimations();
    ReleaseOverlayPicture();
    ReleaseFrameOverlay();
    FreeSlotsAndPlanes();
}

}  // namespace hs
