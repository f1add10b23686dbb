// The configuration screen through real frames of the program on the demo
// data, driven by the mouse and keys as a player would: opened from the
// message window's button, a page and a text speed chosen, closed with the
// right button; the next message reveals at the new speed and the setting is
// in the settings file after the program closed. Damaged screen pictures
// make the open fail and leave the game as it was. The text page lists each
// face once; the aspect and window style buttons set their options.
// The reset, title and quit buttons ask their questions over the screen, by
// click and by keys.
#include "platform/cursor.h"
#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/surface_slots.h"
#include "scene/compositor.h"
#include "scene/transition.h"
#include "screens/config_layout.h"
#include "screens/config_screen.h"
#include "screens/screen_pictures.h"
#include "script/confirm_dialog.h"
#include "state/config_screen.h"
#include "state/confirm_dialog.h"
#include "state/message_state.h"
#include "state/screen_modes.h"
#include "state/script_state.h"
#include "state/save_requests.h"
#include "state/script_variables.h"
#include "tests/support/fake_font.h"
#include "tests/support/frame_harness.h"
#include "tests/support/pointer_clicks.h"
#include "tests/support/sound_starts.h"
#include "text/font_faces.h"
#include "text/message_window.h"
#include "tools/writers/archive_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hs::testing {
namespace {

// Two messages, each waiting for a click, then the script rests.
std::string TwoMessages() {
    return "    ShowSpeakerMessage 1, 0, 0, 0, \"案内\", \"あいうえおかきくけこ%K\"\n"
           "    ShowSpeakerMessage 1, 0, 0, 0, \"案内\", \"さしすせそたちつてと%K\"\n"
           "rest:\n    YieldFrame\n    Jump rest\n";
}

bool Settled() { return !IsTransitionActive() && !g_compositor.ScreenReturning; }

// The screen control `id` under the mouse and clicked.
void ClickControl(FrameHarness& h, int32_t id) {
    Point at;
    ASSERT_TRUE(FindPoint(HitTestConfigScreen, id, at)) << "control " << id;
    ClickAt(h, at);
}

// The first message fully shown and waiting for its click.
void UntilFirstMessageWaits(FrameHarness& h) {
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.RunUntil([] { return g_messageState.messageActive && !IsWindowAnimating(); }));
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return g_messageState.revealComplete == 1; }));
}

void OpenFromTheWindowButton(FrameHarness& h) {
    Point at;
    ASSERT_TRUE(FindPoint(HitTestMessageWindow, kButtonConfig, at));
    ClickAt(h, at);
    ASSERT_TRUE(h.RunUntil([] { return g_screenModes.configOpen && Settled(); }));
}

TEST(ConfigScreenFrames, ASpeedChosenOnTheScreenRevealsTheNextMessageAndIsKept) {
    FrameHarness h(WithStart(TwoMessages(), {{"MsgSpeed", 2}}));
    UntilFirstMessageWaits(h);
    OpenFromTheWindowButton(h);
    EXPECT_TRUE(g_compositor.paused) << "the game stands still under the screen";

    // The text page, then its fourth speed (one character each frame).
    ClickControl(h, 102);
    ASSERT_TRUE(h.RunUntil([] { return g_configScreen.page == 1 && Settled(); }));
    ClickControl(h, 4);
    EXPECT_EQ(g_settings.values[kMsgSpeed], 3);
    h.RunFrames(1);
    EXPECT_TRUE(MatchesGolden(h.Screen(), "config_text_page", 0, 0.0));

    // The right button closes the screen; the return wipe ends in the game.
    h.MouseButton(1, true);
    h.RunFrames(1);
    h.MouseButton(1, false);
    ASSERT_TRUE(h.RunUntil([] { return !g_screenModes.configOpen && Settled(); }));
    EXPECT_FALSE(g_compositor.paused);
    h.RunFrames(3);
    EXPECT_FALSE(g_messageState.windowHidden) << "the click that closed the screen stays out of the game";

    // The next message: one character (two bytes) a frame.
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return g_messageState.revealedBytes > 0; }));
    std::vector<int32_t> revealed{g_messageState.revealedBytes};
    for (int i = 0; i < 3; ++i) {
        h.RunFrames(1);
        revealed.push_back(g_messageState.revealedBytes);
    }
    EXPECT_EQ(revealed[1] - revealed[0], 2);
    EXPECT_EQ(revealed[2] - revealed[1], 2);
    EXPECT_EQ(revealed[3] - revealed[2], 2);

    // The settings file has it once the program closed.
    h.Close();
    g_settings = GameSettings{};
    ASSERT_EQ(LoadSettings(0, 0), 1);
    EXPECT_EQ(g_settings.values[kMsgSpeed], 3);
}

