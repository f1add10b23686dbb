// The range of surface slot numbers, and the fixed slot numbers by role.
#pragma once

#include <cstdint>

namespace hs {

// Slot numbers: 0..2047; -1 the back buffer where an operation accepts it;
// -2 ends a blit list.
constexpr int32_t kSlotCount = 2048;
constexpr int32_t kBackBufferSlot = -1;
constexpr int32_t kBlitListEnd = -2;
inline bool IsSlotNumber(int32_t slot) { return slot >= 0 && slot < kSlotCount; }

}  // namespace hs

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
constexpr int32_t kFramePicture = 13;      // the full-screen frame picture between two layers
constexpr int32_t kBackgroundPicture = 14; // layer 0's picture; its animation cels follow it
constexpr int32_t kSystemScreen = 923;     // a system screen's picture over the game screen
constexpr int32_t kSystemScreenElements = 924;     // its pre-composed elements, one slot each
constexpr int32_t kZoomScrolledBackground = 1125;  // compositor: the scrolled background
constexpr int32_t kZoomedBackground = 1132;        // compositor: the zoomed result
constexpr int32_t kLayerWork = 1126;               // + k: picture layer k assembled for drawing
constexpr int32_t kLayerZoomWork = 1133;           // + k: picture layer k zoomed or rotated
constexpr int32_t kNoisePicture = 1982;            // "chatns.yip"
constexpr int32_t kMonitorFrame = 1983;            // "chatwnd.yip", 272 x 288
constexpr int32_t kStartupFill = 2002;             // the scrolling-texture effect's colour
constexpr int32_t kFadeSource = 2015;              // what the background fades from
constexpr int32_t kSpriteOverlays = 2021;          // + k: sprite overlay of picture layer k
constexpr int32_t kTranslucentFill = 2005;         // temporary surface of FillTranslucentRect
constexpr int32_t kSystemBackdrop = 2028;          // backdrop of the system screens
constexpr int32_t kBackdropDimming = 2029;         // "tdfilt.yip", the backdrop's dimming colour
constexpr int32_t kChoiceWindowA = 2032;           // the choice window, 752x232
constexpr int32_t kChoiceWindowB = 2033;
constexpr int32_t kFaceDrawn = 2035;               // the face drawn for the window, 172x172
constexpr int32_t kFaceLoaded = 2036;              // the loaded face, 172x172
constexpr int32_t kPictureView = 2034;             // the picture view's picture
constexpr int32_t kEffectScratch = 2038;           // 800x600, made and freed within one composition
constexpr int32_t kCrossFadePage = 2039;           // 800x600 cross-fade page and thumbnail white
constexpr int32_t kReturnScreen = 2040;            // the system screen kept for the return wipe
constexpr int32_t kTransitionWork = 2040;          // 800x600 work surface of the transitions
constexpr int32_t kTransitionWork2 = 2039;         // their second one (the rotating kinds)

// Sizes of the slots made at game start-up.
constexpr int32_t kMessageWindowHeight = 222;
constexpr int32_t kFaceSide = 172;
constexpr int32_t kChoiceWidth = 752;
constexpr int32_t kChoiceHeight = 232;

}  // namespace hs::slot
