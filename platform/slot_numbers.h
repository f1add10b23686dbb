// Fixed surface slot numbers by role.
#pragma once

#include <cstdint>

namespace hs::slot {

constexpr int32_t kBackBuffer = -1;        // the back buffer, where an operation accepts it
constexpr int32_t kListEnd = -2;           // ends a blit list
constexpr int32_t kFinalScreen = 0;        // texture of the final screen; not made in safe mode
constexpr int32_t kScreenImage = 1;        // the finished picture of each frame, 800x600
constexpr int32_t kMessageWindow = 2;      // message-window surfaces, 800x222
constexpr int32_t kMessageText = 3;        // the message text plane
constexpr int32_t kUnderMessageWindow = 4; // copy of the screen under the window
constexpr int32_t kWork5 = 5;              // 800x600 work surface
constexpr int32_t kNovelPage = 6;          // the novel page, 800x600
constexpr int32_t kWork7 = 7;              // 800x600 work surface
constexpr int32_t kPageA = 9;              // the two full-screen pages, shown and back in turn
constexpr int32_t kPageB = 10;
constexpr int32_t kZoomScrolledBackground = 1125;  // compositor: the scrolled background
constexpr int32_t kZoomedBackground = 1132;        // compositor: the zoomed result
constexpr int32_t kTranslucentFill = 2005;         // temporary surface of FillTranslucentRect
constexpr int32_t kSystemBackdrop = 2028;          // backdrop of the system screens
constexpr int32_t kChoiceWindowA = 2032;           // the choice window, 752x232
constexpr int32_t kChoiceWindowB = 2033;
constexpr int32_t kFaceDrawn = 2035;               // the face drawn for the window, 172x172
constexpr int32_t kFaceLoaded = 2036;              // the loaded face, 172x172

// Sizes of the slots made at game start-up.
constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;
constexpr int32_t kMessageWindowHeight = 222;
constexpr int32_t kFaceSide = 172;
constexpr int32_t kChoiceWidth = 752;
constexpr int32_t kChoiceHeight = 232;

}  // namespace hs::slot
