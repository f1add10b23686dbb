// Weather particles drawn onto the screen image after the scene: snow, rain,
// petals, sun glare and lights in three depth layers, swaying as they move,
// hidden behind the picture layers, the sprite overlays and the picture view
// and outside the clip mask, and faded with screen transitions as script
// variable 987 asks.
#pragma once

#include <cstdint>

#include "platform/blend.h"
#include "platform/surface_slots.h"
#include "state/weather_state.h"

namespace hs {

inline constexpr int kWeatherSwayPeriod = 480;

// The sway of depth layer d (0..2) at table entry i (0..479): one period of a
// smooth wave within +-8, +-6 or +-4 pixels.
int32_t WeatherSway(int depth, int32_t entry);

// The weather instruction: kind 0..16 (0 off), intensity (below 2 the row of
// the spawn intervals, 2 and more the rain's burst on row 1; below 0 as 0),
// restart (seed the first particles). Kinds 9 and 10 start over; other kinds
// clear their particles when the kind changes, except between kinds 3 to 5.
void SetWeather(int32_t kind, int32_t intensity, int32_t restart);

// Once a frame with the elapsed 15 ms steps (0: draw in place): spawns, moves
// and draws the particles onto the screen image. 1 when the weather ran, 0
// when it is off or a save/load or configuration screen is open.
int32_t UpdateWeather(int32_t steps);

// The sprites drawn each through its whole rectangle's alpha, as
// ClipWeatherSprite gives it, in place of along its sheet's runs: the tests
// compare the two.
void DrawWeatherThroughWholeRectangles(bool whole);

inline bool IsWeatherOn() { return g_weather.enabled != 0; }
// A transition ended with variable 987 at 2: the weather goes.
void SwitchWeatherOff();
// The pause compensation: the spawn times move by the paused span (the sums
// of kinds 9 and 10 are no times and stay).
void ShiftWeatherSpawnTimes(uint32_t span);

// ---- The clip mask ---------------------------------------------------------

// Frees a loaded clip, then reads "<name>.fil" from `archive` (null: the
// loose file): its bits, bounded by the size its header gives and by what its
// packed body can hold. 1, or 0 with no clip loaded (a missing, short or
// damaged file, or a name the record cannot hold).
int32_t LoadWeatherFilter(const char* name, const char* archive);
// Both clip buffers freed, size, stride and name cleared.
void FreeWeatherClip();
// A slot save's record came back: the clip named there is loaded again from
// the archive the picture-archive choice names for "<name>.yip". True when
// none is named or it loaded.
bool ReloadWeatherClip();
// The compositor rebuilt the zoomed background: the clip is seen again
// through `viewport` (background-picture pixels) as 800 x 600 screen bits.
void RebuildWeatherClipUnderZoom(const Rect& viewport);

// The alpha of one sprite of `size` whose cell starts at `sheet` in
// `sheetMask` (rows of `maskWidth` bytes, `maskHeight` rows), drawn at screen
// `at`: cut to the screen and the clip area (the clip mask's size, the
// background picture, or the screen under a zoom), cleared where a clip bit is
// set and lowered behind the visible picture layers (their fades counted), the
// shown sprite overlays and the shown picture view. Writes the alpha of the
// part left, rows of `outStride`, and that part's screen rectangle; 0 when
// nothing is left. The cell must lie inside the mask.
int32_t ClipWeatherSprite(Size size, Point sheet, Point at, const uint8_t* sheetMask, int32_t maskWidth,
                          uint8_t* out, int32_t outStride, Rect* visible);

}  // namespace hs
