/*
 * Runs the save and load screen: pages of ten panels, tabs to choose the page, and buttons to
 * other screens. Opening loads the pictures, works out which slots the panels stand for and reads
 * their thumbnails and comments; DrawSaveLoadScreen builds the back page from that. Keys and
 * clicks both end in RunSaveLoadItem with an item id. The state is shared through g_saveScreen and
 * the flags of g_screenModes: contentRedraw has to be set before a draw whenever the panels' text
 * has changed, or the old text is shown again.
 */
#include "screens/save_load_screen.h"

#include "host/cp932.h"
#include "platform/blend.h"
#include "platform/cursor.h"
#include "platform/screen_size.h"
#include "platform/screen_sounds.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"
#include "platform/surface_slots.h"
#include "platform/yip.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "script/confirm_dialog.h"
#include "script/save_rotation.h"
#include "script/save_thumbnail.h"
#include "script/slot_save.h"
#include "state/confirm_dialog.h"
#include "state/input_routing.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "state/save_requests.h"
#include "state/screen_modes.h"
#include "state/script_variables.h"
#include "state/system_planes.h"
#include "text/message_text_draw.h"
#include "text/text_render.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace hs {

// Page and cursor outlive a close, since FreeSaveLoadScreen does not touch them; only
// StartSaveLoadScreen resets the whole state.
SaveScreenState g_saveScreen;

// Row 0 holds the buttons, rows 1-10 the panels (each two rows high, three
// columns wide) beside the tabs of column 0, rows 11-12 back, title, quit.
#define HS_SAVE_GRID_ROWS(modeButton25, modeButton26)                                           \
    {22, 23, 24, modeButton25, modeButton26, 27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    \
     10, 1, 1, 1, 6, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 1, 1, 1, 6, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, \
     12, 2, 2, 2, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 2, 2, 2, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, \
     14, 3, 3, 3, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 3, 3, 3, 8, 8, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, \
     16, 4, 4, 4, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 17, 4, 4, 4, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, \
     18, 5, 5, 5, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 19, 5, 5, 5, 10, 10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, \
     20, 0, 0, 0, 28, 29, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 21, 0, 0, 0, 28, 29, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0}

// Save mode: "22 23 24 . 26 27"; load mode "22 23 24 25 . 27".
const ScreenNavGrid kSaveNavGrid = HS_SAVE_GRID_ROWS(0, 26);
const ScreenNavGrid kLoadNavGrid = HS_SAVE_GRID_ROWS(25, 0);
#undef HS_SAVE_GRID_ROWS

