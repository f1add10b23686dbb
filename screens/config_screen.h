// The configuration screen: three pages of buttons and sliders over the
// frozen game, drawn every frame when something on it changed, with the text
// page's live sample of the face and speed in force and the sound page's
// character voices.
#pragma once

#include <cstdint>

namespace hs {

struct InputActions;

// Opens on page 1..3 (others: 1); `openedByScript` takes away the back
// button. 1 open, 0 failed (nothing stays loaded and the game clock runs).
int32_t OpenConfigScreen(int32_t page, int32_t openedByScript);
// Frees the pictures and clears the open flag; flag 0 resumes the game clock
// at once, otherwise the return wipe does. The message is laid out again
// with the new settings.
void CloseConfigScreen(int32_t flag);
// Releases the pictures (nothing else of the screen changes).
void FreeConfigScreen();
// Its pictures, with every page's button mask, read into what the screens keep.
void KeepConfigPicturesAhead();
// Another page (1..3, others 3) with its wipe; closes the screen when the
// page's button mask cannot be read.
void SwitchConfigPage(int32_t page);
bool IsConfigScreenOpen();

// Draws the page into the back page when forced or something changed; true
// then (the pages are to be flipped). `steps`: this frame's 15 ms steps.
bool DrawConfigScreen(int32_t steps, int32_t force);

// The control under (x, y): -1 outside the screen, the dragged slider while
// a knob is held, else the page's button mask, 0 for none or one refused.
int32_t HitTestConfigScreen(int32_t x, int32_t y);
// Carries out the selected control: by the keys (Decide) or by a left click at (x, y).
void ClickConfigButton(int32_t byKeys, int32_t x, int32_t y);

// The cursor over the page's keyboard grid; each gives the new selected id.
int32_t ConfigCursorFirst();
int32_t ConfigCursorUp();
int32_t ConfigCursorDown();
int32_t ConfigCursorLeft();
int32_t ConfigCursorRight();

// This frame's input while the screen is open.
void RouteKeysToConfigScreen(const InputActions& in);
void RouteHoverToConfigScreen(int32_t x, int32_t y);
void RouteLeftClickToConfigScreen(int32_t x, int32_t y);
void RouteRightClickToConfigScreen();

// The left button came up, or the window went inactive: a dragged knob is let go.
void EndSliderDrag();
bool ConfigScreenOnSoundPage();

}  // namespace hs
