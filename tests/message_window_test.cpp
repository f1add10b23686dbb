// The message window through real frames of the program on the demo data:
// a speaker's message in the window at its place, revealed at the text speed,
// completed and released by the decide input; the window's opacity; the open
// squeeze step by step; the face beside the window; the click-wait icon.
#include "host/cp932.h"
#include "host/window.h"
#include "platform/blend.h"
#include "platform/settings.h"
#include "platform/slot_numbers.h"
#include "script/interpreter.h"
#include "script/message_decide.h"
#include "tests/support/frame_harness.h"
#include "tests/support/title_menu.h"
#include "state/keyword_states.h"
#include "state/message_state.h"
#include "text/text_fade.h"
#include "text/message_window.h"
#include "text/message_text_draw.h"
#include "text/typewriter.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/frame_tick.h"
#include "script/game.h"
#include "state/wait_flags.h"

#include <gtest/gtest.h>

#include <vector>

namespace hs::testing {
namespace {

int16_t V(int i) { return g_scriptVariables.values[i]; }

const char kRest[] = "rest:\n    YieldFrame\n    Jump rest\n";

// Ten characters with a click wait at the end, said by a speaker.
std::string SpeakerScript() {
    return std::string("    ShowSpeakerMessage 1, 0, 0, 0, \"案内\", \"あいうえおかきくけこ%K\"\n"
                       "    SetVariable 1, v200, 0, 7\n") +
           kRest;
}

uint32_t Pixel(const Surface& s, int32_t x, int32_t y) { return s.GetPixel(x, y) & 0xFFFFFF; }

TEST(MessageWindowFrames, AMessageOpensTheWindowIsRevealedAtTheTextSpeedAndTheDecideInputMovesItOn) {
    FrameHarness h(WithStart(SpeakerScript(), {{"MsgSpeed", 2}}));
    ASSERT_TRUE(h.started());
    h.RunFrames(1);
    const MessageState& m = g_messageState;
    ASSERT_EQ(m.messageActive, 1);
    EXPECT_EQ(m.hasSpeaker, 1);
    EXPECT_TRUE(IsMessageShown());
    // The window opens over ten steps of 15 ms; the text waits for it.
    int frames = 1;
    while (IsWindowAnimating() && frames < 100) {
        EXPECT_EQ(m.revealedBytes, 0);
        h.RunFrames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 11);
    // Speed 2: the first character at once, then one every three frames.
    std::vector<int32_t> revealed;
    for (int i = 0; i < 9; ++i) {
        h.RunFrames(1);
        revealed.push_back(m.revealedBytes);
    }
    EXPECT_EQ(revealed, (std::vector<int32_t>{2, 2, 2, 4, 4, 4, 6, 6, 6}));
    EXPECT_EQ(m.revealComplete, 0);

    // The first decide completes the text, the second lets the script go on.
    EXPECT_TRUE(DecideMessage());
    h.RunFrames(2);
    EXPECT_EQ(m.revealedBytes, 20);
    EXPECT_EQ(m.revealComplete, 1);
    EXPECT_EQ(m.waitingForClick, 1) << "a message with a click wait stays";
    EXPECT_EQ(V(200), 0);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "message_window_speaker"));
    EXPECT_TRUE(DecideMessage());
    h.RunFrames(1);
    EXPECT_EQ(m.messageActive, 0);
    EXPECT_EQ(V(200), 7);
    h.Close();
}

TEST(MessageWindowFrames, TheWindowStandsAtItsPlaceFromMsgPos) {
    FrameHarness h(WithStart(SpeakerScript(), {{"MsgSpeed", 4}}));
    ASSERT_TRUE(h.started());
    g_settings.MsgPos[0] = 25;   // a positive x counts as 0
    g_settings.MsgPos[1] = 300;  // inside the screen: kept
    h.RunFrames(14);
    ASSERT_EQ(g_messageState.revealComplete, 1);
    const Surface& s = h.Screen();
    // The window's frame line runs along its top edge: at y 300, not at the bottom.
    int32_t x = 0, y = 0;
    GetMessageWindowPos(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 300);
    EXPECT_TRUE(MatchesGolden(s, "message_window_raised"));
    h.Close();
}