namespace {

// The wipe that shows a panel's new contents after a save made on this screen.
constexpr int32_t kPanelWipeKind = 25;
constexpr uint32_t kPanelWipeMs = 300;
constexpr int32_t kNewMarkSlot = 2027;
// Frames of the picture.
constexpr int32_t kFrameBackground = 0;
// Button frames come in pairs, plain and then hovered: 7 and 8 here, 9 and 10 for the shortcut
// button, 17 and 18 for back.
constexpr int32_t kFrameModeButton = 7;
constexpr int32_t kFrameShortcut = 9;
constexpr int32_t kFramePanelsGrey = 11;
// 12 is the plain sheet of all ten panels and 13 the hovered one; single panels are cut out of
// either.
constexpr int32_t kFramePanels = 12;
// Three sheets in a row: 14 plain, 15 hovered, 16 the current page's tab.
constexpr int32_t kFrameTabs = 14;
constexpr int32_t kFrameBack = 17;
constexpr int32_t kFrameBackGrey = 23;

// While locked, the buttons that switch between saving and loading do nothing. CloseSaveLoadScreen
// takes the lock off.
bool Locked() { return g_screenModes.modeLocked != 0; }
bool LockedOnTitle() { return Locked() && TitleMode(); }

const ScreenNavGrid& Grid() { return g_saveScreen.mode == 0 ? kSaveNavGrid : kLoadNavGrid; }
int32_t CurrentTab() { return kIdFirstTab + g_saveScreen.page; }

void CopyRect(int32_t dest, int32_t src, const Rect& from, int32_t x, int32_t y) {
    // The target takes the source's size, so the copy is never scaled.
    const Rect to{x, y, x + (from.right - from.left), y + (from.bottom - from.top)};
    const BlitListEntry list[2] = {{dest, src, &from, &to, 0}, {}};
    RunBlitList(list);
}

const ScreenElementRect& Frame(int32_t k) { return g_saveScreen.pictures.frames[size_t(k)]; }
int32_t FrameSlot(int32_t k) { return kScreenFrameSlotFirst + k; }
void DrawWholeFrame(int32_t dest, int32_t k) {
    const ScreenElementRect& f = Frame(k);
    CopyRect(dest, FrameSlot(k), Rect{0, 0, f.width, f.height}, f.x, f.y);
}

// The save file panel i of the current page shows: slot page * 10 + i + 1 on
// pages 0-9; on the auto and quick page the five autosaves, then the five
// quick saves, newest first (a number with no file when there is no save).
void PanelSlot(int32_t i, int32_t& number, int32_t& autosave) {
    const SaveScreenState& s = g_saveScreen;
    autosave = 0;
    if (s.page < 10) {
        number = s.page * 10 + i + 1;
        return;
    }
    // autoQuickSlots counts from 1, like the panel ids, while i counts from 0.
    number = s.autoQuickSlots[i + 1];
    autosave = i < 5 ? 1 : 0;
}

// A panel's thumbnail (the picture in front of the save's records) and its
// comment (the chapter title that ends the file).
void LoadPanel(int32_t i) {
    SaveScreenState& s = g_saveScreen;
    // Cleared before anything can fail, so that a panel without a readable save does not keep the
    // comment of the page shown before.
    std::memset(s.comments[i], 0, kSaveCommentSize);
    int32_t number = 0, autosave = 0;
    PanelSlot(i, number, autosave);
    const std::string path = SlotSavePath(number, autosave);
    // Ten saves of some 2 MB each stand behind a page: only the bytes a
    // panel shows are read.
    SavePanelBytes panel;
    FileFound found = FileFound::kNone;
    const bool read = !path.empty() && ReadSavePanel(path, panel, &found);
    // Set before the early return: a file that is not a save greys the panel, while an empty slot
    // stays usable for a new save.
    s.unusable[i] = found == FileFound::kNotAFile;
    if (!read) return;
    // Strictly smaller, so at least one zero of the memset stays behind the copied bytes and ends
    // the string.
    static_assert(sizeof panel.comment < kSaveCommentSize);
    std::memcpy(s.comments[i], panel.comment, sizeof panel.comment);
    const std::vector<uint8_t>& picture = panel.picture;
    if (picture.empty()) return;
    YipLayout layout;
    // Pictures without exactly three planes are passed over; the panel then shows its text without
    // a thumbnail.
    if (!ParseYipLayout(picture.data(), picture.size(), picture.size(), layout) || layout.frames.empty() ||
        layout.planeCount() != 3)
        return;
    std::vector<uint8_t> planes;
    if (!DecodeYipBody(picture.data(), picture.size(), layout, 0, planes)) return;
    const YipFrame& f = layout.frames[0];
    // If the upload fails, the new surface is freed again, so that DrawSaveLoadScreen does not
    // copy an unfilled thumbnail.
    if (!CreateSlotSurface(kSaveThumbnailSlot + i, f.width, f.height) ||
        !UploadPlanesToSlot(planes.data(), kSaveThumbnailSlot + i, f.width, f.height, 1, nullptr, nullptr, 0))
        FreeSlotSurface(kSaveThumbnailSlot + i);
}

void LoadPanels() {
    // Freed up front because LoadPanel returns early for an empty slot, which would leave the
    // previous page's thumbnail standing in that panel.
    for (int32_t i = 0; i < kSaveLoadPanels; ++i) FreeSlotSurface(kSaveThumbnailSlot + i);
    for (int32_t i = 0; i < kSaveLoadPanels; ++i) LoadPanel(i);
}

void Redraw() {
    // Asks for a redraw of the picture only. The text is kept as last rendered, which is enough
    // when just the hover changes.
    g_screenModes.screenRedraw = 1;
}

// Panels that take no save: all of them on the autosave page in save mode,
// and one whose slot holds something other than a save file of its own.
bool PanelGreyed(int32_t i) {
    const SaveScreenState& s = g_saveScreen;
    return (s.mode == 0 && s.page == 10) || s.unusable[i];
}

// The current page's panel labels, save dates and times and comments, drawn
// afresh into the text slot and its plane.
void DrawText() {
    const SaveScreenState& s = g_saveScreen;
    // Slot and plane are cleared together: the slot holds the text's colours and the plane is the
    // mask it is later blended through, so a leftover in the plane would show through.
    FillSlot(kSaveTextSlot, 0);
    std::memset(s.textPlane.plane, 0, size_t(kScreenW) * size_t(kScreenH));
    const char* face = DefaultFaceName();
    for (int32_t i = 0; i < kSaveLoadPanels; ++i) {
        const int32_t colour = PanelGreyed(i) ? 2 : 0;
        // Panels 0-4 stand in the left column and 5-9 in the right, 91 pixels apart: panel 7 has
        // its label at x 611, y 113 + 91 * 2 = 295.
        const int32_t x0 = i < 5 ? 275 : 611;
        const int32_t y = 113 + 91 * (i % 5);
        char label[32];
        // "■" in the game's code page.
        if (s.page < 10)
            std::snprintf(label, sizeof label, "\x81\xa1%02d", s.page * 10 + i + 1);
        else if (i < 5)
            std::snprintf(label, sizeof label, "\x81\xa1" "Auto%d", i + 1);
        else
            std::snprintf(label, sizeof label, "\x81\xa1Quick%d", i - 4);
        RenderTextString(kSaveTextSlot, colour, x0, y, 6, 12, face, label, s.textPlane.plane, nullptr);
        int32_t number = 0, autosave = 0;
        PanelSlot(i, number, autosave);
        // The dashes stay when the slot has no file or its time cannot be converted.
        char date[32] = "----/--/--", time[16] = "--:--";
        int64_t written = 0;
        if (SaveFileWriteTime(number, autosave, written)) {
            const std::time_t t = std::time_t(written);
            std::tm local{};
            if (localtime_r(&t, &local)) {
                std::snprintf(date, sizeof date, "%4d/%02d/%02d", local.tm_year + 1900, local.tm_mon + 1,
                              local.tm_mday);
                std::snprintf(time, sizeof time, "%02d:%02d", local.tm_hour, local.tm_min);
            }
        }
        RenderTextString(kSaveTextSlot, colour, x0 + 57, y, 6, 12, face, date, s.textPlane.plane, nullptr);
        RenderTextString(kSaveTextSlot, colour, x0 + 122, y, 6, 12, face, time, s.textPlane.plane, nullptr);
        // The comment starts 17 pixels below the label, the same step as between its own lines.
        int32_t lineY = 130 + 91 * (i % 5);
        for (const std::string& line : SplitSaveComment(s.comments[i])) {
            RenderTextString(kSaveTextSlot, colour, x0, lineY, 6, 12, face, line, s.textPlane.plane, nullptr);
            lineY += 17;
        }
    }
}

// The newest save of slots 1-105, 0 when there is none.
int32_t NewestOrNone() {
    const int32_t newest = FindNewestSave(0, 0);
    return newest > 0 ? newest : 0;
}

// The page a slot's panel stands on; page 0 without a slot.
int32_t PageOf(int32_t slot) { return slot > 0 ? (slot - 1) / kSaveLoadPanels : 0; }

// The confirmation's first selection and, from the mouse, the glide over "yes".
int32_t QuestionSelection(bool byKeys) {
    if (byKeys) return 0;
    // This runs while the argument is being worked out, so the glide is started before the
    // question function is called.
    StartCursorGlide(338, 343, 250);
    return -1;
}

}  // namespace

