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
#include "tests/support/pointer_clicks.h"
#include "tests/support/title_menu.h"
#include "state/choice_menu.h"
#include "state/confirm_dialog.h"
#include "state/keyword_links.h"
#include "state/keyword_screens.h"
#include "state/keyword_states.h"
#include "state/screen_modes.h"
#include "screens/keyword_screen.h"
#include "text/keyword_links.h"
#include "text/text_colors.h"
#include "state/message_record.h"
#include "state/message_state.h"
#include "state/novel_page.h"
#include "text/text_fade.h"
#include "text/choice_window.h"
#include "text/message_text_draw.h"
#include "text/message_window.h"
#include "text/typewriter.h"
#include "state/compositor_state.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/frame_tick.h"
#include "script/save_rotation.h"
#include "script/slot_save.h"
#include "tests/support/line_shown.h"
#include "script/game.h"
#include "state/wait_flags.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    g_messageRecord.skipMode = 1;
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

// The click-wait icon's current frame at `at`: where its mask is whole the
// screen shows the icon.
bool ClickIconAt(const Surface& screen, Point at) {
    const Surface* icon = SlotSurface(kClickIconSlot);
    const MaskPlane& mask = g_systemPlanes.clickWait;
    if (!icon || !mask) return false;
    const int32_t frames = icon->width / kClickIconFrameWidth;
    const int32_t f = (g_frameTick.CycleCounter % frames) * kClickIconFrameWidth;
    int same = 0, points = 0;
    for (int32_t y = 0; y < mask.height; ++y)
        for (int32_t x = 0; x < kClickIconFrameWidth; ++x) {
            if (mask.plane[y * mask.width + f + x] != 255) continue;
            ++points;
            same += Pixel(screen, at.x + x, at.y + y) == Pixel(*icon, f + x, y);
        }
    return points > 3 && same == points;
}

