#include "text/choice_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/cp932.h"
#include "platform/alpha_plane.h"
#include "platform/blend.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"
#include "state/backlog.h"
#include "state/choice_menu.h"
#include "state/wait_flags.h"
#include "text/keyword_links.h"
#include "text/line_layout.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "text/message_text_draw.h"
#include "text/message_window.h"
#include "text/read_flags.h"
#include "text/text_render.h"

namespace hs {

namespace {

enum ChoicePicture { kNormal = 0, kCursor = 1, kChosen = 2 };
constexpr int32_t kPictureSlots[3] = {kChoicePictureNormal, kChoicePictureCursor, kChoicePictureChosen};

constexpr int32_t kTextCellWidth = 12;
constexpr int32_t kTextCellHeight = 24;
constexpr int32_t kTextTop = 12;  // below the entry's top
constexpr uint32_t kStepMs = 15;

int32_t EntryCount() { return std::clamp(g_choiceMenu.count, 0, kChoiceEntryCount); }

// Top of the entry in shown row `row`, inside the area.
int32_t RowTop(int32_t row) { return GetChoiceListOffset() + kChoiceRowPitch * row; }

// Lays entry picture `picture` at (x, y) of `dest` through its mask, the
// mask scaled by `factor` (256 full).
void LayPicture(int32_t dest, int32_t picture, int32_t x, int32_t y, uint16_t factor) {
    MaskPlane& mask = g_choiceWindow.masks[picture];
    if (!mask) return;
    BlendThroughScaledMask(Size{mask.width, mask.height}, Point{0, 0}, dest, kPictureSlots[picture], Point{x, y},
                           mask.plane, mask.width, mask.height, factor);
}

int32_t TextColorOf(const ChoiceEntry& e) {
    if (e.highlighted) return kChoiceColorCursor;
    // Entries picked before are told apart unless read text counts as unread.
    if (IsMessageRead(e.id, 0)) return kChoiceColorChosenBefore;
    return kChoiceColorPlain;
}

// The entry's text into slot 2033 and the text plane at its row.
void DrawEntryText(const ChoiceEntry& e, int32_t row, int32_t colorIndex) {
    const std::string_view text(e.text, strnlen(e.text, sizeof e.text));
    RenderTextString(slot::kChoiceWindowB, colorIndex, ChoiceTextX(int32_t(text.size())), RowTop(row) + kTextTop,
                     kTextCellWidth, kTextCellHeight, DefaultFaceName(), text, g_choiceWindow.textPlane.plane,
                     nullptr);
}

void ClearTexts() {
    FillSlot(slot::kChoiceWindowB, 0);
    MaskPlane& p = g_choiceWindow.textPlane;
    if (p) std::memset(p.plane, 0, size_t(p.width) * size_t(p.height));
}

// Lays the texts of slot 2033 through the plane over `dest`, the area's
// rectangle `rect` (area coordinates) going to (x, y).
void LayTexts(int32_t dest, const Rect& rect, int32_t x, int32_t y) {
    if (!g_choiceWindow.textPlane || rect.Empty()) return;
    BlendSurfaces(Size{rect.Width(), rect.Height()}, Point{rect.left, rect.top}, dest, dest, slot::kChoiceWindowB,
                  Point{x, y}, Point{x, y}, 0, g_choiceWindow.textPlane.plane, kBlendMask);
}

// Composes the whole area into slot 2032: the screen under it, each shown
// entry's picture and, through the plane, the texts.
void ComposeArea(bool drawTexts) {
    Surface* area = SlotSurface(slot::kChoiceWindowA);
    Surface* screen = SlotSurface(slot::kScreenImage);
    if (!area || !screen) return;
    if (drawTexts) ClearTexts();
    CopySurfaceRect(*area, 0, 0, *screen, kChoiceArea, false);
    int32_t row = 0;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        const ChoiceEntry& e = g_choiceMenu.entries[i];
        if (!e.enabled) continue;
        LayPicture(slot::kChoiceWindowA, e.highlighted ? kCursor : kNormal, 0, RowTop(row), 256);
        if (drawTexts) DrawEntryText(e, row, TextColorOf(e));
        ++row;
    }
    LayTexts(slot::kChoiceWindowA, Rect{0, 0, kChoiceEntryWidth, slot::kChoiceHeight}, 0, 0);
}

// The message a backlog entry holds, as the text drawing takes a message.
MessageState& MessageOfEntry(const BacklogEntry& e) {
    static MessageState m;
    m.Reset();
    CopyCp932Field(m.text, sizeof m.text, std::string_view(e.text, strnlen(e.text, sizeof e.text)));
    const size_t n = std::strlen(m.text);
    std::memcpy(m.colorIndex, e.colorIndex, n);
    std::memcpy(m.layoutWord, e.layoutWord, n * sizeof(uint32_t));
    std::copy(std::begin(e.linkId), std::end(e.linkId), std::begin(m.linkId));
    m.rubyCount = std::clamp(e.rubyCount, 0, kMaxRubyRecords);
    std::copy(std::begin(e.ruby), std::end(e.ruby), std::begin(m.ruby));
    std::copy(std::begin(e.lineAlign), std::end(e.lineAlign), std::begin(m.lineAlign));
    m.sizePercent = e.sizePercent;
    m.specialFont = e.specialFont;
    m.textColor = e.textColor;
    m.hasSpeaker = e.hasSpeaker;
    m.nameColor = e.nameColor;
    if (e.hasSpeaker)
        CopyCp932Field(m.speaker, sizeof m.speaker, std::string_view(e.speaker, strnlen(e.speaker, sizeof e.speaker)));
    m.revealedBytes = int32_t(n);
    m.revealComplete = 1;
    return m;
}

// The last message stays in the message window under the choices, drawn
// from the newest backlog entry: the window image rebuilt when either part
// is to be drawn again, and put on the screen every frame with the window's
// buttons, which take clicks while the menu is open (the skip button lights
// up for skipping after the choice).
void DrawMessageUnderChoices(int32_t steps, bool drawWindow, bool drawTexts) {
    const BacklogEntry* e = NewestBacklogEntry();
    if (!e || e->endsPage || e->isChoice) return;
    uint8_t* plane = MessageTextPlane();
    if (drawWindow || drawTexts) {
        const int32_t nameBytes = e->hasSpeaker ? int32_t(strnlen(e->speaker, sizeof e->speaker)) : 0;
        RebuildWindowImageForEntry(nameBytes);
        if (drawTexts && plane) {
            const MessageState& m = MessageOfEntry(*e);
            std::memset(plane, 0, size_t(kTextPlaneWidth) * size_t(kTextPlaneHeight));
            ClearMessageWindowLinkHotspots();  // its links are registered again as drawn
            if (nameBytes > 0) DrawSpeakerName(m, plane);
            int32_t line = 0, column = 0;
            DrawMessageBytes(m, 0, MessageTextLength(m), line, column, false, false);
        }
        LayTextIntoWindow(Rect{0, 0, kTextPlaneWidth, kTextPlaneHeight});
    }
    CopyWindowImageToScreen();
    UpdateWindowButtons();
    StepWindowButtonFades(uint32_t(std::max(steps, 0)) * kStepMs);
}

}  // namespace

