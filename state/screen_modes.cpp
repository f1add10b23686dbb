/*
 * Keeps two sets of flags, the screens that are up and the screens asked for, and answers
 * questions about them. The Request functions only write a record; nothing here opens a screen or
 * clears a request. Some queries count a pending request as open, others look at the open flags
 * alone, so callers must pick the one they mean.
 */
#include "state/screen_modes.h"

#include "state/backlog.h"

namespace hs {

ScreenModeFlags g_screenModes;
ScreenRequests g_screenRequests;

void RequestSaveLoadScreen(int32_t mode, int32_t freshOpen) {
    ScreenRequests& r = g_screenRequests;
    r.saveLoad = 1;
    r.saveLoadMode = mode;
    r.saveLoadFresh = freshOpen;
}

void RequestConfigScreen(int32_t page, int32_t byScript) {
    ScreenRequests& r = g_screenRequests;
    r.config = 1;
    r.configPage = page;
    r.configByScript = byScript;
}

void RequestShortcutMenu() { g_screenRequests.shortcut = 1; }

void RequestBacklogScreen(int32_t source) {
    g_screenRequests.backlog = 1;
    g_screenRequests.backlogSource = source;
}

void RequestKeywordEntry(int32_t id, int32_t fromList) {
    ScreenRequests& r = g_screenRequests;
    r.keywordEntry = 1;
    r.keywordId = id;
    r.keywordFromList = fromList;
}

// Tests the request flags only, as their arguments can be 0 in a valid request.
bool AnyScreenRequested() {
    const ScreenRequests& r = g_screenRequests;
    return r.saveLoad || r.config || r.shortcut || r.backlog || r.keywordEntry;
}

bool SaveLoadScreenOpen() { return g_screenModes.saveScreenOpen || g_screenModes.loadScreenOpen; }

bool ConfigOrSaveLoadOpen() {
    return g_screenModes.configOpen || SaveLoadScreenOpen() || g_screenRequests.saveLoad || g_screenRequests.config;
}

bool ShortcutMenuOpen() { return g_screenModes.shortcutOpen || g_screenRequests.shortcut; }

bool KeywordScreenOpen() {
    return g_screenModes.keywordEntryOpen || g_screenModes.keywordListOpen || g_screenRequests.keywordEntry;
}

bool IsBacklogOpen() { return g_backlog.screenOpen || g_screenRequests.backlog; }

// Requests do not count: right after RequestBacklogScreen, IsBacklogOpen is true while this can
// still be false.
bool IsSystemScreenOpen() {
    const ScreenModeFlags& f = g_screenModes;
    return SaveLoadScreenOpen() || f.configOpen || g_backlog.screenOpen || f.systemMenuOpen || f.shortcutOpen ||
           f.keywordEntryOpen || f.keywordListOpen;
}

// Sets the flags without asking which screen is up, as configuration has its own.
void RedrawOpenSystemScreen() {
    ScreenModeFlags& f = g_screenModes;
    f.screenRedraw = 1;
    f.contentRedraw = 1;
    f.configRedraw = 1;
}

}  // namespace hs
