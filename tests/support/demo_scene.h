// A scene of the demo's pictures as a save's thumbnail sees it: the sky, the
// two characters, the lamp's animation, the sprite overlay and the window
// with a line waiting.
#pragma once

namespace hs::testing {

inline const char* const kDemoSceneWithLine = R"(
    LoadBackgroundScript 0, 100, 0, 0, "sky"
    LoadPictureLayerScript 0, 60, 240, 0, 0, 0, "chara_a"
    LoadPictureLayerScript 1, 560, 240, 0, 0, 0, "chara_b"
    LoadLayerAnimationScript 4, 340, 420, 0, "lamp"
    StartAnimationSequence 4, 0, 0
    ShowSpriteOverlay 0, 150, -20, "mark"
    SetReadFlagScript 1
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "　　　　　今夜は%CF00F赤い星%C0000がよく見えるね……%K"
idle:
    YieldFrame
    Jump idle
)";

}  // namespace hs::testing
