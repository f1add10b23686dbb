#include "script/return_to_title.h"

#include "platform/cursor.h"
#include "platform/movie.h"
#include "platform/settings.h"
#include "platform/sound_manager.h"
#include "scene/effect_anim.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/frame_overlays.h"
#include "scene/screen_effects.h"
#include "scene/weather.h"
#include "scene/compositor.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/frame_tick.h"
#include "script/image_map.h"
#include "script/script_operands.h"
#include "state/save_requests.h"
#include "script/script_file.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "state/wait_flags.h"
#include "text/captions.h"
#include "text/choice_window.h"
#include "text/keyword_links.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "state/message_window.h"
#include "text/message_window.h"
#include "state/novel_page.h"
#include "text/text_fade.h"
#include "text/typewriter.h"

namespace hs {

namespace {

constexpr Point kScreenCentre{400, 300};

void StopMovieForTitle() {
    if (g_movie.playMode == kMovieStopped && !g_movie.stream) return;
    EndMovie(g_movie);
    g_scriptSound.movieMode = 0;
}

void FadeOutMusic() {
    // Only a stream that still sounds and is not already fading is faded;
    // the music record says nothing plays from here on.
    if (g_soundManager)
        for (int track = 0; track < 2; ++track) g_soundManager->FadeOutBgm(track, int(kTitleMusicFadeMs));
    g_scriptSound.music.playing = 0;
}

}  // namespace

void FreeSceneMasksAndAnimations() {
    g_sceneTweens.view.mask = MaskPlane{};
    for (SpriteOverlay& o : g_sceneLayers.overlays) o.mask = MaskPlane{};
    for (int k = 0; k < kLayerCount; ++k) {
        LayerRecord& l = Layer(k);
        l.mask = MaskPlane{};
        l.zoomMask = MaskPlane{};
        UnloadLayerAnimation(k, 0);
        l.animated = 0;
    }
}

namespace {

// The name, the fade and move fields and the zoom and rotation block go;
// where the layer stands, its tone and filter stay until step 21 and the
// title's own pictures.
void ClearLayerForTitle(LayerRecord& l) {
    LayerRecord kept;
    kept.changed = l.changed;
    kept.visible = l.visible;
    kept.additive = l.additive;
    kept.frameMask = l.frameMask;
    kept.srcRect = l.srcRect;
    kept.dstRect = l.dstRect;
    kept.fillColour = l.fillColour;
    kept.tone = l.tone;
    kept.filterKind = l.filterKind;
    kept.filterStrength = l.filterStrength;
    l = std::move(kept);
}

void ClearTimedWaits() {
    WaitFlags& w = g_waitFlags;
    w.timerArmed = 0;
    w.timerExpired = 0;
    w.timerStart = 0;
    w.timerEnd = 0;
    w.clickWait = 0;
}

void StartWindowHideFade(int32_t quiet) {
    if (quiet || g_novelPage.novelMode) return;
    const MessageState& m = g_messageState;
    if (IsSkipping(m) || !IsMessageShown()) return;
    if (g_waitFlags.inputLock || !g_settings.values[kEffectSkip]) HideMessageWindow(0);
}

}  // namespace

int32_t ReturnToTitle(int32_t quiet) {
    // 1-3: what sounds or plays goes first, the movie before anything else.
    StopMovieForTitle();
    StopVoice(-1);
    DeleteSoundEffectChannels();
    FadeOutMusic();

    // 4-6: what the scene and the effects hold.
    FreeSceneMasksAndAnimations();
    ReleaseOverlayPicture();
    FreeWeatherClip();
    // The instances go with their resources: none is left playing a freed one.
    ClearEffectAnims();
    StopTicker();
    g_captions.ticker = Ticker{};
    for (int32_t n = 0; n < kCrosshairCount; ++n) HideCrosshair(n);
    g_frameOverlays.crosshairs.Reset();

    // 7-9: the records of the play-through's scene.
    g_callStack = CallStack{};
    StopScreenEffect();
    g_settings.MsgPos[0] = MsgPosBase[0];
    g_settings.MsgPos[1] = MsgPosBase[1];
    g_sceneTweens.move.active = g_sceneTweens.move.delayPending = 0;
    g_sceneTweens.zoom.active = g_sceneTweens.zoom.delayPending = 0;
    g_sceneTweens.view.name[0] = '\0';
    for (SpriteOverlay& o : g_sceneLayers.overlays) o = SpriteOverlay{};
    g_layerAnimations.Reset();
    for (LayerRecord& l : g_sceneLayers.layers) ClearLayerForTitle(l);
    HideFramePicture();

    // 10-14: the window, the message, the choices and what the player read.
    RefreshWindowButtonStates();
    g_choiceMenu.Reset();
    g_choiceWindow.Reset();
    ResetMessageStateForTitle();
    StandNovelPageWhole();
    // The kind and the particles go with it: the next play-through's weather
    // of the same kind is seeded afresh.
    g_weather.Reset();
    g_backlog.Reset();
    ClearTimedWaits();
    for (VoiceRecord& v : g_soundChannels.voices) v = VoiceRecord{};
    g_frameTick.autoMode = AutoMode{};
    HideOverlayPicture();
    g_screenEffects.overlay.Reset();
    EndFlash();
    g_screenEffects.flash.Reset();
    for (SoundEffectChannel& e : g_soundChannels.effects) e = SoundEffectChannel{};
    UnloadImageMap();
    UnloadFaceImage();
    g_saveRequests.autosaveRequested = 0;
    g_saveRequests.saveLock = 0;

    // 15-16.
    StartWindowHideFade(quiet);
    g_sceneLayers.defaultTone = LayerDefaultTone{};
    g_messageWindow.shown = 0;
    g_novelPage.displayMode = 0;
    g_novelPage.novelMode = 0;
    g_novelPage.modeSwitchAnimation = 0;
    g_saveFacts.quickSaveNotice = 0;
    ClearLinkHotspots();
    ResetTypewriterPause();
    g_textFade.FinishAllFades = 0;
    g_waitFlags.clickWait = 0;
    g_waitFlags.backgroundScrollInput = 0;
    g_scriptVariables.values[kVarTimedReveal] = 0;

    // 17-19.
    if (!g_cursor.CursorShown) ShowCursorNow();
    SetLinkCursor(0);
    SetFrameOverlay(0);
    g_scriptVariables.values[kVarColorEffect] = 0;
    for (int32_t c : {kCaptionChapter, kCaptionClock}) ClearCaption(g_captions.captions[c]);
    StopFairyEffect();
    StopFog();

    // 20: without its title the game has nowhere to go; the caller ends it.
    if (!LoadScript("title")) return 0;

    // 21-23.
    LayerZoomAnchors& anchors = g_sceneLayers.anchors;
    anchors.layerZoomCentre = kScreenCentre;
    anchors.backgroundZoomTarget = kScreenCentre;
    anchors.layerZoomAnchorMode = 0;
    Layer(0).visible = 0;
    for (int k = 0; k < kPictureLayerCount; ++k) {
        LayerRecord& l = PictureLayer(k);
        l.visible = 0;
        l.additive = 0;
        l.tone = 0;
    }
    PictureView& view = g_sceneTweens.view;
    view.shown = 0;
    view.srcMoving = 0;
    view.dstMoving = 0;
    ComposeScene(0);
    StartTransition(kTitleTransitionKind, kTitleTransitionMs);
    StartFrameOverlayFade(kTitleTransitionMs);
    return 1;
}

}  // namespace hs