// Writes the save and, when its panel is in view, refreshes that panel with a wipe. A failed save
// changes nothing on the screen.
void SaveFromSaveScreen(int32_t number) {
    if (!SaveGame(number, 0)) return;
    SaveScreenState& s = g_saveScreen;
    // The new-mark goes to the save just made.
    s.newest = NewestOrNone();
    // Slot 37 belongs to page (37 - 1) / 10 = 3 and has id 37 - 30 = 7 there, that is panel 6. On
    // another page, or with the screen not loaded, there is no panel to refresh.
    if (!s.loaded || s.page >= 10 || (number - 1) / 10 != s.page) return;
    const int32_t id = number - s.page * 10;
    // The panel's picture is the new file's; its comment stays until the
    // panels are next loaded.
    FreeSlotSurface(kSaveThumbnailSlot - 1 + id);
    // LoadPanel reads the comment and the unusable flag anew along with the picture, so a panel
    // that was grey can become usable here.
    LoadPanel(id - 1);
    g_screenModes.screenRedraw = 1;
    // Needed before the draw, which renders the date and comment again only with this flag set.
    g_screenModes.contentRedraw = 1;
    DrawSaveLoadScreen();
    StartTransition(kPanelWipeKind, kPanelWipeMs);
}

namespace {

void LoadFromPanel(int32_t pendingSlot, bool byKeys) {
    // The load waits for the answer (or runs on the next tick when the
    // Dialog setting answers at once); a "no" brings the pointer back.
    if (AskToLoad(pendingSlot, QuestionSelection(byKeys)) && !byKeys) g_confirmDialog.cursorReturnPending = 1;
}

// Carries out panel id 1-10 of the current page. Loading from a panel without a file does nothing,
// not even a sound; saving goes ahead at once in an empty slot and asks first when a file is
// there.
void RunPanel(int32_t id, bool byKeys) {
    const SaveScreenState& s = g_saveScreen;
    if (s.page == 10) {
        if (s.mode == 0) return;
        const int32_t number = s.autoQuickSlots[id];
        const bool autosave = id <= 5;
        if (!SaveFileExists(number, autosave ? 1 : 0)) return;
        PlayDecideSound();
        // Autosaves 1-5 are passed on as 201-205, which keeps them apart from the numbered slots
        // 1-5; quick saves keep their own numbers.
        LoadFromPanel(autosave ? number + 200 : number, byKeys);
        return;
    }
    const int32_t number = s.page * 10 + id;
    const bool exists = SaveFileExists(number, 0);
    if (s.mode == 1) {
        if (!exists) return;
        PlayDecideSound();
        LoadFromPanel(number, byKeys);
        return;
    }
    PlayDecideSound();
    if (!exists) {
        SaveFromSaveScreen(number);
        return;
    }
    if (AskToOverwrite(s.page, id, QuestionSelection(byKeys)) && !byKeys) g_confirmDialog.cursorReturnPending = 1;
}

void Cancel() {
    PlayCancelSound();
    // The pictures are freed before the return to the game is started.
    CloseSaveLoadScreen(kCloseForReturn);
    ReturnToGame();
}

void SetHovered(int32_t id) {
    SaveScreenState& s = g_saveScreen;
    // The routing calls this for every hover, so an unchanged id must end here or the cursor sound
    // and the redraw would repeat. Moving off all buttons redraws without a sound. Row and column
    // are left alone.
    if (id == s.cursor.hovered) return;
    s.cursor.hovered = id;
    Redraw();
    if (id != 0) PlayCursorSound();
}

}  // namespace