TEST(ConfigScreenFrames, DamagedPicturesFailTheOpenAndTheGameGoesOn) {
    // The first patch damages nothing: the screen opens over it.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> damages = {
        {"unused.msk", std::vector<uint8_t>(64, 0xA5)},
        {"cfgbg.msk", std::vector<uint8_t>(64, 0xA5)},
        {"cfgbg.yip", {'Y', 'I', 'P', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}},
        {"cfg_p1m.msk", {'Y', 'I', 'P', 'F', 0, 0}},
    };
    for (const auto& [name, bytes] : damages) {
        FrameHarness h(WithStart(TwoMessages()));
        ASSERT_TRUE(WriteArchive(h.data.Path("CHIP+.ARC"), {{name, bytes}}, nullptr));
        // Read whole at the start: let go, so that the opening reads the damaged files.
        ForgetKeptScreenPictures();
        UntilFirstMessageWaits(h);
        Point at;
        ASSERT_TRUE(FindPoint(HitTestMessageWindow, kButtonConfig, at));
        ClickAt(h, at);
        h.RunFrames(3);
        if (std::string(name) == "unused.msk") {
            EXPECT_TRUE(g_screenModes.configOpen);
            h.Close();
            continue;
        }
        EXPECT_FALSE(g_screenModes.configOpen) << name;
        EXPECT_FALSE(g_compositor.paused) << name;
        int32_t w = 0, ht = 0;
        for (int32_t s = 923; s <= 1023; ++s) EXPECT_EQ(GetSlotSize(s, &w, &ht), 0) << name << " slot " << s;
        EXPECT_EQ(GetSlotSize(2040, &w, &ht), 0) << name;
        // The game goes on: the click moves the message on.
        h.Tap(kKeyReturn);
        EXPECT_TRUE(h.RunUntil([] { return g_messageState.revealedBytes < 20 || !g_messageState.revealComplete; }))
            << name;
        h.Close();
    }
}

// The text page lists the face in use and the two before it; a list of fewer
// faces shows each of them once.
TEST(ConfigScreenFrames, TheTextPageListsEachFaceOnce) {
    for (size_t count = 1; count <= 4; ++count) {
        FakeFontService fonts;
        for (size_t i = 0; i < count; ++i)
            fonts.faces.push_back(FontFaceInfo{std::string("Face") + char('A' + i), "", true, true, 400});
        ScopedFontService scope(&fonts);
        FrameHarness h(WithStart("rest:\n    YieldFrame\n    Jump rest\n"));
        ASSERT_TRUE(h.started());
        h.RunFrames(2);
        ASSERT_EQ(g_fontFaceList.faces.size(), count);
        ASSERT_EQ(OpenConfigScreen(2, 0), 1);
        ASSERT_TRUE(h.RunUntil(Settled));
        h.RunFrames(1);
        // The list's lines: (5, 5 + 25 i) of the sample's panel at (84, 218),
        // drawn where the panel differs from its own left edge.
        const Surface& screen = h.Screen();
        size_t lines = 0;
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t top = 218 + 5 + 25 * i;
            int32_t drawn = 0;
            for (int32_t y = top; y < top + 20; ++y)
                for (int32_t x = 89; x < 300; ++x) drawn += screen.GetPixel(x, y) != screen.GetPixel(86, y);
            lines += drawn > 0;
        }
        EXPECT_EQ(lines, std::min<size_t>(count, 3)) << count << " faces";
        h.Close();
    }
}

