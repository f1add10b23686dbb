/*
 * Carries out the script's music, voice, sound effect and movie instructions. A handler reads its
 * operands, updates the record of what should be playing and then drives the sound manager or the
 * movie player. The records in g_scriptSound and g_soundChannels are kept up even while sound is
 * muted or has no device, so that playback can start again from them. The returned StepResult
 * decides how the script goes on: it continues, stops on an operand out of range, or yields the
 * frame for a wait or a full-screen movie. AddSoundInstructionHandlers enters the handlers in the
 * instruction table.
 */
#include "script/sound_instructions.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "host/ascii.h"
#include "host/clock.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "platform/archive.h"
#include "platform/message_box.h"
#include "platform/movie.h"
#include "platform/screen_size.h"
#include "platform/settings.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/small_data.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "platform/string_table.h"
#include "platform/surface_slots.h"
#include "platform/window.h"
#include "platform/shell_state.h"
#include "scene/compositor.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/backlog.h"
#include "script/frame_tick.h"
#include "text/choice_window.h"
#include "text/message_window.h"
#include "script/sound_channels.h"
#include "state/hurry.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "state/script_variables.h"

namespace hs {

namespace {

using Ins = DecodedInstruction;
using Ctx = ScriptContext;

constexpr int32_t kMovieSkipSlot = 2037;

int32_t& Volume(int group) { return g_settings.values[kVolume + group]; }
int32_t Mute(int group) { return g_settings.values[kMute + group]; }

// Without a sound device the player was told at start-up; the script's
// sounds then play nothing, with no message for each of them.
SoundManager* Device() {
    // The manager can exist without a working mixer, so both are tested. Callers update their
    // records whether or not this gives null.
    return g_soundManager && g_soundManager->device.mixer ? g_soundManager : nullptr;
}


void HideWindowUnlessKept() {
    // Called as a wait begins; a nonzero variable lets the script keep the window up.
    if (Var(kVarKeepWindow) == 0) HideMessageWindow();
}

// A sound file name without a dot gets ".ogg".
std::string WithOgg(std::string_view name) {
    std::string s(name);
    // A dot anywhere counts: "rain" becomes "rain.ogg", "rain.wav" stays as it is.
    if (s.find('.') == std::string::npos) s += ".ogg";
    return s;
}

// An effect instruction names a sound-effect slot 0..9. Channels 0..4 have
// the records the script keeps (saved, restored, waited on); 5..9 are the
// sound manager's other effect slots, which the instruction drives without a
// record, so nothing keeps, restores or waits on what plays there.
bool EffectChannelOperand(const Ins& ins, int i, int& c) {
    c = ins.value(i);
    if (c >= kEffectSlotFirst && c < kEffectSlotFirst + kEffectSlotCount) return true;
    ScriptFault("sound effect channel " + std::to_string(c) + " out of range");
    return false;
}

// Null for slots 5..9, so each user has to test the result.
SoundEffectChannel* ChannelRecord(int c) { return IsEffectChannel(c) ? &g_soundChannels.effects[c] : nullptr; }

// ---- Music -----------------------------------------------------------------

void SlideMusicTo(int32_t balance, int time) {
    if (SoundManager* sm = Device()) {
        // The two music tracks share ten parts of level: balance 7 gives track 0 level 7 and track
        // 1 level 3. Both slide over the same time, so a change of balance is a crossfade between
        // them.
        sm->SlideBgmVolume(time, 0, ScriptVolume(balance, kMusicGroup));
        sm->SlideBgmVolume(time, 1, ScriptVolume(10 - balance, kMusicGroup));
    }
}

StepResult HandlePlayMusic(const Ins& ins, Ctx&) {
    const int32_t crossfade = ins.value(0);
    const int32_t fadeTime = ins.value(1);
    const int32_t balance = ins.value(2);
    const int32_t loopCount = ins.value(3);
    const int32_t startDelay = ins.value(4);
    MusicRecord& m = g_scriptSound.music;
    m.balance = balance;
    if (m.playing) {
        // The same music asked for again is not restarted; only its balance and recorded loop
        // count change. "theme" is compared as "theme.ogg", the form the record holds, without
        // regard to case.
        if (AsciiEqualNoCase(WithOgg(ins.str(5)), m.name)) {
            SlideMusicTo(balance, 0);
            m.loopCount = loopCount;
            return StepResult::kContinue;
        }
        // Cleared before the new name is tried, because the branch for a name that is too long
        // returns without setting it.
        m.playing = 0;
    }
    // The music record keeps the name with ".ogg" always appended.
    const std::string stored = std::string(ins.str(5)) + ".ogg";
    // A name of exactly the array's size is refused too, since the terminator needs a byte; the
    // copy below takes size + 1 bytes.
    if (stored.size() >= sizeof m.name) {
        // No archive member has such a name: it is missing, and the music
        // that played stops as it would for a missing file.
        if (SoundManager* sm = Device()) {
            sm->StopBgm(0);
            sm->StopBgm(1);
        }
        ShowMissingFileMessage(stored);
        return StepResult::kContinue;
    }
    std::memcpy(m.name, stored.c_str(), stored.size() + 1);
    m.loopCount = loopCount;
    SoundManager* sm = Device();
    if (Mute(kMusicGroup) || !sm) {
        // Marked as playing although nothing sounds, so that RestartMusic can start it from the
        // record once music can be heard.
        m.playing = 1;
        return StepResult::kContinue;
    }
    // Track 0 decides whether the file counts as missing; track 1 is started only after it
    // succeeded, with the same name and timing and the remaining level.
    if (!sm->PlayBgm(m.name, 0, ScriptVolume(balance, kMusicGroup), crossfade, fadeTime, loopCount, startDelay)) {
        ShowMissingFileMessage(m.name);
        m.playing = 0;
        return StepResult::kContinue;
    }
    sm->PlayBgm(m.name, 1, ScriptVolume(10 - balance, kMusicGroup), crossfade, fadeTime, loopCount, startDelay);
    m.playing = 1;
    return StepResult::kContinue;
}

StepResult HandleStopMusic(const Ins& ins, Ctx&) {
    if (SoundManager* sm = Device()) {
        const int32_t time = ins.value(1);
        for (int track = 0; track < 2; ++track) {
            // A fade needs both the fade operand and a nonzero time; otherwise the track stops at
            // once.
            if (ins.value(0) != 0 && time != 0)
                sm->FadeOutBgm(track, time);
            else
                sm->StopBgm(track);
        }
    }
    // Outside the device test, so the record is cleared without a device too and the music does
    // not come back later.
    g_scriptSound.music.playing = 0;
    return StepResult::kContinue;
}

StepResult HandleSetMusicBalance(const Ins& ins, Ctx&) {
    const int32_t balance = ins.value(0);
    // Stored even while music is muted, so that it starts with this balance when it is turned on
    // again.
    g_scriptSound.music.balance = balance;
    if (!Mute(kMusicGroup)) SlideMusicTo(balance, ins.value(1));
    return StepResult::kContinue;
}

StepResult HandleGetMusicPosition(const Ins& ins, Ctx&) {
    // The script reads -1 in all three variables when no music plays.
    int16_t minutes = -1, seconds = -1, millis = -1;
    SoundManager* sm = Device();
    if (sm && sm->IsBgmPlaying()) {
        const double p = sm->GetBgmPosition();
        const double whole = std::floor(p);
        // A position of 75.25 seconds gives 1 minute, 15 seconds and 250 milliseconds.
        minutes = int16_t(int64_t(whole) / 60);
        seconds = int16_t(int64_t(whole) % 60);
        millis = int16_t(std::trunc((p - whole) * 1000.0));
    }
    g_scriptVariables.values[ins.value(0)] = minutes;
    g_scriptVariables.values[ins.value(1)] = seconds;
    g_scriptVariables.values[ins.value(2)] = millis;
    return StepResult::kContinue;
}

// ---- Voices ----------------------------------------------------------------

StepResult PlayVoice(const Ins& ins, int r) {
    // The refusals all come before the record or the sounding voice is touched, so a stopped
    // instruction leaves the earlier voice as it was.
    const int32_t flags = ins.value(0);
    const int32_t kind = ins.value(3);
    const int32_t panOperand = ins.value(4);
    const int32_t reverb = ins.value(5);
    const std::string_view file = ins.str(6);
    // The kind picks a channel of the table: any other is a broken script.
    if (kind < 0 || kind >= kVoiceKindCount) {
        ScriptFault("voice kind " + std::to_string(kind) + " out of range");
        return StepResult::kStop;
    }
    int16_t lipLayer = 0, lipSequence = 0;
    // Bit 0 of the flags belongs to the layer operand and bit 1 to the sequence operand.
    if (!OperandValue(int16_t(ins.value(1)), flags & 1, lipLayer) ||
        !OperandValue(int16_t(ins.value(2)), flags & 2, lipSequence))
        return StepResult::kStop;
    // Layer -1 means no lip movement, and the sequence is then not checked.
    if (lipLayer != -1 && (!IsLayerIndex(lipLayer) || !IsAnimSequenceIndex(lipSequence))) {
        ScriptFault("lip movement on layer " + std::to_string(lipLayer) + ", sequence " +
                    std::to_string(lipSequence) + " out of range");
        return StepResult::kStop;
    }

    VoiceRecord& v = g_soundChannels.voices[r];
    // The earlier voice's lips are told to stop while the record still names their layer and
    // sequence; both may be overwritten below.
    if (v.started && v.lipActive) Animation(v.lipLayer).states[v.lipSequence].stopRequested = 1;

    const std::string given(file);
    // The group and the speaking layer are looked up by the name as the script gives it, while
    // playing and the backlog use the one with the extension.
    const int32_t group = GetVoiceGroup(given.c_str());
    int32_t panRef = 0, panLayer = 0;
    const int32_t autoPan = GetSceneVoicePan(given.c_str(), &panRef, &panLayer);
    const std::string name = WithOgg(file);

    // Reset first, so that a voice with a fixed pan does not go on following the layer of the
    // voice before it.
    v.autoPan = 0;
    v.panOperand = panOperand;
    v.voiceGroup = group;
    int32_t pan = panOperand * 10;
    if (panOperand == kAutomaticVoicePan) {
        pan = autoPan == kNoVoicePan ? 0 : autoPan;
        if (autoPan != kNoVoicePan) {
            // Layer and reference are kept so that CurrentVoicePan can work out the pan again when
            // the picture moves.
            v.autoPan = 1;
            v.panLayer = panLayer;
            v.panRef = panRef;
        }
    }
    // Only the pan used now is zeroed. The record keeps the real one, so ApplyVoicePan can bring
    // it back when the setting changes.
    if (g_settings.values[kDisablePan]) pan = 0;

    // Entered before the tests for skipping and muting, so a voice that was not heard still gets
    // into the backlog.
    RecordBacklogVoice(r, name.c_str(), kind, pan, reverb);

    if (!IsSkipping(g_messageState)) {
        // The old voice fades and the banks switch before a channel is asked for. While skipping,
        // this whole block is passed over, so an earlier voice is not cut off either.
        StopVoice(r);
        if (!IsVoiceMuted(kind, group)) {
            if (SoundManager* sm = Device()) {
                const int32_t channel = VoiceChannel(r, kind);
                if (sm->PlaySoundClip(channel, name.c_str(), 1, GetVoiceVolume(channel, group), 0, 0, 0, 0, pan,
                                      reverb))
                    v.started = 1;
                else
                    ShowMissingFileMessage(name);
            }
        }
        // Not tied to the sound: the lips also move when the voice is muted or its file is
        // missing.
        if (lipLayer != -1) {
            AnimSequenceState& s = Animation(lipLayer).states[lipSequence];
            // Must be cleared, since the request made above for the earlier voice may have been
            // for this same sequence.
            s.stopRequested = 0;
            s.running = 1;
            s.startTime = NowMs();
            v.lipLayer = lipLayer;
            v.lipSequence = lipSequence;
            v.lipActive = 1;
        }
    }
    g_scriptSound.lastVoiceName = name;
    return StepResult::kContinue;
}

StepResult HandlePlayVoiceA(const Ins& ins, Ctx&) { return PlayVoice(ins, 0); }
StepResult HandlePlayVoiceB(const Ins& ins, Ctx&) { return PlayVoice(ins, 1); }

StepResult HandleStopVoices(const Ins&, Ctx&) {
    StopVoice(-1);
    return StepResult::kContinue;
}

// ---- Sound effects ---------------------------------------------------------

void ClearChannel(SoundEffectChannel* e) {
    // Only the flags are reset; name, volume and the rest stay until the next effect overwrites
    // them. Null is accepted for the slots without a record.
    if (e) e->playing = e->loopForever = e->waitForEnd = e->waitForFade = 0;
}

StepResult HandlePlaySoundEffect(const Ins& ins, Ctx&) {
    int c = 0;
    if (!EffectChannelOperand(ins, 0, c)) return StepResult::kStop;
    const int32_t repeat = ins.value(1);
    const int32_t waitForEnd = ins.value(2);
    // A fade-in needs both its flag and a nonzero time.
    const int32_t fadeIn = ins.value(3) != 0 && ins.value(4) != 0;
    const int32_t fadeTime = ins.value(4);
    const int32_t volume = ins.value(5);
    const int32_t startDelay = ins.value(6);
    const int32_t pan = ins.value(7) * 10;
    const int32_t reverb = ins.value(8);

    SoundEffectChannel* e = ChannelRecord(c);
    // The channel is emptied and silenced before the new name is looked at, so a name that is
    // refused leaves it idle rather than playing the old effect.
    ClearChannel(e);
    if (SoundManager* sm = Device()) sm->StopSoundEffect(c);
    const std::string name = WithOgg(ins.str(9));
    if (name.size() >= size_t(kEffectNameBytes)) {
        // The channel's record cannot hold it, and no archive member has such a name.
        ShowMissingFileMessage(name);
        return StepResult::kContinue;
    }
    const bool loopForever = repeat == -1;
    // Filled in even when muted, so that a looping effect can be started later. The pan is
    // recorded as the script gave it; DisablePan only changes what is passed to the player below.
    if (e) {
        e->playing = 1;
        std::memcpy(e->name, name.c_str(), name.size() + 1);
        e->loopForever = loopForever;
        e->volume = volume;
        e->startDelay = startDelay;
        e->pan = pan;
        e->reverb = reverb;
    }

    const bool muted = Mute(kEffectGroup) != 0;
    // While skipping, an effect that ends by itself is left out, but an endless one starts, as it
    // would still be sounding when the skipping is over.
    if (!muted && (!IsSkipping(g_messageState) || loopForever)) {
        if (SoundManager* sm = Device()) {
            // A positive count is passed on less one: 3 becomes 2 and 1 becomes 0. Zero and the
            // endless -1 go through unchanged.
            const int32_t loops = repeat >= 1 ? repeat - 1 : repeat;
            if (!sm->PlaySoundClip(c, name.c_str(), 0, ScriptVolume(volume, kEffectGroup), loops, fadeIn, fadeTime,
                                   startDelay, g_settings.values[kDisablePan] ? 0 : pan, reverb))
                ShowMissingFileMessage(name);
        }
    }
    // Muted effects are not waited for. If nothing started because of skipping or a missing file,
    // the wait set below ends when IsWaitingForSoundEffect finds no sounding stream.
    if (muted || waitForEnd == 0) return StepResult::kContinue;
    // Only a record is waited on; a slot without one ends the frame alone.
    if (e) e->waitForEnd = 1;
    HideWindowUnlessKept();
    return StepResult::kYield;
}

StepResult HandleStopSoundEffect(const Ins& ins, Ctx&) {
    // Tested before the channel check, which would refuse -1. It covers the recorded channels 0..4
    // only; effects in slots 5..9 play on and have to be stopped by number.
    if (ins.value(0) == -1) {
        for (int ch = 0; ch < kEffectChannelCount; ++ch) {
            if (SoundManager* sm = Device()) sm->StopSoundEffect(ch);
            ClearChannel(ChannelRecord(ch));
        }
        return StepResult::kContinue;
    }
    int c = 0;
    if (!EffectChannelOperand(ins, 0, c)) return StepResult::kStop;
    if (SoundManager* sm = Device()) sm->StopSoundEffect(c);
    ClearChannel(ChannelRecord(c));
    return StepResult::kContinue;
}

StepResult HandleSlideSoundEffectVolume(const Ins& ins, Ctx&) {
    int c = 0;
    if (!EffectChannelOperand(ins, 0, c)) return StepResult::kStop;
    const int32_t volume = ins.value(1);
    // The record holds the script's own level, not the scaled volume, so a later start can apply
    // the group volume of that time. It is updated while muted too.
    if (SoundEffectChannel* e = ChannelRecord(c)) e->volume = volume;
    if (!Mute(kEffectGroup))
        if (SoundManager* sm = Device()) sm->SlideSlotVolume(c, ins.value(2), ScriptVolume(volume, kEffectGroup));
    return StepResult::kContinue;
}

StepResult HandleFadeOutSoundEffect(const Ins& ins, Ctx&) {
    int c = 0;
    if (!EffectChannelOperand(ins, 0, c)) return StepResult::kStop;
    if (SoundManager* sm = Device())
        if (SoundStream* s = sm->slot(c)) FadeOutSoundStream(*s, uint32_t(ins.value(1)));
    // The record is cleared as the fade begins, although the stream still sounds, so the effect no
    // longer counts as looping or waited on.
    ClearChannel(ChannelRecord(c));
    return StepResult::kContinue;
}

// The member pointer chooses which wait is set, so that waiting for the end and waiting for the
// fade share the same checks.
StepResult WaitOnEffect(const Ins& ins, int32_t SoundEffectChannel::*flag) {
    int c = 0;
    if (!EffectChannelOperand(ins, 0, c)) return StepResult::kStop;
    if (!Mute(kEffectGroup)) {
        SoundEffectChannel* e = ChannelRecord(c);
        SoundManager* sm = Device();
        // A wait is set only on a recorded effect that is really sounding. In other cases the
        // instruction just gives up the rest of this frame.
        if (e && e->playing && sm && sm->IsSlotPlaying(c)) e->*flag = 1;
        HideWindowUnlessKept();
    }
    return StepResult::kYield;
}

StepResult HandleWaitSoundEffectEnd(const Ins& ins, Ctx&) { return WaitOnEffect(ins, &SoundEffectChannel::waitForEnd); }
StepResult HandleWaitSoundEffectFade(const Ins& ins, Ctx&) {
    return WaitOnEffect(ins, &SoundEffectChannel::waitForFade);
}

// ---- Movies ----------------------------------------------------------------

// The name a slot save keeps; false when it would not hold the whole name.
bool KeepMovieName(std::string_view file) {
    // One byte is kept for the terminator, which is written by hand because the view need not end
    // in one.
    if (file.size() >= sizeof g_scriptSound.movieName) return false;
    std::memcpy(g_scriptSound.movieName, file.data(), file.size());
    g_scriptSound.movieName[file.size()] = '\0';
    return true;
}

// The movie as the background: layer 0 shows slot 14 over the whole screen.
void ShowMovieAsBackground() {
    // An animation on layer 0 is unloaded first, since the layer is about to show the movie's
    // surface instead.
    if (Layer(0).animated) {
        UnloadLayerAnimation(0, 0);
        Layer(0).animated = 0;
    }
    CreateSlotSurface(slot::kBackgroundPicture, kScreenW, kScreenH);
    LayerRecord& bg = Layer(0);
    bg.visible = 1;
    bg.zoomed = 0;
    // Scale, angle and zoom points are reset, so that nothing set for the earlier background
    // distorts the movie.
    bg.scaleX = bg.scaleY = 1.0;
    bg.angle = 0.0;
    g_sceneLayers.anchors.backgroundZoomCentre = Point{400, 300};
    g_sceneLayers.anchors.backgroundZoomTarget = Point{400, 300};
    bg.frameMask = 0;
    // The layer no longer shows a picture file, so it keeps no name.
    bg.name[0] = '\0';
    bg.srcRect = kScreenRect;
    bg.dstRect = kScreenRect;
}

// The movie inside the picture view at (variable 970, variable 971), masked by
// "<movie base name>.msk".
void ShowMovieInPictureView(std::string_view file) {
    PictureView& v = g_sceneTweens.view;
    // The old mask is dropped at the start, so that the view is unmasked if no fitting one is
    // found below.
    v.mask = MaskPlane{};
    const int32_t w = g_movie.sampleRect.Width(), h = g_movie.sampleRect.Height();
    // The movie draws into the view's picture slot at its own size; the
    // picture the slot held is gone, and is loaded anew when asked for.
    CreateSlotSurface(slot::kPictureView, w, h);
    v.name[0] = '\0';
    v.pictureRect = Rect{0, 0, w, h};
    v.srcRect = Rect{0, 0, w, h};
    const int32_t x = Var(kVarMovieViewX), y = Var(kVarMovieViewY);
    // The movie is shown at its own size: 320 by 240 at (100, 50) fills the rectangle from (100,
    // 50) to (420, 290).
    v.dstRect = Rect{x, y, x + w, y + h};
    v.shown = 1;
    // Movement still running in the view is ended, as it was meant for the earlier rectangles.
    v.srcMoving = 0;
    v.dstMoving = 0;
    std::string base(file.substr(Cp932FileTitleStart(file)));
    // Cut at the first dot, so "op.v2.avi" looks for "op.msk". A plain byte search is enough,
    // because the second byte of a CP932 character is never a dot.
    const size_t dot = base.find('.');
    if (dot != std::string::npos) base.erase(dot);
    const std::string maskName = base + ".msk";
    MaskPlane mask;
    // The view blends through its mask over the movie's whole size: a mask of
    // another size would be read outside itself, so the movie shows unmasked.
    if (LoadMaskPlane(1, FindPictureArchive(maskName.c_str()), maskName.c_str(), &mask) && mask.width == w &&
        mask.height == h)
        v.mask = std::move(mask);
}

StepResult HandlePlayMovie(const Ins& ins, Ctx&) {
    const int32_t mode = ins.value(0);
    const std::string_view file = ins.str(1);
    if (mode < 0 || mode > 3) {
        ScriptFault("movie mode " + std::to_string(mode) + " out of range");
        return StepResult::kStop;
    }
    ComposeScene(0);
    g_scriptSound.movieMode = mode;
    const std::string path = MoviePath(file);
    // A name that could reach outside the game's folder is not looked for,
    // whatever the mode: a load refuses the same names. A movie that plays
    // on in the scene is kept by its name in slot saves; one whose name would
    // not fit there could not be played again.
    if (!IsSafeDataPath(file) || (IsSceneMovie(mode + 1) && file.size() >= sizeof g_scriptSound.movieName)) {
        ShowMissingFileMessage(path);
        return StepResult::kEndStep;
    }
    if (!OpenMovie(g_movie, path.c_str(), nullptr, 0)) {
        ShowMissingFileMessage(path);
        return StepResult::kEndStep;
    }
    if (!StartMovie(g_movie)) {
        // No message box is put up when the game is already quitting.
        if (!g_shell.quitRequested)
            ShowMessageBox(MainWindow(), MB_ICONHAND, GetResourceText(kTextScriptErrorCaption), "%s",
                           GetResourceText(kTextMovie));
        StopMovie(g_movie);
        return StepResult::kEndStep;
    }
    // Operand 0..3 becomes play mode 1..4. It is set only after the start succeeded, so a movie
    // that failed to open or start does not change the mode.
    g_movie.playMode = mode + 1;
    switch (g_movie.playMode) {
    case kMovieFullScreen:
    case kMovieFullScreenSkippable:
        // Auto mode and skipping are switched off, so that neither is still running when the
        // script goes on after the movie.
        g_frameTick.autoMode.autoOn = 0;
        StopSkipping();
        SetMessageInactive();
        // The movie covers the screen from its first frame: the window goes
        // at once and a choice's fade-out ends, lest either be drawn over it.
        HideMessageWindow(1);
        g_choiceWindow.fadeRunning = 0;
        return StepResult::kYield;
    case kMovieBackground:
        ShowMovieAsBackground();
        // The result can be ignored: the length was tested before the movie was opened.
        KeepMovieName(file);
        return StepResult::kContinue;
    default:
        KeepMovieName(file);
        ShowMovieInPictureView(file);
        return StepResult::kContinue;
    }
}

StepResult HandleStopMovie(const Ins&, Ctx&) {
    // Only movies playing within the scene are ended here; in other play modes the instruction
    // does nothing.
    if (g_movie.playMode == kMovieBackground) {
        EndMovie(g_movie);
        Layer(0).visible = 0;
    } else if (g_movie.playMode == kMoviePictureView) {
        EndMovie(g_movie);
        // Dropped with the movie, so that a later picture in the view is not blended through the
        // movie's mask.
        g_sceneTweens.view.mask = MaskPlane{};
        g_sceneTweens.view.shown = 0;
    }
    return StepResult::kContinue;
}

}  // namespace

int32_t ScriptVolume(int32_t level, int group) {
    // Level 10 gives the group's full volume. Fractions are cut off: level 7 at group volume 75 is
    // 52.5 and gives 52.
    return int32_t(std::trunc(double(level) * double(Volume(group)) * 0.1));
}

std::string MoviePath(std::string_view name) {
    // The name is joined on unchecked, so a caller has to test it with IsSafeDataPath before
    // opening the result, as HandlePlayMovie does.
    const char* folder = g_settings.InstallType == 2 ? g_settings.InstallDir : g_settings.InstallSrc;
    return std::string(folder) + "\\" + std::string(name);
}

// The second test turns false once SkipMovie has reset the mode, so the same movie is not skipped
// twice.
bool IsMovieSkippable() { return g_movie.playMode == kMovieFullScreenSkippable && g_scriptSound.movieMode != 0; }

void SkipMovie() {
    // The movie is updated on the shown page one last time, which has to happen before EndMovie
    // closes it.
    UpdateMovie(g_movie, SlotSurface(g_transitionState.shownPage), kScreenRect, Var(kVarMovieNoRewind));
    FreeSlotSurface(kMovieSkipSlot);
    EndMovie(g_movie);
    g_scriptSound.movieMode = 0;
}

void AddSoundInstructionHandlers(InstructionHandler* table) {
    // The index is the instruction's opcode, so the table needs at least 0xA7 entries. Entries not
    // named here are left as they were.
    table[0x21] = HandlePlayMusic;
    table[0x22] = HandleStopMusic;
    table[0x30] = HandleSetMusicBalance;
    table[0x33] = HandleGetMusicPosition;
    table[0x23] = HandlePlayVoiceA;
    table[0x27] = HandlePlayVoiceB;
    table[0x24] = HandleStopVoices;
    table[0x25] = HandlePlaySoundEffect;
    table[0x26] = HandleStopSoundEffect;
    table[0x28] = HandleSlideSoundEffectVolume;
    table[0x29] = HandleFadeOutSoundEffect;
    table[0x31] = HandleWaitSoundEffectEnd;
    table[0x32] = HandleWaitSoundEffectFade;
    table[0x61] = HandlePlayMovie;
    table[0xA6] = HandleStopMovie;
}

}  // namespace hs
