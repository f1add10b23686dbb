/*
 * Shows past messages as pages of text lines over a background picture with four scroll buttons.
 * The Route functions turn keys, hover, wheel and clicks into changes of g_backlogView, mostly
 * through HandleBacklogInput, and DrawBacklogScreen later paints that state onto the back page.
 * Two flags in g_screenModes join the halves: screenRedraw asks for a new frame, contentRedraw for
 * the text layer to be rendered again too. Opening builds the line list once and draws before the
 * transition is finished; every way out frees the list, so a line pointer must not be kept past
 * it.
 */
#include "screens/backlog_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/archive.h"
#include "platform/blend.h"
#include "platform/screen_sounds.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/surface_slots.h"
#include "scene/transition.h"
#include "screens/screen_pictures.h"
#include "script/sound_channels.h"
#include "script/voice_replay.h"
#include "state/backlog.h"
#include "state/backlog_view.h"
#include "state/input_routing.h"
#include "state/novel_page.h"
#include "state/screen_modes.h"
#include "text/backlog_lines.h"
#include "text/keyword_links.h"
#include "text/message_text_draw.h"
#include "text/text_render.h"

namespace hs {

namespace {

// Frames: 0 background, 1-4 the buttons, 5-8 hovered, 9/10 page and line up
// at the top, 11/12 line and page down at the bottom.
// Kept between openings, as every screen's.
constexpr ScreenPictureNames kPictures{
    .picture = "blog.yip", .mask = "blog.msk", .idMask = "blogip.msk", .maxFrames = 16, .keep = true};
// Ruby sits 8 pixels above its text line and both advance by the same step, so the last of the 16
// lines starts at 38 + 33 * 15 = 533, inside the 600 pixel high slot.
constexpr int32_t kFirstTextY = 38;
constexpr int32_t kFirstRubyY = 30;
constexpr int32_t kLineStep = 33;

ScreenPictureSet g_pictures;
MaskPlane g_textPlane;
MaskPlane g_hoverMask;

// The highest value `first` may take: 24 for 40 lines, 0 for 10 lines, so a list shorter than a
// page cannot scroll.
int32_t LastFirst() { return std::max(0, BacklogLineCount() - kBacklogPageLines); }

// Needed when the shown lines change. A mere change of hover under the mouse sets screenRedraw
// alone, since the text layer does not depend on it.
void Redraw() {
    g_screenModes.screenRedraw = 1;
    g_screenModes.contentRedraw = 1;
}

void DrawFrame(int32_t k) { DrawScreenFrame(g_pictures, k); }

// The range check has to stand before the array access, as a line's entry index may lie outside
// the ring. Choices are refused, so they get neither ruby nor voice.
bool LineOfMessage(const BacklogLine& l) {
    return l.entry >= 0 && l.entry < kBacklogEntryCount && !g_backlog.entries[l.entry].isChoice;
}

bool Voiced(const BacklogLine& l) { return LineOfMessage(l) && g_backlog.entries[l.entry].hasVoiceA; }

// Row k of the page, or null outside the page or the list. Callers pass hovered -
// kBacklogFirstLine unchecked: a hovered button 2 gives row -3 and so null. The pointer dies with
// the line list.
const BacklogLine* ShownLine(int32_t k) {
    const int32_t i = g_backlogView.first + k;
    if (k < 0 || k >= kBacklogPageLines || i < 0 || i >= BacklogLineCount()) return nullptr;
    return &g_backlogView.lines[size_t(i)];
}

// Hotspots, plane and slot are emptied together, so nothing of the page shown before stays visible
// or clickable.
void DrawText() {
    ClearLinkHotspots();
    uint8_t* plane = g_textPlane.plane;
    if (plane) std::memset(plane, 0, size_t(g_textPlane.width) * size_t(g_textPlane.height));
    FillSlot(kBacklogTextSlot, 0);
    for (int32_t k = 0; k < kBacklogPageLines; ++k) {
        const BacklogLine* l = ShownLine(k);
        if (!l) break;
        const int32_t y = kFirstTextY + kLineStep * k;
        if (LineOfMessage(*l)) {
            const BacklogEntry& e = g_backlog.entries[l->entry];
            // The clamp keeps the loop inside the ruby array whatever count the entry holds.
            for (int32_t r = 0; r < std::clamp(e.rubyCount, 0, kMaxRubyRecords); ++r) {
                const RubyRecord& rr = e.ruby[r];
                const int32_t last = rr.startByte + rr.baseBytes - 1;
                if (rr.baseBytes <= 0 || rr.startByte < l->start || last < l->start || last >= l->end) continue;
                DrawRubyText(12 * rr.baseBytes, kBacklogTextSlot, l->colorIndex, 18 + 12 * (rr.startByte - l->start),
                             kFirstRubyY + kLineStep * k, rr.readingChars,
                             std::string_view(rr.reading, strnlen(rr.reading, sizeof rr.reading)), plane);
            }
        }
        // The bounded length stops at the end of the array when the text fills it without a
        // terminator.
        const std::string_view text(l->text, strnlen(l->text, sizeof l->text));
        if (text.empty()) continue;
        if (l->kind == kBacklogNameLine) {
            // Between the two brackets, centred in a field of 20 cells.
            const std::string_view name = text.substr(2, text.size() >= 4 ? text.size() - 4 : 0);
            if (name.empty()) continue;
            const int32_t len = int32_t(name.size());
            const char* face = l->specialFont ? MessageFaceName(1) : MessageFaceName(0);
            // Every byte is 12 pixels wide: a name of 8 bytes starts at 20 + 12 * 12 / 2 = 92. One
            // longer than 20 bytes starts at 20 and runs on to the right.
            RenderTextString(kBacklogTextSlot, l->colorIndex, 20 + (std::max(len, 20) - len) * 12 / 2, y - 12, 12, 24,
                             face, name, plane, nullptr);
            continue;
        }
        DrawTextWithLinks(text, l->links, kBacklogTextSlot, 18, y, l->colorIndex, 12, 24, plane, nullptr,
                          l->specialFont);
    }
    g_screenModes.contentRedraw = 0;
}

// The bar around the hovered voiced message part.
void DrawHoverBar() {
    const int32_t hovered = g_backlogView.hovered - kBacklogFirstLine;
    const BacklogLine* h = ShownLine(hovered);
    if (!h || !Voiced(*h) || !g_hoverMask) return;
    const BacklogEntry& e = g_backlog.entries[h->entry];
    const int32_t part = BacklogVoicePart(e, h->line);
    int32_t first = -1, count = 0;
    // Collects the unbroken run of rows that share the hovered line's entry and voice part. A part
    // that began on an earlier page is framed only as far as its rows are shown.
    for (int32_t k = 0; k < kBacklogPageLines; ++k) {
        const BacklogLine* l = ShownLine(k);
        if (l && l->entry == h->entry && BacklogVoicePart(e, l->line) == part) {
            if (first < 0) first = k;
            ++count;
        } else if (first >= 0) {
            break;
        }
    }
    if (first < 0) return;
    // With the two 15 pixel caps the bar is 34, 67, 100 or 133 pixels high for one to four lines,
    // growing by kLineStep each time. For two lines from row 2 the top cap lies at 98, the middle
    // at 113 and the bottom cap at 150.
    const int32_t middle = count == 2 ? 37 : count == 3 ? 70 : count == 4 ? 103 : 4;
    const int32_t page = g_transitionState.backPage;
    auto piece = [&](int32_t row, int32_t height, int32_t y) {
        BlendSurfaces(Size{704, height}, Point{0, row}, page, page, kBacklogHoverSlot, Point{15, y}, Point{15, y}, 0,
                      g_hoverMask.plane, kBlendMask);
    };
    const int32_t top = 32 + kLineStep * first;
    piece(0, 15, top);
    piece(15, middle, top + 15);
    piece(131, 15, top + 15 + middle);
}

// Callers may ask for a position out of range: a page down from 20 with a last position of 24 asks
// for 36 and gets 24. An unchanged position returns early, which spares the redraw.
void Scroll(int32_t first) {
    first = std::clamp(first, 0, LastFirst());
    if (first == g_backlogView.first) return;
    g_backlogView.first = first;
    Redraw();
}

}  // namespace

void KeepBacklogPicturesAhead() { KeepScreenPicturesAhead(kPictures); }

// Leaves screenOpen and the rest of the view to the callers. It also runs when opening failed
// halfway, with only some of these loaded.
void FreeBacklogScreen() {
    FreeScreenPictures(g_pictures);
    FreeSlotSurface(kBacklogTextSlot);
    FreeSlotSurface(kBacklogHoverSlot);
    g_textPlane = MaskPlane();
    g_hoverMask = MaskPlane();
    g_backlogView.lines.clear();
}

int32_t OpenBacklogScreen(int32_t source) {
    g_backlogView.Reset();
    // Any source other than the page counts as the ring.
    g_backlogView.source = source == kBacklogFromPage ? kBacklogFromPage : kBacklogFromRing;
    if (!BeginScreenOpen()) return 0;
    auto fail = [&]() {
        FreeBacklogScreen();
        FailScreenOpen(g_pictures);
        g_backlogView.Reset();
        return 0;
    };
    if (!LoadScreenPictures(kPictures, g_pictures)) return fail();
    if (!CreateSlotSurface(kBacklogTextSlot, 800, 600) || !MakeMaskPlane(800, 600, g_textPlane)) return fail();
    if (!LoadImageToSlot("NmBase.yip", kBacklogHoverSlot, 1, FindPictureArchive("NmBase.yip"), 0) ||
        !LoadMaskPlane(1, FindPictureArchive("NmBase.msk"), "NmBase.msk", &g_hoverMask) ||
        !MaskFits(g_hoverMask, kBacklogHoverSlot))
        return fail();
    const bool built = g_backlogView.source == kBacklogFromPage
                           ? BuildBacklogLinesFromPage(g_backlog, g_novelPage, g_backlogView)
                           : BuildBacklogLinesFromRing(g_backlog, g_backlogView);
    if (!built) return fail();
    // The page's lines are read from their top, the ring's from the end of the list.
    g_backlogView.first = g_backlogView.source == kBacklogFromPage ? 0 : LastFirst();
    // Must be set before the draw, which does nothing while the screen counts as closed.
    g_backlog.screenOpen = 1;
    Redraw();
    DrawBacklogScreen();
    FinishScreenOpen();
    g_backlogView.voiceReplayed = 0;
    return 1;
}

void CloseBacklogScreen() {
    FreeBacklogScreen();
    g_backlog.screenOpen = 0;
    StopVoice(-1);
    // Comes before the message text is drawn again, so that hotspots set by that drawing would not
    // be lost.
    ClearLinkHotspots();
    g_backlogView.Reset();
    RedrawMessageText(0);
    ReturnToGame();
}

bool DrawBacklogScreen() {
    if (!g_backlog.screenOpen || !g_screenModes.screenRedraw) return false;
    DrawFrame(0);
    for (int32_t b = kBacklogPageUp; b <= kBacklogPageDown; ++b) {
        int32_t frame = g_backlogView.hovered == b ? b + 4 : b;
        // The end-of-list frames override the hovered ones, so a button that cannot scroll does
        // not light up: page up goes from 1 to 9, page down from 4 to 12.
        if (b <= kBacklogLineUp && g_backlogView.first == 0) frame = b + 8;
        if (b >= kBacklogLineDown && !CanScrollBacklogDown()) frame = b + 8;
        DrawFrame(frame);
    }
    if (g_screenModes.contentRedraw) DrawText();
    // Between the frames and the text layer, so the bar covers the background but not the
    // lettering.
    DrawHoverBar();
    PutTextLayerOnPage(kBacklogTextSlot, g_textPlane);
    g_screenModes.screenRedraw = 0;
    return true;
}

void HandleBacklogInput(int32_t item, bool byMouse, int32_t x, int32_t y) {
    BacklogView& v = g_backlogView;
    const int32_t before = v.first;
    switch (item) {
    case kBacklogPageUp: Scroll(v.first - kBacklogPageLines); break;
    case kBacklogLineUp: Scroll(v.first - 1); break;
    case kBacklogLineDown: if (CanScrollBacklogDown()) Scroll(v.first + 1); break;
    case kBacklogPageDown: if (CanScrollBacklogDown()) Scroll(v.first + kBacklogPageLines); break;
    default: {
        if (item < kBacklogFirstLine) return;
        if (byMouse) {
            // Links are tested before the voice, so a click on a link within a voiced line opens
            // the entry and plays nothing.
            const int32_t link = HitTestKeywordLinks(Point{x, y});
            if (link >= 0) {
                // To the entry without the wipe back to the game.
                FreeBacklogScreen();
                g_backlog.screenOpen = 0;
                StopVoice(-1);
                v.Reset();
                RequestKeywordEntry(link, 0);
                return;
            }
        }
        const BacklogLine* l = ShownLine(item - kBacklogFirstLine);
        if (l && Voiced(*l)) {
            // Set before the replay, so the view already names the chosen line when ReplayVoice
            // runs.
            v.hovered = item;
            ReplayVoice(0, 0);
            v.voiceReplayed = 1;
        }
        return;
    }
    }
    // Only the scroll buttons get here, and the sound needs a real move: a click on a button at
    // the end of the list stays silent.
    if (byMouse && v.first != before) PlayDecideSound();
}

bool RouteBacklogKeys(const InputActions& in) {
    if (!g_backlog.screenOpen) return false;
    if (IsTransitionActive()) return true;
    BacklogView& v = g_backlogView;
    const bool keysFree = g_inputRouting.MouseLastUsed == 0;
    bool acted = false;
    // Marks the button as hovered so that it lights up for a key press, and redraws even if the
    // list could not move.
    auto item = [&](int32_t i) {
        v.hovered = i;
        HandleBacklogInput(i, false, 0, 0);
        Redraw();
        acted = true;
    };
    if (keysFree) {
        // Held arrows and pad page buttons scroll on as their latches let go;
        // the keyboard's page keys once a press. The pad's left and right
        // have no part here.
        if (in.arrowLatched[kArrowUp]) item(kBacklogLineUp);
        else if (in.arrowLatched[kArrowDown]) item(kBacklogLineDown);
        else if (in.keyArrowLatched[kArrowLeft] || in.pageUp || in.padPageUp) item(kBacklogPageUp);
        else if (in.keyArrowLatched[kArrowRight] || in.pageDown || in.padPageDown) item(kBacklogPageDown);
    }
    if (in.home && v.first > 0) {
        Scroll(0);
        acted = true;
    }
    if (in.end && CanScrollBacklogDown()) {
        Scroll(LastFirst());
        acted = true;
    }
    if (in.nextVoice) {
        // The next voiced line of another message or part, round the page.
        const BacklogLine* h = ShownLine(v.hovered - kBacklogFirstLine);
        // Without a hovered line the search starts at row 0. From row 14 it tries 15, then 0, 1
        // and on, reaching row 14 itself last.
        const int32_t from = h ? v.hovered - kBacklogFirstLine : -1;
        for (int32_t step = 1; step <= kBacklogPageLines; ++step) {
            const int32_t kk = (from + step + kBacklogPageLines) % kBacklogPageLines;
            const BacklogLine* l = ShownLine(kk);
            if (!l || !Voiced(*l)) continue;
            // Skips the other lines of the part already chosen, so a part spanning three lines is
            // a single stop.
            if (h && Voiced(*h) && l->entry == h->entry &&
                BacklogVoicePart(g_backlog.entries[l->entry], l->line) ==
                    BacklogVoicePart(g_backlog.entries[h->entry], h->line))
                continue;
            v.hovered = kBacklogFirstLine + kk;
            Redraw();
            break;
        }
        acted = true;
    }
    // Runs only a line; without the mouse its links are not tested.
    if (in.decide && v.hovered >= kBacklogFirstLine) {
        HandleBacklogInput(v.hovered, false, 0, 0);
        acted = true;
    }
    if (in.screenCancel) {
        PlayCancelSound();
        CloseBacklogScreen();
        return true;
    }
    // A button lit by a key goes dark in the first frame without an action, while a chosen line
    // stays marked.
    if (!acted && v.hovered >= kBacklogPageUp && v.hovered <= kBacklogPageDown && keysFree) {
        v.hovered = kBacklogNone;
        Redraw();
    }
    return true;
}

bool RouteBacklogHover(int32_t x, int32_t y, int32_t wheel) {
    // During a wipe the movement goes on to what lies below.
    if (!g_backlog.screenOpen || IsTransitionActive()) return false;
    BacklogView& v = g_backlogView;
    const int32_t id = HitTestIdMask(g_pictures, x, y);
    if (id != v.hovered) {
        if ((id == kBacklogLineDown || id == kBacklogPageDown) && CanScrollBacklogDown()) PlayCursorSound();
        if ((id == kBacklogPageUp || id == kBacklogLineUp) && v.first > 0) PlayCursorSound();
        v.hovered = id;
        g_screenModes.screenRedraw = 1;
    }
    if (wheel == 0) {
        v.wheelFrames = 0;
        return true;
    }
    // The first wheel call moves one line and those following directly move two, until a call
    // without wheel movement: three downward from 10 give 11, 13 and 15.
    const int32_t lines = v.wheelFrames > 0 ? 2 : 1;
    ++v.wheelFrames;
    if (wheel > 0) {
        Scroll(v.first - lines);
    } else if (!CanScrollBacklogDown()) {
        // Rolling on at the very end leaves the ring's backlog, but one opened from the page
        // stays.
        if (v.source == kBacklogFromRing) CloseBacklogScreen();
    } else {
        Scroll(v.first + lines);
    }
    return true;
}

bool RouteBacklogLeftClick(int32_t x, int32_t y) {
    if (!g_backlog.screenOpen) return false;
    if (IsTransitionActive()) return true;
    // The click acts on the item that the last hover or key left in the view; the coordinates
    // serve only the link test.
    HandleBacklogInput(g_backlogView.hovered, true, x, y);
    return true;
}

bool RouteBacklogRightClick() {
    if (!g_backlog.screenOpen) return false;
    if (IsTransitionActive()) return true;
    PlayCancelSound();
    CloseBacklogScreen();
    return true;
}

}  // namespace hs