int32_t LoadChoicePictures(int32_t style) {
    ReleaseChoicePictures();
    ChoiceWindowState& w = g_choiceWindow;
    for (int32_t k = 0; k < 3; ++k) {
        char picture[32], mask[32];
        std::snprintf(picture, sizeof picture, "SelWnd%d%d.yip", int(style), int(k));
        std::snprintf(mask, sizeof mask, "SelWnd%d%d.msk", int(style), int(k));
        int32_t width = 0, height = 0;
        // A mask that does not match its picture would be read past its end.
        if (!LoadSystemPicture(picture, kPictureSlots[k]) || !LoadSystemMask(mask, &w.masks[k]) ||
            !GetSlotSize(kPictureSlots[k], &width, &height) || w.masks[k].width != width ||
            w.masks[k].height != height || width > kChoiceEntryWidth || height > kChoiceEntryHeight) {
            ReleaseChoicePictures();
            return 0;
        }
    }
    if (!MakeMaskPlane(kChoiceEntryWidth, slot::kChoiceHeight, w.textPlane)) {
        ReleaseChoicePictures();
        return 0;
    }
    w.loaded = 1;
    return 1;
}

void ReleaseChoicePictures() {
    ChoiceWindowState& w = g_choiceWindow;
    for (int32_t k = 0; k < 3; ++k) {
        if (w.masks[k]) FreeSlotSurface(kPictureSlots[k]);
        w.masks[k] = MaskPlane{};
    }
    w.textPlane = MaskPlane{};
    w.loaded = 0;
}

int32_t GetChoiceListOffset() {
    return (slot::kChoiceHeight - kChoiceEntryHeight * std::clamp(g_choiceMenu.enabledCount, 0, kChoiceEntryCount)) /
           2;
}

int32_t ChoiceTextX(int32_t bytes) { return kChoiceEntryWidth / 2 - kTextCellWidth / 2 * bytes; }

