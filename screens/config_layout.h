// Where the configuration screen's pictures stand: the roles of the frames
// of its picture, each page's buttons as pieces of their state frames, the
// sliders' tracks and knobs, the sound page's character cells, the
// descriptions shown for a hovered control and the keyboard grids.
#pragma once

#include <cstdint>
#include <span>

#include "platform/surface_slots.h"

namespace hs {

// Frames of the picture (counted from 0).
inline constexpr int32_t kConfigFrameCount = 92;  // slots 923..1014; the preview is 1015
inline constexpr int32_t kConfigFrameBackground = 0;
inline constexpr int32_t kConfigFrameBackByScript = 21;  // button 108 when the script opened the screen
inline constexpr int32_t kConfigFramePanel[3] = {22, 26, 33};
// Normal, hovered and in-force state frames of each page's buttons.
inline constexpr int32_t kConfigFrameStates[3][3] = {{23, 24, 25}, {27, 28, 29}, {34, 35, 36}};
inline constexpr int32_t kConfigFrameTextTrack = 30;      // 31 hovered
inline constexpr int32_t kConfigFrameTextKnob = 32;
inline constexpr int32_t kConfigFrameSoundTrackOff = 37;  // 38 normal, 39 hovered
inline constexpr int32_t kConfigFrameKnobSheet = 40;
inline constexpr int32_t kConfigFrameCharacter = 41;      // + c
inline constexpr int32_t kConfigFrameVoiceMark = 36;
inline constexpr int32_t kConfigFrameCell = 34;

// Common buttons of every page.
inline constexpr int32_t kConfigTabFirst = 101;  // 101..103 the pages
inline constexpr int32_t kConfigSave = 104;
inline constexpr int32_t kConfigLoad = 105;
inline constexpr int32_t kConfigShortcut = 106;
inline constexpr int32_t kConfigReset = 107;
inline constexpr int32_t kConfigBack = 108;
inline constexpr int32_t kConfigTitle = 109;
inline constexpr int32_t kConfigQuit = 110;

struct ConfigPiece {
    int32_t id;
    Rect rect;  // in the state frame's coordinates
};
// The drawn buttons and tracks of a page (0..2).
std::span<const ConfigPiece> ConfigButtonPieces(int32_t page);
std::span<const ConfigPiece> ConfigTrackPieces(int32_t page);

// The character cell l (0..15): the 13 x 14 piece of the cell frame at this point.
inline constexpr Point kConfigCharacterCells[16] = {
    {0, 229},   {72, 229},  {144, 229}, {216, 229}, {288, 229}, {0, 252},   {72, 252},  {144, 252},
    {216, 252}, {288, 252}, {0, 275},   {144, 275}, {288, 275}, {0, 298},   {144, 298}, {288, 298}};

// The description frame for a hovered control of a page, -1 none.
int32_t ConfigDescriptionFrame(int32_t page, int32_t id);

// The keyboard grid of a page: 10 rows of 6 columns.
inline constexpr int kConfigGridRows = 10;
inline constexpr int kConfigGridColumns = 6;
extern const uint8_t kConfigGrids[3][kConfigGridRows][kConfigGridColumns];

// The radio group a page's control belongs to, as its first and last id
// (a control of no group gives itself twice).
void ConfigRadioGroup(int32_t page, int32_t id, int32_t* first, int32_t* last);

}  // namespace hs
