#include "script/slot_save.h"

#include "host/bytes.h"
#include "host/clock.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "platform/archive.h"
#include "platform/image_ops.h"
#include "platform/message_box.h"
#include "platform/movie.h"
#include "platform/settings.h"
#include "platform/shell_state.h"
#include "platform/slot_loaders.h"
#include "platform/slot_numbers.h"
#include "platform/sound_manager.h"
#include "platform/string_table.h"
#include "platform/surface_slots.h"
#include "platform/yip.h"
#include "scene/effect_anim.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/frame_overlays.h"
#include "scene/compositor.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/screen_effects.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "scene/weather.h"
#include "script/backlog.h"
#include "script/choice_menu.h"
#include "script/frame_tick.h"
#include "script/image_map.h"
#include "script/script_operands.h"
#include "script/return_to_title.h"
#include "state/save_requests.h"
#include "state/screen_modes.h"
#include "script/save_rotation.h"
#include "script/save_thumbnail.h"
#include "script/script_file.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "script/system_file.h"
#include "state/wait_flags.h"
#include "text/captions.h"
#include "text/keyword_links.h"
#include "state/message_state.h"
#include "text/message_text_draw.h"
#include "text/message_window.h"
#include "state/novel_page.h"
#include "text/typewriter.h"
#include "resources/names.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace hs {