// The window base over a black scene at opacity 1 (none) and 11 (whole).
TEST(MessageWindowFrames, MsgAlphaOneLeavesTheSceneAndElevenLaysTheWholeBase) {
    for (int32_t alpha : {1, 11}) {
        FrameHarness h(WithStart(SpeakerScript(), {{"MsgSpeed", 4}, {"MsgAlpha", alpha}}));
        ASSERT_TRUE(h.started());
        h.RunFrames(14);
        ASSERT_EQ(g_messageState.revealComplete, 1);
        int32_t wx = 0, wy = 0;
        GetMessageWindowPos(wx, wy);
        const Surface& screen = h.Screen();
        const Surface* base = SlotSurface(kSkinFirstSlot);
        ASSERT_NE(base, nullptr);
        const MaskPlane& mask = g_windowSkin.frameMask[0];
        // A point of the base away from the text, the name box and the buttons.
        const int32_t bx = 700, by = 120;
        const uint8_t v = mask.plane[by * mask.width + bx];
        ASSERT_GT(v, 0);
        const uint32_t scene = 0;  // nothing is loaded behind the window
        const uint32_t expected =
            alpha == 1 ? scene : BlendPixel(screen.format, scene, base->GetPixel(bx, by), v + 1u, false) & 0xFFFFFF;
        EXPECT_EQ(Pixel(screen, wx + bx, wy + by), expected) << "MsgAlpha " << alpha;
        EXPECT_EQ(GetMessageWindowAlpha(), alpha == 1 ? 0 : 255);
        h.Close();
    }
}

TEST(MessageWindowFrames, TheOpenSqueezeGrowsFromTheCentreLine) {
    FrameHarness h(WithStart(SpeakerScript(), {{"MsgSpeed", 4}}));
    ASSERT_TRUE(h.started());
    h.RunFrames(1);  // step 0: nothing of the window yet
    ASSERT_TRUE(IsWindowAnimating());
    h.RunFrames(3);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "message_window_open_3"));
    h.RunFrames(4);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "message_window_open_7"));
    h.RunFrames(3);
    EXPECT_FALSE(IsWindowAnimating());
    h.Close();
}