// The box the screen's hit test gives `id` in, empty when nowhere.
Rect BoxOf(int32_t id) {
    Rect box{800, 600, 0, 0};
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x)
            if (HitTestConfigScreen(x, y) == id) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// The screen's pixels inside `box`.
std::vector<uint32_t> PixelsOf(const Surface& screen, const Rect& box) {
    std::vector<uint32_t> px;
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x) px.push_back(screen.GetPixel(x, y));
    return px;
}

// The aspect and window style buttons, which only the mouse reaches, set
// their options when clicked; they have no state pictures, so the page looks
// the same whichever option is in force, and only the hit test, which
// refuses the option in force, tells.
TEST(ConfigScreenFrames, TheAspectAndWindowStyleButtonsSetTheirOptions) {
    FrameHarness h(WithStart(TwoMessages()));
    UntilFirstMessageWaits(h);
    OpenFromTheWindowButton(h);
    ASSERT_EQ(g_configScreen.page, 0);
    ASSERT_NE(GetScreenGeometry(), nullptr);
    ASSERT_EQ(GetScreenGeometry()->aspectMode, 0);
    ASSERT_EQ(g_settings.values[kSimpleWindow], 0);
    EXPECT_TRUE(BoxOf(3).Empty()) << "the stretch in force cannot be pointed at";
    EXPECT_TRUE(BoxOf(7).Empty()) << "the normal window in force cannot be pointed at";
    const Rect bars = BoxOf(4), simple = BoxOf(8);
    ASSERT_FALSE(bars.Empty());
    ASSERT_FALSE(simple.Empty());
    const std::vector<uint32_t> barsBefore = PixelsOf(h.Screen(), bars);
    const std::vector<uint32_t> simpleBefore = PixelsOf(h.Screen(), simple);

    ClickAt(h, Point{(bars.left + bars.right) / 2, (bars.top + bars.bottom) / 2});
    h.RunFrames(2);
    EXPECT_EQ(GetScreenGeometry()->aspectMode, 1);
    EXPECT_TRUE(BoxOf(4).Empty()) << "the bars now in force";
    EXPECT_FALSE(BoxOf(3).Empty()) << "the stretch can be chosen again";

    ClickAt(h, Point{(simple.left + simple.right) / 2, (simple.top + simple.bottom) / 2});
    h.RunFrames(2);
    EXPECT_EQ(g_settings.values[kSimpleWindow], 1);
    EXPECT_TRUE(BoxOf(8).Empty()) << "the simple window now in force";
    EXPECT_FALSE(BoxOf(7).Empty()) << "the normal window can be chosen again";
    EXPECT_EQ(GetScreenGeometry()->aspectMode, 1) << "the window style leaves the aspect alone";

    EXPECT_TRUE(PixelsOf(h.Screen(), bars) == barsBefore) << "the bars button drawn as it was";
    EXPECT_TRUE(PixelsOf(h.Screen(), simple) == simpleBefore) << "the simple button drawn as it was";
    h.Close();
}

