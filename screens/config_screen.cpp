/*
 * Draws the three-page configuration screen onto the back page and turns pointer and key input
 * into changes of the settings. Opening loads one picture set, whose frames serve all three pages,
 * together with the page's button mask; switching pages replaces the mask alone. The input
 * handlers put the control under the pointer or the grid cursor into selectedId, and a click or
 * the decide key then acts on that id, so a hover has to be routed before its click.
 * DrawConfigScreen repaints when it is forced, when the redraw flag is set, when the selection
 * differs from the drawn one or when the text sample has moved on. g_configScreen holds the page,
 * selection, grid cell, drag and sample progress, and g_pictures holds the loaded pictures until
 * closing gives them up.
 */
#include "screens/config_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/cp932.h"
#include "platform/archive.h"
#include "platform/blend.h"
#include "platform/screen_size.h"
#include "platform/screen_sounds.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/string_table.h"
#include "platform/surface_slots.h"
#include "platform/yip.h"
#include "scene/compositor.h"
#include "scene/frame_overlays.h"
#include "scene/transition.h"
#include "screens/config_layout.h"
#include "screens/config_settings.h"
#include "screens/nav_grid.h"
#include "screens/save_load_screen.h"
#include "screens/screen_pictures.h"
#include "screens/shortcut_menu.h"
#include "script/confirm_dialog.h"
#include "state/config_screen.h"
#include "state/input_actions.h"
#include "state/input_routing.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "state/screen_modes.h"
#include "state/script_variables.h"
#include "state/sound_channels.h"
#include "state/wait_flags.h"
#include "script/sound_channels.h"
#include "text/font_faces.h"
#include "text/message_text_draw.h"
#include "text/text_render.h"
#include "text/typewriter.h"