TEST(MessageWindowFrames, VariableNineSevenTwoGivesTheSqueezeItsDuration) {
    FrameHarness h(WithStart("    SetVariable 1, v972, 0, 45\n" + SpeakerScript()));
    ASSERT_TRUE(h.started());
    int frames = 1;
    h.RunFrames(1);
    EXPECT_EQ(WindowAnimationSteps(), 3);
    while (IsWindowAnimating() && frames < 100) {
        h.RunFrames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    h.Close();
}

TEST(MessageWindowFrames, SkippingShowsTheWindowWithoutTheSqueeze) {
    // Skipping everything: unread text does not stop it.
    FrameHarness h(WithStart(SpeakerScript(), {{"SkipType", 0}}));
    ASSERT_TRUE(h.started());
    g_messageState.skipMode = 1;
    h.RunFrames(1);
    EXPECT_TRUE(IsMessageShown());
    EXPECT_FALSE(IsWindowAnimating());
    h.Close();
}

TEST(MessageWindowFrames, TheClickWaitIconAndTheFaceStandBesideTheWindow) {
    FrameHarness h(WithStart("    LoadFace \"face_a\"\n" + SpeakerScript(), {{"MsgSpeed", 4}}));
    ASSERT_TRUE(h.started());
    h.RunFrames(15);
    ASSERT_EQ(g_messageState.revealComplete, 1);
    EXPECT_EQ(g_messageWindow.face.loaded, 1);
    EXPECT_STREQ(g_messageWindow.face.name, "face_a");
    EXPECT_TRUE(MatchesGolden(h.Screen(), "message_window_face_icon"));
    h.Close();
}

TEST(MessageWindowFrames, AMissingFaceTakesTheMissingFilePath) {
    FrameHarness h(WithStart("    LoadFace \"noface\"\n" + std::string(kRest)));
    ASSERT_TRUE(h.started());
    h.RunFrames(2);
    EXPECT_EQ(g_messageWindow.face.loaded, 0);
    EXPECT_FALSE(h.host.boxes.records.empty());
    h.Close();
}


// The demo told through its messages, each moved on by the decide input as
// the player would: the greeting stays while the count runs, then Toko
// speaks beside her face, a line grows by an append, a pause, the next scene.
TEST(MessageWindowFrames, TheDemoTellsItsStoryLineByLine) {
    FrameHarness h;
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(StartNewGame(h));
    std::vector<std::string> lines;
    bool faceWhileSpeaking = false;
    for (int frame = 0; frame < 3000 && lines.size() < 7; ++frame) {
        h.RunFrames(1);
        LeaveSaveScreen(h);
        const MessageState& m = g_messageState;
        if (!m.messageActive || !m.revealComplete) continue;
        const std::string text = Cp932ToUtf8(m.text);
        if (lines.empty() || lines.back() != text) {
            lines.push_back(text);
            if (g_messageWindow.face.loaded) faceWhileSpeaking = true;
        }
        if (m.waitingForClick && m.clickWaitAtEnd && !IsTextFadeActive()) DecideMessage();
    }
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "HOLLOW†SIGNAL デモへようこそ。五つ数えるね。");
    // Her lines begin after wide spaces, clear of her face.
    EXPECT_EQ(lines[1], "　　　　　数えたよ。ここは夜灯の丘。\\n　　　　　クリックで続きます。") << "the ruby's base stays";
    EXPECT_EQ(lines[2], "　　　　　今夜は赤い星がよく見えるね……");
    EXPECT_EQ(lines[3], "　　　　　今夜は赤い星がよく見えるね……あ、流れ星") << "the appended part";
    EXPECT_EQ(lines[4], "ここで記録できます。\\nセーブ画面で枠を選んで記録し、画面を閉じると続きます。") << "the save point";
    EXPECT_EQ(lines[5], "わたしの声は、バックログで聞き直せるよ。\\nホイールか Page Up、窓の LOG ボタンで開いてね。");
    EXPECT_EQ(lines[6], "次の場面へ。\\nF8 でいまの所を記録、F9 で記録した所へ戻れます。");
    EXPECT_TRUE(faceWhileSpeaking);
    EXPECT_EQ(g_messageWindow.face.loaded, 0) << "unloaded after her lines";
    EXPECT_EQ(GetKeywordState(1), kKeywordMet) << "the keyword in her line";
    h.Close();
}

// ---- The window while something holds its frame ----------------------------------

bool LineShownWhole() {
    const MessageState& m = g_messageState;
    return m.messageActive && m.revealComplete && !IsTextFadeActive() && !IsWindowAnimating();
}

Point WindowAt() {
    Point p;
    GetMessageWindowPos(p.x, p.y);
    return p;
}

// The window image lies on the screen: at points of its base away from the
// buttons the screen shows what the window image holds.
bool WindowImageOnScreen(const Surface& screen) {
    const Surface* image = SlotSurface(2);
    const MaskPlane& base = g_windowSkin.frameMask[0];
    const MaskPlane& hit = g_windowSkin.hitMask;
    if (!image || !base || !hit) return false;
    const Point at = WindowAt();
    int same = 0, points = 0;
    for (int32_t y = 4; y < kWindowHeight; y += 23)
        for (int32_t x = 7; x < kWindowWidth; x += 61) {
            if (base.plane[y * base.width + x] != 255 || hit.plane[y * hit.width + x] != 0) continue;
            ++points;
            same += Pixel(screen, at.x + x, at.y + y) == Pixel(*image, x, y);
        }
    return points > 10 && same == points;
}