namespace {

constexpr int32_t kLoadTransitionKind = 43;
constexpr uint32_t kLoadTransitionMs = 500;
constexpr uint32_t kAnimationResumeMs = 500;
constexpr int32_t kMovieBackground = 3;   // play modes a save brings back
constexpr int32_t kMoviePictureView = 4;
constexpr size_t kSavedMovieNameSize = 13;
constexpr int kEffectRecords = 5;

// The effects' records keep the places and sizes the file format gives them.
static_assert(kWeatherStateSize == 9312);
static_assert(kOverlayPictureSize == 76);
static_assert(kScreenEffectStateSize == 1060);
static_assert(kScreenFlashSize == 28);
static_assert(kCrosshairCount * kCrosshairSavedSize == 96);
static_assert(kEffectAnimBlockSize + kTickerSaveSize + kFogSettingsSize == 1343);

// Everything a save file holds, read and checked, not yet the running game's.
struct SavedGame {
    uint32_t counter = 0;
    char scriptName[kSavedScriptNameSize + 1] = {};
    uint32_t scriptOffset = 0;
    CallStack callStack;
    int32_t windowNovelMode = 0;
    MessageState message;
    ChoiceMenuState choiceMenu;
    MusicRecord music;
    LayerDefaultTone defaultTone;
    LayerRecord layers[kLayerCount];
    // The layers' animations and the backlog are most of the file. They are
    // checked in place and read once, at the commit, straight from the file's
    // bytes into the game's records: `animationBytes` and `backlogBytes`
    // point into the bytes the save was parsed from.
    const uint8_t* animationBytes[kLayerCount] = {};
    char animationNames[kLayerCount][kAnimNameBytes] = {};
    struct CelPlace {
        int32_t x = 0, y = 0;
    };
    CelPlace celPlaces[kLayerCount][kAnimFrameCount];
    PictureView pictureView;
    SoundEffectChannel effects[kEffectRecords];
    RuleImage ruleImage;
    WeatherState weather;
    TransitionLiveLayers liveLayers;
    const uint8_t* backlogBytes = nullptr;
    ImageMapState imageMap;
    OverlayPicture overlayPicture;
    FacePicture face;
    ScreenEffectState screenEffect;
    ScreenFlash flash;
    LayerZoomAnchors anchors;
    NovelPage novelPage;
    int32_t moviePlayMode = 0;
    int64_t movieTime = 0;
    char movieName[kSavedMovieNameSize + 1] = {};
    FramePicture framePicture;
    uint32_t playTime = 0;
    Crosshairs crosshairs;
    LayerTween moveTween;  // `start` holds the time the tween had run
    LayerTween zoomTween;
    SpriteOverlay overlays[kPictureLayerCount];
    // The effect animations, the ticker and the fog are taken by their
    // players' own loaders, which act on the running game: their bytes wait
    // here, checked, until the saved game becomes the game.
    uint8_t effectAnimBlock[kEffectAnimBlockSize] = {};
    uint8_t tickerBlock[kTickerSaveSize] = {};
    uint8_t fogBlock[kFogSettingsSize] = {};
    SaveRequests saveRequests;
    int16_t variables[kGameVariableCount] = {};
    char chapterTitle[kChapterTitleSize] = {};
    ScriptState script;    // the saved script, loaded
};

// One layer animation read to be checked, kept from one load to the next
// (freed by FreeSaveBlock): the record is large.
std::unique_ptr<LayerAnimation> g_checkedAnimation;

LayerAnimation& CheckedAnimation() {
    if (!g_checkedAnimation) g_checkedAnimation = std::make_unique<LayerAnimation>();
    return *g_checkedAnimation;
}

// A name from a save that the game will open as a file ("<name><ext>").
bool NameOk(const char* name, const char* ext) {
    return !name[0] || IsSafeDataName(std::string(name) + ext);
}

// The same for a name field that need not hold its end.
template <size_t N>
bool FieldNameOk(const char (&field)[N], const char* ext) {
    return NameOk(std::string(field, strnlen(field, N)).c_str(), ext);
}

bool Refuse(std::string* why, const char* what) {
    if (why) *why = what;
    return false;
}

// ---- Writing ------------------------------------------------------------------

// The clock the tweens' elapsed times are taken against: the save/load
// screen stopped the game clock, the quick and auto saves are made in play.
uint32_t TweenClock(int32_t slot, int32_t autosave) {
    if (autosave || slot >= kFirstQuickSlot || !g_compositor.paused) return NowMs();
    return g_compositor.pauseStart;
}

void WriteTweenElapsed(ByteWriter& w, const LayerTween& tween, uint32_t clock) {
    LayerTween t = tween;
    t.start = ElapsedMs(clock, tween.start);
    WriteLayerTween(w, t);
}

void WriteBlocks(ByteWriter& w, uint32_t counter, uint32_t tweenClock) {
    w.u32(counter);
    w.bytes(g_scriptState.name, kSavedScriptNameSize);
    w.u32(g_scriptState.pc);
    WriteCallStack(w, g_callStack);
    w.i32(g_messageWindow.windowNovelMode);
    WriteMessageState(g_messageState, w.buffer());
    WriteChoiceMenuState(g_choiceMenu, w);
    WriteMusicRecord(w, g_scriptSound.music);
    WriteLayerDefaultTone(w, g_sceneLayers.defaultTone);
    for (int layer = 0; layer < kLayerCount; ++layer) {
        WriteLayerRecord(w, Layer(layer));
        WriteLayerAnimation(w, Animation(layer));
    }
    WritePictureView(w, g_sceneTweens.view);
    for (const SoundEffectChannel& c : g_soundChannels.effects) WriteSoundEffectChannel(w, c);
    WriteRuleImage(w, g_transitionState.ruleImage);
    WriteWeatherState(w, g_weather);
    WriteTransitionLiveLayers(w, g_transitionState.liveLayers);
    WriteBacklogRing(g_backlog, w);
    WriteImageMapState(g_imageMap, w);
    WriteOverlayPicture(w, g_screenEffects.overlay);
    WriteFacePicture(g_messageWindow.face, w.buffer());
    WriteScreenEffectState(w, g_screenEffects.effect);
    // The zoom anchors stand in two places: the mode, then after the flash
    // the three centres.
    ByteWriter anchors;
    WriteLayerZoomAnchors(anchors, g_sceneLayers.anchors);
    w.bytes(anchors.buffer().data(), 4);
    WriteScreenFlash(w, g_screenEffects.flash);
    w.bytes(anchors.buffer().data() + 4, kLayerZoomAnchorsSize - 4);
    WriteNovelPage(w, g_novelPage);
    const bool movieKept = g_movie.playMode == kMovieBackground || g_movie.playMode == kMoviePictureView;
    w.i32(g_movie.playMode);
    const int64_t movieTime = movieKept && MovieOpen(g_movie) ? MovieClockUs(g_movie) * 10 : 0;
    w.u32(uint32_t(uint64_t(movieTime)));
    w.u32(uint32_t(uint64_t(movieTime) >> 32));
    w.fixedName(g_scriptSound.movieName, kSavedMovieNameSize);
    WriteFramePicture(w, g_sceneLayers.framePicture);
    w.u32(g_frameTick.PlayTimeGame);
    WriteCrosshairs(w, g_frameOverlays.crosshairs);
    WriteTweenElapsed(w, g_sceneTweens.move, tweenClock);
    WriteTweenElapsed(w, g_sceneTweens.zoom, tweenClock);
    for (const SpriteOverlay& o : g_sceneLayers.overlays) WriteSpriteOverlay(w, o);
    SaveEffectAnimState(w);
    SaveTickerState(w);
    // Without its object the fog writes nothing; its place stays, as fog off.
    const size_t fogAt = w.size();
    SaveFogState(w);
    if (w.size() == fogAt) WriteFogSettings(w, FogSettings{});
    WriteSaveLock(w, g_saveRequests);
    for (int i = 0; i < kGameVariableCount; ++i) w.i16(g_scriptVariables.values[i]);
    w.bytes(g_captions.chapterTitle, kSavedChapterTitleSize);
}

// ---- Reading ------------------------------------------------------------------

// Copies the effect animations', the ticker's and the fog's blocks, checked
// with the readers of their records.
bool CheckObjectBlocks(ByteReader& r, SavedGame& g) {
    const size_t at = r.pos();
    for (int s = 0; s < kEffectAnimResourceCount; ++s) {
        bool present = false;
        char name[kEffectAnimNameField];
        if (!ReadEffectAnimResourceEntry(r, present, name)) return false;
        if (present && !NameOk(name, ".mat")) return false;
    }
    for (int i = 0; i < kEffectAnimInstanceCount; ++i) {
        EffectAnimInstance instance;
        if (!ReadEffectAnimInstance(r, instance)) return false;
    }
    if (!r.ok() || r.pos() - at != kEffectAnimBlockSize) return false;
    r.bytes(g.tickerBlock, sizeof g.tickerBlock);
    const size_t fogAt = r.pos();
    FogSettings fog;
    if (!r.ok() || !ReadFogSettings(r, fog) || r.pos() - fogAt != kFogSettingsSize) return false;
    std::memcpy(g.effectAnimBlock, r.data() + at, sizeof g.effectAnimBlock);
    std::memcpy(g.fogBlock, r.data() + fogAt, sizeof g.fogBlock);
    return true;
}

// Reads and checks every block; nothing of the running game is touched.
bool ParseBlocks(const uint8_t* data, size_t size, SavedGame& g, std::string* why) {
    if (size != kSlotBlocksSize) return Refuse(why, "the file has the wrong length");
    ByteReader r(data, size);
    g.counter = r.u32();
    r.bytes(g.scriptName, kSavedScriptNameSize);
    if (strnlen(g.scriptName, kSavedScriptNameSize) == kSavedScriptNameSize)
        return Refuse(why, "the script name has no end");
    if (!g.scriptName[0] || !NameOk(g.scriptName, kScriptExtension)) return Refuse(why, "the script name is not a file name");
    g.scriptOffset = r.u32();
    if (!ReadCallStack(r, g.callStack)) return Refuse(why, "the call stack is damaged");
    for (uint32_t i = 0; i < g.callStack.depth; ++i) {
        const CallFrame& f = g.callStack.frames[i];
        if (f.readFlagScript >= uint32_t(1000) || !f.name[0] || !NameOk(f.name, kScriptExtension))
            return Refuse(why, "a call frame is damaged");
    }
    g.windowNovelMode = r.i32() != 0;
    if (r.remaining() < kMessageStateSize || !ReadMessageState(data + r.pos(), r.remaining(), g.message))
        return Refuse(why, "the message is damaged");
    r.skip(kMessageStateSize);
    if (!ReadChoiceMenuState(r, g.choiceMenu)) return Refuse(why, "the choice menu is damaged");
    for (int i = 0; i < g.choiceMenu.count; ++i) {
        const ChoiceEntry& e = g.choiceMenu.entries[i];
        if (e.actionType == 3 && (e.variable < 0 || e.variable >= kScriptVariableCount))
            return Refuse(why, "a choice names no variable");
    }
    const size_t musicAt = r.pos();
    if (!ReadMusicRecord(r, g.music)) return Refuse(why, "the music record is damaged");
    const int32_t balance = int32_t(LoadU32(data + musicAt + 8));
    if (balance < 0 || balance > 10) return Refuse(why, "the music balance is out of range");
    if (!NameOk(g.music.name, "")) return Refuse(why, "the music name is not a file name");
    if (!ReadLayerDefaultTone(r, g.defaultTone)) return Refuse(why, "the layer tones are damaged");
    for (int layer = 0; layer < kLayerCount; ++layer) {
        if (!ReadLayerRecord(r, g.layers[layer]) || !NameOk(g.layers[layer].name, ".yip"))
            return Refuse(why, "a layer record is damaged");
        LayerAnimation& checked = CheckedAnimation();
        g.animationBytes[layer] = data + r.pos();
        if (!ReadLayerAnimation(r, checked) || !NameOk(checked.name, ".yip"))
            return Refuse(why, "a layer animation is damaged");
        for (int f = 0; f < kAnimFrameCount; ++f)
            g.celPlaces[layer][f] = {checked.frames[f].x, checked.frames[f].y};
        std::memcpy(g.animationNames[layer], checked.name, kAnimNameBytes);
        g.animationNames[layer][kAnimNameBytes - 1] = '\0';
    }
    if (!ReadPictureView(r, g.pictureView) || !NameOk(g.pictureView.name, ".yip"))
        return Refuse(why, "the picture view is damaged");
    for (SoundEffectChannel& c : g.effects)
        if (!ReadSoundEffectChannel(r, c) || !NameOk(c.name, ""))
            return Refuse(why, "a sound-effect record is damaged");
    if (!ReadRuleImage(r, g.ruleImage) || !NameOk(g.ruleImage.name, ".msk"))
        return Refuse(why, "the rule image is damaged");
    if (!ReadWeatherState(r, g.weather) || !FieldNameOk(g.weather.clipName, ".fil"))
        return Refuse(why, "the weather is damaged");
    if (!ReadTransitionLiveLayers(r, g.liveLayers)) return Refuse(why, "the transition layers are damaged");
    // The ring's own reader brings its indexes into range; a save holding
    // others was not written by this game.
    if (r.remaining() < 12 || LoadU32(data + r.pos() + 4) > uint32_t(kBacklogEntryCount) ||
        LoadU32(data + r.pos() + 8) >= uint32_t(kBacklogEntryCount))
        return Refuse(why, "the backlog's indexes are out of range");
    // Past its indexes the ring's reader finds nothing to refuse: it brings
    // the entries' counts and texts into range.
    if (r.remaining() < kBacklogRingSize) return Refuse(why, "the backlog is damaged");
    g.backlogBytes = data + r.pos();
    r.skip(kBacklogRingSize);
    if (!ReadImageMapState(r, g.imageMap) || !NameOk(g.imageMap.tblName, ""))
        return Refuse(why, "the image map is damaged");
    if (!ReadOverlayPicture(r, g.overlayPicture) || !FieldNameOk(g.overlayPicture.name, ".yip"))
        return Refuse(why, "the overlay picture is damaged");
    if (r.remaining() < kFacePictureSize || !ReadFacePicture(data + r.pos(), r.remaining(), g.face) ||
        !NameOk(g.face.name, ".yip"))
        return Refuse(why, "the face picture is damaged");
    r.skip(kFacePictureSize);
    if (!ReadScreenEffectState(r, g.screenEffect)) return Refuse(why, "the screen effect is damaged");
    uint8_t anchors[kLayerZoomAnchorsSize];
    r.bytes(anchors, 4);
    if (!ReadScreenFlash(r, g.flash)) return Refuse(why, "the screen flash is damaged");
    r.bytes(anchors + 4, kLayerZoomAnchorsSize - 4);
    ByteReader anchorReader(anchors, sizeof anchors);
    if (!r.ok() || !ReadLayerZoomAnchors(anchorReader, g.anchors)) return Refuse(why, "the zoom centres are damaged");
    if (!ReadNovelPage(r, g.novelPage)) return Refuse(why, "the novel page is damaged");
    g.moviePlayMode = r.i32();
    if (g.moviePlayMode < 0 || g.moviePlayMode > kMoviePictureView) return Refuse(why, "the movie mode is out of range");
    const uint64_t lo = r.u32();
    g.movieTime = int64_t(lo | uint64_t(r.u32()) << 32);
    r.bytes(g.movieName, kSavedMovieNameSize);
    g.movieName[kSavedMovieNameSize] = '\0';
    if (!NameOk(g.movieName, "")) return Refuse(why, "the movie name is not a file name");
    if ((g.moviePlayMode == kMovieBackground || g.moviePlayMode == kMoviePictureView) &&
        (!g.movieName[0] || g.movieTime < 0))
        return Refuse(why, "the movie record is damaged");
    if (!ReadFramePicture(r, g.framePicture) || !NameOk(g.framePicture.name, ".yip"))
        return Refuse(why, "the frame picture is damaged");
    g.playTime = r.u32();
    if (!ReadCrosshairs(r, g.crosshairs)) return Refuse(why, "the crosshairs are damaged");
    if (!ReadLayerTween(r, g.moveTween) || !ReadLayerTween(r, g.zoomTween)) return Refuse(why, "a tween is damaged");
    for (SpriteOverlay& o : g.overlays)
        if (!ReadSpriteOverlay(r, o) || !NameOk(o.name, ".yip")) return Refuse(why, "a sprite overlay is damaged");
    if (!CheckObjectBlocks(r, g)) return Refuse(why, "an effect record is damaged");
    if (!ReadSaveLock(r, g.saveRequests)) return Refuse(why, "the save lock is damaged");
    for (int16_t& v : g.variables) v = r.i16();
    r.bytes(g.chapterTitle, kSavedChapterTitleSize);
    if (!r.ok() || r.pos() != size) return Refuse(why, "the file's blocks do not add up");
    return true;
}

// ---- What the save names ----------------------------------------------------------

// Whether `base` + `ext` opens from the archive the loaders choose for it.
using ArchiveChoice = std::string (*)(const char* file);
std::string PictureArchive(const char* file) { return FindPictureArchive(file); }
std::string LayerPictureArchive(const char* file) { return FindLayerPictureArchive(file); }

bool Found(const std::string& base, const char* ext, ArchiveChoice archive, std::string& missing) {
    const std::string file = base + ext;
    const std::string from = archive(file.c_str());
    if (DataMemberFound(from.empty() ? nullptr : from.c_str(), file.c_str())) return true;
    missing = file;
    return false;
}

template <size_t N>
std::string FieldName(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// Every picture, mask, clip, table and movie the rebuild of the saved game
// will open, looked for where it will look: the first that cannot be found,
// or empty. Nothing of the running game is touched.
std::string MissingSavedFile(const SavedGame& g) {
    std::string missing;
    for (int layer = 0; layer < kLayerCount; ++layer) {
        const LayerRecord& l = g.layers[layer];
        const ArchiveChoice archive = layer == 0 ? PictureArchive : LayerPictureArchive;
        const std::string name = l.animated ? std::string(g.animationNames[layer]) : FieldName(l.name);
        if (name.empty()) continue;
        if (!Found(name, ".yip", archive, missing)) return missing;
        if (layer != 0 && !Found(name, ".msk", LayerPictureArchive, missing)) return missing;
    }
    const FramePicture& frame = g.framePicture;
    if (frame.shown && (!Found(FieldName(frame.name), ".yip", LayerPictureArchive, missing) ||
                        !Found(FieldName(frame.name), ".msk", LayerPictureArchive, missing)))
        return missing;
    if (g.ruleImage.loaded && !Found(FieldName(g.ruleImage.name), ".msk", PictureArchive, missing)) return missing;
    if (g.pictureView.name[0] && !Found(FieldName(g.pictureView.name), ".yip", PictureArchive, missing)) return missing;
    // Shown pictures over the scene and beside the message: picture and mask.
    const auto pictureAndMask = [&](const std::string& name) {
        return Found(name, ".yip", PictureArchive, missing) && Found(name, ".msk", PictureArchive, missing);
    };
    if (g.overlayPicture.shown && !pictureAndMask(FieldName(g.overlayPicture.name))) return missing;
    if (g.face.loaded && !pictureAndMask(FieldName(g.face.name))) return missing;
    for (const SpriteOverlay& o : g.overlays)
        if (o.name[0] && !pictureAndMask(FieldName(o.name))) return missing;
    // The weather's clip is read from the archive its picture would be in.
    const std::string clip = FieldName(g.weather.clipName);
    if (!clip.empty()) {
        const std::string from = FindPictureArchive((clip + ".yip").c_str());
        if (!DataMemberFound(from.c_str(), (clip + ".fil").c_str())) return clip + ".fil";
    }
    if (g.imageMap.loaded && !Found(FieldName(g.imageMap.tblName), "", PictureArchive, missing)) return missing;
    if (g.moviePlayMode == kMovieBackground || g.moviePlayMode == kMoviePictureView) {
        const char* folder = g_settings.InstallType == 2 ? g_settings.InstallDir : g_settings.InstallSrc;
        if (!FileExists(ResolvePath("", std::string(folder) + "\\" + g.movieName))) return g.movieName;
    }
    return std::string();
}

// ---- Committing -----------------------------------------------------------------

// What the running game holds that the saved one replaces.
void ReleaseRunningGame() {
    if (MovieOpen(g_movie)) StopMovie(g_movie);
    if (g_movie.playMode == kMoviePictureView) FreeSlotSurface(slot::kPictureView);
    g_movie.playMode = 0;
    FreeSceneMasksAndAnimations();
    HideFramePicture();
    FreeRuleImage();
    ReleaseOverlayPicture();
    EndFlash();
    FreeWeatherClip();
    UnloadImageMap();
    UnloadFaceImage();
    ClearLinkHotspots();
    g_settings.MsgPos[0] = MsgPosBase[0];
    g_settings.MsgPos[1] = MsgPosBase[1];
    ResetTypewriterPause();
    g_waitFlags.clickWait = 0;
    ClearCaption(g_captions.captions[kCaptionChapter]);
    ClearCaption(g_captions.captions[kCaptionClock]);
    StopFairyEffect();
}

void CommitRecords(SavedGame& g) {
    g_scriptState = std::move(g.script);
    g_scriptState.pc = g.scriptOffset;
    g_callStack = g.callStack;
    g_messageWindow.windowNovelMode = g.windowNovelMode;
    g_messageState = g.message;
    g_choiceMenu = g.choiceMenu;
    g_scriptSound.music = g.music;
    g_sceneLayers.defaultTone = g.defaultTone;
    // The same readers on the same checked bytes: they take them again.
    for (int layer = 0; layer < kLayerCount; ++layer) {
        Layer(layer) = std::move(g.layers[layer]);
        ByteReader animation(g.animationBytes[layer], kLayerAnimationSize);
        ReadLayerAnimation(animation, Animation(layer));
    }
    g_sceneTweens.view = std::move(g.pictureView);
    for (int c = 0; c < kEffectRecords; ++c) g_soundChannels.effects[c] = g.effects[c];
    g_transitionState.ruleImage = g.ruleImage;
    g_weather = std::move(g.weather);
    g_transitionState.liveLayers = g.liveLayers;
    ByteReader backlog(g.backlogBytes, kBacklogRingSize);
    ReadBacklogRing(backlog, g_backlog);
    // The ring's first word is the backlog screen's flag. No save is made
    // under that screen, and a file saying it is up would raise a screen with
    // nothing of it loaded over the game.
    g_backlog.screenOpen = 0;
    g_imageMap = std::move(g.imageMap);
    g_screenEffects.overlay = std::move(g.overlayPicture);
    g_messageWindow.face = g.face;
    g_screenEffects.effect = g.screenEffect;
    g_screenEffects.flash = g.flash;
    g_sceneLayers.anchors = g.anchors;
    g_novelPage = g.novelPage;
    std::memcpy(g_scriptSound.movieName, g.movieName, sizeof g_scriptSound.movieName);
    g_scriptSound.movieName[sizeof g_scriptSound.movieName - 1] = '\0';
    g_sceneLayers.framePicture = std::move(g.framePicture);
    g_frameTick.PlayTimeGame = g.playTime;
    g_frameOverlays.crosshairs = g.crosshairs;
    g_sceneTweens.move = g.moveTween;
    g_sceneTweens.zoom = g.zoomTween;
    for (int k = 0; k < kPictureLayerCount; ++k) g_sceneLayers.overlays[k] = std::move(g.overlays[k]);
    g_saveRequests.saveLock = g.saveRequests.saveLock;
    std::memcpy(g_scriptVariables.values, g.variables, sizeof g.variables);
    std::memset(g_captions.chapterTitle, 0, sizeof g_captions.chapterTitle);
    std::memcpy(g_captions.chapterTitle, g.chapterTitle, kSavedChapterTitleSize);
}

}  // namespace

void RestartMusic() {
    SoundManager* sm = g_soundManager;
    const MusicRecord& m = g_scriptSound.music;
    if (!sm) return;
    if (m.playing && m.name[0] && !g_settings.values[kMute + kMusicGroup]) {
        sm->PlayBgm(m.name, 0, ScriptVolume(m.balance, kMusicGroup), 0, 0, m.loopCount, 0);
        sm->PlayBgm(m.name, 1, ScriptVolume(10 - m.balance, kMusicGroup), 0, 0, m.loopCount, 0);
    } else {
        sm->StopBgm(0);
        sm->StopBgm(1);
    }
}

bool RestartMovie(int32_t mode, int64_t time) {
    if (mode != kMovieBackground && mode != kMoviePictureView) return true;
    const char* folder = g_settings.InstallType == 2 ? g_settings.InstallDir : g_settings.InstallSrc;
    const std::string path = std::string(folder) + "\\" + g_scriptSound.movieName;
    if (mode == kMovieBackground) {
        if (!CreateSlotSurface(slot::kBackgroundPicture, slot::kScreenWidth, slot::kScreenHeight)) return false;
    } else {
        const Rect& v = g_sceneTweens.view.pictureRect;
        if (!CreateSlotSurface(slot::kPictureView, v.Width(), v.Height())) return false;
    }
    g_movie.rememberedName = path;
    g_movie.rememberedTime = time;
    if (!OpenMovie(g_movie, path.c_str(), nullptr, 1) || !StartMovie(g_movie)) {
        StopMovie(g_movie);
        return false;
    }
    g_movie.playMode = mode;
    return true;
}

void RestartSoundEffects() {
    SoundManager* sm = g_soundManager;
    const bool muted = g_settings.values[kMute + kEffectGroup] != 0;
    for (int c = 0; c < kEffectRecords; ++c) {
        SoundEffectChannel& e = g_soundChannels.effects[c];
        if (!e.playing) continue;
        e.waitForFade = 0;
        if (!e.loopForever && !e.waitForEnd) continue;
        if (muted) {
            e.waitForEnd = 0;
            continue;
        }
        if (sm)
            sm->PlaySoundClip(c, e.name, 0, ScriptVolume(e.volume, kEffectGroup), e.loopForever ? -1 : 0, 0, 0, 0,
                              g_settings.values[kDisablePan] ? 0 : e.pan, e.reverb);
    }
}

namespace {

bool ReloadPictureView() {
    PictureView& v = g_sceneTweens.view;
    if (!v.name[0]) return true;
    const std::string file = std::string(v.name) + ".yip", mask = std::string(v.name) + ".msk";
    if (!LoadImageFramesToSlot(slot::kPictureView, v.frameMask, FindPictureArchive(file.c_str()), file.c_str(), 0))
        return false;
    // The view may go without its mask.
    MaskPlane plane;
    if (LoadMaskPlane(1, FindPictureArchive(mask.c_str()), mask.c_str(), &plane, 0) && MaskFits(plane, slot::kPictureView))
        v.mask = std::move(plane);
    return true;
}

// Steps after the records were taken: every picture, sound and movie they
// name. The file that failed, or empty.
bool RebuildLoadedGame(const SavedGame& saved, std::string& failed) {
    const uint32_t now = NowMs();
    FinishLoadedMessageState(g_messageState);
    UpdateWindowButtons();
    g_screenModes.systemMenuOpen = 0;
    FillSlot(slot::kUnderMessageWindow, 0);
    RedrawMessageText(0);

    for (int layer = 0; layer < kLayerCount; ++layer) {
        if (!ReloadLayerFromRecord(layer)) {
            failed = Layer(layer).animated ? Animation(layer).name : Layer(layer).name;
            return false;
        }
        // The cels stand where the save had them, whatever their file says.
        LayerAnimation& a = Animation(layer);
        for (int f = 0; f < kAnimFrameCount; ++f) {
            a.frames[f].x = saved.celPlaces[layer][f].x;
            a.frames[f].y = saved.celPlaces[layer][f].y;
        }
        for (AnimSequenceState& st : a.states)
            if (st.restarted) {
                st.step = 0;
                st.startTime = now + kAnimationResumeMs;
            }
    }
    FramePicture& frame = g_sceneLayers.framePicture;
    if (frame.shown) {
        const std::string name = frame.name;
        if (!ShowFramePicture(name.c_str(), frame.layerIndex)) return failed = name, false;
    } else {
        frame = FramePicture{};
    }
    if (g_transitionState.ruleImage.loaded && !ReloadRuleImage()) return failed = g_transitionState.ruleImage.name, false;
    if (!ReloadPictureView()) return failed = g_sceneTweens.view.name, false;
    SetFrameOverlay(g_scriptVariables.values[kVarFrameOverlay]);
    const std::string overlay(g_screenEffects.overlay.name, strnlen(g_screenEffects.overlay.name, kOverlayPictureNameBytes));
    if (!ReloadOverlayPictureAfterLoad()) return failed = overlay + ".yip", false;
    if (g_messageWindow.face.loaded) {
        const std::string face = g_messageWindow.face.name;
        g_messageWindow.face = FacePicture{};
        if (!LoadFaceImage(face.c_str())) return failed = face, false;
    } else {
        g_messageWindow.face = FacePicture{};
    }
    // The saved word is the time the tween had run: it starts that long ago
    // (a tween at rest keeps the same word, so that saving it again writes
    // what was read).
    g_sceneTweens.move.start = now - saved.moveTween.start;
    g_sceneTweens.zoom.start = now - saved.zoomTween.start;
    const std::string clip(g_weather.clipName, strnlen(g_weather.clipName, kWeatherClipNameBytes));
    if (!ReloadWeatherClip()) return failed = clip + ".fil", false;
    RestartFlashAfterLoad();
    ByteReader effectAnims(saved.effectAnimBlock, sizeof saved.effectAnimBlock);
    if (!LoadEffectAnimState(effectAnims, now)) return failed = "effect animations", false;
    ByteReader ticker(saved.tickerBlock, sizeof saved.tickerBlock);
    if (!LoadTickerState(ticker)) return failed = "ticker", false;
    ByteReader fog(saved.fogBlock, sizeof saved.fogBlock);
    if (!LoadFogState(fog)) return failed = "fog", false;
    RestartMusic();
    if (!RestartMovie(saved.moviePlayMode, saved.movieTime)) return failed = g_scriptSound.movieName, false;
    if (g_imageMap.loaded && !ReloadImageMap()) return failed = g_imageMap.tblName, false;
    DeleteSoundEffectChannels();
    for (VoiceRecord& v : g_soundChannels.voices) v.lipActive = 0;
    StopVoice(0);
    StopVoice(1);
    RestartSoundEffects();
    for (int k = 0; k < kPictureLayerCount; ++k) {
        SpriteOverlay& o = g_sceneLayers.overlays[k];
        if (!o.name[0]) continue;
        const std::string name = o.name;
        const bool shown = o.shown != 0;
        o.name[0] = '\0';
        if (!ShowSpriteOverlay(k, o.offsetX, o.offsetY, name.c_str()).ok()) return failed = name, false;
        o.shown = shown;
    }

    for (VoiceRecord& v : g_soundChannels.voices) v = VoiceRecord{};
    g_frameTick.autoMode.autoOn = 0;
    g_saveRequests.autosaveRequested = 0;
    if (g_messageState.messageActive || (g_choiceMenu.open && BacklogHasEntries()))
        MarkMessageWindowShown();
    else if (!g_choiceMenu.open)
        HideMessageWindow(1);
    g_saveFacts.quickSaveNotice = 0;
    ComposeScene(0);
    StartTransition(kLoadTransitionKind, kLoadTransitionMs);
    StartFrameOverlayFade(kLoadTransitionMs);
    if (g_messageState.messageActive) MarkMessageWindowShown();
    return true;
}

void TellPlayer(const std::string& file, const std::string& what) {
    if (g_shell.quitRequested) return;
    const std::string text = file + ": " + what;
    std::fprintf(stderr, "%s\n", Cp932ToUtf8(text).c_str());
    ShowMessageBox(MainWindow(), MB_ICONHAND, kWindowTitle, GetResourceText(kTextFileOpen), text.c_str());
}

std::string SlotFileName(int32_t slot, int32_t autosave) {
    char name[32];
    if (autosave)
        std::snprintf(name, sizeof name, "asave%1d.", slot);
    else
        std::snprintf(name, sizeof name, "save%03d.", slot);
    return std::string(name) + SaveFileExtension;
}

bool SlotInRange(int32_t slot, int32_t autosave) {
    return autosave ? slot >= kFirstAutosave && slot <= kLastAutosave
                    : slot >= kFirstScreenSlot && slot <= kLastQuickSlot;
}

}  // namespace

void TellPlayerAboutSave(int32_t slot, int32_t autosave, const std::string& what) {
    TellPlayer(SlotFileName(slot, autosave), what);
}

std::string SlotSavePath(int32_t slot, int32_t autosave) {
    if (!SlotInRange(slot, autosave)) return std::string();
    return ResolvePath(SaveFolderPath(), SlotFileName(slot, autosave));
}

bool FindSaveBlocks(const uint8_t* data, size_t size, size_t& blocksAt) {
    if (size < 4) return false;
    if (LoadU32(data) != kYipfTag) {
        blocksAt = 0;
        return true;
    }
    if (size < kThumbnailHeaderSize) return false;
    blocksAt = kThumbnailHeaderSize + size_t(LoadU32(data + kYipHeaderSize + 20));
    return true;
}

bool ReadSaveBlocks(const std::string& path, size_t at, void* out, size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t head[kThumbnailHeaderSize];
    const size_t got = std::fread(head, 1, sizeof head, f);
    size_t blocksAt = 0;
    bool ok = FindSaveBlocks(head, got, blocksAt) && std::fseek(f, long(blocksAt + at), SEEK_SET) == 0 &&
              std::fread(out, 1, n, f) == n;
    std::fclose(f);
    return ok;
}

std::vector<uint8_t> BuildSaveFile(int32_t slot, int32_t autosave, uint32_t counter) {
    std::vector<uint8_t> thumbnail = EncodeSaveThumbnail(g_saveThumbnail);
    // A save without a picture must not start with the picture's tag.
    if (thumbnail.empty() && counter == kYipfTag) ++counter;
    ByteWriter w;
    w.buffer().reserve(thumbnail.size() + kSlotBlocksSize);
    w.bytes(thumbnail.data(), thumbnail.size());
    WriteBlocks(w, counter, TweenClock(slot, autosave));
    return std::move(w.buffer());
}

int SaveGame(int32_t slot, int32_t autosave) {
    WriteSystemFile();
    const std::string path = SlotSavePath(slot, autosave);
    const std::string name = SlotFileName(slot, autosave);
    if (path.empty()) {
        TellPlayer(name, "no such slot");
        return 0;
    }
    // The lip movement of a speaking voice is not saved as running.
    struct Lip {
        int layer, sequence;
    };
    std::vector<Lip> stopped;
    for (const VoiceRecord& v : g_soundChannels.voices) {
        if (!v.lipActive || !IsLayerIndex(v.lipLayer) || !IsAnimSequenceIndex(v.lipSequence)) continue;
        AnimSequenceState& st = Animation(v.lipLayer).states[v.lipSequence];
        if (!st.running) continue;
        st.running = 0;
        stopped.push_back({v.lipLayer, v.lipSequence});
    }
    const std::vector<uint8_t> bytes = BuildSaveFile(slot, autosave, NowMs());
    for (const Lip& l : stopped) Animation(l.layer).states[l.sequence].running = 1;

    MakeDirectories(SaveFolderPath());
    std::string error;
    if (!WriteFileAtomic(path, bytes, &error, ExistingFile::kRegularOnly)) {
        std::fprintf(stderr, "save not written: %s\n", error.c_str());
        TellPlayer(name, IsRegularFileOrAbsent(path) ? "not saved" : "not saved: no save file of its own stands in its place");
        return 0;
    }
    NoteSaveWritten(slot, autosave);
    return 1;
}

namespace {

// The whole file: the picture in front, when there is one, then the blocks.
bool ParseSaveFile(const uint8_t* data, size_t size, SavedGame& saved, std::string* why) {
    size_t blocksAt = 0;
    if (!FindSaveBlocks(data, size, blocksAt)) return Refuse(why, "the file is too short");
    if (blocksAt != 0) {
        YipLayout layout;
        if (blocksAt > size || !ParseYipLayout(data, blocksAt, blocksAt, layout) || layout.frameCount != 1 ||
            layout.bitDepth != 24 || layout.frames[0].width != kThumbnailWidth ||
            layout.frames[0].height != kThumbnailHeight)
            return Refuse(why, "the picture in front is damaged");
    }
    return ParseBlocks(data + blocksAt, size - blocksAt, saved, why);
}

}  // namespace

namespace {

// A fresh SavedGame in memory kept from one load to the next. The record is
// megabytes large: fresh pages of that size each time cost far more to fault
// in than the whole parse, and the allocator hands a freed block of that size
// back to the system. Every member has its initializer, so the record is
// made without clearing it whole first (which `SavedGame()` would do, and
// then the initializers again).
// Freed with the game (FreeSaveBlock), as is the file's memory.
std::unique_ptr<SavedGame> g_keptSave;
FileBytes g_keptFile;

SavedGame& FreshSavedGame() {
    if (!g_keptSave) {
        g_keptSave = std::make_unique_for_overwrite<SavedGame>();
    } else {
        g_keptSave->~SavedGame();
        new (g_keptSave.get()) SavedGame;
    }
    return *g_keptSave;
}

}  // namespace

void FreeSaveBlock() {
    g_keptSave.reset();
    g_keptFile = FileBytes{};
    g_checkedAnimation.reset();
}

bool ReadSaveFile(const std::string& path, const uint8_t*& data, size_t& size) {
    // A little more than the largest save lets a longer file show as one.
    constexpr size_t kMaxSaveSize = kThumbnailHeaderSize + (size_t(1) << 20) + kSlotBlocksSize;
    const bool ok = ReadWholeFile(path, g_keptFile, kMaxSaveSize);
    data = g_keptFile.data.get();
    size = g_keptFile.size;
    return ok;
}

bool CheckSaveFile(const uint8_t* data, size_t size, std::string* why) {
    return ParseSaveFile(data, size, FreshSavedGame(), why);
}

int LoadGame(int32_t slot, int32_t autosave) {
    const std::string path = SlotSavePath(slot, autosave);
    const std::string name = SlotFileName(slot, autosave);
    const uint8_t* data = nullptr;
    size_t size = 0;
    // A missing save is the caller's to word (nothing was there to refuse).
    if (path.empty() || !FileExists(path)) return 0;
    if (!ReadSaveFile(path, data, size)) {
        TellPlayer(name, "cannot be read");
        return 0;
    }
    std::string why;
    SavedGame* saved = &FreshSavedGame();
    if (!ParseSaveFile(data, size, *saved, &why)) {
        TellPlayer(name, why);
        return 0;
    }
    if (!LoadScriptInto(saved->scriptName, saved->script)) {
        TellPlayer(name, std::string("its script ") + saved->scriptName + " cannot be loaded");
        return 0;
    }
    if (saved->scriptOffset >= saved->script.bodySize) {
        TellPlayer(name, "its script position lies past the script");
        return 0;
    }
    if (!IsInstructionStart(saved->script, saved->scriptOffset)) {
        TellPlayer(name, "its script position lies inside an instruction");
        return 0;
    }
    // A call returns to its caller's position: that too must start an instruction.
    for (uint32_t i = 0; i < saved->callStack.depth; ++i) {
        const CallFrame& f = saved->callStack.frames[i];
        ScriptState caller;
        if (!LoadScriptInto(f.name, caller)) {
            TellPlayer(name, std::string("its calling script ") + f.name + " cannot be loaded");
            return 0;
        }
        if (!IsInstructionStart(caller, f.returnOffset)) {
            TellPlayer(name, std::string("its return position in ") + f.name + " is not the start of an instruction");
            return 0;
        }
    }
    // Everything the rebuild opens must be there before the running game goes.
    const std::string missing = MissingSavedFile(*saved);
    if (!missing.empty()) {
        TellPlayer(name, missing + " cannot be found");
        return 0;
    }
    saved->script.loadCount = g_scriptState.loadCount + 1;

    // From here the saved game is the game.
    ReleaseRunningGame();
    CommitRecords(*saved);
    std::string failed;
    if (!RebuildLoadedGame(*saved, failed)) {
        TellPlayer(name, failed + " cannot be loaded again; back to the title");
        ReturnToTitle(1);
        return 0;
    }
    return 1;
}

}  // namespace hs