namespace hs {

namespace {

constexpr const char* kPicture = "cfgbg.yip";
constexpr const char* kMask = "cfgbg.msk";
constexpr int32_t kFirstSlot = slot::kSystemScreen;  // frame k in 923 + k
constexpr int32_t kPreviewSlot = 1015;
constexpr int32_t kPreviewWidth = 681;
constexpr int32_t kPreviewHeight = 83;
constexpr Point kPreviewAt{84, 218};
constexpr int32_t kOpenWipeKind = 142;
constexpr uint32_t kOpenWipeMs = 300;
constexpr int32_t kThirdGroup = 20;

// What the open screen holds besides its record: its picture set (the
// frames' places, the page's button mask and the alpha of every frame after
// the background, which `alpha` points into) and the sample's coverage plane.
struct ConfigPictures {
    ScreenPictureSet set;
    // Entry 0 stays null because the background is copied whole; DrawPiece draws nothing for a
    // frame whose entry is null.
    MaskPlane* alpha[kConfigFrameCount] = {};
    MaskPlane preview;
};
ConfigPictures g_pictures;

const ScreenElementRect& Frame(int32_t k) { return g_pictures.set.frames[size_t(k)]; }

int32_t Setting(int index) { return g_settings.values[index]; }
int32_t Mute(int group) { return g_settings.values[kMute + group]; }
bool InputLocked() { return g_waitFlags.inputLock != 0; }

// Slider geometry is measured from the placement of a frame in the picture, so drawing and hit
// tests move together when the picture's layout changes.
SliderOrigin TextOrigin() { return {Frame(kConfigFrameTextTrack).x, Frame(kConfigFrameTextTrack).y}; }
SliderOrigin SoundOrigin() { return {Frame(kConfigFrameKnobSheet).x, Frame(kConfigFrameKnobSheet).y}; }
SliderOrigin OriginOf(int32_t page) { return page == kConfigPageText ? TextOrigin() : SoundOrigin(); }

// ---- Pictures ----------------------------------------------------------------

// The button mask of page 0..2.
ScreenPictureNames PictureNames(int32_t page) {
    // One static buffer per page keeps the returned pointer valid after the call and lets the
    // names of several pages exist side by side. The page must be 0..2; page 0 gives cfg_p1m.msk.
    static char idMask[3][24];  // room for any int, so the name is never cut
    std::snprintf(idMask[page], sizeof idMask[page], "cfg_p%dm.msk", page + 1);
    // The mask is read as a whole screen, row by row. Opened often, and its
    // many frames and alphas take long to read: they are read once and kept
    // while the game runs.
    return ScreenPictureNames{.picture = kPicture,
                              .mask = kMask,
                              .idMask = idMask[page],
                              .maxFrames = kConfigFrameCount,
                              .firstFrameOnly = true,
                              .frameAlphas = true,
                              .idWidth = kScreenW,
                              .idHeight = kScreenH,
                              .keep = true};
}

// Replaces the button mask and leaves the frames and their alphas as they are, which is why a page
// switch doesn't reload the picture.
bool LoadIdMask(int32_t page) { return LoadScreenIdMask(PictureNames(page), g_pictures.set); }

// The surfaces are released before the record is reset, since the reset drops the references to
// them. It also clears the alpha pointers, which would otherwise point into a set that is gone.
void FreePictures() {
    FreeScreenPictures(g_pictures.set);
    FreeSlotSurface(kPreviewSlot);
    g_pictures = ConfigPictures{};
}

// A failure at any step returns at once and leaves what was loaded so far in place;
// OpenConfigScreen then calls FreePictures to clear it.
bool LoadPictures(int32_t page) {
    ScreenPictureSet& set = g_pictures.set;
    if (!LoadScreenPictures(PictureNames(page), set)) return false;
    // Every frame has its role: a picture with fewer cannot be drawn.
    if (set.frameCount != kConfigFrameCount) return false;
    // The sample needs a colour surface and a coverage plane of equal size, because DrawPreview
    // writes its text into both and blends them as a pair.
    if (!CreateSlotSurface(kPreviewSlot, kPreviewWidth, kPreviewHeight)) return false;
    if (!MakeMaskPlane(kPreviewWidth, kPreviewHeight, g_pictures.preview)) return false;
    for (int32_t k = 1; k < kConfigFrameCount; ++k) {
        MaskPlane* a = ScreenFrameAlpha(set, k);
        // Each frame is drawn through its own alpha, which must cover it.
        if (!a || !MaskFits(*a, kFirstSlot + k)) return false;
        g_pictures.alpha[k] = a;
    }
    return true;
}

// ---- Drawing -----------------------------------------------------------------

int32_t BackPage() { return g_transitionState.backPage; }

// A piece of frame f, through the frame's alpha, onto the back page at the
// piece's place moved by the frame's placement.
void DrawPiece(int32_t f, const Rect& piece, Point to) {
    const MaskPlane* a = g_pictures.alpha[f];
    if (!a || piece.Empty()) return;
    BlendSurfaces(Size{piece.Width(), piece.Height()}, Point{piece.left, piece.top}, BackPage(), BackPage(),
                  kFirstSlot + f, to, to, 0, a->plane, kBlendMask);
}
void DrawPieceInPlace(int32_t f, const Rect& piece) {
    const ScreenElementRect& fr = Frame(f);
    // The piece keeps its offset inside the frame: a piece at (72, 229) of a frame placed at (10,
    // 20) lands at (82, 249).
    DrawPiece(f, piece, Point{fr.x + piece.left, fr.y + piece.top});
}
void DrawFrame(int32_t f) {
    const ScreenElementRect& fr = Frame(f);
    DrawPieceInPlace(f, Rect{0, 0, fr.width, fr.height});
}
// A piece of frame f with its alpha scaled by factor/256, at `to`.
void DrawPieceFaded(int32_t f, const Rect& piece, Point to, uint16_t factor) {
    MaskPlane* a = g_pictures.alpha[f];
    if (!a || piece.Empty()) return;
    BlendThroughScaledMask(Size{piece.Width(), piece.Height()}, Point{piece.left, piece.top}, BackPage(),
                           kFirstSlot + f, to, a->plane, a->width, a->height, factor);
}

void DrawCommonButtons() {
    const ConfigScreenState& cs = g_configScreen;
    // Ids 101..110 use the frames in pairs, normal then hovered: id 101 has frames 1 and 2, id 110
    // has 19 and 20. The back button, i = 7, would use 15 or 16 but takes frame 21 when a script
    // opened the screen, with no hovered form.
    for (int32_t i = 0; i < 10; ++i) {
        const int32_t id = kConfigTabFirst + i;
        // This works because pages 0..2 have the same numbers as the first three values of i.
        if (i == cs.page) continue;  // the tab of the page shown
        int32_t f = 2 * i + (cs.selectedId == id ? 2 : 1);
        if (id == kConfigBack && cs.openedByScript) f = kConfigFrameBackByScript;
        DrawFrame(f);
    }
}

// The state frame a button of the page shows: in force, hovered or normal.
int32_t StateFrame(int32_t page, int32_t id) {
    const int32_t* states = kConfigFrameStates[page];
    // Being in force is tested first, so an option already chosen keeps that look while it is
    // hovered.
    if (IsConfigOptionInForce(page, id)) return states[2];
    return g_configScreen.selectedId == id ? states[1] : states[0];
}

void DrawButtons(int32_t page) {
    for (const ConfigPiece& p : ConfigButtonPieces(page)) DrawPieceInPlace(StateFrame(page, p.id), p.rect);
}

// A track: the hovered frame while its slider is selected, the switched-off
// one while its sound is off.
void DrawTrack(int32_t page, const ConfigPiece& t, bool off) {
    const ConfigScreenState& cs = g_configScreen;
    int32_t f = 0;
    if (page == kConfigPageText)
        f = cs.selectedId == t.id ? kConfigFrameTextTrack + 1 : kConfigFrameTextTrack;
    else
        f = off ? kConfigFrameSoundTrackOff : cs.selectedId == t.id ? kConfigFrameSoundTrackOff + 2
                                                                     : kConfigFrameSoundTrackOff + 1;
    DrawPieceInPlace(f, t.rect);
}

void DrawTextSliders() {
    for (const ConfigPiece& t : ConfigTrackPieces(kConfigPageText)) DrawTrack(kConfigPageText, t, false);
    const ScreenElementRect& knob = Frame(kConfigFrameTextKnob);
    const Rect whole{0, 0, knob.width, knob.height};
    // The setting counts from 1, so 1 leaves the knob at its frame's own place and each further
    // step adds 15.5 pixels, rounded down: 2 gives 15 and 5 gives 62.
    const int32_t a = int32_t(std::floor((Setting(kMsgAlpha) - 1) * 15.5));
    DrawPiece(kConfigFrameTextKnob, whole, Point{knob.x + a, knob.y});
    // The second slider reuses the same knob picture, 263 pixels to the right of and 164 below the
    // first. With a setting of 5 the knob is drawn at knob.x + 62 + 263.
    const int32_t m = int32_t(std::floor((Setting(kAutoMsg) - 1) * 15.5 + knob.x));
    DrawPiece(kConfigFrameTextKnob, whole, Point{m + 263, knob.y + 164});
}

bool VoiceGroupOff(int32_t group) { return Mute(group) != 0; }

// A sound page slider whose sound is switched off: its track is drawn off
// and pointing at it is silent.
bool SoundSliderOff(int32_t id) {
    switch (id) {
    case 3: return MixerMuted();
    case 6: return Mute(kMusicGroup) != 0;
    case 9: return Mute(kEffectGroup) != 0;
    case 12: return Mute(kThirdGroup) != 0;
    // This is the same question that leaves the last cell of DrawCharacterCells without a mark, so
    // that cell and this slider's track agree.
    case 15: return AreVoiceGroupsMuted(2, 1);
    // Characters count from 0 and their voice groups from 1, hence the + 1; group 0 holds the
    // volume of the row with id 15.
    case 37: return VoiceGroupOff(g_configScreen.selectedCharacter + 1);
    default: return false;
    }
}

void DrawSoundSliders() {
    const int32_t c = g_configScreen.selectedCharacter;
    // Tracks come first so that the knobs lie on top of them.
    for (const ConfigPiece& t : ConfigTrackPieces(kConfigPageSound))
        DrawTrack(kConfigPageSound, t, SoundSliderOff(t.id));
    const SliderOrigin o = SoundOrigin();
    const int32_t sheet = kConfigFrameKnobSheet;
    const int32_t p = MixerPercent();
    // The percentage is stretched over the track at 1.55 pixels per point, rounded down: 50 moves
    // the knob 77 pixels from its left end.
    DrawPiece(sheet, Rect{130, 0, 150, 20}, Point{o.x + 130 + int32_t(std::floor(p * 1.55)), o.y});
    // The order must match the slider ids 6, 9, 12 and 15, because OnKnob turns an id into a row
    // with (id - 6) / 3.
    const int32_t rows[4] = {kMusicGroup, kEffectGroup, kThirdGroup, 0};
    for (int32_t r = 0; r < 4; ++r) {
        const int32_t v = g_settings.values[kVolume + rows[r]];
        // The rows are 27 pixels apart and the knob pieces 22 high, so row 2 is cut from y 87 to
        // 109. Stored volumes use a scale ten times finer than the mixer's percentage, hence
        // 0.155: a value of 500 gives 77 pixels.
        DrawPiece(sheet, Rect{0, 33 + 27 * r, 20, 55 + 27 * r},
                  Point{o.x + int32_t(std::floor(v * 0.155)), o.y + 33 + 27 * r});
    }
    const int32_t v = g_settings.values[kVolume + c + 1];
    DrawPiece(sheet, Rect{158, 286, 178, 306}, Point{o.x + 158 + int32_t(std::floor(v * 0.155)), o.y + 286});
}

void DrawCharacterCells() {
    const ScreenElementRect& cell = Frame(kConfigFrameCell);
    const ScreenElementRect& mark = Frame(kConfigFrameVoiceMark);
    // Cells 0..12 stand for single characters and are marked while their voice group is on. Cells
    // 13..15 stand for sets of groups and have three looks: full mark, no mark, or a faded one.
    for (int32_t l = 0; l < 16; ++l) {
        const Point at = kConfigCharacterCells[l];
        const Rect piece{at.x, at.y, at.x + 13, at.y + 14};
        DrawPiece(kConfigFrameCell, piece, Point{cell.x + at.x, cell.y + at.y});
        const Point markAt{mark.x + at.x, mark.y + at.y};
        if (l <= 12) {
            if (!VoiceGroupOff(l + 1)) DrawPiece(kConfigFrameVoiceMark, piece, markAt);
            continue;
        }
        // Cell 13 is set 0 and cell 15 is set 2. The second argument picks the state asked about:
        // a yes for 0 gives the full mark, a yes for 1 gives none, and a no to both means a mixed
        // set, marked at half strength (128 of 256).
        const int32_t set = l - 13;
        if (AreVoiceGroupsMuted(set, 0))
            DrawPiece(kConfigFrameVoiceMark, piece, markAt);
        else if (!AreVoiceGroupsMuted(set, 1))
            DrawPieceFaded(kConfigFrameVoiceMark, piece, markAt, 128);
    }
}

// ---- The text page's sample ------------------------------------------------------

std::string SampleText() {
    // The line breaks are a backslash followed by the letter n, two bytes that DrawPreview skips
    // together. Where the byte 81 is followed by a B the literal is split in two, because B is a
    // hex digit and would be taken into the escape.
    std::string s = "\x8C\xBB\x8D\xDD\x82\xCC\x83t\x83H\x83\x93\x83g\x82\xCD\\n";  // the face now is
    s += Setting(kUseDefaultFont) ? g_settings.FontName : GetResourceText(1);
    s += "\x82\xC5\x82\xB7\x81" "B\\n";  // (end of sentence)
    s += "\x95\x5C\x8E\xA6\x91\xAC\x93x\x82\xCD\x82\xB1\x82\xEA\x82\xAD\x82\xE7\x82\xA2\x82\xC5\x82\xB7\x81" "B";
    return s;
}

// The longest run of whole characters of `s` within `limit` bytes.
std::string_view CutToWhole(std::string_view s, size_t limit) { return s.substr(0, Cp932FitLength(s, limit)); }

// One frame of the sample's pace; true when it moved on.
bool StepPreview(int32_t steps) {
    // Reveals the sample bit by bit, holds it when complete and then starts over. The text is
    // built anew on each call, so its length follows a change of the face name.
    ConfigScreenState& cs = g_configScreen;
    const std::string sample = SampleText();
    const int32_t total = int32_t(sample.size());
    const int32_t speed = GetEffectiveMsgSpeed(g_waitFlags.inputLock);
    if (!cs.previewDone) {
        // Speed 4 shows everything at once, speed 3 shows one character per step, and speeds 0..2
        // index the table of steps needed for a character. The effective speed therefore has to
        // lie in 0..4.
        int32_t chars = 0;
        if (speed == 4) {
            cs.previewBytes = total;
        } else if (speed == 3) {
            chars = steps;
        } else {
            static constexpr int32_t kStepsPerChar[3] = {7, 5, 3};
            cs.previewRevealSteps += steps;
            // Left-over steps are carried to the next call, so the pace doesn't depend on how
            // steps are grouped: at speed 1, 12 steps give 2 characters and keep 2 steps.
            while (cs.previewRevealSteps >= kStepsPerChar[speed]) {
                cs.previewRevealSteps -= kStepsPerChar[speed];
                ++chars;
            }
        }
        if (chars > 0) {
            // previewBytes is a byte offset while chars counts characters, which may take one or
            // two bytes; CountBytesForChars converts between them.
            const std::string_view rest = std::string_view(sample).substr(size_t(cs.previewBytes));
            cs.previewBytes += CountBytesForChars(rest, chars);
        }
        if (cs.previewBytes >= total) {
            cs.previewBytes = total;
            cs.previewDone = 1;
            cs.previewHoldSteps = 0;
        }
        return chars > 0 || speed == 4;
    }
    cs.previewHoldSteps += steps;
    // The complete text stays until more than 30 steps have passed. At speed 4 with input unlocked
    // it isn't restarted at all, since it would reappear whole at once.
    if (cs.previewHoldSteps > 30 && !(speed == 4 && !InputLocked())) {
        cs.RestartPreview();
        return true;
    }
    return false;
}

void DrawPreview() {
    MaskPlane& plane = g_pictures.preview;
    // Coverage and colours are both cleared before drawing; otherwise glyphs of the previous,
    // longer text or of another face would show through.
    std::fill(plane.plane, plane.plane + size_t(kPreviewWidth) * kPreviewHeight, uint8_t(0));
    FillSlot(kPreviewSlot, 0);
    const FontFaceList& list = g_fontFaceList;
    const int32_t listColour = Setting(kUseDefaultFont) ? 15 : 3;
    const int32_t n = int32_t(list.faces.size());
    if (n > 0) {
        // A negative selection counts as 0 and one past the end wraps, so the index is valid for
        // any list that isn't empty.
        const int32_t sel = std::max(list.selected, 0) % n;
        // The faces before the selected one, wrapping; a short list shows
        // each of its faces once rather than the selected one again.
        for (int32_t i = 0; i < std::min(n, 3); ++i) {
            // Adding 3 * n keeps the left side of the remainder from going negative: with 5 faces,
            // sel = 1 and i = 2 this is 14 % 5, face 4.
            const std::string& face = list.faces[size_t((sel - i + 3 * n) % n)];
            // The selected face, on the top row, gets 18 bytes and the others 22, cut between
            // characters so that no two-byte one is split. Each name is drawn in the face it
            // names.
            const std::string_view shown = CutToWhole(face, i == 0 ? 18 : 22);
            RenderTextString(kPreviewSlot, listColour, 5, 5 + 25 * i, 10, 20, face.c_str(), shown, plane.plane,
                             nullptr);
        }
    }
    const std::string sample = SampleText();
    std::string_view shown = std::string_view(sample).substr(0, size_t(g_configScreen.previewBytes));
    const char* face = DefaultFaceName();
    int32_t line = 0;
    while (!shown.empty()) {
        // cut counts the bytes to draw on this line and next the bytes to consume. They differ at
        // a line break, whose two bytes are consumed but not drawn; a break at the very start
        // gives an empty line and still moves on.
        size_t cut = 0, next = 0;
        while (cut < shown.size()) {
            if (IsLineBreakAt(shown.data(), int32_t(shown.size()), int32_t(cut))) {
                next = cut + 2;
                break;
            }
            const size_t w = IsCp932LeadByte(uint8_t(shown[cut])) ? 2 : 1;
            // A line holds at most 38 bytes, which is 19 two-byte characters. A character that
            // would cross the limit goes whole to the next line.
            if (cut + w > 38) break;  // a split lead byte waits for the next line
            cut += w;
            next = cut;
        }
        // A lead byte at the very end counts as two and can push cut one past the text, so here
        // and in the two calls below the counts are limited to what is left.
        if (cut >= shown.size()) next = shown.size();
        RenderTextString(kPreviewSlot, 15, 340, 10 + 24 * line, 10, 20, face, shown.substr(0, std::min(cut, shown.size())),
                         plane.plane, nullptr);
        shown.remove_prefix(std::min(next, shown.size()));
        ++line;
    }
    // With outlines the sample is blended through its coverage plane; without them the plane is
    // ignored and the surface is laid on by colour key.
    if (UseGlyphOutlines)
        BlendSurfaces(Size{kPreviewWidth, kPreviewHeight}, Point{0, 0}, BackPage(), BackPage(), kPreviewSlot,
                      kPreviewAt, kPreviewAt, 0, plane.plane, kBlendMask);
    else
        BlendSurfaces(Size{kPreviewWidth, kPreviewHeight}, Point{0, 0}, BackPage(), BackPage(), kPreviewSlot,
                      kPreviewAt, kPreviewAt, 255, nullptr, kBlendColorKey);
}

void DrawPage() {
    const ConfigScreenState& cs = g_configScreen;
    // The background covers the back page, so nothing of the previous drawing needs erasing. What
    // follows is painted from bottom to top: the character's picture under the panel, then
    // buttons, sliders and cells, with the description last.
    CopySlot(BackPage(), kFirstSlot);
    if (cs.page == kConfigPageSound) DrawFrame(kConfigFrameCharacter + cs.selectedCharacter);
    DrawFrame(kConfigFramePanel[cs.page]);
    DrawCommonButtons();
    DrawButtons(cs.page);
    if (cs.page == kConfigPageText) {
        DrawTextSliders();
        DrawPreview();
    } else if (cs.page == kConfigPageSound) {
        DrawSoundSliders();
        DrawCharacterCells();
    }
    const int32_t description = ConfigDescriptionFrame(cs.page, cs.selectedId);
    if (description >= 0) DrawFrame(description);
}

// ---- Keyboard grid -------------------------------------------------------------

// The page's grid in the screens' 25 x 16 cells.
const ScreenNavGrid& PageGrid(int32_t page) {
    // Built on first use and kept. The small grid is copied into the top left of the larger one,
    // whose rows are kNavColumns long, so cell (r, c) is at r * kNavColumns + c and not at r * 6 +
    // c.
    static ScreenNavGrid grids[kConfigPageCount];
    static bool made = false;
    if (!made) {
        for (int32_t p = 0; p < kConfigPageCount; ++p)
            for (int32_t r = 0; r < kConfigGridRows; ++r)
                for (int32_t c = 0; c < kConfigGridColumns; ++c) grids[p][r * kNavColumns + c] = kConfigGrids[p][r][c];
        made = true;
    }
    return grids[page];
}

int32_t GridAt(int32_t row, int32_t column) {
    // Outside the grid the answer is 0, the same as for a cell without a control.
    if (row < 0 || row >= kConfigGridRows || column < 0 || column >= kConfigGridColumns) return 0;
    return kConfigGrids[g_configScreen.page][row][column];
}

NavRules Rules() {
    NavRules rules;
    rules.allows = [](int32_t id) {
        // A screen opened by a script bars the back button for the keys here, and
        // HitTestConfigScreen bars it for the pointer; the two must stay in step.
        if (id == kConfigBack && g_configScreen.openedByScript) return false;
        return IsConfigControlSelectable(g_configScreen.page, id);
    };
    rules.skipHovered = true;
    rules.rowWiseUpDown = true;
    return rules;
}

// Runs a walk on a copy of the cursor and stores the cell it ends on. The id found is returned but
// not selected: the caller has to put it into selectedId.
int32_t MoveCursor(int32_t (*walk)(const ScreenNavGrid&, NavCursor&, const NavRules&)) {
    ConfigScreenState& cs = g_configScreen;
    NavCursor cursor{cs.cursorRow, cs.cursorColumn, cs.selectedId};
    const int32_t id = walk(PageGrid(cs.page), cursor, Rules());
    cs.cursorRow = cursor.row;
    cs.cursorColumn = cursor.column;
    return id;
}

// Binds a direction at compile time, giving a plain function with the signature MoveCursor
// expects, the same as that of CursorFirst.
template <NavMove move>
int32_t Walk(const ScreenNavGrid& grid, NavCursor& cursor, const NavRules& rules) {
    return CursorMove(grid, cursor, move, rules);
}

int32_t TakeCell(int32_t row, int32_t column) {
    g_configScreen.cursorRow = row;
    g_configScreen.cursorColumn = column;
    return GridAt(row, column);
}

// The cell of an id in the page's grid (its first), false when it has none.
bool CellOf(int32_t id, int32_t* row, int32_t* column) {
    for (int32_t r = 0; r < kConfigGridRows; ++r)
        for (int32_t c = 0; c < kConfigGridColumns; ++c)
            if (GridAt(r, c) == id) {
                *row = r;
                *column = c;
                return true;
            }
    return false;
}

// Moves the grid cursor along with the selection, so the next arrow key starts from the new
// control. An id that isn't in the grid is still selected, but the cursor stays where it was.
void SelectByKeys(int32_t id) {
    g_configScreen.selectedId = id;
    int32_t r = 0, c = 0;
    if (CellOf(id, &r, &c)) TakeCell(r, c);
}

// ---- Controls --------------------------------------------------------------------

// Whether a knob lies under (x, y) for a slider.
bool OnKnob(int32_t page, int32_t id, int32_t x, int32_t y) {
    if (page == kConfigPageText) return id == 6 ? HitTestMsgAlphaKnob(TextOrigin(), x, y)
                                               : HitTestAutoMsgKnob(TextOrigin(), x, y);
    const SliderOrigin o = SoundOrigin();
    switch (id) {
    case 3: return HitTestMasterVolumeKnob(o, x, y);
    // The ids are 3 apart, so 6, 9, 12 and 15 become rows 0..3, the rows DrawSoundSliders draws.
    case 6: case 9: case 12: case 15: return HitTestVolumeKnob(o, (id - 6) / 3, x, y);
    case 37: return HitTestCharacterVolumeKnob(o, x, y);
    default: return false;
    }
}

void CloseAndReturn() {
    CloseConfigScreen(kCloseForReturn);
    ReturnToGame();
}

// The common buttons; true when one was carried out.
bool CarryOutCommon(int32_t id, bool byKeys) {
    switch (id) {
    // The page switch counts from 1: id 102 asks for page 2.
    case 101: case 102: case 103: SwitchConfigPage(id - 100); return true;
    case kConfigSave:
    case kConfigLoad:
        PlayDecideSound();
        // This screen is closed before the next one opens, so if that one fails to open, neither
        // is left on show.
        CloseConfigScreen(0);
        g_screenModes.modeLocked = TitleMode() ? 1 : 0;
        // A screen that did not open leaves no lock behind.
        if (!OpenSaveLoadScreen(id == kConfigLoad ? 1 : 0, 1)) g_screenModes.modeLocked = 0;
        return true;
    case kConfigShortcut:
        PlayDecideSound();
        CloseConfigScreen(0);
        OpenShortcutMenu();
        return true;
    case kConfigReset:
        // The screen stays under the question and shows the defaults after a
        // "yes"; after a "no" a pointer that glided onto the question glides
        // back.
        if (AskFromScreen(ConfirmedAction::kReset, kQuestionReset, !byKeys) && !byKeys)
            g_confirmDialog.cursorReturnPending = 1;
        return true;
    case kConfigBack:
        // In title mode this button does nothing, and returning false keeps it silent as well.
        if (TitleMode()) return false;
        PlayDecideSound();
        CloseAndReturn();
        return true;
    case kConfigTitle:
        // The title screen is left without a question: nothing is lost.
        if (TitleMode()) {
            PlayDecideSound();
            CloseAndReturn();
            return true;
        }
        AskFromScreen(ConfirmedAction::kTitle, kQuestionTitle, !byKeys);
        return true;
    case kConfigQuit:
        AskFromScreen(ConfirmedAction::kQuit, kQuestionQuit, !byKeys);
        return true;
    default: return false;
    }
}

}  // namespace

bool IsConfigScreenOpen() { return g_screenModes.configOpen != 0; }

bool ConfigScreenOnSoundPage() { return IsConfigScreenOpen() && g_configScreen.page == kConfigPageSound; }

// The page is counted from 1 here and from 0 in the record; anything outside 1..3 opens the first
// page. Returns 1 when the screen is open and 0 when it isn't.
int32_t OpenConfigScreen(int32_t page, int32_t openedByScript) {
    ConfigScreenState& cs = g_configScreen;
    if (!BeginScreenOpen()) return 0;
    if (page < 1 || page > kConfigPageCount) page = 1;
    if (!LoadPictures(page - 1)) {
        FreePictures();
        FailScreenOpen(g_pictures.set);
        return 0;
    }
    // Skipping is stopped after the pictures have loaded, so a failed opening doesn't interrupt
    // it.
    StopSkipMode();
    cs.page = page - 1;
    cs.selectedId = 0;
    cs.dragging = 0;
    cs.RestartPreview();
    cs.openedByScript = openedByScript;
    // The open flag has to be set before the drawing below, because DrawConfigScreen returns
    // without painting while the screen counts as closed.
    g_screenModes.configOpen = 1;
    g_screenModes.configRedraw = 1;
    DrawConfigScreen(0, 1);
    FinishScreenOpen();
    return 1;
}

void FreeConfigScreen() { FreePictures(); }

// The pages share the picture and its mask and differ in the button mask, so going through all
// three covers every name the screen can ask for. The first failure ends the round.
void KeepConfigPicturesAhead() {
    for (int32_t page = 0; page < 3; ++page)
        if (!KeepScreenPicturesAhead(PictureNames(page))) return;
}

// The clock is resumed for flag 0 alone; another value leaves that to the caller. Drawing must not
// follow this call, as the frames' places and alphas have been cleared.
void CloseConfigScreen(int32_t flag) {
    FreePictures();
    g_configScreen.dragging = 0;
    g_screenModes.configOpen = 0;
    g_screenModes.configRedraw = 0;
    if (flag == 0) ResumeGameClock(0);
    RedrawMessageText(0);
}

void SwitchConfigPage(int32_t page) {
    ConfigScreenState& cs = g_configScreen;
    PlayDecideSound();
    // The old page's mask is dropped before the new one is read, so its buttons can't be hit on
    // the new page.
    g_pictures.set.idMask = MaskPlane{};
    // An invalid number leads to the last page here, whereas OpenConfigScreen falls back to the
    // first.
    if (page < 1 || page > kConfigPageCount) page = 3;
    // Without a button mask the pointer would find no control, so a failed load closes the screen.
    // The page number is changed after a successful load.
    if (!LoadIdMask(page - 1)) {
        CloseConfigScreen(0);
        return;
    }
    cs.page = page - 1;
    cs.selectedId = 0;
    g_screenModes.configRedraw = 1;
    cs.RestartPreview();
    // The new page must be complete on the back page before the wipe to it starts.
    DrawConfigScreen(0, 1);
    StartTransition(kOpenWipeKind, kOpenWipeMs);
}

bool DrawConfigScreen(int32_t steps, int32_t force) {
    ConfigScreenState& cs = g_configScreen;
    if (!IsConfigScreenOpen()) return false;
    // The sample advances before the test for a redraw, so its pace goes on when nothing else
    // changes. On the other pages it stands still.
    const bool stepped = cs.page == kConfigPageText && StepPreview(steps);
    if (!force && !g_screenModes.configRedraw && !stepped && cs.selectedId == cs.drawnId) return false;
    DrawPage();
    g_screenModes.configRedraw = 0;
    // Remembering the id that was painted lets a later hover or key move trigger a repaint without
    // setting the redraw flag.
    cs.drawnId = cs.selectedId;
    return true;
}

// Returns -1 outside the screen, 0 where no selectable control lies, and otherwise the id. During
// a drag the dragged slider is reported wherever on the screen the pointer is.
int32_t HitTestConfigScreen(int32_t x, int32_t y) {
    const ConfigScreenState& cs = g_configScreen;
    if (x < 0 || y < 0 || x >= kScreenW || y >= kScreenH) return -1;
    if (cs.dragging) return cs.dragId;
    const int32_t id = HitTestIdMask(g_pictures.set, x, y);
    if (id == kConfigBack && cs.openedByScript) return 0;
    return IsConfigControlSelectable(cs.page, id) ? id : 0;
}

// Acts on the current selection, not on what lies under (x, y); the coordinates matter for sliders
// alone. Ids above 100 are the common buttons, the rest belong to the page.
void ClickConfigButton(int32_t byKeys, int32_t x, int32_t y) {
    ConfigScreenState& cs = g_configScreen;
    const int32_t id = cs.selectedId;
    const int32_t page = cs.page;
    if (id <= 0) return;
    if (id > 100) {
        // The page tabs play their sound in SwitchConfigPage, and an action that closed the screen
        // has already played its own, so both are left out here to avoid a second one.
        if (CarryOutCommon(id, byKeys != 0) && id != 101 && id != 102 && id != 103 && IsConfigScreenOpen())
            PlayDecideSound();
        return;
    }
    // Keys move the slider by a step. A press on the knob starts a drag and changes nothing yet,
    // while a press elsewhere on the track sets the value at that point; a negative value means
    // the point gives none.
    if (IsConfigSlider(page, id)) {
        if (byKeys) {
            CarryOutConfigControl(page, id, kConfigStepByKeys);
        } else if (OnKnob(page, id, x, y)) {
            cs.dragging = 1;
            cs.dragId = id;
            return;
        } else {
            const int32_t value = ConfigSliderValueAt(page, id, OriginOf(page), x, y);
            if (value < 0) return;
            CarryOutConfigControl(page, id, value);
        }
        PlayDecideSound();
        return;
    }
    if (!CarryOutConfigControl(page, id, kConfigStepByKeys)) return;
    PlayDecideSound();
    if (!byKeys) return;
    // After a key press the selection moves to the next of ids 39..52 and wraps: 45 leads to 46
    // and 52 back to 39. Repeated presses thus run through them all.
    if (page == kConfigPageSound && id >= 39 && id <= 52) {
        SelectByKeys(id == 52 ? 39 : id + 1);
        return;
    }
    int32_t first = 0, last = 0;
    ConfigRadioGroup(page, id, &first, &last);
    // In a radio group the keys go round in the same way: in a group of ids 7 to 9, 8 leads to 9
    // and 9 to 7. A control without a group has equal ends and stays selected.
    if (first != last) SelectByKeys(id == last ? first : id + 1);
}

int32_t ConfigCursorFirst() { return MoveCursor(CursorFirst); }
int32_t ConfigCursorUp() { return MoveCursor(Walk<NavMove::kUp>); }
int32_t ConfigCursorDown() { return MoveCursor(Walk<NavMove::kDown>); }
int32_t ConfigCursorLeft() { return MoveCursor(Walk<NavMove::kLeft>); }
int32_t ConfigCursorRight() { return MoveCursor(Walk<NavMove::kRight>); }

void RouteKeysToConfigScreen(const InputActions& in) {
    ConfigScreenState& cs = g_configScreen;
    if (IsTransitionActive()) return;
    // Arrows are ignored while the mouse was the last device used. When several are latched, the
    // first in the order up, down, left, right is taken and the others are passed over.
    if (!g_inputRouting.MouseLastUsed) {
        int32_t (*const moves[4])() = {ConfigCursorUp, ConfigCursorDown, ConfigCursorLeft, ConfigCursorRight};
        for (int d = 0; d < 4; ++d) {
            if (!in.arrowLatched[d]) continue;
            const int32_t id = moves[d]();
            if (id != cs.selectedId) {
                cs.selectedId = id;
                if (id) PlayCursorSound();
            }
            break;
        }
    }
    // Decide comes after the arrows, so it acts on a control selected in this same call, and it
    // wins over cancel when both are pressed.
    if (in.decide) {
        ClickConfigButton(1, 0, 0);
        return;
    }
    if (in.screenCancel) RouteRightClickToConfigScreen();
}

void RouteHoverToConfigScreen(int32_t x, int32_t y) {
    ConfigScreenState& cs = g_configScreen;
    // While dragging, moves change the value and leave the selection alone. A position that gives
    // no value keeps the last one.
    if (cs.dragging) {
        const int32_t value = ConfigSliderValueAt(cs.page, cs.dragId, OriginOf(cs.page), x, y);
        if (value >= 0) CarryOutConfigControl(cs.page, cs.dragId, value);
        return;
    }
    const int32_t id = HitTestConfigScreen(x, y);
    // Leaving the screen (-1) keeps the selection, whereas moving onto empty ground (0) clears it
    // silently.
    if (id < 0 || id == cs.selectedId) return;
    cs.selectedId = id;
    if (id == 0) return;
    // A switched-off slider is still selected, so its description can appear; the cursor sound is
    // all that is left out.
    if (cs.page == kConfigPageSound && IsConfigSlider(cs.page, id) && SoundSliderOff(id)) return;
    PlayCursorSound();
}

void RouteLeftClickToConfigScreen(int32_t x, int32_t y) { ClickConfigButton(0, x, y); }

// Also serves the cancel key. It closes the screen on every page and, unlike the back button, in
// title mode too.
void RouteRightClickToConfigScreen() {
    PlayCancelSound();
    CloseAndReturn();
}

// The value was already applied during the moves, so ending the drag just drops the flag and asks
// for a repaint. Without a drag it does nothing.
void EndSliderDrag() {
    if (!g_configScreen.dragging) return;
    g_configScreen.dragging = 0;
    g_screenModes.configRedraw = 1;
}

}  // namespace hs