// The load button wants a save on disk, not the script's question about its
// saves (this script never asks): refused before the game's first save, it
// opens the load screen once there is one.
TEST(ConfigScreenFrames, TheLoadButtonOpensTheLoadScreenOnceASaveExists) {
    FrameHarness h(WithStart(TwoMessages()));
    ASSERT_NO_FATAL_FAILURE(UntilFirstMessageWaits(h));
    ASSERT_NO_FATAL_FAILURE(OpenFromTheWindowButton(h));
    Point at;
    EXPECT_FALSE(FindPoint(HitTestConfigScreen, kConfigLoad, at)) << "nothing to load yet";
    h.Tap(kKeySpace);
    ASSERT_TRUE(h.RunUntil([] { return !g_screenModes.configOpen && Settled(); }, 60));

    h.Tap(kKeyF8);
    ASSERT_TRUE(h.RunUntil([] { return g_saveFacts.anySaveExists != 0; }, 20)) << "the quick save";
    ASSERT_EQ(g_scriptVariables.values[kVarAnySave], 0) << "the script has not asked";
    ASSERT_NO_FATAL_FAILURE(OpenFromTheWindowButton(h));
    ASSERT_NO_FATAL_FAILURE(ClickControl(h, kConfigLoad));
    EXPECT_FALSE(g_screenModes.configOpen);
    EXPECT_TRUE(g_screenModes.loadScreenOpen);
    EXPECT_TRUE(h.RunUntil(Settled, 60));
}

// Pointing at a sound page slider is heard unless its sound is switched off:
// the music, the third group, every voice, the selected character's voice.
TEST(ConfigScreenFrames, PointingAtTheSliderOfASoundSwitchedOffIsSilent) {
    FrameHarness h(WithStart(TwoMessages()));
    ASSERT_NO_FATAL_FAILURE(UntilFirstMessageWaits(h));
    ASSERT_NO_FATAL_FAILURE(OpenFromTheWindowButton(h));
    ASSERT_NO_FATAL_FAILURE(ClickControl(h, 103));
    ASSERT_TRUE(h.RunUntil([] { return g_configScreen.page == 2 && Settled(); }, 60));
    SoundStarts sounds(g_soundManager);
    struct Row {
        const char* what;
        int32_t off, on, slider;
        std::function<bool()> isOff;
    };
    const auto muted = [](int32_t group) { return [group] { return g_settings.values[kMute + group] != 0; }; };
    const Row rows[] = {
        {"music", 5, 4, 6, muted(18)},
        {"the third group", 11, 10, 12, muted(20)},
        {"every voice", 14, 13, 15, [] {
             for (int32_t g = 1; g <= 13; ++g)
                 if (!g_settings.values[kMute + g]) return false;
             return true;
         }},
        {"the first character's voice", 20, 20, 37, muted(1)},
    };
    Point blank;
    ASSERT_TRUE(FindPoint(HitTestConfigScreen, 0, blank));
    for (const Row& r : rows) {
        for (const bool off : {true, false}) {
            SCOPED_TRACE(std::string(r.what) + (off ? " off" : " on"));
            ASSERT_NO_FATAL_FAILURE(ClickControl(h, off ? r.off : r.on));
            ASSERT_EQ(r.isOff(), off);
            PointTo(h, blank);
            ASSERT_EQ(g_configScreen.selectedId, 0);
            sounds.Clear();
            Point slider;
            ASSERT_TRUE(FindPoint(HitTestConfigScreen, r.slider, slider));
            PointTo(h, slider);
            ASSERT_EQ(g_configScreen.selectedId, r.slider);
            EXPECT_EQ(sounds.Count("sysse01.ogg"), off ? 0 : 1);
        }
    }
}