// The face picture stands beside the window: where its mask is whole the
// screen shows the face itself.
bool FaceOnScreen(const Surface& screen) {
    const Surface* face = SlotSurface(slot::kFaceLoaded);
    const MaskPlane& mask = g_messageWindow.faceMask;
    if (!face || !mask) return false;
    const Point at{WindowAt().x - 47, WindowAt().y + 8};
    int same = 0, points = 0;
    for (int32_t y = 0; y < mask.height; y += 7)
        for (int32_t x = 0; x < mask.width; x += 7) {
            if (mask.plane[y * mask.width + x] != 255 || at.x + x < 0 || at.y + y >= 600) continue;
            ++points;
            same += Pixel(screen, at.x + x, at.y + y) == Pixel(*face, x, y);
        }
    return points > 10 && same == points;
}

// The click-wait icon's current frame beside the text: where its mask is
// whole the screen shows the icon.
bool ClickIconOnScreen(const Surface& screen) {
    const Surface* icon = SlotSurface(kClickIconSlot);
    const MaskPlane& mask = g_systemPlanes.clickWait;
    if (!icon || !mask) return false;
    const int32_t frames = icon->width / kClickIconFrameWidth;
    const int32_t f = (g_frameTick.CycleCounter % frames) * kClickIconFrameWidth;
    const Point at{WindowAt().x + 677, WindowAt().y + 147};
    int same = 0, points = 0;
    for (int32_t y = 0; y < mask.height; ++y)
        for (int32_t x = 0; x < kClickIconFrameWidth; ++x) {
            if (mask.plane[y * mask.width + f + x] != 255) continue;
            ++points;
            same += Pixel(screen, at.x + x, at.y + y) == Pixel(*icon, f + x, y);
        }
    return points > 3 && same == points;
}

// A slow move of the background that lets the script run, and under it a
// line that waits for a click; `before` comes first.
std::string UnderAMove(const std::string& before) {
    return before + R"(
    LoadBackgroundScript 0, 0, 0, 0, "sky"
    SetLayerMove 0, 300, 0, 60000, 0, 0, 0
    RunMoveTween 1, 0, 0, 0
    ShowMessage 1, 0, 0, "空が流れていきます%K"
    SetVariable 1, v200, 0, 1
idle:
    YieldFrame
    Jump idle
)";
}

