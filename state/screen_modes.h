// Which system screen is up, and what the lower layers ask of the screens.
// The screens themselves live above the script; the script, the scene and
// the routing below them only read these records (a busy gate, "is a screen
// over the game") or write a request that the screens carry out at fixed
// moments of the frame.
#pragma once

#include <cstdint>

namespace hs {

// One word per screen; 0 off. Exactly one screen is up at a time, save that
// a screen stays up under the confirmation question it opened. The
// backlog's own flag is the first word of the backlog ring.
struct ScreenModeFlags {
    int32_t saveLoadLoaded = 0;   // the save/load screen's pictures are loaded
    int32_t saveScreenOpen = 0;
    int32_t loadScreenOpen = 0;
    // The save/load screen may not switch to its other mode (opened by the
    // script, or from the title screen).
    int32_t modeLocked = 0;
    int32_t screenRedraw = 0;     // the open screen (not configuration) is drawn again next frame
    int32_t contentRedraw = 0;    // its text layer is rebuilt on that draw
    int32_t configOpen = 0;
    int32_t configRedraw = 0;
    int32_t keywordEntryOpen = 0;
    int32_t keywordListOpen = 0;
    int32_t shortcutOpen = 0;
    int32_t systemMenuOpen = 0;   // nothing opens the system menu
    void Reset() { *this = ScreenModeFlags{}; }
};
extern ScreenModeFlags g_screenModes;

// A screen asked for by a key, a window button or a script instruction,
// opened by the screens before the frame goes on. A later request of the
// same screen replaces the earlier one's arguments.
struct ScreenRequests {
    int32_t saveLoad = 0;          // open the save (mode 0) or load (1) screen
    int32_t saveLoadMode = 0;
    int32_t saveLoadFresh = 0;     // opened afresh: the hovered item is forgotten
    int32_t config = 0;            // open the configuration screen
    int32_t configPage = 0;        // 0: the page the player left
    int32_t configByScript = 0;
    int32_t shortcut = 0;          // open the shortcut menu
    int32_t backlog = 0;           // open the backlog screen on a source
    int32_t backlogSource = 0;
    int32_t keywordEntry = 0;      // open a keyword's entry
    int32_t keywordId = 0;
    int32_t keywordFromList = 0;
    void Reset() { *this = ScreenRequests{}; }
};
extern ScreenRequests g_screenRequests;

void RequestSaveLoadScreen(int32_t mode, int32_t freshOpen);
void RequestConfigScreen(int32_t page = 0, int32_t byScript = 0);
void RequestShortcutMenu();
void RequestBacklogScreen(int32_t source);
void RequestKeywordEntry(int32_t id, int32_t fromList);
bool AnyScreenRequested();

// The busy gates: the screen is up or asked for.
bool ConfigOrSaveLoadOpen();
bool SaveLoadScreenOpen();
bool ShortcutMenuOpen();
bool KeywordScreenOpen();
bool IsBacklogOpen();
// Any system screen stands over the game (the flags the frame driver's
// screen branch tests, less the confirmation question and the return wipe).
bool IsSystemScreenOpen();
// The open screen is drawn again whole on its next frame (after the display
// device came back, or a setting changed under it).
void RedrawOpenSystemScreen();

}  // namespace hs
