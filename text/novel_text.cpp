#include "text/novel_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/blend.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"
#include "state/hurry.h"
#include "state/message_window.h"
#include "state/novel_page.h"
#include "state/sound_channels.h"
#include "state/system_planes.h"
#include "state/typewriter.h"
#include "state/wait_flags.h"
#include "text/keyword_links.h"
#include "text/line_layout.h"
#include "text/message_pipeline.h"
#include "text/text_colors.h"
#include "text/text_fade.h"
#include "text/typewriter.h"
#include "state/message_transitions.h"

namespace hs {

namespace {

constexpr int32_t kTarget = slot::kWork5;     // the page as shown
constexpr int32_t kColours = slot::kNovelPage;
constexpr int32_t kBackground = slot::kWork7;
constexpr Rect kPageArea{18, 36, 800, 600};
// A line the ring's messages do not account for stands 33 pixels below the
// one before it (a line of the full-size cell).
constexpr int32_t kUncountedLineStep = 33;

bool EdgeOn() { return g_settings.values[kFontEdge] != 0; }

Rect Grow(const Rect& r, int32_t by) {
    if (r.Empty()) return r;
    return Rect{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

void ClearPlane() {
    if (uint8_t* plane = NovelTextPlane()) std::memset(plane, 0, size_t(800) * 600);
}

// The text colours laid through the plane over the background into the page.
void LayIntoPage(const Rect& r) {
    uint8_t* plane = NovelTextPlane();
    if (!plane || r.Empty()) return;
    const Point at{r.left, r.top};
    BlendSurfaces(Size{r.Width(), r.Height()}, at, kTarget, kBackground, kColours, at, at, 0, plane, kBlendMask);
}

void RestoreFromBackground(const Rect& r) {
    Surface* target = SlotSurface(kTarget);
    const Surface* background = SlotSurface(kBackground);
    const Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, 800), std::min(r.bottom, 600)};
    if (!target || !background || c.Empty()) return;
    CopySurfaceRect(*target, c.left, c.top, *background, c, false);
    if (uint8_t* plane = NovelTextPlane())
        for (int32_t y = c.top; y < c.bottom; ++y) std::memset(plane + size_t(y) * 800 + size_t(c.left), 0, size_t(c.Width()));
}

// What one message looks like on the page, from the record being shown or a
// backlog entry.
struct PageMessage {
    const char* text = nullptr;
    int32_t length = 0;
    const uint8_t* colours = nullptr;
    const int16_t* links = nullptr;
    const uint32_t* layout = nullptr;
    const int32_t* align = nullptr;
    const RubyRecord* ruby = nullptr;
    int32_t rubyCount = 0;
    const char* speaker = nullptr;
    int32_t hasSpeaker = 0;
    int32_t nameColor = 0;
    int32_t textColor = 0;
    int32_t specialFont = 0;
    int32_t sizePercent = 100;
};

PageMessage FromMessage(const MessageState& m) {
    PageMessage p;
    p.text = m.text;
    p.length = MessageTextLength(m);
    p.colours = m.colorIndex;
    p.links = m.linkId;
    p.layout = m.layoutWord;
    p.align = m.lineAlign;
    p.ruby = m.ruby;
    p.rubyCount = std::clamp(m.rubyCount, 0, kMaxRubyRecords);
    p.speaker = m.speaker;
    p.hasSpeaker = ShowsName(m);
    p.nameColor = m.nameColor;
    p.textColor = m.textColor;
    p.specialFont = m.specialFont;
    p.sizePercent = m.sizePercent;
    return p;
}

PageMessage FromEntry(const BacklogEntry& e) {
    PageMessage p;
    p.text = e.text;
    p.length = int32_t(strnlen(e.text, kBacklogTextSize));
    p.colours = e.colorIndex;
    p.links = e.linkId;
    p.layout = e.layoutWord;
    p.align = e.lineAlign;
    p.ruby = e.ruby;
    p.rubyCount = std::clamp(e.rubyCount, 0, kMaxRubyRecords);
    p.speaker = e.speaker;
    p.hasSpeaker = ShowsName(e);
    p.nameColor = e.nameColor;
    p.textColor = e.textColor;
    p.specialFont = e.specialFont;
    p.sizePercent = e.sizePercent;
    return p;
}

int32_t SizeOf(const PageMessage& p) { return std::clamp(p.sizePercent > 0 ? p.sizePercent : 100, 1, 511); }
int32_t LineStep(const PageMessage& p) { return CellHeightAt(SizeOf(p)) + kLineGap; }
int32_t TextTop(const PageMessage& p, int32_t firstY) { return firstY + (p.hasSpeaker ? LineStep(p) : 0); }

// Links in a message hold ids of the dictionary only; a save may say otherwise.
int16_t LinkAt(const PageMessage& p, int32_t i) {
    const int16_t id = p.links[i];
    return id >= 0 && id < 257 ? id : int16_t(-1);
}

// Draws bytes [from, to) of the message whose first line stands at firstY;
// `pageLine0` is the page line of its first text line. With `fades` each
// piece fades in. `lastX` receives the x after the last byte drawn.
void DrawMessageRange(const PageMessage& p, int32_t from, int32_t to, int32_t firstY, int32_t pageLine0, bool fades,
                      int32_t* lastX) {
    uint8_t* plane = NovelTextPlane();
    const int32_t size = SizeOf(p);
    const int32_t w = CellWidthAt(size), h = CellHeightAt(size);
    const int32_t budget = GetCharsPerLine(size);
    const int32_t top = TextTop(p, firstY);
    const int32_t speed = GetEffectiveMsgSpeed(g_waitFlags.inputLock);
    const int32_t effectsSkipped = g_settings.values[kEffectSkip] != 0 && !g_waitFlags.inputLock;
    int16_t links[kMessageTextSize];
    for (int32_t i = 0; i < p.length;) {
        if (IsLineBreakAt(p.text, p.length, i)) {
            i += 2;
            continue;
        }
        // Bytes [i, j) of one laid-out line, without its line breaks.
        const int32_t line = LayoutLine(p.layout[i]);
        int32_t j = i;
        while (j < p.length && !IsLineBreakAt(p.text, p.length, j) && LayoutLine(p.layout[j]) == line)
            j += CharBytesAt(p.text, p.length, j);
        if (line >= kNovelMessageLines || pageLine0 + line >= kNovelPageLines) break;
        const int32_t a = std::max(from, i), b = std::min(to, j);
        if (a < b) {
            const int32_t x0 = NovelLineX(p.align[std::min(line, 3)], j - i, w, budget);
            const int32_t y = top + line * LineStep(p);
            for (int32_t r = 0; r < p.rubyCount; ++r) {
                const RubyRecord& rr = p.ruby[r];
                const int32_t last = rr.startByte + rr.baseBytes - 1;
                if (rr.baseBytes <= 0 || rr.startByte < i || last < a || last >= b) continue;
                const std::string_view reading(rr.reading, strnlen(rr.reading, sizeof rr.reading));
                LayIntoPage(DrawRubyText(w * rr.baseBytes, kColours, p.textColor, x0 + w * (rr.startByte - i),
                                         y - kRubyAboveLine, rr.readingChars, reading, plane));
            }
            for (int32_t k = a; k < b; ++k) links[k - a] = LinkAt(p, k);
            const int32_t x = x0 + w * (a - i);
            const int32_t drawnH = DrawTextWithLinks(std::string_view(p.text + a, size_t(b - a)), links, kColours, x,
                                                     y, p.textColor, w, h, plane, p.colours + a, p.specialFont);
            const Rect r = Grow(Rect{x, y, x + w * (b - a), y + std::max(drawnH, h)}, EdgeOn() ? 1 : 0);
            // A piece no region fades in is laid at once: at the fastest
            // speed or with effects skipped the queue takes nothing.
            const bool fading = fades && AddTextFadeRegion(speed, r, 0, effectsSkipped, kFadeKindIn, 0, w, h,
                                                           GetTextColor(p.textColor).top, 1) &&
                                TextFadesAt(speed, 0, effectsSkipped);
            if (!fading) LayIntoPage(r);
            if (lastX) *lastX = x + w * (b - a);
        }
        i = j;
    }
}

void DrawName(const PageMessage& p, int32_t firstY) {
    if (!p.hasSpeaker) return;
    const int32_t size = SizeOf(p);
    const std::string name =
        "\x81\x79" + std::string(p.speaker, strnlen(p.speaker, kBacklogSpeakerSize - 1)) + "\x81\x7A";
    const int32_t w = CellWidthAt(size), h = CellHeightAt(size);
    const int32_t drawn = DrawTextWithLinks(name, nullptr, kColours, kNovelLeft, firstY, p.nameColor, w, h,
                                            NovelTextPlane(), nullptr, p.specialFont);
    LayIntoPage(Grow(Rect{kNovelLeft, firstY, kNovelLeft + w * int32_t(name.size()), firstY + std::max(drawn, h)},
                     EdgeOn() ? 1 : 0));
}

// Page lines a message takes: its name line and its text lines, at most four.
int32_t LinesOf(const PageMessage& p) {
    return LayoutLinesOf(p.text, p.length, p.layout) + (p.hasSpeaker ? 1 : 0);
}

// Where the message on show begins on the page: the y of its first line (its
// name's, when it has one) and that line's place among the page's lines.
struct MessagePlace {
    int32_t y = kNovelFirstLineY;
    int32_t line = 0;
};

// Below the page's messages in the ring from the `newest`-th newest entry
// back, and below the lines counted beyond those (of messages the ring does
// not hold), 33 pixels each; the lines the message on show has counted
// itself are not before it.
MessagePlace PlaceBelowPageEntries(int32_t newest) {
    MessagePlace place;
    int32_t textLines = 0;
    ForEachPageEntryFrom(newest, [&](const BacklogEntry& e) {
        const PageMessage p = FromEntry(e);
        const int32_t lines = LinesOf(p);
        place.y += lines * LineStep(p);
        place.line += lines;
        textLines += lines - (p.hasSpeaker ? 1 : 0);
    });
    const int32_t counted = std::clamp(g_novelPage.linesUsed - LinesCountedForShownMessage(), 0, kNovelPageLines);
    const int32_t beyond = std::max(0, counted - textLines);
    place.y += kUncountedLineStep * beyond;
    place.line += beyond;
    return place;
}

// Below the page's earlier messages.
MessagePlace ShownMessagePlace() { return PlaceBelowPageEntries(ShownMessageIsPageEntry() ? 2 : 1); }

// The current message's area on the page, as its fade-out covers it.
Rect MessageArea() {
    const MessageState& m = g_messageState;
    const PageMessage p = FromMessage(m);
    const int32_t w = CellWidthAt(SizeOf(p));
    const int32_t firstY = ShownMessagePlace().y;
    const int32_t top = TextTop(p, firstY);
    return Rect{kNovelLeft, firstY - kLineGap, kNovelLeft + GetCharsPerLine(SizeOf(p)) * w,
                std::min(top + LinesReached(m) * LineStep(p), 600)};
}

// The player's hide: the page goes toward the scene, or back, a tenth each
// frame step; at once while skipping or with effects skipped.
void StepPageDim(int32_t steps) {
    int32_t& level = g_messageWindow.novelPageSteps;
    const int32_t target = g_messageState.windowHidden ? 0 : kNovelPageDimSteps;
    const bool effectsSkipped = g_settings.values[kEffectSkip] != 0 && !g_waitFlags.inputLock;
    if (IsSkipping(g_messageState) || effectsSkipped)
        level = target;
    else if (level < target)
        level = std::min(target, level + std::max(steps, 1));
    else if (level > target)
        level = std::max(target, level - std::max(steps, 1));
}

// The page onto the screen image, which holds the scene: whole, or mixed
// with the scene by the dim's steps, or not at all while hidden.
void LayPageOverScene() {
    const int32_t level = std::clamp(g_messageWindow.novelPageSteps, 0, kNovelPageDimSteps);
    Surface* screen = SlotSurface(slot::kScreenImage);
    const Surface* target = SlotSurface(kTarget);
    if (!screen || !target || level == 0) return;
    if (level == kNovelPageDimSteps) {
        CopySurfaceRect(*screen, 0, 0, *target, kScreenRect, false);
        return;
    }
    BlendSurfaces(Size{800, 600}, Point{0, 0}, slot::kScreenImage, slot::kScreenImage, kTarget, Point{0, 0},
                  Point{0, 0}, level * 256 / kNovelPageDimSteps, nullptr, 0);
}

}  // namespace

uint8_t* NovelTextPlane() {
    const MaskPlane& p = g_systemPlanes.novelPage;
    if (!p || p.width != 800 || p.height != 600) return nullptr;
    return p.plane;
}

int32_t NovelLineX(int32_t align, int32_t bytes, int32_t w, int32_t budget) {
    if (align == kAlignCentre) return kNovelLeft + w * budget / 2 - w * bytes / 2;
    if (align == kAlignRight) return kNovelLeft + (budget - bytes) * w;
    return kNovelLeft;
}

int32_t GetNextNovelLineY() { return ShownMessagePlace().y; }

bool NewNovelMessagePassesTheScreen() {
    const MessageState& m = g_messageState;
    // Not yet recorded, a new message stands below every page entry in the
    // ring; a continuation, which is never recorded, where it is shown.
    const MessagePlace place = m.messageMode == kModeAppendToPage ? ShownMessagePlace() : PlaceBelowPageEntries(1);
    if (m.noVisibleText || place.line == 0) return false;
    const PageMessage p = FromMessage(m);
    return place.y + LinesOf(p) * LineStep(p) - kLineGap > kScreenH;
}

Point GetNovelClickIconPos() {
    const PageMessage p = FromMessage(g_messageState);
    // The last character's line among the message's page lines (its name's
    // line counted), as far down as the page drew; the icon stands 3 pixels
    // above that line's top, beside the x the drawing left after it.
    const MessagePlace place = ShownMessagePlace();
    const int32_t room = kNovelPageLines - 1 - place.line;
    const int32_t line = std::clamp(LinesOf(p) - 1, 0, std::max(room, 0));
    return Point{g_novelPage.lastX, place.y + LineStep(p) * line - 3};
}

void RedrawNovelPage() {
    ClearPlane();
    FillSlot(kColours, 0);
    ClearLinkHotspots();
    int32_t y = kNovelFirstLineY, pageLine = 0;
    ForEachEarlierPageEntry([&](const BacklogEntry& e) {
        const PageMessage p = FromEntry(e);
        DrawName(p, y);
        DrawMessageRange(p, 0, p.length, y, pageLine + (p.hasSpeaker ? 1 : 0), false, nullptr);
        const int32_t lines = LinesOf(p);
        y += lines * LineStep(p);
        pageLine += lines;
    });
    const MessageState& m = g_messageState;
    if (m.messageActive) {
        // The message on show as far as the typewriter has brought it: its
        // name comes with its first character, and the typewriter draws it
        // itself when none is revealed yet (a name drawn twice over itself
        // would not give the same picture).
        const PageMessage p = FromMessage(m);
        const MessagePlace place = ShownMessagePlace();
        if (m.revealedBytes > 0) DrawName(p, place.y);
        DrawMessageRange(p, 0, std::clamp(m.revealedBytes, 0, p.length), place.y,
                         place.line + (p.hasSpeaker ? 1 : 0), false, nullptr);
    }
    LayIntoPage(kScreenRect);
}

bool NovelPageStandsWhole() { return g_messageWindow.novelPageSteps >= kNovelPageDimSteps; }

void DrawNovelText(int32_t steps, int32_t redraw, uint32_t elapsedMs) {
    const MessageState& m = g_messageState;
    NovelPage& page = g_novelPage;
    StepPageDim(steps);
    if (m.clearRequest) {
        Surface* background = SlotSurface(kBackground);
        const Surface* screen = SlotSurface(slot::kScreenImage);
        if (background && screen) CopySurfaceRect(*background, 0, 0, *screen, kScreenRect, false);
        if (page.displayMode == 1 && g_systemPlanes.novel)
            BlendSurfaces(Size{800, 600}, Point{0, 0}, kBackground, kBackground, kNovelDimmingSlot, Point{0, 0},
                          Point{0, 0}, 0, g_systemPlanes.novel.plane, kBlendMask);
        // A new page starts empty; any other request draws the page again.
        RedrawNovelPage();
        MessageRebuilt();
    } else if (redraw) {
        RedrawNovelPage();
    }
    if (!NovelPageStandsWhole()) {
        // While the player hides the page, and until it stands whole again,
        // its text waits, as the window's does while hidden.
        LayPageOverScene();
        return;
    }
    if (m.messageActive) {
        const int32_t old = StepTypewriter(steps, elapsedMs, true);
        const PageMessage p = FromMessage(m);
        const MessagePlace place = ShownMessagePlace();
        if (old == 0 && m.revealedBytes > 0) DrawName(p, place.y);
        int32_t lastX = page.lastX;
        DrawMessageRange(p, old, m.revealedBytes, place.y, place.line + (p.hasSpeaker ? 1 : 0), true, &lastX);
        page.lastX = lastX;
    }
    if (m.messageActive && m.revealComplete && m.pageFadeRequest && !m.clickWaitAtEnd && !IsTextFadeActive() &&
        !IsVoicePlaying()) {
        const int32_t speed = GetEffectiveMsgSpeed(g_waitFlags.inputLock);
        const int32_t effectsSkipped = g_settings.values[kEffectSkip] != 0 && !g_waitFlags.inputLock;
        BeginPageFade(AddTextFadeRegion(speed, MessageArea(), 0, effectsSkipped, kFadeKindOut, 0, 0, 0, 0, 1));
    }
    if (DrawTextFadeRegions(kTarget, kBackground, kColours, NovelTextPlane())) {
        RestoreFromBackground(m.pageFadeStarted ? kPageArea : MessageArea());
        EndPageFade();
    }
    StepTextFadeRegions(steps, elapsedMs);
    if (m.messageActive) StepMessageCompletion(elapsedMs);
    LayPageOverScene();
}

}  // namespace hs
