// The return to the title through the game's own way (the shortcut menu's
// title item, the question answered yes) from a play-through that has
// everything going at once: a call, a scene with its animation, overlays,
// tweens and zoom anchors, a background movie, weather with its clip, fog, a
// fairy, an effect animation, a ticker, a caption, the overlay picture, a
// crosshair, a flash, a haze, the frame overlay and a colour effect, music,
// a looping sound effect and a voice, a face, an image map, a line in large
// letters under an open choice, the backlog and the auto mode. Every record
// the return clears is found cleared, and what it keeps is kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/cp932.h"
#include "platform/archive.h"
#include "platform/cursor.h"
#include "platform/movie.h"
#include "platform/screen_geometry.h"
#include "platform/settings.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "scene/effect_anim.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "screens/shortcut_menu.h"
#include "script/choice_menu.h"
#include "script/confirm_dialog.h"
#include "state/backlog.h"
#include "state/captions.h"
#include "state/choice_menu.h"
#include "state/compositor_state.h"
#include "state/confirm_dialog.h"
#include "state/effect_anim_record.h"
#include "state/fairy_trail.h"
#include "state/fog_state.h"
#include "state/frame_overlay_records.h"
#include "state/frame_tick.h"
#include "state/image_map.h"
#include "state/keyword_links.h"
#include "state/layer_animations.h"
#include "state/message_record.h"
#include "state/message_state.h"
#include "state/message_window.h"
#include "state/novel_page.h"
#include "state/save_requests.h"
#include "state/scene_layers.h"
#include "state/scene_tweens.h"
#include "state/screen_effect_records.h"
#include "state/screen_modes.h"
#include "state/script_sound.h"
#include "state/script_state.h"
#include "state/script_variables.h"
#include "state/shortcut_menu.h"
#include "state/sound_channels.h"
#include "state/text_fade.h"
#include "state/transition_state.h"
#include "state/typewriter.h"
#include "state/wait_flags.h"
#include "state/weather_state.h"
#include "tests/support/frame_harness.h"
#include "tests/support/pointer_clicks.h"
#include "tests/support/title_menu.h"
#include "text/message_window.h"
#include "tools/writers/archive_writer.h"

namespace hs::testing {
namespace {

// Everything at once, then a call into a line in large letters and a choice
// under it.
const char* const kBusyStart = R"(
    SetReadFlagScript 1
    SetVariable 1, v5, 0, 7            ; the play-through's own
    SetVariable 1, v1500, 0, 9         ; system-wide
    PlayMusic 0, 0, 7, -1, 0, "bgm01"
    PlaySoundEffect 1, -1, 0, 0, 0, 5, 0, 0, 0, "se01"
    PlayMovie 2, "demo.mpg"
    SetLayerDefaultTone 0, 3
    LoadPictureLayerScript 0, 60, 240, 0, 0, 0, "chara_a"
    SetPictureLayerAdditive 0, 1
    LoadLayerAnimationScript 4, 340, 420, 0, "lamp"
    StartAnimationSequence 4, 0, 0
    ShowSpriteOverlay 0, 150, -20, "mark"
    SetLayerZoomAnchorMode 1
    SetLayerZoomCentreScript 100, 120
    SetBackgroundZoomTarget 200, 220
    ShowFramePictureScript 6, "sepfrm"
    LoadPictureView 300, 100, 0, 0, "mark"
    LoadWeatherClip "rainwin"
    SetWeather 1, 1, 1
    StartFogScript 200, 210, 230, 70, 150, 6000, 400, 20000, 120, 9000
    SetVariable 1, v960, 0, 40
    SetVariable 1, v961, 0, 430
    SetVariable 1, v962, 0, 230
    SetVariable 1, v963, 0, 210
    SetVariable 1, v964, 0, 500
    SetVariable 1, v965, 0, 260
    SetVariable 1, v966, 0, 700
    SetVariable 1, v967, 0, 110
    StartFairies 0, 600000, 20
    LoadEffectAnimation 0, "spark"
    PlayEffectAnimation 0, 0, 230, 150, 0, 1
    StartTickerText 0, 96, 12, 24, 15, 1, 0, 800, "夜灯の丘より"
    SetChapterTitle "第一章"
    ShowChapterCaption
    ShowOverlayPictureScript 0, 660, 210, "signal"
    ShowCrosshair 0, 400, 300
    StartFlash 5, 230, 1, 0xFFF0E0
    StartScreenEffect 8, -1, 24, 12, 1, 0, 0
    SetVariable 1, v991, 0, 1          ; the letterbox
    SetVariable 1, v999, 0, 3          ; sepia
    SetVariable 1, v993, 0, 1          ; a timed reveal
    SetLayerMove 1, 80, 0, 1500, 1, 1500, 0   ; a move prepared, not run
    LoadFace "face_a"
    LoadImageMapChoice "imap"
    StartTransitionScript 25, 300, 0
    CallScript "inner"
)";

const char* const kInner = R"(
    ShowSpeakerMessage 1, 0, 0, 0, "灯子", "%150大きな声で。"
    PlayVoiceA 0, -1, 0, 0, 101, 0, "va_001"
    ShowChoices {1, "一", 1, jump chosen} {2, "二", 1, jump chosen}
chosen:
    YieldFrame
    Jump chosen
)";