// The icon in its place beside the window's text.
bool ClickIconOnScreen(const Surface& screen) {
    return ClickIconAt(screen, Point{WindowAt().x + 677, WindowAt().y + 147});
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

// On the novel page the icon stands right after the last character, on that
// character's line (3 pixels above its top, so that its 34 pixels sit about
// the line's 24): beside a speaker's line under the name, at the end of the
// second line of a message without one, and under an earlier message.
TEST(HeldWindowFrames, OnTheNovelPageTheClickWaitIconStandsRightAfterTheLastCharacter) {
    struct Row {
        const char* name;
        std::string lines;
        bool clickFirst;  // an earlier message on the page, clicked away
        Point at;
    } rows[] = {
        {"a speaker's line", "    ShowSpeakerMessage 1, 0, 0, 0, \"灯子\", \"あいう%K\"\n", false, {18 + 12 * 6, 69 - 3}},
        {"two lines", "    ShowMessage 1, 0, 0, \"あいうえ\\nかき%K\"\n", false, {18 + 12 * 4, 69 - 3}},
        {"under an earlier message",
         "    ShowSpeakerMessage 1, 0, 0, 0, \"灯子\", \"あ%K\"\n    ShowMessage 2, 0, 0, \"かきくけ%K\"\n", true,
         {18 + 12 * 8, 36 + 2 * 33 - 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FrameHarness h(WithStart("    SetNovelMode 1\n" + r.lines + kRest, {{"MsgSpeed", 4}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        if (r.clickFirst) {
            h.Tap(kKeyReturn);
            ASSERT_TRUE(h.RunUntil([] { return LineShownWhole() && g_novelPage.messagesOnPage == 2; }));
        }
        h.RunFrames(1);
        EXPECT_TRUE(ClickIconAt(h.Screen(), r.at));
        EXPECT_FALSE(ClickIconOnScreen(h.Screen())) << "no window, no icon in its place";
        h.Close();
    }
}

// The message window's 800 x 222 as the screen shows it, but for the
// click-wait icon, which turns with its own clock.
std::vector<uint32_t> WindowPixels(const Surface& s) {
    int32_t wx = 0, wy = 0;
    GetMessageWindowPos(wx, wy);
    std::vector<uint32_t> pixels;
    for (int32_t y = wy; y < wy + 222 && y < 600; ++y)
        for (int32_t x = wx; x < wx + 800; ++x) {
            const bool icon = x - wx >= 677 && x - wx < 677 + 34 && y - wy >= 147 && y - wy < 147 + 34;
            pixels.push_back(icon ? 0 : Pixel(s, x, y));
        }
    return pixels;
}

// A device made again (as a switch to full screen does) loses every surface;
// the window comes back as a full redraw of its text lays it, with its base,
// buttons and name.
TEST(MessageWindowFrames, TheWindowAndItsButtonsComeBackWhenTheDeviceIsMadeAgain) {
    FrameHarness h(WithStart(SpeakerScript(), {{"MsgSpeed", 4}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return g_messageState.revealComplete == 1 && !IsWindowAnimating(); }));
    h.RunFrames(3);
    const std::vector<uint32_t> before = WindowPixels(h.Screen());
    for (int toggle = 0; toggle < 2; ++toggle) {
        h.Post({WindowMessageKind::kCommand, kCommandToggleFullScreen, 0});
        h.RunFrames(3);
    }
    ASSERT_EQ(g_messageState.messageActive, 1);
    EXPECT_TRUE(WindowPixels(h.Screen()) == before) << "the window differs after the device came back";
    h.Close();
}

// ---- The text laid again ------------------------------------------------------------

// The window as the screen shows it, but for the buttons and the click-wait
// icon: they light, fade and turn by themselves (a quick save makes the load
// buttons available and lights its own), the text and the frame around it
// must not change.
std::vector<uint32_t> WindowWithoutButtons(const Surface& s) {
    std::vector<Rect> moving{Rect{677, 147, 677 + kClickIconFrameWidth, 147 + kClickIconFrameWidth}};
    for (int32_t k = 1; k <= 33; ++k)
        if (g_windowSkin.HasFrame(k)) moving.push_back(g_windowSkin.frameRect[k]);
    const Point at = WindowAt();
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < kWindowHeight; ++y)
        for (int32_t x = 0; x < kWindowWidth; ++x) {
            bool skip = at.y + y >= 600;
            for (const Rect& r : moving) skip |= x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            pixels.push_back(skip ? 0 : Pixel(s, at.x + x, at.y + y));
        }
    return pixels;
}

int DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Two lines said by a speaker (the block after the newest text pulsing with
// `appear`), then a choice under them.
std::string LineThenChoice(bool face, bool appear) {
    return std::string(face ? "    LoadFace \"face_a\"\n" : "") +
           "    ShowSpeakerMessage 1, 0, 0, 0, \"案内\", \"" + (appear ? "%AS01" : "") +
           R"(道が二つに分かれています。\nどちらへ行きますか。%K"
    ShowChoices {20, "灯りの見える方へ", 1, set 1, v50, 0, 1} {22, "暗がりの奥へ", 1, set 1, v50, 0, 2}
top:
    YieldFrame
    Jump top
)";
}

// Each way the text comes to be laid again once a line is shown whole: the
// window must show the pixels the reveal left, each glyph's soft edge and
// outline laid over the window once, however the reveal went.
TEST(MessageWindowFrames, TextLaidAgainShowsThePixelsTheRevealLeft) {
    struct Reveal {
        const char* name;
        std::vector<std::pair<std::string, int32_t>> settings;
        bool face;
        bool appear = false;
    };
    const Reveal reveals[] = {
        {"at once, edged", {{"MsgSpeed", 4}, {"FontEdge", 1}}, false},
        {"at once, plain", {{"MsgSpeed", 4}, {"FontEdge", 0}}, false},
        {"one by one, effects skipped", {{"MsgSpeed", 3}, {"FontEdge", 1}, {"EffectSkip", 1}}, false},
        {"one by one, faded in", {{"MsgSpeed", 3}, {"FontEdge", 1}, {"EffectSkip", 0}}, false},
        {"faded in beside a face", {{"MsgSpeed", 2}, {"FontEdge", 1}, {"EffectSkip", 0}}, true},
        {"faded in after a pulsing block", {{"MsgSpeed", 2}, {"FontEdge", 1}, {"EffectSkip", 0}}, false, true},
    };
    // In order on one line; the choice comes last, as it ends the line.
    struct Path {
        const char* name;
        void (*run)(FrameHarness&);
    };
    const Path paths[] = {
        {"the device made again",
         [](FrameHarness& h) {
             for (int toggle = 0; toggle < 2; ++toggle) {
                 h.Post({WindowMessageKind::kCommand, kCommandToggleFullScreen, 0});
                 h.RunFrames(3);
             }
         }},
        {"a closed screen's redraw", [](FrameHarness&) { RedrawMessageText(0); }},
        {"an overlay's redraw over a new backdrop",
         [](FrameHarness&) {
             RedrawMessageText(1);
             g_messageRecord.clearRequest = 1;
         }},
        {"a quick save with its thumbnail",
         [](FrameHarness& h) {
             h.Tap(kKeyF8);
             ASSERT_TRUE(h.RunUntil([] { return SaveFileExists(kFirstQuickSlot); }, 20));
         }},
        {"the window moved",
         [](FrameHarness&) {
             g_settings.MsgPos[1] = 300;
             RedrawMessageText(1);
             g_messageRecord.clearRequest = 1;
         }},
        {"the window back in its place",
         [](FrameHarness&) {
             g_settings.MsgPos[1] = 378;
             RedrawMessageText(1);
             g_messageRecord.clearRequest = 1;
         }},
        {"the quick save loaded",
         [](FrameHarness& h) {
             g_scriptVariables.values[201] = 5;
             h.Tap(kKeyF9);
             ASSERT_TRUE(h.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && !IsTransitionActive(); }, 60));
             h.Tap(kKeyReturn);
             ASSERT_TRUE(h.RunUntil([] { return V(201) == 0; }, 60)) << "the save's variables come back";
         }},
        {"the line under the choices",
         [](FrameHarness& h) {
             ASSERT_TRUE(DecideMessage());
             ASSERT_TRUE(h.RunUntil([] { return IsChoiceMenuOpen() && !IsChoiceFadeRunning(); }, 60));
         }},
    };
    for (const Reveal& r : reveals) {
        SCOPED_TRACE(r.name);
        std::vector<std::pair<std::string, int32_t>> settings = r.settings;
        settings.push_back({"DisableQuick", 0});
        FrameHarness h(WithStart(LineThenChoice(r.face, r.appear), settings));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        h.RunFrames(2);
        const std::vector<uint32_t> revealed = WindowWithoutButtons(h.Screen());
        for (const Path& p : paths) {
            SCOPED_TRACE(p.name);
            p.run(h);
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            const bool choices = IsChoiceMenuOpen();
            ASSERT_TRUE(h.RunUntil([choices] {
                return (choices ? IsChoiceMenuOpen() : LineShownWhole()) && !IsTransitionActive();
            }));
            h.RunFrames(2);
            EXPECT_EQ(DifferingPixels(WindowWithoutButtons(h.Screen()), revealed), 0);
            if (r.face) {
                EXPECT_TRUE(FaceOnScreen(h.Screen()));
            }
        }
        h.Close();
    }
}

// ---- Keyword links in the window ---------------------------------------------------

// A line with a keyword link in its middle, then a second line.
std::string LinkScript() {
    return std::string("    ShowMessage 1, 0, 0, \"見て、%TS001流れ星%TEが光った%K\"\n"
                       "    SetVariable 1, v200, 0, 1\n"
                       "    ShowMessage 2, 0, 0, \"次の行です%K\"\n"
                       "    SetVariable 1, v200, 0, 2\n") +
           kRest;
}

// The one link of the window, on the screen: the union of its hotspots (a
// link revealed over several frames registers each frame's part).
Rect LinkOnScreen() {
    Rect r;
    const Point w = WindowAt();
    for (const LinkHotspot& h : g_linkHotspots.hotspots) {
        if (!h.inMessageWindow) continue;
        const Rect s{h.rect.left + w.x, h.rect.top + w.y, h.rect.right + w.x, h.rect.bottom + w.y};
        r = r.Empty() ? s
                      : Rect{std::min(r.left, s.left), std::min(r.top, s.top), std::max(r.right, s.right),
                             std::max(r.bottom, s.bottom)};
    }
    return r;
}

int CountColour(const Surface& s, const Rect& r, uint32_t rgb) {
    int n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) n += Pixel(s, x, y) == rgb;
    return n;
}

// The longest row of the link colour across the link: its underline.
int32_t LongestRow(const Surface& s, const Rect& r, uint32_t rgb) {
    int32_t longest = 0;
    for (int32_t y = r.top; y < r.bottom + 2; ++y) {
        int32_t run = 0;
        for (int32_t x = r.left; x < r.right; ++x) {
            run = Pixel(s, x, y) == rgb ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

TEST(MessageWindowFrames, AKeywordLinkIsDrawnUnderlinedInTheWindowAndAClickOnItOpensItsEntry) {
    FrameHarness h(WithStart(LinkScript(), {{"MsgSpeed", 3}, {"FontEdge", 1}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    h.RunFrames(2);
    ASSERT_EQ(GetKeywordState(1), kKeywordMet);

    // Its three characters after "見て、" (six cells), in the colour of a
    // keyword met but not yet read, with a line under them.
    const Rect link = LinkOnScreen();
    ASSERT_FALSE(link.Empty()) << "the link is registered where it is drawn";
    EXPECT_EQ(link.Width(), 12 * 6);
    const uint32_t colour = GetTextColor(kLinkColorOther).top;
    EXPECT_GT(CountColour(h.Screen(), link, colour), 150) << "the link's words are drawn";
    EXPECT_GE(LongestRow(h.Screen(), link, colour), link.Width() - 4) << "and underlined";
    // The text after it stands in its own cells, as it did before.
    const Rect after{link.right, link.top, link.right + 12 * 10, link.bottom};
    EXPECT_GT(CountColour(h.Screen(), after, GetTextColor(0).top), 100);
    const Point middle{(link.left + link.right) / 2, (link.top + link.bottom) / 2};
    EXPECT_EQ(HitTestKeywordLinks(middle), 1);

    // A click on it opens the keyword's entry; the line stays.
    ClickAt(h, middle);
    ASSERT_TRUE(h.RunUntil([] { return g_screenModes.keywordEntryOpen && !IsTransitionActive(); }, 60));
    EXPECT_EQ(g_keywordEntry.keyword, 1);
    EXPECT_EQ(V(200), 0);

    // Back in the game the link is drawn again, now in the read colour, and
    // a click beside it moves the story on.
    Point back{};
    for (int32_t y = 2; y < 600 && back.x == 0; y += 4)
        for (int32_t x = 2; x < 800; x += 4)
            if (HitTestKeywordEntry(x, y) == 1) {
                back = Point{x, y};
                break;
            }
    ASSERT_NE(back.x, 0);
    ClickAt(h, back);
    ASSERT_TRUE(h.RunUntil([] { return !g_screenModes.keywordEntryOpen && !IsTransitionActive() &&
                                       !g_compositor.ScreenReturning && LineShownWhole(); }, 120));
    h.RunFrames(2);
    EXPECT_EQ(V(200), 0);
    ASSERT_EQ(GetKeywordState(1), kKeywordRead);
    const Rect again = LinkOnScreen();
    EXPECT_GT(CountColour(h.Screen(), again, GetTextColor(kLinkColorRead).top), 150);
    ClickAt(h, Point{again.right + 12 * 6, middle.y});
    ASSERT_TRUE(h.RunUntil([] { return V(200) == 1; }, 60));
    EXPECT_FALSE(g_screenModes.keywordEntryOpen);
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    EXPECT_TRUE(LinkOnScreen().Empty()) << "the next line has no link";
    h.Close();
}

// The window moves (a shake) without its text being drawn again: its links
// are found where the window is now.
TEST(MessageWindowFrames, AWindowLinkIsFoundWhereTheWindowStandsNow) {
    FrameHarness h(WithStart(LinkScript(), {{"MsgSpeed", 4}}));
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil(LineShownWhole));
    const Rect link = LinkOnScreen();
    ASSERT_FALSE(link.Empty());
    const Point p{link.left + 2, link.top + 2};
    EXPECT_EQ(HitTestKeywordLinks(p), 1);
    g_settings.MsgPos[1] -= 10;
    EXPECT_EQ(HitTestKeywordLinks(Point{p.x, p.y - 10}), 1);
    EXPECT_EQ(HitTestKeywordLinks(Point{p.x, link.bottom - 3}), -1);
    h.Close();
}

// ---- Ruby in the window -----------------------------------------------------------------

// The reading over its base in the message's own colour, in 4 x 8 cells that
// take no outline: bright in the plain colour, dark in the ink colour (whose
// letters read on a dark window only by their white outline).
TEST(MessageWindowFrames, RubyIsDrawnInTheMessagesColourWithoutAnOutline) {
    struct Case {
        int32_t colour;
    } cases[] = {{15}, {0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        const std::string script = "    ShowMessage 1, 0, " + std::to_string(c.colour) +
                                   ", \"ここは{夜灯:よとう}の丘。%K\"\n" + kRest;
        FrameHarness h(WithStart(script, {{"MsgSpeed", 4}, {"FontEdge", 1}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil(LineShownWhole));
        h.RunFrames(2);
        // The base "夜灯" is the fourth and fifth character of the first line
        // (x 18 + 12 x 6, 48 wide); its reading stands in the eight rows over
        // the line (y 48), clear of the base's outline.
        const Point w = WindowAt();
        const TextColorEntry& colours = GetTextColor(c.colour);
        const uint32_t outline = colours.outline;
        int reading = 0, outlined = 0;
        uint32_t brightest = 0;
        for (int32_t y = w.y + 48; y < w.y + 54; ++y)
            for (int32_t x = w.x + 18 + 12 * 6 - 8; x < w.x + 18 + 12 * 10 + 8; ++x) {
                const uint32_t p = Pixel(h.Screen(), x, y), under = Pixel(*SlotSurface(kMessageBackdropSlot), x - w.x, y - w.y);
                if (p == under) continue;
                ++reading;
                outlined += p == outline;
                if ((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF) >
                    (brightest & 0xFF) + (brightest >> 8 & 0xFF) + (brightest >> 16 & 0xFF))
                    brightest = p;
            }
        EXPECT_GT(reading, 10) << "the reading is drawn";
        EXPECT_EQ(outlined, 0) << "no outline round it";
        // Its strongest pixel is the colour itself, or nearly (a few levels
        // of coverage short at this size).
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int(brightest >> shift & 0xFF), int(colours.top >> shift & 0xFF), 12) << shift;
        h.Close();
    }
}

}  // namespace
}  // namespace hs::testing