// The sample on the text page is revealed at the pace of the speed chosen: a
// character every 7, 5 and 3 frames at the three slow speeds, one a frame at
// the fourth; 30 frames after it was whole it starts again. At the fastest
// it shows whole at once and stays. The player sees it on the screen: the
// sample's part of the picture changes on the frames that add a character.
TEST(ConfigScreenFrames, TheSampleTextIsRevealedAtThePaceOfEachSpeed) {
    FrameHarness h(WithStart(TwoMessages(), {{"MsgSpeed", 2}}));
    ASSERT_NO_FATAL_FAILURE(UntilFirstMessageWaits(h));
    ASSERT_NO_FATAL_FAILURE(OpenFromTheWindowButton(h));
    ASSERT_NO_FATAL_FAILURE(ClickControl(h, 102));
    ASSERT_TRUE(h.RunUntil([] { return g_configScreen.page == 1 && Settled(); }, 60));
    // The sample's part of the screen: right of the face list in the panel.
    const auto samplePicture = [&h] {
        std::vector<uint32_t> pixels;
        for (int32_t y = 218; y < 301; ++y)
            for (int32_t x = 424; x < 765; ++x) pixels.push_back(h.Screen().GetPixel(x, y));
        return pixels;
    };
    const ConfigScreenState& cs = g_configScreen;
    struct Pace {
        int32_t button;         // speed button - 1 is the speed
        int32_t framesPerChar;  // 0: all at once
    };
    // Speed 2 is in force: each button is chosen after the one before it.
    const Pace paces[] = {{1, 7}, {2, 5}, {3, 3}, {4, 1}, {5, 0}};
    for (const Pace& p : paces) {
        SCOPED_TRACE("speed " + std::to_string(p.button - 1));
        ASSERT_NO_FATAL_FAILURE(ClickControl(h, p.button));
        ASSERT_EQ(g_settings.values[kMsgSpeed], p.button - 1);
        if (p.framesPerChar == 0) {
            EXPECT_EQ(cs.previewDone, 1) << "whole at once";
            const int32_t whole = cs.previewBytes;
            h.RunFrames(60);
            EXPECT_EQ(cs.previewDone, 1) << "and it stays";
            EXPECT_EQ(cs.previewBytes, whole);
            continue;
        }
        // Whole, then held 30 frames; the next frame starts it again.
        ASSERT_TRUE(h.RunUntil([&] { return cs.previewDone != 0; }, 600));
        int32_t held = 0;
        while (cs.previewBytes != 0 && held < 60) {
            h.RunFrames(1);
            ++held;
        }
        EXPECT_EQ(held, 31);
        // From nothing: the first eight characters are double-byte.
        std::vector<uint32_t> before = samplePicture();
        for (int32_t f = 1; f <= 8 * p.framesPerChar; ++f) {
            h.RunFrames(1);
            const int32_t chars = f / p.framesPerChar;
            ASSERT_EQ(cs.previewBytes, 2 * chars) << "frame " << f;
            const std::vector<uint32_t> now = samplePicture();
            const bool added = f % p.framesPerChar == 0;
            EXPECT_EQ(now != before, added) << "frame " << f;
            before = now;
        }
    }
}


// ---- The reset, title and quit buttons -------------------------------------------

// A question shown whole, the pointer done gliding onto it.
bool QuestionUp() {
    return g_confirmDialog.open && !g_confirmDialog.fading && !g_cursor.glide.running && Settled();
}
// The question gone and its answer carried out.
bool QuestionGone() { return !g_confirmDialog.loaded && !g_confirmDialog.answered && !g_confirmDialog.open; }

class ConfigButtons : public ::testing::Test {
protected:
    // A player's earlier choices, away from the defaults.
    ConfigButtons()
        : h_(WithStart(TwoMessages(), {{"MsgSpeed", 4}, {"MsgAlpha", 3}, {"SkipIcon", 0}, {"SelAuto", 1}})) {}