// A title of our own that only counts its visits: what is found cleared
// was cleared by the return, not by the title's script.
const char* const kQuietTitle = R"(
    SetVariable 2, v1001, 0, 1
idle:
    YieldFrame
    Jump idle
)";

HarnessOptions BusyPlayThrough() {
    HarnessOptions o;
    o.scripts = {{"START", kBusyStart}, {"inner", kInner}, {"title", kQuietTitle}};
    o.settings = {{"MsgSpeed", 4}};
    return o;
}

bool Settled() { return !IsTransitionActive() && !g_compositor.ScreenReturning; }
bool ChoiceWaits() { return IsChoiceMenuOpen() && Settled(); }

// A voice sounds that nobody asked to stop.
bool VoiceSounds() {
    for (int k = kVoiceSlotFirst; k < kVoiceSlotFirst + 8; ++k)
        if (const SoundStream* s = g_soundManager->slot(k); IsStreamSounding(s) && s->fade.load() != -1) return true;
    return false;
}

bool AtTitle() { return std::strcmp(g_scriptState.name, "title") == 0; }

// F12 opens the shortcut menu, the keys move its highlight onto the title
// item and Return takes it: the question stands settled, with yes lit for
// the keys, waiting for its answer.
void AskForTheTitleByTheKeys(FrameHarness& h) {
    h.Tap(kKeyF12);
    ASSERT_TRUE(h.RunUntil([] { return g_screenModes.shortcutOpen && Settled(); }, 60));
    h.Tap(kKeyDown);
    h.Tap(kKeyDown);
    h.Tap(kKeyRight);
    ASSERT_EQ(g_shortcutMenu.hovered, kShortcutTitle);
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil([] { return g_confirmDialog.open && !g_confirmDialog.fading && Settled(); }, 60));
    ASSERT_EQ(g_confirmDialog.selection, 0) << "yes lit for the keys";
}

// The frame picture's archive is chosen by its name's first letter: the
// letterbox's frame lent to it.
bool LendFramePicture(FrameHarness& h) {
    std::vector<ArchiveSourceMember> members;
    for (const char* name : {"sepfrm.yip", "sepfrm.msk"}) {
        ScopedArchiveFile file(OpenArchiveFileAt(h.data.Path("CHIP.ARC"), name));
        std::vector<uint8_t> bytes;
        if (!file || !ReadArchiveMember(*file, bytes)) return false;
        members.push_back({name, bytes});
    }
    return WriteArchive(h.data.Path("Chip_s.arc"), members, nullptr);
}