// A move of the background that lets the script run: the message goes on
// under it and, shown whole, waits with its click-wait icon.
TEST(HeldWindowFrames, ATweenThatLetsTheScriptRunShowsTheMessageWithItsClickWaitIcon) {
    FrameHarness h(WithStart(UnderAMove(""), {{"MsgSpeed", 4}, {"MsgAlpha", 11}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    ASSERT_TRUE(TweenLetsScriptRun());
    for (int i = 0; i < 3; ++i) {
        h.RunFrames(1);
        EXPECT_TRUE(WindowImageOnScreen(h.Screen()));
        EXPECT_TRUE(ClickIconOnScreen(h.Screen())) << "frame " << i;
    }
    EXPECT_EQ(V(200), 0);
    h.Close();
}

// Variable 996 keeps the window through a transition while the backlog has a
// message to show in it; an empty backlog leaves the transition alone. After
// the transition the window counts as shown: the next line comes without the
// open squeeze.
TEST(HeldWindowFrames, VariableNineNineSixKeepsTheWindowOverATransitionWhenTheBacklogHasALine) {
    for (const bool emptyBacklog : {false, true}) {
        SCOPED_TRACE(emptyBacklog ? "backlog emptied" : "backlog holds the line");
        FrameHarness h(WithStart(R"(
    SetVariable 1, v996, 0, 1
    LoadBackgroundScript 0, 0, 0, 0, "sky"
    SetLayerMove 0, 0, 0, 15, 0, 0, 0
    RunMoveTween 0, 0, 0, 0
    ShowMessage 1, 0, 0, "窓は場面が変わっても残ります%K"
    If v201 == 1 else keep
    ClearBacklog
keep:
    LoadBackgroundScript 0, 0, 0, 0, "room"
    StartTransitionScript 5, 1500, 0
    ShowMessage 2, 0, 0, "次の場面です%K"
    SetVariable 1, v200, 0, 1
idle:
    YieldFrame
    Jump idle
)", {{"MsgSpeed", 4}, {"MsgAlpha", 11}, {"EffectSkip", 0}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        g_scriptVariables.values[201] = emptyBacklog ? 1 : 0;
        h.Tap(kKeyReturn);
        ASSERT_TRUE(IsTransitionActive());
        h.RunFrames(30);
        ASSERT_TRUE(IsTransitionActive());
        EXPECT_EQ(WindowImageOnScreen(h.Screen()), !emptyBacklog);
        EXPECT_TRUE(MatchesGolden(h.Screen(), emptyBacklog ? "held_window_996_empty" : "held_window_996_kept"));
        ASSERT_TRUE(h.RunUntil([] { return !IsTransitionActive(); }));
        EXPECT_TRUE(IsMessageShown());
        ASSERT_TRUE(h.RunUntil([] { return g_messageState.messageActive != 0; }));
        EXPECT_FALSE(IsWindowAnimating()) << "the window was kept: no open squeeze";
        h.Close();
    }
}

// Held by a tween while the script keeps the window: the face stays beside
// the window, but on the novel page the page is drawn alone.
TEST(HeldWindowFrames, TheFaceStaysBesideAKeptWindowButNotOnTheNovelPage) {
    for (const bool novel : {false, true}) {
        SCOPED_TRACE(novel ? "novel mode" : "window mode");
        const std::string before = std::string(novel ? "    SetNovelMode 1\n" : "") +
                                   "    SetVariable 1, v996, 0, 1\n"
                                   "    LoadFace \"face_a\"\n";
        FrameHarness h(WithStart(UnderAMove(before), {{"MsgSpeed", 4}, {"MsgAlpha", 11}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil([] { return g_messageState.messageActive && !IsWindowAnimating(); }));
        h.RunFrames(2);
        ASSERT_TRUE(TweenLetsScriptRun());
        ASSERT_TRUE(IsMessageShown());
        EXPECT_EQ(FaceOnScreen(h.Screen()), !novel);
        h.Close();
    }
}

// A device made again (as a switch to full screen does) loses every surface;
// the window comes back as a full redraw of its text lays it, with its base,
// buttons and name. (A full redraw is the reference: the reveal's own
// picture of the text differs from it by a few levels on the glyphs' edges.)
TEST(MessageWindowFrames, TheWindowAndItsButtonsComeBackWhenTheDeviceIsMadeAgain) {
    FrameHarness h(WithStart(SpeakerScript(), {{"MsgSpeed", 4}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return g_messageState.revealComplete == 1 && !IsWindowAnimating(); }));
    RedrawMessageText(0);
    g_messageState.clearRequest = 1;
    h.RunFrames(3);
    int32_t wx = 0, wy = 0;
    GetMessageWindowPos(wx, wy);
    auto window = [&] {
        std::vector<uint32_t> pixels;
        const Surface& s = h.Screen();
        for (int32_t y = wy; y < wy + 222 && y < 600; ++y)
            for (int32_t x = wx; x < wx + 800; ++x) {
                // The click-wait icon turns with its own clock.
                const bool icon = x - wx >= 677 && x - wx < 677 + 34 && y - wy >= 147 && y - wy < 147 + 34;
                pixels.push_back(icon ? 0 : Pixel(s, x, y));
            }
        return pixels;
    };
    const std::vector<uint32_t> before = window();
    for (int toggle = 0; toggle < 2; ++toggle) {
        h.Post({WindowMessageKind::kCommand, kCommandToggleFullScreen, 0});
        h.RunFrames(3);
    }
    ASSERT_EQ(g_messageState.messageActive, 1);
    EXPECT_TRUE(window() == before) << "the window differs after the device came back";
    h.Close();
}

}  // namespace
}  // namespace hs::testing