    void Open() {
        ASSERT_NO_FATAL_FAILURE(UntilFirstMessageWaits(h_));
        ASSERT_NO_FATAL_FAILURE(OpenFromTheWindowButton(h_));
        ASSERT_EQ(g_configScreen.page, 0);
    }
    // The keys walk down to the bottom row, then along it to `id`.
    void KeysTo(int32_t id) {
        const auto selected = [] { return g_configScreen.selectedId; };
        for (int i = 0; i < 12 && selected() < kConfigReset; ++i) h_.Tap(kKeyDown);
        ASSERT_GE(selected(), kConfigReset);
        for (int i = 0; i < 4 && selected() != id; ++i) h_.Tap(selected() < id ? kKeyRight : kKeyLeft);
        ASSERT_EQ(selected(), id);
    }
    // The question of `type` over the open screen. Asked by the keys it has
    // "yes" lit; asked by a click the pointer glides onto "yes" and lights it.
    void ExpectQuestion(int32_t type, bool byClick) {
        ASSERT_TRUE(h_.RunUntil([] { return g_confirmDialog.open != 0; }, 10)) << "question " << type;
        EXPECT_EQ(g_confirmDialog.type, type);
        EXPECT_EQ(g_cursor.glide.running != 0, byClick);
        if (!byClick) {
            EXPECT_EQ(g_confirmDialog.selection, kAnswerYes);
        }
        ASSERT_TRUE(h_.RunUntil(QuestionUp, 120));
        h_.RunFrames(1);
        EXPECT_EQ(g_confirmDialog.selection, kAnswerYes);
        EXPECT_TRUE(g_screenModes.configOpen) << "the screen stays under its question";
    }
    void AnswerByClick(int32_t answer) {
        Point at;
        ASSERT_TRUE(FindPoint(HitTestConfirmDialog, answer, at));
        ClickAt(h_, at);
    }
    // Keys: "yes" is lit when asked by the keys; Down lights "no".
    void AnswerByKeys(int32_t answer) {
        if (answer == kAnswerNo) h_.Tap(kKeyDown);
        ASSERT_EQ(g_confirmDialog.selection, answer);
        h_.Tap(kKeyReturn);
    }
    void ExpectStillOnTheScreen() {
        // The pointer that glided onto the question is back before the next click.
        ASSERT_TRUE(h_.RunUntil([] { return QuestionGone() && !g_cursor.glide.running; }, 120));
        h_.RunFrames(2);
        EXPECT_TRUE(g_screenModes.configOpen);
        EXPECT_TRUE(g_compositor.paused) << "the game still stands under the screen";
        EXPECT_EQ(g_shell.quitRequested, 0);
        EXPECT_FALSE(h_.ended());
        EXPECT_EQ(g_confirmDialog.action, ConfirmedAction::kNone);
    }
    static void ExpectChangedSettings() {
        EXPECT_EQ(g_settings.values[kMsgSpeed], 4);
        EXPECT_EQ(g_settings.values[kMsgAlpha], 3);
        EXPECT_EQ(g_settings.values[kSkipIcon], 0);
        EXPECT_EQ(g_settings.values[kSelAuto], 1);
        EXPECT_EQ(g_settings.values[kRButtonMode], 2);
    }
    static void ExpectDefaults() {
        EXPECT_EQ(g_settings.values[kMsgSpeed], 2);
        EXPECT_EQ(g_settings.values[kMsgAlpha], 7);
        EXPECT_EQ(g_settings.values[kSkipIcon], 1);
        EXPECT_EQ(g_settings.values[kSelAuto], 0);
        EXPECT_EQ(g_settings.values[kRButtonMode], 0);
    }

    FrameHarness h_;
};

TEST_F(ConfigButtons, ResetAsksAndOnYesTheDefaultsComeBackAndAreKept) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // A value changed on the screen itself.
    ClickControl(h_, 25);
    ASSERT_NO_FATAL_FAILURE(ExpectChangedSettings());

    // By a click: nothing lit; "no" changes nothing.
    ClickControl(h_, kConfigReset);
    ASSERT_NO_FATAL_FAILURE(ExpectQuestion(kQuestionReset, true));
    ASSERT_NO_FATAL_FAILURE(AnswerByClick(kAnswerNo));
    ASSERT_NO_FATAL_FAILURE(ExpectStillOnTheScreen());
    ASSERT_NO_FATAL_FAILURE(ExpectChangedSettings());
    EXPECT_EQ(g_configScreen.selectedId, kConfigReset) << "the pointer glided back onto the button";

    // "Yes": the defaults, shown on the page the next frames draw.
    ClickControl(h_, kConfigReset);
    ASSERT_NO_FATAL_FAILURE(ExpectQuestion(kQuestionReset, true));
    ASSERT_NO_FATAL_FAILURE(AnswerByClick(kAnswerYes));
    ASSERT_NO_FATAL_FAILURE(ExpectStillOnTheScreen());
    ASSERT_NO_FATAL_FAILURE(ExpectDefaults());
    EXPECT_EQ(g_screenModes.configRedraw, 0) << "the page was drawn again";
    Point at;
    EXPECT_FALSE(FindPoint(HitTestConfigScreen, 23, at)) << "the default right button is in force";
    EXPECT_TRUE(FindPoint(HitTestConfigScreen, 25, at));

    // The settings file has the defaults once the program closed.
    h_.Close();
    g_settings = GameSettings{};
    ASSERT_EQ(LoadSettings(0, 0), 1);
    ExpectDefaults();
}