TEST(ReturnToTitleFrames, TheTitleAskedFromTheMenuClearsEveryRecordOfThePlayThrough) {
    FrameHarness h(BusyPlayThrough());
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(LendFramePicture(h));
    const bool waits = h.RunUntil(ChoiceWaits, 900);
    for (const auto& b : h.host.boxes.records) ADD_FAILURE() << Cp932ToUtf8(b.text);
    ASSERT_TRUE(waits);
    h.Tap(kKeyF6);  // the auto mode

    // Everything is going before the return.
    EXPECT_EQ(g_callStack.depth, 1u);
    EXPECT_EQ(g_movie.playMode, 3);
    EXPECT_TRUE(g_weather.enabled);
    EXPECT_TRUE(bool(g_weather.clipBits));
    EXPECT_TRUE(g_fogEffect && g_fogEffect->settings.active);
    EXPECT_TRUE(g_fairyEffect && g_fairyEffect->running);
    EXPECT_TRUE(g_effectAnimPlayer && g_effectAnimPlayer->resources[0]);
    EXPECT_TRUE(g_captions.ticker.active);
    int32_t w0 = 0, h0 = 0;
    EXPECT_TRUE(GetSlotSize(kTickerSlot, &w0, &h0)) << "the ticker's strip";
    EXPECT_TRUE(g_captions.captions[kCaptionChapter].active);
    EXPECT_TRUE(g_screenEffects.overlay.shown);
    EXPECT_TRUE(g_frameOverlays.crosshairs.items[0].enabled);
    EXPECT_TRUE(g_screenEffects.flash.active);
    EXPECT_EQ(g_screenEffects.effect.type, 8);
    EXPECT_EQ(g_frameOverlays.overlay.current, 1);
    EXPECT_EQ(g_scriptVariables.values[999], 3);
    EXPECT_TRUE(g_soundChannels.effects[1].playing);
    EXPECT_TRUE(g_soundChannels.voices[0].started || g_soundChannels.voices[1].started);
    EXPECT_TRUE(g_scriptSound.music.playing);
    EXPECT_TRUE(g_messageWindow.face.loaded);
    EXPECT_TRUE(g_imageMap.loaded);
    EXPECT_EQ(g_messageState.sizePercent, 150);
    EXPECT_GT(g_backlog.count, 0);
    EXPECT_TRUE(g_frameTick.autoMode.autoOn);
    EXPECT_TRUE(g_sceneTweens.view.shown);
    EXPECT_TRUE(g_sceneLayers.framePicture.shown);
    EXPECT_TRUE(g_sceneLayers.overlays[0].shown);
    EXPECT_NE(Animation(4).name[0], 0);
    EXPECT_EQ(g_sceneLayers.anchors.layerZoomAnchorMode, 1);
    EXPECT_EQ(PictureLayer(0).tone, 3);
    EXPECT_EQ(PictureLayer(0).additive, 1);
    EXPECT_TRUE(g_messageState.messageActive);
    EXPECT_TRUE(g_choiceMenu.open);

    // F12, then the title item by the keys, answered yes.
    ASSERT_NO_FATAL_FAILURE(AskForTheTitleByTheKeys(h));
    // Under the question, what the script cannot leave standing under a
    // choice: both tweens waiting for their delay, skip, a hidden window, a
    // page fade, a moved window, a novel-mode switch, a quick save's notice,
    // a link, an autosave asked for, waits and pauses.
    LayerTween& move = g_sceneTweens.move;
    move.active = move.delayPending = 1;
    g_sceneTweens.zoom.active = g_sceneTweens.zoom.delayPending = 1;
    MessageState& m = g_messageRecord;
    m.skipMode = m.readSkip = m.skipCancelled = m.windowHidden = m.pageFadeRequest = m.timedReveal = 1;
    g_settings.MsgPos[1] = MsgPosBase[1] - 40;
    g_novelPage.displayMode = g_novelPage.novelMode = g_novelPage.modeSwitchAnimation = 1;
    g_scriptVariables.values[kVarTimedReveal] = 1;
    g_sceneTweens.view.srcMoving = g_sceneTweens.view.dstMoving = 1;
    g_cursor.CursorShown = 0;  // the idle pointer hidden
    g_saveFacts.quickSaveNotice = 1;
    g_linkHotspots.hotspots.push_back(LinkHotspot{3, Rect{10, 10, 50, 30}});
    g_saveRequests.autosaveRequested = 1;
    g_waitFlags.clickWait = 1;
    StartProgressCounter(g_typewriter.pause, 0, 500, 0);
    g_textFade.FinishAllFades = 1;
    g_waitFlags.backgroundScrollInput = 1;

    ASSERT_TRUE(VoiceSounds()) << "the line's voice still sounds under the question";
    h.Tap(kKeyReturn);
    ASSERT_TRUE(h.RunUntil(AtTitle, 60));

    // The title's wipe and the frame overlay's fade-out have begun.
    EXPECT_EQ(g_transitionState.kind, 25);
    EXPECT_TRUE(IsTransitionActive());
    const FrameOverlay& frame = g_frameOverlays.overlay;
    EXPECT_EQ(frame.current, 0);
    EXPECT_EQ(frame.previous, 1);
    EXPECT_EQ(frame.direction, -1);
    EXPECT_TRUE(frame.fading);
    EXPECT_TRUE(frame.fadeCounter.running);

    // The movie, the sounds and the music.
    EXPECT_EQ(g_movie.playMode, 0);
    EXPECT_FALSE(MovieOpen(g_movie));
    EXPECT_EQ(g_soundManager->slot(1), nullptr) << "the looping effect's stream";
    EXPECT_FALSE(VoiceSounds());
    bool musicFades = false;
    for (int k = 20; k < kSoundSlotCount; ++k)
        if (const SoundStream* s = g_soundManager->slot(k); s && s->fade.load() == -1) musicFades = true;
    EXPECT_TRUE(musicFades);
    EXPECT_EQ(g_scriptSound.music.playing, 0);
    for (const SoundEffectChannel& e : g_soundChannels.effects) EXPECT_EQ(e.playing, 0);
    for (const VoiceRecord& v : g_soundChannels.voices) EXPECT_EQ(v.started, 0);

    // The scene.
    EXPECT_EQ(g_callStack.depth, 0u);
    EXPECT_EQ(Layer(0).visible, 0);
    for (int k = 0; k < kPictureLayerCount; ++k) {
        const LayerRecord& l = PictureLayer(k);
        EXPECT_EQ(l.visible, 0) << k;
        EXPECT_STREQ(l.name, "") << k;
        EXPECT_FALSE(bool(l.mask)) << k;
        EXPECT_EQ(l.moving, 0) << k;
        EXPECT_EQ(l.additive, 0) << k;
        EXPECT_EQ(l.tone, 0) << k;
        EXPECT_EQ(g_sceneLayers.overlays[k].shown, 0) << k;
        EXPECT_FALSE(bool(g_sceneLayers.overlays[k].mask)) << k;
        EXPECT_EQ(g_sceneLayers.defaultTone.tone[k], 0) << k;
    }
    for (int k = 0; k < kLayerCount; ++k) EXPECT_STREQ(Animation(k).name, "") << k;
    EXPECT_EQ(move.active, 0);
    EXPECT_EQ(move.delayPending, 0);
    EXPECT_EQ(g_sceneTweens.zoom.active, 0);
    EXPECT_EQ(g_sceneTweens.zoom.delayPending, 0);
    const PictureView& view = g_sceneTweens.view;
    EXPECT_EQ(view.shown, 0);
    EXPECT_EQ(view.srcMoving, 0);
    EXPECT_EQ(view.dstMoving, 0);
    EXPECT_STREQ(view.name, "");
    EXPECT_FALSE(bool(view.mask));
    EXPECT_EQ(g_sceneLayers.framePicture.shown, 0);
    EXPECT_FALSE(bool(g_sceneLayers.framePicture.mask));
    const LayerZoomAnchors& anchors = g_sceneLayers.anchors;
    EXPECT_EQ(anchors.layerZoomAnchorMode, 0);
    EXPECT_EQ(anchors.layerZoomCentre.x, 400);
    EXPECT_EQ(anchors.layerZoomCentre.y, 300);
    EXPECT_EQ(anchors.backgroundZoomTarget.x, 400);
    EXPECT_EQ(anchors.backgroundZoomTarget.y, 300);

    // What lies over the scene.
    const WeatherState& w = g_weather;
    EXPECT_EQ(w.enabled, 0);
    EXPECT_EQ(w.kind, 0);
    EXPECT_FALSE(bool(w.clipBits));
    EXPECT_STREQ(w.clipName, "");
    int particles = 0;
    for (const auto& depth : w.particles)
        for (const WeatherParticle& p : depth) particles += p.active;
    EXPECT_EQ(particles, 0) << "the weather's particles";
    EXPECT_FALSE(g_fogEffect && g_fogEffect->settings.active);
    EXPECT_FALSE(g_fairyEffect && g_fairyEffect->running);
    ASSERT_NE(g_effectAnimPlayer, nullptr);
    for (const auto& r : g_effectAnimPlayer->resources) EXPECT_FALSE(bool(r));
    for (const EffectAnimInstance& i : g_effectAnimPlayer->state.instances) EXPECT_EQ(i.active, 0);
    EXPECT_EQ(g_captions.ticker.active, 0);
    EXPECT_FALSE(GetSlotSize(kTickerSlot, &w0, &h0)) << "the ticker's strip";
    EXPECT_STREQ(g_captions.ticker.text, "");
    for (const Caption& c : g_captions.captions) EXPECT_EQ(c.active, 0);
    for (const Crosshair& c : g_frameOverlays.crosshairs.items) EXPECT_EQ(c.enabled, 0);
    const OverlayPicture& overlay = g_screenEffects.overlay;
    EXPECT_EQ(overlay.shown, 0);
    EXPECT_STREQ(overlay.name, "");
    EXPECT_FALSE(bool(overlay.mask));
    EXPECT_EQ(g_screenEffects.flash.active, 0);
    EXPECT_EQ(g_screenEffects.flash.colour, 0u);
    EXPECT_EQ(g_screenEffects.flashCounter.running, 0);
    EXPECT_EQ(g_screenEffects.effect.type, 0);
    EXPECT_EQ(g_settings.MsgPos[1], MsgPosBase[1]);

    // The window, the message, the choices and what was read.
    EXPECT_EQ(g_choiceMenu.open, 0);
    EXPECT_EQ(g_choiceMenu.count, 0);
    EXPECT_EQ(m.sizePercent, 100);
    EXPECT_EQ(m.messageActive, 0);
    EXPECT_EQ(m.waitingForClick, 0);
    EXPECT_EQ(m.skipMode, 0);
    EXPECT_EQ(m.readSkip, 0);
    EXPECT_EQ(m.skipCancelled, 0);
    EXPECT_EQ(m.windowHidden, 0);
    EXPECT_EQ(m.pageFadeRequest, 0);
    EXPECT_EQ(m.timedReveal, 0);
    EXPECT_EQ(g_backlog.count, 0);
    EXPECT_EQ(g_waitFlags.clickWait, 0);
    EXPECT_EQ(g_waitFlags.backgroundScrollInput, 0);
    EXPECT_EQ(g_frameTick.autoMode.autoOn, 0);
    EXPECT_EQ(g_imageMap.loaded, 0);
    EXPECT_FALSE(bool(g_imageMap.mask));
    EXPECT_EQ(g_messageWindow.face.loaded, 0);
    EXPECT_STREQ(g_messageWindow.face.name, "");
    EXPECT_FALSE(bool(g_messageWindow.faceMask));
    EXPECT_EQ(g_saveRequests.autosaveRequested, 0);
    EXPECT_EQ(g_messageWindow.shown, 0);
    EXPECT_EQ(g_novelPage.displayMode, 0);
    EXPECT_EQ(g_novelPage.novelMode, 0);
    EXPECT_EQ(g_novelPage.modeSwitchAnimation, 0);
    EXPECT_EQ(g_cursor.CursorShown, 1);
    EXPECT_EQ(g_saveFacts.quickSaveNotice, 0);
    EXPECT_TRUE(g_linkHotspots.hotspots.empty());
    EXPECT_EQ(g_typewriter.pause.running, 0);
    EXPECT_EQ(g_textFade.FinishAllFades, 0);

    // The variables survive, all but the timed reveal and the colour effect;
    // so do the settings.
    EXPECT_EQ(g_scriptVariables.values[5], 7);
    EXPECT_EQ(g_scriptVariables.values[1500], 9);
    EXPECT_EQ(g_scriptVariables.values[kVarTimedReveal], 0);
    EXPECT_EQ(g_scriptVariables.values[kVarColorEffect], 0);
    EXPECT_EQ(g_settings.values[kMsgSpeed], 4);
    EXPECT_TRUE(h.host.boxes.records.empty());

    EXPECT_TRUE(h.RunUntil([] { return g_scriptVariables.values[1001] == 1; }, 200)) << "the title's own script runs";
}

