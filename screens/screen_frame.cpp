#include "screens/screen_frame.h"

#include "platform/ime.h"
#include "platform/input.h"
#include "platform/render_device.h"
#include "platform/screen_size.h"
#include "platform/shell_state.h"
#include "platform/slot_numbers.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/backlog_screen.h"
#include "screens/config_screen.h"
#include "screens/keyword_screen.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/system_menu.h"
#include "script/confirm_dialog.h"
#include "script/frame_driver.h"
#include "script/frame_tick.h"
#include "script/input_routing.h"
#include "script/mouse_routing.h"
#include "script/save_rotation.h"
#include "state/backlog.h"
#include "state/config_screen.h"
#include "state/screen_modes.h"
#include "state/wait_flags.h"

#include <array>
#include <iterator>

namespace hs {

namespace {

// The frame driver's screen branch: a screen, the confirmation question or
// the return wipe stands over the game.
bool ScreenBranchTaken() {
    return IsSystemScreenOpen() || g_confirmDialog.open || g_compositor.ScreenReturning;
}

// What the screen branch hands each screen's draw.
struct ScreenDrawPass {
    bool changed = false;    // the every-frame draw changed the back page
    bool flip = false;       // the pages are swapped once the branch is done
    bool gameGoesOn = false; // the frame goes on with the game picture
};

// A screen's place in each step, counted from 0; kNoPlace: it takes no part.
// The steps keep the orders the game has always tested its screens in: they
// decide who wins on the frames where two flags stand at once (a screen
// opened by a request while another is still up, or the return wipe ending
// under a screen that just opened), so each step has its own.
struct ScreenPlaces {
    int8_t keys;       // keys, pad, left and right click
    int8_t hover;      // pointer movement and wheel
    int8_t draw;       // the screen branch, first one up wins
    int8_t open;       // the requests carried out
    int8_t free;       // the shutdown
    int8_t readAhead;  // the pictures read ahead
};
constexpr int8_t kNoPlace = -1;

// One system screen as the frame step sees it. A router returns true when
// the screen took the input (the screens after it and the game then get
// none of it); a screen that is not up returns false. A hook left empty
// has no part in its step.
struct SystemScreen {
    bool (*keys)(const InputActions& in) = nullptr;
    bool (*hover)(int32_t x, int32_t y, int32_t wheel) = nullptr;
    bool (*leftClick)(int32_t x, int32_t y) = nullptr;
    bool (*rightClick)() = nullptr;
    // Every frame in which no transition runs, before the transition steps.
    void (*drawEachFrame)(int32_t steps, ScreenDrawPass& pass) = nullptr;
    // The screen branch's draw into the back page; false when not up.
    bool (*draw)(ScreenDrawPass& pass) = nullptr;
    // Drawn after the first screen up, whichever it was.
    bool drawnAfterTheFirst = false;
    // Every frame, over the game picture or the screen branch.
    void (*drawOver)(int32_t cappedSteps) = nullptr;
    // Opens the screen when the requests ask for it.
    void (*open)(const ScreenRequests& asked) = nullptr;
    void (*free)() = nullptr;
    void (*readAhead)() = nullptr;
    ScreenPlaces places{kNoPlace, kNoPlace, kNoPlace, kNoPlace, kNoPlace, kNoPlace};
};

// Every system screen. The entries stand in the keys' order, which the
// every-frame draws follow too; the other steps go by the places.
constexpr SystemScreen kScreens[] = {
    // The shortcut menu keeps its hover during its wipe; during the wipe its
    // left click is the game's, which cuts the wipe short.
    {.keys = RouteShortcutMenuKeys,
     .hover = [](int32_t x, int32_t y, int32_t) { return RouteShortcutMenuHover(x, y); },
     .leftClick = RouteShortcutMenuLeftClick,
     .rightClick = RouteShortcutMenuRightClick,
     .draw = [](ScreenDrawPass& pass) {
         if (!g_screenModes.shortcutOpen) return false;
         if (g_screenModes.screenRedraw) {
             DrawShortcutMenu();
             pass.flip = true;
         }
         return true;
     },
     .open = [](const ScreenRequests& asked) {
         if (asked.shortcut) OpenShortcutMenu();
     },
     .free = FreeShortcutMenu,
     .readAhead = KeepShortcutMenuPicturesAhead,
     .places = {.keys = 0, .hover = 3, .draw = 3, .open = 2, .free = 3, .readAhead = 4}},
    // The save and load screens; the pointer passes them by during a wipe.
    {.keys = RouteKeysToSaveLoadScreen,
     .hover = [](int32_t x, int32_t y, int32_t) { return RouteHoverToSaveLoadScreen(x, y); },
     .leftClick = RouteLeftClickToSaveLoadScreen,
     .rightClick = RouteRightClickToSaveLoadScreen,
     .draw = [](ScreenDrawPass& pass) {
         if (!SaveLoadScreenOpen()) return false;
         if (g_screenModes.screenRedraw) {
             g_screenModes.screenRedraw = 0;
             DrawSaveLoadScreen();
             pass.flip = true;
         }
         return true;
     },
     .open = [](const ScreenRequests& asked) {
         if (asked.saveLoad) OpenSaveLoadScreen(asked.saveLoadMode, asked.saveLoadFresh);
     },
     .free = FreeSaveLoadScreen,
     .readAhead = KeepSaveLoadPicturesAhead,
     .places = {.keys = 1, .hover = 0, .draw = 0, .open = 0, .free = 0, .readAhead = 0}},
    // The configuration screen takes its left click also while a wipe runs;
    // it looks every frame whether its page changed, and the pages are
    // swapped when it did.
    {.keys = [](const InputActions& in) {
         if (!g_screenModes.configOpen) return false;
         RouteKeysToConfigScreen(in);
         return true;
     },
     .hover = [](int32_t x, int32_t y, int32_t) {
         if (!g_screenModes.configOpen || IsTransitionActive()) return false;
         RouteHoverToConfigScreen(x, y);
         return true;
     },
     .leftClick = [](int32_t x, int32_t y) {
         if (!g_screenModes.configOpen) return false;
         RouteLeftClickToConfigScreen(x, y);
         return true;
     },
     .rightClick = [] {
         if (!g_screenModes.configOpen) return false;
         if (!IsTransitionActive()) RouteRightClickToConfigScreen();
         return true;
     },
     .drawEachFrame = [](int32_t steps, ScreenDrawPass& pass) { pass.changed = DrawConfigScreen(steps, 0); },
     .draw = [](ScreenDrawPass& pass) {
         if (!g_screenModes.configOpen) return false;
         pass.flip = pass.changed;
         return true;
     },
     // Page 0: the page the player left.
     .open = [](const ScreenRequests& asked) {
         if (asked.config)
             OpenConfigScreen(asked.configPage ? asked.configPage : g_configScreen.page + 1, asked.configByScript);
     },
     .free = FreeConfigScreen,
     .readAhead = KeepConfigPicturesAhead,
     .places = {.keys = 2, .hover = 1, .draw = 4, .open = 1, .free = 1, .readAhead = 1}},
    // The keyword entry, then the keyword list: they take a right click and
    // the pointer also during a wipe.
    {.keys = RouteKeysToKeywordScreens,
     .hover = RouteHoverToKeywordScreens,
     .leftClick = RouteLeftClickToKeywordScreens,
     .rightClick = RouteRightClickToKeywordScreens,
     .draw = [](ScreenDrawPass& pass) {
         if (g_screenModes.keywordEntryOpen) {
             pass.flip = DrawKeywordEntry();
             return true;
         }
         if (!g_screenModes.keywordListOpen) return false;
         pass.flip = DrawKeywordList();
         return true;
     },
     .open = [](const ScreenRequests& asked) {
         if (asked.keywordEntry) OpenKeywordEntry(asked.keywordId, asked.keywordFromList);
     },
     .free = FreeKeywordScreens,
     .readAhead = KeepKeywordPicturesAhead,
     .places = {.keys = 3, .hover = 2, .draw = 2, .open = 4, .free = 4, .readAhead = 3}},
    // The backlog clears the redraw flag that the others read: it draws
    // after whichever screen was up first.
    {.keys = RouteBacklogKeys,
     .hover = RouteBacklogHover,
     .leftClick = RouteBacklogLeftClick,
     .rightClick = RouteBacklogRightClick,
     .draw = [](ScreenDrawPass& pass) {
         if (!g_backlog.screenOpen) return false;
         if (DrawBacklogScreen()) pass.flip = true;
         return true;
     },
     .drawnAfterTheFirst = true,
     .open = [](const ScreenRequests& asked) {
         if (asked.backlog) OpenBacklogScreen(asked.backlogSource);
     },
     .free = FreeBacklogScreen,
     .readAhead = KeepBacklogPicturesAhead,
     .places = {.keys = 4, .hover = 4, .draw = 5, .open = 3, .free = 2, .readAhead = 2}},
    // The system menu draws itself over the game every frame (its fade
    // outlives it); it has no pictures of its own.
    {.keys = RouteSystemMenuKeys,
     .hover = [](int32_t x, int32_t y, int32_t) { return RouteSystemMenuHover(x, y); },
     .leftClick = RouteSystemMenuLeftClick,
     .rightClick = RouteSystemMenuRightClick,
     .drawOver = DrawSystemMenu,
     .places = {.keys = 5, .hover = 5, .draw = kNoPlace, .open = kNoPlace, .free = kNoPlace, .readAhead = kNoPlace}},
    // Not a screen: the end of the return wipe (the game composed, its clock
    // running again), in its place among the screens' draws: an open
    // save/load screen keeps it waiting, the other screens do not.
    {.draw = [](ScreenDrawPass& pass) {
         if (!g_compositor.ScreenReturning) return false;
         FinishScreenReturn();
         pass.gameGoesOn = true;
         return true;
     },
     .places = {.keys = kNoPlace, .hover = kNoPlace, .draw = 1, .open = kNoPlace, .free = kNoPlace, .readAhead = kNoPlace}},
};
constexpr int kScreenCount = int(std::size(kScreens));

// A step's order: the screens by their place in it, empty where none.
using ScreenOrder = std::array<const SystemScreen*, kScreenCount>;

constexpr ScreenOrder OrderBy(int8_t ScreenPlaces::*step) {
    ScreenOrder order{};
    for (const SystemScreen& s : kScreens) {
        const int8_t place = s.places.*step;
        if (place != kNoPlace) order[size_t(place)] = &s;
    }
    return order;
}

// Every place of a step is held by one screen at most, and the places are
// counted from 0 without a gap.
constexpr bool PlacesAreOneEach(int8_t ScreenPlaces::*step) {
    int count = 0;
    for (const SystemScreen& s : kScreens) {
        const int8_t place = s.places.*step;
        if (place == kNoPlace) continue;
        if (place < 0 || place >= kScreenCount) return false;
        ++count;
        for (const SystemScreen& t : kScreens)
            if (&t != &s && t.places.*step == place) return false;
    }
    for (int place = 0; place < count; ++place) {
        bool held = false;
        for (const SystemScreen& s : kScreens) held = held || s.places.*step == place;
        if (!held) return false;
    }
    return true;
}
static_assert(PlacesAreOneEach(&ScreenPlaces::keys) && PlacesAreOneEach(&ScreenPlaces::hover) &&
              PlacesAreOneEach(&ScreenPlaces::draw) && PlacesAreOneEach(&ScreenPlaces::open) &&
              PlacesAreOneEach(&ScreenPlaces::free) && PlacesAreOneEach(&ScreenPlaces::readAhead));

constexpr ScreenOrder kKeysOrder = OrderBy(&ScreenPlaces::keys);
constexpr ScreenOrder kHoverOrder = OrderBy(&ScreenPlaces::hover);
constexpr ScreenOrder kDrawOrder = OrderBy(&ScreenPlaces::draw);
constexpr ScreenOrder kOpenOrder = OrderBy(&ScreenPlaces::open);
constexpr ScreenOrder kFreeOrder = OrderBy(&ScreenPlaces::free);
constexpr ScreenOrder kReadAheadOrder = OrderBy(&ScreenPlaces::readAhead);

// The first screen in `order` whose `hook` takes the input.
template <class Hook, class... Args>
bool FirstThatTakes(const ScreenOrder& order, Hook SystemScreen::*hook, const Args&... args) {
    for (const SystemScreen* s : order)
        if (s && s->*hook && (s->*hook)(args...)) return true;
    return false;
}

// Every screen in `order` that has `hook`.
template <class Hook, class... Args>
void EachScreen(const ScreenOrder& order, Hook SystemScreen::*hook, const Args&... args) {
    for (const SystemScreen* s : order)
        if (s && s->*hook) (s->*hook)(args...);
}

// The open screen stands in for the game picture, first one up wins. True
// when the frame goes on with the game picture (the return wipe ended).
bool RunScreenBranch(const FrameSteps& fs) {
    ScreenDrawPass pass;
    if (!IsTransitionActive())
        for (const SystemScreen& s : kScreens)
            if (s.drawEachFrame) s.drawEachFrame(fs.steps, pass);
    if (IsTransitionActive()) {
        RunTransition();
        return false;
    }
    bool oneWasUp = false;
    for (const SystemScreen* s : kDrawOrder) {
        if (!s || (oneWasUp && !s->drawnAfterTheFirst) || !s->draw(pass)) continue;
        if (pass.gameGoesOn) return true;
        oneWasUp = true;
    }
    if (pass.flip) FlipPages();
    CopyShownPageToScreen();
    return false;
}

// The pointer in use but off the game's picture (a bar beside it, or out of
// the window) hovers nothing the game routes; only the shortcut menu hears
// of it, so that none of its items stays lit for a pointer that left.
void RoutePointerOffGame(int32_t x, int32_t y) {
    if (x >= 0 && x < kScreenW && y >= 0 && y < kScreenH) return;
    if (g_confirmDialog.open || g_waitFlags.inputLock || ImeFieldActive()) return;
    RouteShortcutMenuHover(x, y);
}

}  // namespace

bool RouteKeysToOpenScreen(const InputActions& in) { return FirstThatTakes(kKeysOrder, &SystemScreen::keys, in); }

bool RouteHoverToOpenScreen(int32_t x, int32_t y, int32_t wheel) {
    return FirstThatTakes(kHoverOrder, &SystemScreen::hover, x, y, wheel);
}

bool RouteLeftClickToOpenScreen(int32_t x, int32_t y) {
    return FirstThatTakes(kKeysOrder, &SystemScreen::leftClick, x, y);
}

bool RouteRightClickToOpenScreen() { return FirstThatTakes(kKeysOrder, &SystemScreen::rightClick); }

void ReadScreenPicturesAhead() { EachScreen(kReadAheadOrder, &SystemScreen::readAhead); }

void StartScreens() {
    StartSaveLoadScreen();
    ReadScreenPicturesAhead();
}

void AutosaveAtFrameEnd() {
    if (AutosaveIfRequested()) ReloadSaveLoadPanels();
}

void ShutdownScreens() {
    EachScreen(kFreeOrder, &SystemScreen::free);
    ForgetKeptScreenPictures();
}

void CarryOutScreenRequests() {
    ScreenRequests& r = g_screenRequests;
    if (!AnyScreenRequested()) return;
    const ScreenRequests asked = r;
    r.Reset();
    EachScreen(kOpenOrder, &SystemScreen::open, asked);
}

void RouteKeysAndPad(HostWindow* window, uint32_t now, const InputActions& in) {
    if (!RouteKeysBeforeScreens(window, in) && !RouteKeysToOpenScreen(in)) RouteGameKeysAndPad(now, in);
    LatchButtons(in, now);
    CarryOutScreenRequests();
}

void RouteMouseHover(int32_t x, int32_t y, int32_t wheel) {
    if (RouteHoverBeforeScreens(x, y)) return;
    if (RouteHoverToOpenScreen(x, y, wheel)) {
        ClearGameHover();
        return;
    }
    RouteGameHover(x, y, wheel);
    CarryOutScreenRequests();
}

void RouteLeftClick(HostWindow*, int32_t x, int32_t y) {
    if (RouteLeftClickBeforeScreens() || RouteLeftClickToOpenScreen(x, y)) return;
    RouteGameLeftClick(x, y);
    CarryOutScreenRequests();
}

void RouteRightClick(HostWindow* window) {
    if (RouteRightClickBeforeScreens() || RouteRightClickToOpenScreen()) return;
    RouteGameRightClick(window);
    CarryOutScreenRequests();
}

void DispatchFrameInput(ButtonState& keys, ButtonState& pad, uint32_t now, int32_t& mouseInUse,
                        int32_t& forceSkip) {
    // What the keys, pad and mouse mean this frame, read before any router
    // runs (and so before this frame's presses take the latches).
    const InputActions in = ReadInputActions(keys, pad, g_mouseState);
    mouseInUse = 0;
    NoteInputDevice(in);
    HostWindow* window = MainWindow();
    RouteKeysAndPad(window, now, in);
    forceSkip = in.skipHeld ? 1 : 0;
    int32_t x = 0, y = 0;
    if (!MousePointForRouting(window, now, x, y)) {
        RoutePointerOffGame(x, y);
        return;
    }
    RouteMouseHover(x, y, in.wheel);
    if (in.leftHeld) mouseInUse = 1;
    if (in.leftPressed) RouteLeftClick(window, x, y);
    if (in.leftReleased) EndSliderDrag();
    if (in.rightPressed) {
        RouteRightClick(window);
        mouseInUse = 1;
    }
    EndMouseRouting(in, mouseInUse);
}

void UpdateAndComposeFrame(uint32_t elapsed, uint32_t now, int32_t forceSkip) {
    // What the script's instructions asked for opens before the frame is drawn.
    CarryOutScreenRequests();
    FramePass pass;
    if (!BeginFramePass(elapsed, pass)) return;
    bool gamePicture = true;
    if (ScreenBranchTaken() && !pass.fullScreenMovie) gamePicture = RunScreenBranch(pass.fs);
    if (gamePicture) ComposeGameFrame(pass, elapsed, now, forceSkip);
    // Menus, the overlay picture and dialogs, then out.
    for (const SystemScreen& s : kScreens)
        if (s.drawOver) s.drawOver(pass.fs.cappedSteps);
    DrawOverlayPictureStep(now);
    DrawConfirmDialog(pass.fs.cappedSteps);
    OutputScreenImage();
}

}  // namespace hs