// Lists the five autosaves in slots[1] to slots[5] and the five quick saves in slots[6] to
// slots[10], newest first, from the newest number of each (a and q). The numbers go round in a
// ring of five, so counting back from the newest wraps at the low end: a = 2 gives 2, 1, 5, 4, 3
// and q = 103 gives 103, 102, 101, 105, 104.
void FillAutoQuickSlots(int32_t a, int32_t q, int32_t (&slots)[kSaveLoadPanels + 1]) {
    slots[0] = 0;
    for (int32_t k = 1; k <= 5; ++k) {
        int32_t n = 0;
        if (a > 0) {
            n = a - (k - 1);
            if (n < 1) n += 5;
        }
        slots[k] = n;
        // Stands for "no quick save", as 0 does for the autosaves, when no newest one is known.
        int32_t m = 999;
        if (q > 0) {
            m = q - (k - 1);
            if (m < 101) m += 5;
        }
        slots[5 + k] = m;
    }
}

// Breaks a comment into lines of at most 26 bytes, and also at its own line breaks. A break
// directly after another gives an empty line, but one at the very end adds none.
std::vector<std::string> SplitSaveComment(const char* comment) {
    std::vector<std::string> lines;
    const size_t n = strnlen(comment, kSavedChapterTitleSize);
    std::string line;
    for (size_t i = 0; i < n;) {
        if (IsLineBreakAt(comment, int32_t(n), int32_t(i))) {
            lines.push_back(line);
            line.clear();
            // A line break mark takes two bytes, and neither is drawn.
            i += 2;
            continue;
        }
        // The loop advances by this length, so it has to be at least 1 for the loop to end.
        const size_t width = Cp932CharLength(std::string_view(comment, n), i);
        // Tested before the character is added, so a two-byte character is never cut: with 25
        // bytes in the line it would reach 27 and starts the next line instead. A line of exactly
        // 26 bytes followed by a line break gives no blank line.
        if (line.size() + width > 26) {
            lines.push_back(line);
            line.clear();
        }
        line.append(comment + i, width);
        i += width;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The item test handed to CursorMove. The current page's tab is refused because choosing it would
// change nothing, and the load button is refused while no save exists.
bool SaveLoadCursorAllows(int32_t id) {
    if (id == CurrentTab()) return false;
    if (id == kIdSaveMode && Locked()) return false;
    if (id == kIdBack && LockedOnTitle()) return false;
    if (id == kIdLoadMode && !g_saveFacts.anySaveExists) return false;
    return true;
}

int32_t HitTestSaveLoadScreen(int32_t x, int32_t y) {
    const SaveScreenState& s = g_saveScreen;
    if (s.pictures.frames.empty()) return 0;
    const ScreenElementRect& bg = s.pictures.frames[0];
    // Checked before the id mask is read, so that a point outside the background never reaches it.
    if (x < 0 || y < 0 || x >= bg.width || y >= bg.height) return 0;
    const int32_t id = HitTestIdMask(s.pictures, x, y);
    if (id == CurrentTab()) return 0;
    // The mouse is refused here only on the title; elsewhere a locked save button can still be
    // hovered, and RunSaveLoadItem turns the click down.
    if ((id == kIdSaveMode || id == kIdBack) && LockedOnTitle()) return 0;
    if (id == kIdLoadMode && !g_saveFacts.anySaveExists) return 0;
    return id;
}

// Gives back pictures, thumbnails and text but keeps page, cursor, mode and the captured thumbnail
// of the game. A switch between saving and loading relies on that, and so does a failed open,
// which calls this with only part of the screen loaded.
void FreeSaveLoadScreen() {
    SaveScreenState& s = g_saveScreen;
    FreeScreenPictures(s.pictures);
    for (int32_t i = 0; i < kSaveLoadPanels; ++i) FreeSlotSurface(kSaveThumbnailSlot + i);
    FreeSlotSurface(kSaveTextSlot);
    s.textPlane = MaskPlane{};
    s.loaded = 0;
    g_screenModes.saveLoadLoaded = 0;
}

// Closes the screen for good: unlike FreeSaveLoadScreen it also drops the captured thumbnail, the
// open flags and the lock. Flag 0 resumes the game clock here; with kCloseForReturn the caller
// starts the return, and the clock waits for the end of its wipe.
void CloseSaveLoadScreen(int32_t flag) {
    FreeSaveLoadScreen();
    FreeSaveThumbnail();
    ScreenModeFlags& f = g_screenModes;
    f.saveScreenOpen = 0;
    f.loadScreenOpen = 0;
    f.modeLocked = 0;
    if (flag == 0) ResumeGameClock(0);
}

namespace {

ScreenPictureNames SaveLoadPictureNames(int32_t mode) {
    ScreenPictureNames names = mode == 0
        ? ScreenPictureNames{"save.yip", "save.msk", "saveip.msk", kSaveLoadMaxFrames}
        : ScreenPictureNames{"load.yip", "load.msk", "loadip.msk", kSaveLoadMaxFrames};
    // Opened often: its pictures are read once and kept while the game runs.
    names.keep = true;
    return names;
}

}  // namespace

void KeepSaveLoadPicturesAhead() {
    // Both modes use the same names as OpenSaveLoadScreen, so the later opening asks for exactly
    // what was kept.
    KeepScreenPicturesAhead(SaveLoadPictureNames(0));
    KeepScreenPicturesAhead(SaveLoadPictureNames(1));
}

// Opens the screen to save (mode 0) or to load (mode 1) and returns 1, or 0 when it could not be
// opened. freshOpen is 0 when the other mode's button led here; the hover is then kept where
// possible.
int32_t OpenSaveLoadScreen(int32_t mode, int32_t freshOpen) {
    SaveScreenState& s = g_saveScreen;
    // A switch of mode arrives with the other mode still loaded, so its surfaces are given back
    // first.
    if (s.loaded) FreeSaveLoadScreen();
    if (!BeginScreenOpen()) return 0;
    const int32_t hovered = s.cursor.hovered;
    // Even on a switch the hover is dropped from id 24, and from the back button on the title.
    if (freshOpen || hovered == 24 || (hovered == kIdBack && TitleMode())) s.cursor.hovered = 0;
    // Every role of the picture needs its frame.
    if (!LoadScreenPictures(SaveLoadPictureNames(mode), s.pictures) || s.pictures.frameCount < kSaveLoadNeededFrames ||
        !CreateSlotSurface(kSaveTextSlot, kScreenW, kScreenH) || !MakeMaskPlane(kScreenW, kScreenH, s.textPlane)) {
        FreeSaveLoadScreen();
        FailScreenOpen(s.pictures);
        return 0;
    }
    // Has to come before LoadPanels, which looks up the files of the auto and quick page in this
    // list; the same holds for the choice of page below.
    FillAutoQuickSlots(FindNewestSave(0, 1), FindNewestSave(1, 0), s.autoQuickSlots);
    if (s.page < 0 || s.page >= kSaveLoadPages) s.page = 0;
    // Nothing can be saved on the autosave page: the save screen opens on
    // the page of the newest numbered save instead (page 0 without one).
    if (mode == 0 && s.page == kSaveLoadPages - 1) s.page = PageOf(FindNewestScreenSave());
    LoadPanels();
    // The thumbnail for new saves shows the game, so it is captured before this screen is drawn.
    // An unlocked load screen needs it too, because the save screen can be reached from there; one
    // already captured is kept across that switch.
    if ((mode == 0 || !Locked()) && !g_saveThumbnail.captured) {
        RedrawMessageText(1);
        ComposeScreen(1, 1);
        CaptureSaveThumbnail();
        ComposeScreen(0, 1);
        RedrawMessageText(1);
    }
    StopSkipMode();
    s.newest = NewestOrNone();
    // Mode and loaded are set before the draw: it returns at once while loaded is 0, and mode
    // decides the buttons and which panels are grey.
    s.mode = mode;
    s.loaded = 1;
    ScreenModeFlags& f = g_screenModes;
    f.saveLoadLoaded = 1;
    f.saveScreenOpen = mode == 0;
    f.loadScreenOpen = mode == 1;
    f.contentRedraw = 1;
    DrawSaveLoadScreen();
    FinishScreenOpen();
    return 1;
}

void StartSaveLoadScreen() {
    SaveScreenState& s = g_saveScreen;
    if (s.loaded) FreeSaveLoadScreen();
    s.Reset();
    // The newest save decides the page: slot 37 gives page 3, a quick save such as 103 gives page
    // 10, and no save gives page 0.
    s.page = PageOf(NewestOrNone());
}

// Brings an open screen up to date with the save files. It only sets the redraw flags and leaves
// the drawing to a later call.
void ReloadSaveLoadPanels() {
    SaveScreenState& s = g_saveScreen;
    if (!s.loaded) return;
    FillAutoQuickSlots(FindNewestSave(0, 1), FindNewestSave(1, 0), s.autoQuickSlots);
    s.newest = NewestOrNone();
    LoadPanels();
    g_screenModes.contentRedraw = 1;
    g_screenModes.screenRedraw = 1;
}

// Shows another page. When the keys were on a tab, the cursor moves to the tab after the new
// page's own, since the current tab cannot be selected: page 3 puts it on tab 4 in grid row 6, and
// page 10 wraps round to tab 0 in row 2.
void SwitchSaveLoadPage(int32_t page, bool fromKeys) {
    SaveScreenState& s = g_saveScreen;
    s.page = page;
    if (fromKeys && s.cursor.hovered >= kIdFirstTab && s.cursor.hovered < kIdFirstTab + kSaveLoadPages) {
        const int32_t tab = kIdFirstTab + (page + 1) % kSaveLoadPages;
        s.cursor.hovered = tab;
        s.cursor.row = 2 + (tab - kIdFirstTab);
        s.cursor.column = 0;
    }
    LoadPanels();
    g_screenModes.contentRedraw = 1;
    DrawSaveLoadScreen();
    StartTransition(0, 0);
}

// Paints the screen into the back page from back to front: background, panels, tabs and buttons,
// then thumbnails, the new-mark and last the text, so nothing covers the text.
void DrawSaveLoadScreen() {
    SaveScreenState& s = g_saveScreen;
    if (!s.loaded) return;
    const int32_t back = g_transitionState.backPage;
    const int32_t hovered = s.cursor.hovered;
    DrawWholeFrame(back, kFrameBackground);
    // The panels.
    for (int32_t i = 0; i < kSaveLoadPanels; ++i) {
        int32_t sheet = hovered == i + 1 ? kFramePanels + 1 : kFramePanels;
        // Grey wins over hovered, so a panel that takes no save does not light up.
        if (PanelGreyed(i)) sheet = kFramePanelsGrey;
        const ScreenElementRect& f = Frame(sheet);
        // The sheet is laid out like the screen, so one offset serves for source and target: panel
        // 7 is cut at x 336, y 182 and lands that far from the frame's origin.
        const int32_t px = i < 5 ? 0 : 336, py = 91 * (i % 5);
        CopyRect(back, FrameSlot(sheet), Rect{px, py, px + 324, py + 87}, f.x + px, f.y + py);
    }
    // The tabs.
    for (int32_t r = 0; r < kSaveLoadPages; ++r) {
        int32_t sheet = kFrameTabs;
        // The current page's look wins over the hovered one.
        if (r == s.page)
            sheet = kFrameTabs + 2;
        else if (hovered == kIdFirstTab + r)
            sheet = kFrameTabs + 1;
        const ScreenElementRect& f = Frame(sheet);
        CopyRect(back, FrameSlot(sheet), Rect{0, 38 * r, f.width, 38 * r + 28}, f.x, f.y + 38 * r);
    }
    // The buttons: 22-24, the other mode, the shortcut menu, back, title, quit.
    const struct {
        int32_t id;
        int32_t frame;
    } buttons[] = {{22, 1}, {23, 3}, {24, 5}, {kIdSaveMode, kFrameModeButton}, {kIdLoadMode, kFrameModeButton},
                   {kIdShortcut, kFrameShortcut}, {kIdBack, kFrameBack}, {kIdTitle, 19}, {kIdQuit, 21}};
    for (const auto& b : buttons) {
        if (b.id == kIdSaveMode && s.mode == 0) continue;
        if (b.id == kIdLoadMode && s.mode == 1) continue;
        // The hovered picture is the frame after the plain one. The two lines below take it back
        // for buttons that cannot be used on the title.
        int32_t frame = b.frame + (hovered == b.id ? 1 : 0);
        if (b.id == kIdSaveMode && LockedOnTitle()) frame = b.frame;
        if (b.id == kIdBack && TitleMode()) frame = kFrameBackGrey;
        DrawWholeFrame(back, frame);
    }
    // Rendering text is left out when only the hover has changed; the slot and plane from the last
    // time are blended again.
    if (g_screenModes.contentRedraw) {
        DrawText();
        g_screenModes.contentRedraw = 0;
    }
    for (int32_t i = 0; i < kSaveLoadPanels; ++i) {
        int32_t w = 0, h = 0;
        if (!GetSlotSize(kSaveThumbnailSlot + i, &w, &h)) continue;
        // A larger thumbnail is cut to 100 by 75, not scaled.
        CopyRect(back, kSaveThumbnailSlot + i, Rect{0, 0, std::min(w, 100), std::min(h, 75)}, i < 5 ? 129 : 465,
                 106 + 91 * (i % 5));
    }
    if (s.newest > 0 && (s.newest - 1) / 10 == s.page && g_systemPlanes.newMark) {
        // A newest save on page 10 is a quick save, and those are listed newest first from panel
        // 5, so the mark goes there whatever its number. On other pages slot 37 gives panel 6.
        const int32_t p = s.page == 10 ? 5 : (s.newest - 1) % 10;
        const Point at{p < 5 ? 232 : 568, 131 + 91 * (p % 5)};
        const MaskPlane& mark = g_systemPlanes.newMark;
        BlendThroughScaledMask(Size{std::min(44, mark.width), std::min(25, mark.height)}, Point{0, 0}, back,
                               kNewMarkSlot, at, mark.plane, mark.width, mark.height, 256);
    }
    // Only this area of the text layer reaches the screen; text rendered outside it would not be
    // seen.
    BlendSurfaces(Size{779 - 275, 551 - 100}, Point{275, 100}, back, back, kSaveTextSlot, Point{275, 100},
                  Point{275, 100}, 0, s.textPlane.plane, kBlendMask);
}

// Carries out an item for the keys or the mouse. byKeys decides whether a tab moves the key cursor
// along and how a question preselects its answer.
void RunSaveLoadItem(int32_t id, bool byKeys) {
    SaveScreenState& s = g_saveScreen;
    if (id >= kIdFirstPanel && id < kIdFirstTab) {
        RunPanel(id, byKeys);
        return;
    }
    if (id >= kIdFirstTab && id < kIdConfig1) {
        PlayDecideSound();
        SwitchSaveLoadPage(id - kIdFirstTab, byKeys);
        return;
    }
    switch (id) {
    case 22:
    case 23:
    case 24:
        PlayDecideSound();
        CloseSaveLoadScreen(0);
        // Ids 22, 23 and 24 ask for config screens 1, 2 and 3.
        RequestConfigScreen(id - 21, TitleMode() ? 1 : 0);
        return;
    case kIdSaveMode:
    case kIdLoadMode:
        if (Locked()) return;
        PlayDecideSound();
        OpenSaveLoadScreen(id == kIdSaveMode ? 0 : 1, 0);
        return;
    case kIdShortcut:
        PlayDecideSound();
        CloseSaveLoadScreen(0);
        RequestShortcutMenu();
        return;
    case kIdBack:
        if (LockedOnTitle()) return;
        PlayDecideSound();
        CloseSaveLoadScreen(kCloseForReturn);
        ReturnToGame();
        return;
    case kIdTitle:
        PlayDecideSound();
        // When locked on the title, the title is already behind this screen, so it is uncovered
        // without a question.
        if (LockedOnTitle()) {
            CloseSaveLoadScreen(kCloseForReturn);
            ComposeScene(0);
            StartTransition(kScreenWipeKind, kScreenWipeMs);
            // The wipe's end resumes the clock, as after any return.
            g_compositor.ScreenReturning = 1;
            return;
        }
        AskConfirmation(ConfirmedAction::kTitle, QuestionSelection(byKeys), kQuestionTitle);
        return;
    case kIdQuit:
        PlayDecideSound();
        AskConfirmation(ConfirmedAction::kQuit, QuestionSelection(byKeys), kQuestionQuit);
        return;
    default:
        (void)s;
        return;
    }
}

// Takes the keys for as long as the screen is open, also during a transition, so that they do not
// reach what lies behind it.
bool RouteKeysToSaveLoadScreen(const InputActions& in) {
    SaveScreenState& s = g_saveScreen;
    if (!SaveLoadScreenOpen()) return false;
    if (IsTransitionActive()) return true;
    // The hovered id is skipped because panels fill six cells each; otherwise an arrow could stay
    // on the same panel.
    const NavRules rules{SaveLoadCursorAllows, true, false};
    if (!g_inputRouting.MouseLastUsed) {
        constexpr NavMove kMoves[4] = {NavMove::kUp, NavMove::kDown, NavMove::kLeft, NavMove::kRight};
        for (int d = 0; d < 4; ++d) {
            if (!in.arrowLatched[d]) continue;
            // Arrows latched together are carried out one after the other, each starting from the
            // cell the one before reached.
            SetHovered(CursorMove(Grid(), s.cursor, kMoves[d], rules));
        }
    }
    if (in.padPreviousPage) {
        PlayDecideSound();
        // The page keys go round pages 0-9. From the auto and quick page they lead to 9 or 0 but
        // never back to it; that takes its tab.
        SwitchSaveLoadPage(s.page == 0 || s.page == 10 ? 9 : s.page - 1, true);
    }
    if (in.padNextPage) {
        PlayDecideSound();
        SwitchSaveLoadPage(s.page >= 9 ? 0 : s.page + 1, true);
    }
    if (in.decide) {
        if (s.cursor.hovered) RunSaveLoadItem(s.cursor.hovered, true);
    } else if (in.screenCancel) {
        Cancel();
    }
    return true;
}

bool RouteHoverToSaveLoadScreen(int32_t x, int32_t y) {
    // Unlike the keys, hover and left click are reported as not taken during a transition.
    if (!SaveLoadScreenOpen() || IsTransitionActive()) return false;
    SetHovered(HitTestSaveLoadScreen(x, y));
    return true;
}

bool RouteLeftClickToSaveLoadScreen(int32_t x, int32_t y) {
    if (!SaveLoadScreenOpen() || IsTransitionActive()) return false;
    // The item is looked up afresh at the click's position, so a stale hover cannot be carried
    // out.
    const int32_t id = HitTestSaveLoadScreen(x, y);
    if (id) RunSaveLoadItem(id, false);
    return true;
}

bool RouteRightClickToSaveLoadScreen() {
    if (!SaveLoadScreenOpen()) return false;
    // During a transition the click is taken but has no effect.
    if (!IsTransitionActive()) Cancel();
    return true;
}

}  // namespace hs