TEST_F(ConfigButtons, ResetByTheKeysAsksWithYesLit) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ClickControl(h_, 25);
    ASSERT_NO_FATAL_FAILURE(KeysTo(kConfigReset));
    h_.Tap(kKeyReturn);
    ASSERT_NO_FATAL_FAILURE(ExpectQuestion(kQuestionReset, false));
    ASSERT_NO_FATAL_FAILURE(AnswerByKeys(kAnswerNo));
    ASSERT_NO_FATAL_FAILURE(ExpectStillOnTheScreen());
    ASSERT_NO_FATAL_FAILURE(ExpectChangedSettings());
    EXPECT_EQ(g_configScreen.selectedId, kConfigReset) << "the keys stay on the button";

    h_.Tap(kKeyReturn);
    ASSERT_NO_FATAL_FAILURE(ExpectQuestion(kQuestionReset, false));
    ASSERT_NO_FATAL_FAILURE(AnswerByKeys(kAnswerYes));
    ASSERT_NO_FATAL_FAILURE(ExpectStillOnTheScreen());
    ASSERT_NO_FATAL_FAILURE(ExpectDefaults());
}

TEST_F(ConfigButtons, TitleAsksAndOnYesTheTitleStarts) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ClickControl(h_, kConfigTitle);
    ASSERT_NO_FATAL_FAILURE(ExpectQuestion(kQuestionTitle, true));
    h_.RunFrames(1);
    EXPECT_TRUE(MatchesGolden(h_.Screen(), "config_title_question", 0, 0.0));
    ASSERT_NO_FATAL_FAILURE(AnswerByClick(kAnswerNo));
    ASSERT_NO_FATAL_FAILURE(ExpectStillOnTheScreen());
    EXPECT_STRNE(g_scriptState.name, "title");

    ASSERT_NO_FATAL_FAILURE(KeysTo(kConfigTitle));
    h_.Tap(kKeyReturn);
    ASSERT_NO_FATAL_FAILURE(ExpectQuestion(kQuestionTitle, false));
    ASSERT_NO_FATAL_FAILURE(AnswerByKeys(kAnswerYes));
    ASSERT_TRUE(h_.RunUntil([] { return QuestionGone() && !g_screenModes.configOpen; }, 120));
    EXPECT_STREQ(g_scriptState.name, "title");
    EXPECT_FALSE(g_compositor.paused) << "the title runs on a running clock";
    EXPECT_FALSE(h_.ended());
}

TEST_F(ConfigButtons, QuitAsksAndOnYesTheProgramEnds) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(KeysTo(kConfigQuit));
    h_.Tap(kKeyReturn);
    ASSERT_NO_FATAL_FAILURE(ExpectQuestion(kQuestionQuit, false));
    ASSERT_NO_FATAL_FAILURE(AnswerByKeys(kAnswerNo));
    ASSERT_NO_FATAL_FAILURE(ExpectStillOnTheScreen());

    ClickControl(h_, kConfigQuit);
    ASSERT_NO_FATAL_FAILURE(ExpectQuestion(kQuestionQuit, true));
    ASSERT_NO_FATAL_FAILURE(AnswerByClick(kAnswerYes));
    EXPECT_TRUE(h_.RunUntil([&] { return h_.ended(); }, 60));
}

