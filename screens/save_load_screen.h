// The save/load screen: eleven pages of ten slot panels (pages 0-9 the
// numbered slots 1-100, page 10 the autosaves and quick saves, newest
// first), in save mode (0) or load mode (1).
#pragma once

#include "state/input_actions.h"
#include "screens/nav_grid.h"
#include "screens/screen_pictures.h"

#include <cstdint>

namespace hs {

inline constexpr int32_t kSaveLoadPages = 11;
inline constexpr int32_t kSaveLoadPanels = 10;
inline constexpr int32_t kSaveLoadMaxFrames = 34;   // the thumbnails' slots follow
inline constexpr int32_t kSaveLoadNeededFrames = 24;
inline constexpr int32_t kSaveThumbnailSlot = 957;  // panel i's thumbnail in 957 + i
inline constexpr int32_t kSaveTextSlot = 967;
inline constexpr size_t kSaveCommentSize = 79;     // 78 bytes and the end

// Button ids of the id mask.
enum SaveLoadId : int32_t {
    kIdFirstPanel = 1,
    kIdFirstTab = 11,
    kIdConfig1 = 22,
    kIdSaveMode = 25,
    kIdLoadMode = 26,
    kIdShortcut = 27,
    kIdBack = 28,
    kIdTitle = 29,
    kIdQuit = 30,
};

struct SaveScreenState {
    int32_t newest = 0;   // the newest save, for the new-mark; taken at open and after each save
    int32_t page = 0;     // kept from one opening to the next
    int32_t mode = 0;
    int32_t loaded = 0;
    NavCursor cursor;     // its hovered id survives a close
    int32_t autoQuickSlots[kSaveLoadPanels + 1] = {};
    char comments[kSaveLoadPanels][kSaveCommentSize] = {};
    // Something other than a save file of its own stands in the panel's
    // slot (a link, a pipe, a folder): drawn greyed, nothing of it read.
    bool unusable[kSaveLoadPanels] = {};
    ScreenPictureSet pictures;
    MaskPlane textPlane;
    // The pictures and the plane must have been freed (FreeSaveLoadScreen).
    void Reset() { *this = SaveScreenState{}; }
};
extern SaveScreenState g_saveScreen;

// The save and load grids.
extern const ScreenNavGrid kSaveNavGrid;
extern const ScreenNavGrid kLoadNavGrid;

// 1 opened, 0 failed (nothing left loaded, no flag set, the clock running).
int32_t OpenSaveLoadScreen(int32_t mode, int32_t freshOpen);
// The save and the load screen's pictures read into what the screens keep.
void KeepSaveLoadPicturesAhead();
// Frees the screen, drops the pending thumbnail and clears the screen's
// flags; flag 0 resumes the game clock, kCloseForReturn leaves it to the
// return wipe.
void CloseSaveLoadScreen(int32_t flag);
void FreeSaveLoadScreen();
// At the game's start: the record cleared, its page the newest save's.
void StartSaveLoadScreen();
// The save files changed under the open screen (an autosave was written):
// page 10's list, the panels and the new-mark are read from the disk again
// and drawn on the next frame. Nothing while the screen is not up.
void ReloadSaveLoadPanels();
void SwitchSaveLoadPage(int32_t page, bool fromKeys);
void DrawSaveLoadScreen();
// The id under (x, y), 0 when none or when the item is disabled.
int32_t HitTestSaveLoadScreen(int32_t x, int32_t y);
// Whether the key cursor may stop on `id`.
bool SaveLoadCursorAllows(int32_t id);
// Page 10's slot numbers: autosaves [1..5], quick saves [6..10].
void FillAutoQuickSlots(int32_t newestAutosave, int32_t newestQuickSave, int32_t (&slots)[kSaveLoadPanels + 1]);
// The comment lines of a panel: 26 bytes at most, a lead byte never split
// from its trail byte, a backslash-n ending the line.
std::vector<std::string> SplitSaveComment(const char* comment);

// The screen's share of the routing; true when it took the input.
bool RouteKeysToSaveLoadScreen(const InputActions& in);
bool RouteHoverToSaveLoadScreen(int32_t x, int32_t y);
bool RouteLeftClickToSaveLoadScreen(int32_t x, int32_t y);
bool RouteRightClickToSaveLoadScreen();
// Saves the game into slot `number` and shows the new save on its panel
// (the confirmed overwrite comes here too).
void SaveFromSaveScreen(int32_t number);
// Carries out item `id` as a key (Decide) or the mouse chose it.
void RunSaveLoadItem(int32_t id, bool byKeys);

}  // namespace hs