namespace {

void MoveChoiceFadeOn(ChoiceWindowState& w, int32_t steps) {
    w.fadeStep += std::max(steps, 0);
    if (w.fadeStep > kChoiceFadeSteps) {
        w.fadeRunning = 0;
        w.chosenEntry = -1;
    }
}

}  // namespace

void StartChoiceFadeIn() {
    ChoiceWindowState& w = g_choiceWindow;
    w.chosenEntry = -1;
    w.fadeOut = 0;
    w.fadeStep = 0;
    w.fadeRunning = IsHurried() ? 0 : 1;
}

void StartChoiceFadeOut(int32_t chosen) {
    ChoiceWindowState& w = g_choiceWindow;
    w.chosenEntry = chosen;
    w.fadeOut = 1;
    w.fadeStep = 1;
    w.fadeRunning = 1;
}

bool IsChoiceFadeRunning() { return g_choiceWindow.fadeRunning != 0; }

void StepChoiceFade(int32_t steps) {
    ChoiceWindowState& w = g_choiceWindow;
    if (!w.fadeRunning) return;
    const double alpha = w.fadeOut ? 1.0 - w.fadeStep * 0.05 : w.fadeStep * 0.05;
    const uint16_t factor = uint16_t(std::clamp(alpha, 0.0, 1.0) * 256.0);
    int32_t row = 0;
    for (int32_t i = 0; i < EntryCount(); ++i) {
        const ChoiceEntry& e = g_choiceMenu.entries[i];
        if (!e.enabled) continue;
        const int32_t top = RowTop(row);
        if (w.fadeOut && i == w.chosenEntry) {
            LayPicture(slot::kScreenImage, kChosen, kChoiceArea.left, kChoiceArea.top + top, 256);
            ClearTexts();
            DrawEntryText(e, row, kChoiceColorCursor);
            const Rect rect{0, top, kChoiceEntryWidth, top + kChoiceEntryHeight};
            BlendSurfaces(Size{rect.Width(), rect.Height()}, Point{0, top}, slot::kScreenImage, slot::kScreenImage,
                          slot::kChoiceWindowB, Point{kChoiceArea.left, kChoiceArea.top + top},
                          Point{kChoiceArea.left, kChoiceArea.top + top}, 0, w.textPlane.plane, kBlendMask);
        } else {
            LayPicture(slot::kScreenImage, kNormal, kChoiceArea.left, kChoiceArea.top + top, factor);
        }
        ++row;
    }
    MoveChoiceFadeOn(w, steps);
}

void AdvanceChoiceFadeOut(int32_t steps) {
    ChoiceWindowState& w = g_choiceWindow;
    if (w.fadeRunning && w.fadeOut && !g_choiceMenu.open) MoveChoiceFadeOn(w, steps);
}

void DrawChoiceWindow(int32_t steps, int32_t drawTexts, int32_t drawMessage) {
    ChoiceWindowState& w = g_choiceWindow;
    ChoiceMenuState& menu = g_choiceMenu;
    const bool fading = w.fadeRunning != 0;
    // A redraw asked for (the text drawn again: another face, a load, a
    // screen closed) takes the message under the choices as well as the
    // entries.
    const bool pending = w.drawPending != 0;
    if (fading) {
        StepChoiceFade(steps);
        // The window comes back for the last message, when there is one the
        // choices are asked about: after another choice (the title's offer
        // after the story's last pick) there is none to show under them.
        const BacklogEntry* newest = NewestBacklogEntry();
        if (menu.open && !IsMessageShown() && newest && !newest->endsPage && !newest->isChoice)
            ShowMessageWindow();
    }
    if (!menu.open) {
        w.drawPending = 0;
        return;
    }
    if (g_messageState.windowHidden) return;
    if (!w.loaded) {
        w.drawPending = 0;
        return;
    }
    if (!fading) {
        const bool texts = drawTexts || menu.redrawEntries || w.drawPending;
        if (texts || drawMessage || menu.redrawWindow) {
            ComposeArea(texts);
            menu.redrawEntries = 0;
            menu.redrawWindow = 0;
            w.drawPending = 0;
        }
        Surface* screen = SlotSurface(slot::kScreenImage);
        Surface* area = SlotSurface(slot::kChoiceWindowA);
        if (screen && area) CopySurfaceRect(*screen, kChoiceArea.left, kChoiceArea.top, *area, area->Bounds(), false);
    }
    DrawMessageUnderChoices(steps, drawMessage != 0 || pending, drawTexts != 0 || pending);
}

}  // namespace hs
