// The demo's title as a test meets it: the program starts there and offers
// its ways on as a choice. These pick one through the real keys.
#pragma once

#include "tests/support/frame_harness.h"

#include <string>

namespace hs::testing {

// The demo's title entries, as the choice shows them.
inline constexpr const char* kTitleNewGame = "はじめから";
inline constexpr const char* kTitleLoad = "つづきから";
inline constexpr const char* kTitleSettings = "設定";
inline constexpr const char* kTitleQuit = "終了";

// The title's offer stands and takes input (shown, no fade or wipe running).
bool TitleOfferShown();

// Waits for the title's offer, walks the highlight to `entry` (UTF-8 text of
// an entry) with the cursor keys and decides it with Return. False when the
// offer never came within `maxFrames` or has no such entry enabled.
bool PickOnTitle(FrameHarness& h, const std::string& entry, int maxFrames = 600);

// "New game" picked on the title, and frames until the story runs.
bool StartNewGame(FrameHarness& h, int maxFrames = 600);

// The story's save point passed as by a player who records nothing: when
// the save screen the story opened stands (no wipe running), Space closes
// it. Whether it was closed.
bool LeaveSaveScreen(FrameHarness& h);

}  // namespace hs::testing
