/*
 * Runs the two keyword screens, the list of words under its tabs and the entry that shows one
 * word's pages. Each has a record with the hovered id and key cursor, a picture set, and a text
 * layer made of a slot surface and a mask plane. The routing functions turn keys, mouse and wheel
 * into a hovered id, and the Run functions carry that id out by moving within the screen, changing
 * to the other one, going back to the game or asking a question. Changes just raise the shared
 * redraw flags, and the draw functions paint the back page and lower them. Going from one screen
 * to the other closes the first before opening the second, and the list's tab and top row outlast
 * that.
 */
#include "screens/keyword_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/blend.h"
#include "platform/cursor.h"
#include "platform/screen_sounds.h"
#include "platform/surface_slots.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/screen_pictures.h"
#include "script/confirm_dialog.h"
#include "script/game.h"
#include "state/keyword_screens.h"
#include "state/keyword_states.h"
#include "state/screen_modes.h"
#include "state/system_planes.h"
#include "text/keyword_dictionary.h"
#include "text/keyword_links.h"
#include "text/message_text_draw.h"
#include "text/text_render.h"

namespace hs {

// Rows 0-11 of columns 0-2: the tabs down the left, the rows in the middle,
// the scroll buttons at the top and bottom of the right, and back, title
// and quit along the bottom.
const ScreenNavGrid kKeywordListGrid = {
    6, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    7, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    8, 18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    9, 19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    10, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    11, 21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    12, 22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    13, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    14, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    15, 25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 26, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// Row 0 the page buttons, row 1 list, back, title and quit.
const ScreenNavGrid kKeywordEntryGrid = {
    5, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    4, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

namespace {

// List frames: 0 background; 1-3 back, title, quit and 4-6 hovered; 7/8
// scroll up and down and 9/10 hovered; 11 + r row r's highlight; 22 + t tab
// t's highlight; 32 + t the current tab.
// Both kept between openings, as every screen's.
constexpr ScreenPictureNames kListPictures{.picture = "key_w.yip",
                                           .mask = "key_w.msk",
                                           .idMask = "key_wi.msk",
                                           .maxFrames = kKeywordListMaxFrames,
                                           .keep = true};
// Entry frames: 0 background; 1-4 back, title, quit, list and 5-8 hovered;
// 9/10 previous and next page and 11/12 hovered.
constexpr ScreenPictureNames kEntryPictures{.picture = "key_d.yip",
                                            .mask = "key_d.msk",
                                            .idMask = "key_di.msk",
                                            .maxFrames = kKeywordEntryMaxFrames,
                                            .keep = true};

constexpr int32_t kNewMarkSlot = 2027;
constexpr int32_t kTextColor = 15;
// Text is laid out in cells of this width, which the page counter relies on to end at a fixed x.
constexpr int32_t kCellWidth = 12;
constexpr int32_t kCellHeight = 24;
constexpr int32_t kRowX = 140;
constexpr int32_t kRowY = 48;
// Row r starts at y 48 + 42 * r, so row 2 is at 132. The words and their marks both use this and
// stay level.
constexpr int32_t kRowStep = 42;
constexpr int32_t kPageX = 52;
constexpr int32_t kPageY = 138;
constexpr int32_t kPageLineStep = 30;
// The last y at which a line may start. Lines from 138 in steps of 30 reach 438 as the eleventh;
// the next, at 468, is left out.
constexpr int32_t kPageLastY = 467;

ScreenPictureSet g_listPictures;
ScreenPictureSet g_entryPictures;
MaskPlane g_listPlane;
MaskPlane g_entryPlane;
// The page the entry shows, read from the dictionary with each page shown.
KeywordEntryPage g_page;

// Null without a dictionary, so what reads the words has to test it first.
const TipsData* Tips() { return g_tipsData; }

// Reads the tab from the list's record, so the category must be set and in range before this is
// called.
int32_t CategoryCount() {
    return Tips() ? KeywordTabCount(*Tips(), g_keywordList.category) : 0;
}

// screenRedraw lets the open screen paint at all; contentRedraw also has its text laid out again.
// A change of hover raises just the first, which keeps the finished text layer.
void Redraw() {
    g_screenModes.screenRedraw = 1;
    g_screenModes.contentRedraw = 1;
}

// Leaves the open flag and the record alone; clearing the flag is CloseKeywordList's part.
void FreeList() {
    FreeScreenPictures(g_listPictures);
    FreeSlotSurface(kKeywordListTextSlot);
    g_listPlane = MaskPlane();
}

void FreeEntry() {
    FreeScreenPictures(g_entryPictures);
    FreeSlotSurface(kKeywordEntryTextSlot);
    g_entryPlane = MaskPlane();
}

// The key cursor of a screen's record over its grid: to the first cell, or
// one move; the new hovered id.
template <typename ScreenState>
int32_t WalkGrid(ScreenState& s, const ScreenNavGrid& grid, bool (*allows)(int32_t), const NavMove* move) {
    NavCursor c{s.cursorRow, s.cursorColumn, s.hovered};
    const NavRules rules{allows};
    const int32_t id = move ? CursorMove(grid, c, *move, rules) : CursorFirst(grid, c, rules);
    // Row and column are stored but the hovered id is not: SetHovered has to see the old id to
    // know whether to redraw and sound.
    s.cursorRow = c.row;
    s.cursorColumn = c.column;
    return id;
}

// The plane holds one byte for each pixel; an empty plane is passed over.
void ClearPlane(const MaskPlane& plane) {
    if (plane) std::memset(plane.plane, 0, size_t(plane.width) * size_t(plane.height));
}

// Loads a screen's pictures and its text layer between the open's first and
// last steps; false when anything failed (all of it freed again).
bool LoadScreen(const ScreenPictureNames& names, ScreenPictureSet& set, int32_t textSlot, MaskPlane& plane) {
    // The steps stop at the first failure, so the cleanup below may run with the surface or the
    // plane not yet made.
    if (LoadScreenPictures(names, set) && CreateSlotSurface(textSlot, 800, 600) && MakeMaskPlane(800, 600, plane))
        return true;
    FreeSlotSurface(textSlot);
    plane = MaskPlane();
    FailScreenOpen(set);
    return false;
}

void AskQuestion(ConfirmedAction action, int32_t type) {
    // Nothing lit, keys or mouse alike: the pointer glides onto "yes".
    StartCursorGlide(338, 343, 250);
    // The screen stays open under the question, since the player may still refuse.
    AskConfirmation(action, -1, type);
}

void SetHovered(int32_t& hovered, int32_t id) {
    // Hover is set again with each routed mouse position, so an unchanged id must cause neither a
    // redraw nor a sound. Leaving a button for empty ground redraws silently.
    if (id == hovered) return;
    hovered = id;
    g_screenModes.screenRedraw = 1;
    if (id != 0) PlayCursorSound();
}

// This frame's cursor move by the arrows (Page Up and Down as Left and
// Right); false when there is none.
bool KeyMove(const InputActions& in, NavMove& move) {
    // In the order of arrowLatched. The first one found wins, so up and left together move up, and
    // an arrow goes before Page Up and Page Down.
    constexpr NavMove kMoves[4] = {NavMove::kUp, NavMove::kDown, NavMove::kLeft, NavMove::kRight};
    for (int d = 0; d < 4; ++d) {
        if (!in.arrowLatched[d]) continue;
        move = kMoves[d];
        return true;
    }
    if (in.pageUp) {
        move = NavMove::kLeft;
        return true;
    }
    if (in.pageDown) {
        move = NavMove::kRight;
        return true;
    }
    return false;
}

// Takes the new top row as given: the callers keep it between 0 and the last word.
void ListScroll(int32_t first) {
    if (first == g_keywordList.firstRow) return;
    g_keywordList.firstRow = first;
    Redraw();
}

void BackToGameFromList() {
    // The screen is closed before the message is drawn again and the game picture wiped in.
    CloseKeywordList();
    RedrawMessageText(0);
    ReturnToGame();
}

void BackToGameFromEntry() {
    CloseKeywordEntry();
    RedrawMessageText(0);
    ReturnToGame();
}

void EntryToList() {
    const KeywordEntryState& e = g_keywordEntry;
    const int32_t category = e.category;
    // An entry reached from the list goes back to the row the list was scrolled to. One reached by
    // a link goes to a list that starts at its own word, because the old scroll position says
    // nothing about it.
    const int32_t first = e.fromList ? g_keywordList.firstRow : e.index;
    CloseKeywordEntry();
    OpenKeywordList(category, first);
}

// The pieces of the open entry's text layer: the name, the page counter and
// the page's lines with their colours and links.
void DrawEntryText() {
    // Plane and surface are cleared together: the layer is put on the page through the plane, so
    // marks left in it would let the previous page's letters show.
    ClearPlane(g_entryPlane);
    FillSlot(kKeywordEntryTextSlot, 0);
    uint8_t* plane = g_entryPlane.plane;
    const char* face = MessageFaceName(0);
    RenderTextString(kKeywordEntryTextSlot, kTextColor, 82, 50, kCellWidth, kCellHeight, face, g_page.title, plane,
                     nullptr);
    // Two numbers of up to 11 characters, the slash and the closing zero fit exactly. The text is
    // set to end at x 700: "3/12" has 4 cells, 48 pixels, and starts at 652.
    char counter[24];
    const int len = std::snprintf(counter, sizeof counter, "%d/%d", g_keywordEntry.page + 1, g_keywordEntry.pageCount);
    if (len > 0)
        RenderTextString(kKeywordEntryTextSlot, kTextColor, 700 - kCellWidth * len, 50, kCellWidth, kCellHeight, face,
                         std::string_view(counter, size_t(len)), plane, nullptr);
    // Drops the links of the page shown before, or clicks would still find them under the new
    // text.
    ClearLinkHotspots();
    const KeywordPageText& body = g_page.body;
    const std::string_view text = body.text;
    for (int32_t k = 0;; ++k) {
        const int32_t y = kPageY + kPageLineStep * k;
        int32_t start = 0, end = 0;
        if (y > kPageLastY || !GetWrappedLine(text, k, &start, &end)) break;
        // An empty line draws nothing but still uses up its place, so blank lines in the entry
        // keep their height.
        if (end <= start) continue;
        // Links and colours run parallel to the text, one element for each byte, so all three must
        // be moved on by the same start.
        DrawTextWithLinks(text.substr(size_t(start), size_t(end - start)), body.links.data() + start,
                          kKeywordEntryTextSlot, kPageX, y, kTextColor, kCellWidth, kCellHeight, plane,
                          body.colors.data() + start, 0);
    }
    // Lowered once the layer is complete, so a redraw for hover alone puts the same layer on the
    // page again.
    g_screenModes.contentRedraw = 0;
}

void DrawListText() {
    ClearPlane(g_listPlane);
    FillSlot(kKeywordListTextSlot, 0);
    const KeywordListState& l = g_keywordList;
    for (int32_t r = 0; r < kKeywordListRows && Tips(); ++r) {
        const std::string row = KeywordListRowText(*Tips(), l.category, l.firstRow + r);
        // Rows past the tab's last word come back empty and are left blank.
        if (row.empty()) continue;
        RenderTextString(kKeywordListTextSlot, kTextColor, kRowX, kRowY + kRowStep * r, kCellWidth, kCellHeight,
                         MessageFaceName(0), row, g_listPlane.plane, nullptr);
    }
    g_screenModes.contentRedraw = 0;
}

void DrawNewMarks() {
    const MaskPlane& mark = g_systemPlanes.newMark;
    if (!mark || !Tips()) return;
    const KeywordListState& l = g_keywordList;
    for (int32_t r = 0; r < kKeywordListRows; ++r) {
        const int32_t keyword = KeywordAt(*Tips(), l.category, l.firstRow + r);
        // Past the last word there is no keyword, and no later row can have one either.
        if (keyword < 0) break;
        // The mark is for words met but not yet read; opening an entry makes its word read, so its
        // mark is gone when the list is next drawn.
        if (GetKeywordState(keyword) != kKeywordMet) continue;
        // The mark's piece from row 18 of the picture, kept within its mask.
        const int32_t w = std::min(18, mark.width), h = std::min(15, mark.height - 18);
        if (w <= 0 || h <= 0) return;
        // Goes straight onto the back page and not into the text layer, so it has to be drawn
        // again with each repaint of the list.
        BlendThroughScaledMask(Size{w, h}, Point{0, 18}, g_transitionState.backPage, kNewMarkSlot,
                               Point{108, kRowY + kRowStep * r}, mark.plane, mark.width, mark.height, 256);
    }
}

}  // namespace

// ---- The list ------------------------------------------------------------------

bool IsKeywordListButtonEnabled(int32_t id) {
    const KeywordListState& l = g_keywordList;
    const int32_t count = CategoryCount();
    if (id == kListScrollUp) return l.firstRow > 0;
    // "Not on the last word": an empty tab has none to scroll to either.
    if (id == kListScrollDown) return l.firstRow + 1 < count;
    // The tab already shown is refused.
    if (id >= kListFirstTab && id < kListFirstRow) return id - kListFirstTab != l.category;
    // With the top row at 5 and 8 words, the first three rows (words 5, 6 and 7) can be chosen and
    // the fourth is refused.
    if (id >= kListFirstRow && id < kListFirstRow + kKeywordListRows) return l.firstRow + id - kListFirstRow < count;
    return id >= kListBack && id <= kListQuit;
}

int32_t HitTestKeywordList(int32_t x, int32_t y) {
    const int32_t id = HitTestIdMask(g_listPictures, x, y);
    // A refused button reads as 0, so it neither lights nor sounds under the mouse.
    return IsKeywordListButtonEnabled(id) ? id : 0;
}

// The enabled test goes along as the cursor's rule, so the keys and the mouse accept the same
// buttons.
int32_t KeywordListCursorFirst() { return WalkGrid(g_keywordList, kKeywordListGrid, IsKeywordListButtonEnabled, nullptr); }

int32_t KeywordListCursorMove(NavMove move) { return WalkGrid(g_keywordList, kKeywordListGrid, IsKeywordListButtonEnabled, &move); }

namespace {

// An open that failed: when another screen left for this one (the game
// clock stands), the game comes back with its wipe.
int32_t OpenFailed(bool fromScreen) {
    if (fromScreen) {
        RedrawMessageText(0);
        ReturnToGame();
    }
    return 0;
}

}  // namespace

int32_t OpenKeywordList(int32_t category, int32_t firstRow) {
    // Noted before the steps below run, so that a failure at any of them still knows whether
    // another screen was left for this one.
    const bool fromScreen = g_compositor.paused != 0;
    if (!Tips()) return OpenFailed(fromScreen);
    if (g_screenModes.keywordListOpen) CloseKeywordList();
    KeywordListState& l = g_keywordList;
    // The tab is brought into range first because CategoryCount reads it on the next line. With 8
    // words a first row of 12 becomes 7; an empty tab gives 0.
    l.category = std::clamp(category, 0, kTipsTabCount - 1);
    l.firstRow = std::clamp(firstRow, 0, std::max(0, CategoryCount() - 1));
    l.hovered = 0;
    if (!BeginScreenOpen() || !LoadScreen(kListPictures, g_listPictures, kKeywordListTextSlot, g_listPlane))
        return OpenFailed(fromScreen);
    // The flag and the redraw request must both be set before the drawing call, which does nothing
    // without them. The finished page is then there for FinishScreenOpen.
    g_screenModes.keywordListOpen = 1;
    Redraw();
    DrawKeywordList();
    FinishScreenOpen();
    return 1;
}

// The tab and the top row stay in the record, which is where EntryToList finds the scroll position
// again.
void CloseKeywordList() {
    FreeList();
    g_screenModes.keywordListOpen = 0;
}

bool DrawKeywordList() {
    if (!g_screenModes.keywordListOpen || !g_screenModes.screenRedraw) return false;
    const KeywordListState& l = g_keywordList;
    // Later frames cover earlier ones: the background goes first, then buttons and highlights, the
    // current tab, the new marks, and the text on top.
    DrawScreenFrame(g_listPictures, 0);
    // Relies on the ids 1 to 3 being the frame numbers as well, with the hovered pictures three
    // further on: hovering back draws frame 4 in place of 1.
    for (int32_t id = kListBack; id <= kListQuit; ++id) DrawScreenFrame(g_listPictures, l.hovered == id ? id + 3 : id);
    DrawScreenFrame(g_listPictures, l.hovered == kListScrollUp ? 9 : 7);
    DrawScreenFrame(g_listPictures, l.hovered == kListScrollDown ? 10 : 8);
    if (l.hovered >= kListFirstRow && l.hovered < kListFirstRow + kKeywordListRows)
        DrawScreenFrame(g_listPictures, 11 + l.hovered - kListFirstRow);
    else if (l.hovered >= kListFirstTab && l.hovered < kListFirstRow)
        DrawScreenFrame(g_listPictures, 22 + l.hovered - kListFirstTab);
    DrawScreenFrame(g_listPictures, 32 + l.category);
    DrawNewMarks();
    // The layer is laid out only when the content changed, but it is put on the page each time, as
    // the background has just covered it.
    if (g_screenModes.contentRedraw) DrawListText();
    PutTextLayerOnPage(kKeywordListTextSlot, g_listPlane);
    g_screenModes.screenRedraw = 0;
    return true;
}

void RunKeywordListItem(int32_t id) {
    KeywordListState& l = g_keywordList;
    // Checked again because the hovered id can be out of date: after scrolling to the last word
    // the scroll button is still hovered but no longer allowed.
    if (id <= 0 || !IsKeywordListButtonEnabled(id)) return;
    PlayDecideSound();
    // The ranges are tested from the highest down, so rows must come before tabs and tabs before
    // the single buttons.
    if (id >= kListFirstRow) {
        const int32_t keyword = Tips() ? KeywordAt(*Tips(), l.category, l.firstRow + id - kListFirstRow) : -1;
        // A word not met yet opens nothing, though the decide sound has been played by then.
        if (GetKeywordState(keyword) == kKeywordUnknown) return;
        CloseKeywordList();
        OpenKeywordEntry(keyword, 1);
        return;
    }
    if (id >= kListFirstTab) {
        l.category = id - kListFirstTab;
        // Another tab has its own number of words, so the old scroll position could lie past its
        // end.
        l.firstRow = 0;
        Redraw();
        return;
    }
    switch (id) {
    case kListBack: BackToGameFromList(); return;
    case kListTitle: AskQuestion(ConfirmedAction::kTitle, kQuestionTitle); return;
    case kListQuit: AskQuestion(ConfirmedAction::kQuit, kQuestionQuit); return;
    case kListScrollUp: ListScroll(l.firstRow - 1); return;
    case kListScrollDown: ListScroll(l.firstRow + 1); return;
    default: return;
    }
}

// ---- The entry -----------------------------------------------------------------

bool IsKeywordEntryButtonEnabled(int32_t id) {
    const KeywordEntryState& e = g_keywordEntry;
    if (id == kEntryPreviousPage) return e.page > 0;
    if (id == kEntryNextPage) return e.page + 1 < e.pageCount;
    return id >= kEntryBack && id <= kEntryList;
}

int32_t HitTestKeywordEntry(int32_t x, int32_t y) {
    const int32_t id = HitTestIdMask(g_entryPictures, x, y);
    return IsKeywordEntryButtonEnabled(id) ? id : 0;
}

int32_t KeywordEntryCursorFirst() { return WalkGrid(g_keywordEntry, kKeywordEntryGrid, IsKeywordEntryButtonEnabled, nullptr); }

int32_t KeywordEntryCursorMove(NavMove move) { return WalkGrid(g_keywordEntry, kKeywordEntryGrid, IsKeywordEntryButtonEnabled, &move); }

namespace {

// The page into the entry's record (the keyword becomes read, the keywords
// its links name met); false when the dictionary does not hold it.
bool TakePage(int32_t keyword, int32_t page) {
    KeywordEntryPage p;
    // Loaded into a local first, so a failure leaves the page and the record as they were.
    if (!Tips() || !LoadKeywordEntryPage(*Tips(), keyword, page, &p)) return false;
    g_page = std::move(p);
    KeywordEntryState& e = g_keywordEntry;
    e.keyword = g_page.keyword;
    // The page number is taken from what was loaded, not from the request, so the counter and the
    // page buttons follow the page really held.
    e.page = g_page.page;
    e.pageCount = g_page.pageCount;
    e.category = g_page.tab;
    e.index = g_page.index;
    // No button stays lit on the new page: the mouse finds its button at the next hover, and the
    // arrow keys begin again at the first cell.
    e.hovered = 0;
    return true;
}

}  // namespace

bool ShowKeywordEntryPage(int32_t keyword, int32_t page) {
    // For an entry that is already open: it changes the page without a wipe and loads no pictures.
    // On failure the old page stays and no redraw is asked for.
    if (!TakePage(keyword, page)) return false;
    Redraw();
    return true;
}

int32_t OpenKeywordEntry(int32_t keyword, int32_t fromList) {
    // A link to a keyword the dictionary does not hold opens nothing.
    const bool fromScreen = g_compositor.paused != 0;
    if (!TakePage(keyword, 0)) return OpenFailed(fromScreen);
    // Set here because TakePage leaves it alone; EntryToList decides by it where the list starts.
    g_keywordEntry.fromList = fromList ? 1 : 0;
    if (g_screenModes.keywordEntryOpen) {
        // CloseKeywordEntry is not used for this, as it would also empty the page TakePage has
        // just read.
        FreeEntry();
        g_screenModes.keywordEntryOpen = 0;
    }
    if (!BeginScreenOpen() || !LoadScreen(kEntryPictures, g_entryPictures, kKeywordEntryTextSlot, g_entryPlane))
        return OpenFailed(fromScreen);
    g_screenModes.keywordEntryOpen = 1;
    Redraw();
    DrawKeywordEntry();
    FinishScreenOpen();
    return 1;
}

void KeepKeywordPicturesAhead() {
    KeepScreenPicturesAhead(kListPictures);
    KeepScreenPicturesAhead(kEntryPictures);
}

// Releases the pictures and text layers only; the open flags and the records are not touched.
void FreeKeywordScreens() {
    FreeList();
    FreeEntry();
}

void CloseKeywordEntry() {
    // The links belong to the text being freed and must not answer a click afterwards.
    ClearLinkHotspots();
    FreeEntry();
    g_page = KeywordEntryPage();
    g_screenModes.keywordEntryOpen = 0;
}

bool DrawKeywordEntry() {
    if (!g_screenModes.keywordEntryOpen || !g_screenModes.screenRedraw) return false;
    const KeywordEntryState& e = g_keywordEntry;
    DrawScreenFrame(g_entryPictures, 0);
    // Ids 1 to 4 are frame numbers too, with the hovered pictures four further on: the list button
    // is frame 4, or 8 when hovered.
    for (int32_t id = kEntryBack; id <= kEntryList; ++id)
        DrawScreenFrame(g_entryPictures, e.hovered == id ? id + 4 : id);
    DrawScreenFrame(g_entryPictures, e.hovered == kEntryPreviousPage ? 11 : 9);
    DrawScreenFrame(g_entryPictures, e.hovered == kEntryNextPage ? 12 : 10);
    if (g_screenModes.contentRedraw) DrawEntryText();
    PutTextLayerOnPage(kKeywordEntryTextSlot, g_entryPlane);
    g_screenModes.screenRedraw = 0;
    return true;
}

void RunKeywordEntryItem(int32_t id) {
    KeywordEntryState& e = g_keywordEntry;
    // Also keeps the page turns in range: the previous page needs a page above 0 and the next page
    // one below the last.
    if (id <= 0 || !IsKeywordEntryButtonEnabled(id)) return;
    PlayDecideSound();
    switch (id) {
    case kEntryBack: BackToGameFromEntry(); return;
    case kEntryTitle: AskQuestion(ConfirmedAction::kTitle, kQuestionTitle); return;
    case kEntryQuit: AskQuestion(ConfirmedAction::kQuit, kQuestionQuit); return;
    case kEntryList: EntryToList(); return;
    case kEntryPreviousPage: ShowKeywordEntryPage(e.keyword, e.page - 1); return;
    case kEntryNextPage: ShowKeywordEntryPage(e.keyword, e.page + 1); return;
    default: return;
    }
}

// ---- Routing -------------------------------------------------------------------

bool RouteKeysToKeywordScreens(const InputActions& in) {
    const bool entry = g_screenModes.keywordEntryOpen != 0;
    if (!entry && !g_screenModes.keywordListOpen) return false;
    // During a wipe the keys are swallowed: true tells the caller that they were taken, though
    // nothing was done.
    if (IsTransitionActive()) return true;
    // The arrows move the cursor here even while the mouse was used last.
    NavMove move;
    if (KeyMove(in, move)) {
        if (entry) {
            KeywordEntryState& e = g_keywordEntry;
            // With nothing lit, the first arrow press lights the first cell and does not move from
            // a place the player cannot see.
            SetHovered(e.hovered, e.hovered ? KeywordEntryCursorMove(move) : KeywordEntryCursorFirst());
        } else {
            KeywordListState& l = g_keywordList;
            SetHovered(l.hovered, l.hovered ? KeywordListCursorMove(move) : KeywordListCursorFirst());
        }
    }
    // Comes after the move, so an arrow and decide in the same frame act on the newly lit button.
    // Decide goes before cancel when both are pressed.
    if (in.decide) {
        if (entry)
            RunKeywordEntryItem(g_keywordEntry.hovered);
        else
            RunKeywordListItem(g_keywordList.hovered);
    } else if (in.screenCancel) {
        // From an entry, cancel goes to the list even when the entry was opened by a link; a
        // second cancel then leaves for the game.
        PlayCancelSound();
        if (entry)
            EntryToList();
        else
            BackToGameFromList();
    }
    return true;
}

bool RouteHoverToKeywordScreens(int32_t x, int32_t y, int32_t wheel) {
    // Also while the opening wipe runs.
    if (g_screenModes.keywordEntryOpen) {
        SetHovered(g_keywordEntry.hovered, HitTestKeywordEntry(x, y));
        return true;
    }
    if (!g_screenModes.keywordListOpen) return false;
    KeywordListState& l = g_keywordList;
    SetHovered(l.hovered, HitTestKeywordList(x, y));
    // One row per turn of the wheel.
    if (wheel > 0 && l.firstRow > 0) ListScroll(l.firstRow - 1);
    // The same limit as the scroll button's: the last word can come up to the top row but no
    // further.
    if (wheel < 0 && l.firstRow < CategoryCount() - 1) ListScroll(l.firstRow + 1);
    return true;
}

bool RouteLeftClickToKeywordScreens(int32_t x, int32_t y) {
    if (g_screenModes.keywordEntryOpen) {
        if (IsTransitionActive()) return true;
        // Links are tried before the buttons, and a hit ends the click even when the page could
        // not be shown.
        const int32_t link = HitTestKeywordLinks(Point{x, y});
        if (link >= 0) {
            // After a link the list's scroll position no longer belongs to the word shown, so the
            // way back starts at the new word.
            if (ShowKeywordEntryPage(link, 0)) g_keywordEntry.fromList = 0;
            return true;
        }
        // Acts on the id last hovered and not on the click's position, so the hover must have been
        // routed before the click.
        RunKeywordEntryItem(g_keywordEntry.hovered);
        return true;
    }
    if (!g_screenModes.keywordListOpen) return false;
    // The click counts as taken even while a wipe keeps it from doing anything.
    if (!IsTransitionActive()) RunKeywordListItem(g_keywordList.hovered);
    return true;
}

bool RouteRightClickToKeywordScreens() {
    // Also while a wipe runs, and without a sound.
    if (g_screenModes.keywordEntryOpen) {
        // One step back at a time, as with the cancel key: from the entry to the list, from the
        // list to the game.
        EntryToList();
        return true;
    }
    if (!g_screenModes.keywordListOpen) return false;
    BackToGameFromList();
    return true;
}

}  // namespace hs