// Back to the game, and the title button on the title screen, close the
// screen with the decide sound, clicked as by the keys.
TEST_F(ConfigButtons, BackAndTheTitleScreensTitleButtonCloseWithTheDecideSound) {
    ASSERT_NO_FATAL_FAILURE(Open());
    SoundStarts sounds(g_soundManager);
    struct Case {
        const char* what;
        int32_t id;
        bool titleScreen, byKeys;
    };
    const Case cases[] = {
        {"back, clicked", kConfigBack, false, false},
        {"back by the keys", kConfigBack, false, true},
        {"the title button on the title screen, clicked", kConfigTitle, true, false},
        {"the title button on the title screen by the keys", kConfigTitle, true, true},
    };
    bool open = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!open) {
            ASSERT_NO_FATAL_FAILURE(OpenFromTheWindowButton(h_));
        }
        g_scriptVariables.values[kVarTitleMode] = c.titleScreen ? 1 : 0;
        if (c.byKeys) {
            ASSERT_NO_FATAL_FAILURE(KeysTo(c.id));
            sounds.Clear();
            h_.Tap(kKeyReturn);
        } else {
            Point at;
            ASSERT_TRUE(FindPoint(HitTestConfigScreen, c.id, at));
            PointTo(h_, at);
            sounds.Clear();
            PressAndRelease(h_);
        }
        EXPECT_FALSE(g_screenModes.configOpen);
        EXPECT_FALSE(g_confirmDialog.open);
        EXPECT_EQ(sounds.Count("sysse02.ogg"), 1);
        EXPECT_EQ(sounds.Count("sysse03.ogg"), 0);
        ASSERT_TRUE(h_.RunUntil(Settled, 60));
        g_scriptVariables.values[kVarTitleMode] = 0;
        open = false;
    }
}

// On the title screen the title button goes back without a question; reset
// and quit still ask. With questions turned off each is carried out at once.
TEST_F(ConfigButtons, OnTheTitleScreenAndWithoutQuestions) {
    ASSERT_NO_FATAL_FAILURE(Open());
    g_scriptVariables.values[kVarTitleMode] = 1;
    ClickControl(h_, kConfigQuit);
    ASSERT_NO_FATAL_FAILURE(ExpectQuestion(kQuestionQuit, true));
    ASSERT_NO_FATAL_FAILURE(AnswerByClick(kAnswerNo));
    ASSERT_NO_FATAL_FAILURE(ExpectStillOnTheScreen());
    ClickControl(h_, kConfigTitle);
    EXPECT_FALSE(g_confirmDialog.open);
    EXPECT_FALSE(g_screenModes.configOpen);
    EXPECT_TRUE(g_compositor.ScreenReturning);
    ASSERT_TRUE(h_.RunUntil(Settled, 60));
    EXPECT_FALSE(g_compositor.paused);
    EXPECT_STRNE(g_scriptState.name, "title");
    g_scriptVariables.values[kVarTitleMode] = 0;

    // Questions off: the reset is done without one, then the quit.
    ASSERT_NO_FATAL_FAILURE(OpenFromTheWindowButton(h_));
    ClickControl(h_, 25);
    g_settings.values[kDialog] = 0;
    ClickControl(h_, kConfigReset);
    h_.RunFrames(1);
    EXPECT_FALSE(g_confirmDialog.loaded);
    EXPECT_TRUE(g_screenModes.configOpen);
    ExpectDefaults();
    EXPECT_EQ(g_settings.values[kDialog], 1) << "the reset turns the questions back on";
    g_settings.values[kDialog] = 0;
    ClickControl(h_, kConfigQuit);
    EXPECT_TRUE(h_.RunUntil([&] { return h_.ended(); }, 10));
}

}  // namespace
}  // namespace hs::testing