// The demo's title comes back from a line of the game with its first entry
// lit, and the decide key takes it, whether the question was answered from
// the keys (the highlight moved onto the title item, Return on the yes lit
// for them) or by the mouse (clicks on the item and on yes, the pointer
// gliding onto the first entry).
TEST(ReturnToTitleFrames, TheTitleComesBackWithItsFirstEntryLitHoweverTheQuestionWasAnswered) {
    const char* const kLine = R"(
    ShowMessage 1, 0, 0, "タイトルへ戻ります。%K"
idle:
    YieldFrame
    Jump idle
)";
    for (const bool byMouse : {false, true}) {
        SCOPED_TRACE(byMouse ? "answered by the mouse" : "answered from the keys");
        FrameHarness h(WithStart(kLine, {{"MsgSpeed", 4}}));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.RunUntil([] {
            const MessageState& m = g_messageState;
            return m.messageActive && m.revealComplete && !IsWindowAnimating() && Settled();
        }));
        if (byMouse) {
            h.Tap(kKeyF12);
            ASSERT_TRUE(h.RunUntil([] { return g_screenModes.shortcutOpen && Settled(); }, 60));
            Point item, yes;
            ASSERT_TRUE(FindMiddle(HitTestShortcutMenu, kShortcutTitle, item));
            ClickAt(h, item);
            ASSERT_TRUE(h.RunUntil(
                [] { return g_confirmDialog.open && !g_confirmDialog.fading && !g_cursor.glide.running && Settled(); },
                60));
            ASSERT_TRUE(FindMiddle(HitTestConfirmDialog, 0, yes));
            ClickAt(h, yes);
        } else {
            ASSERT_NO_FATAL_FAILURE(AskForTheTitleByTheKeys(h));
            h.Tap(kKeyReturn);
        }
        ASSERT_TRUE(h.RunUntil(TitleOfferShown, 300));
        // The mouse's pointer glides onto the entry; the keys' stays put.
        if (byMouse) {
            ASSERT_TRUE(h.RunUntil([] { return !g_cursor.glide.running; }, 60));
        }
        h.RunFrames(2);
        EXPECT_EQ(HighlightedChoiceEntry(), 0) << "the title's first entry lit";
        h.Tap(kKeyReturn);
        EXPECT_TRUE(h.RunUntil([] { return std::strcmp(g_scriptState.name, "story") == 0; }, 60))
            << "Return took the lit entry";
        h.Close();
    }
}

}  // namespace
}  // namespace hs::testing
