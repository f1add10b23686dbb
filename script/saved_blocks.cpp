#include "script/saved_blocks.h"

#include "host/clock.h"
#include "host/paths.h"
#include "host/record_sync.h"
#include "platform/movie.h"
#include "scene/effect_anim.h"
#include "scene/fog_effect.h"
#include "script/script_file.h"
#include "state/backlog.h"
#include "state/frame_tick.h"
#include "text/captions.h"
#include "state/message_transitions.h"

#include <cstring>
#include <memory>
#include <string>

namespace hs {

namespace {

static_assert(kEffectChannelCount == kSavedEffectChannels);
// The effects' records keep the places and sizes the file format gives them.
static_assert(kWeatherStateSize == 9312);
static_assert(kOverlayPictureSize == 76);
static_assert(kScreenEffectStateSize == 1060);
static_assert(kScreenFlashSize == 28);
static_assert(kCrosshairCount * kCrosshairSavedSize == 96);
static_assert(kEffectAnimBlockSize + kTickerSaveSize + kFogSettingsSize == 1343);

// A name from a save that the game will open as a file ("<name><ext>").
bool NameOk(const char* name, const char* ext) {
    return !name[0] || IsSafeDataName(std::string(name) + ext);
}

// The same for a name field that need not hold its end.
template <size_t N>
bool FieldNameOk(const char (&field)[N], const char* ext) {
    return NameOk(std::string(field, strnlen(field, N)).c_str(), ext);
}

// Records read only to be checked, kept from one load to the next (freed by
// FreeBlockChecks): they are large, and their bytes are read again at the
// commit, straight into the game's records.
std::unique_ptr<LayerAnimation> g_checkedAnimation;
std::unique_ptr<BacklogRing> g_checkedBacklog;

template <class T>
T& Checked(std::unique_ptr<T>& kept) {
    if (!kept) kept = std::make_unique<T>();
    return *kept;
}

// One walk over the blocks: each record's fields between the file and the
// running game (writing) or the saved game (reading).
struct BlockIo {
    RecordSync& io;
    SavedGame* saved = nullptr;    // reading: what the file holds
    const uint8_t* data = nullptr;  // reading: the blocks' bytes
    uint32_t counter = 0;          // writing: the save's counter
    uint32_t tweenClock = 0;       // writing: what the tweens' times are taken against

    bool reading() const { return saved != nullptr; }
    // The record a block holds: the saved game's when reading, else the
    // running game's.
    template <class T>
    T& Record(T SavedGame::*member, T& live) {
        return saved ? saved->*member : live;
    }
};

struct SavedBlock {
    // What the player is told when the block does not read, but for checks
    // that say more.
    const char* refused;
    void (*sync)(BlockIo& b);
    // The saved record becomes the running game's (null: nothing to take,
    // or taken by the load's rebuild).
    void (*commit)(SavedGame& g);
};

// ---- The blocks, in the file's order ---------------------------------------------

const SavedBlock kSavedBlocks[] = {
    {"the file's blocks do not add up",
     [](BlockIo& b) { b.io.Field(b.saved ? b.saved->counter : b.counter); }, nullptr},

    {"the script name is not a file name",
     [](BlockIo& b) {
         char* name = b.saved ? b.saved->scriptName : g_scriptState.name;
         b.io.Bytes(name, kSavedScriptNameSize);
         if (!b.reading()) return;
         b.io.Check(strnlen(name, kSavedScriptNameSize) < kSavedScriptNameSize, "the script name has no end") &&
             b.io.Check(name[0] && NameOk(name, kScriptExtension));
     },
     [](SavedGame& g) { g_scriptState = std::move(g.script); }},

    {"the script position is damaged",
     [](BlockIo& b) { b.io.Field(b.Record(&SavedGame::scriptOffset, g_scriptState.pc)); },
     [](SavedGame& g) { g_scriptState.pc = g.scriptOffset; }},

    {"the call stack is damaged",
     [](BlockIo& b) {
         CallStack& stack = b.Record(&SavedGame::callStack, g_callStack);
         Sync(b.io, stack);
         if (!b.reading() || !b.io.ok()) return;
         for (uint32_t i = 0; i < stack.depth; ++i) {
             const CallFrame& f = stack.frames[i];
             b.io.Check(f.readFlagScript < uint32_t(1000) && f.name[0] && NameOk(f.name, kScriptExtension),
                        "a call frame is damaged");
         }
     },
     [](SavedGame& g) { g_callStack = g.callStack; }},

    {"the window's novel mode is damaged",
     [](BlockIo& b) {
         int32_t& mode = b.Record(&SavedGame::windowNovelMode, g_messageWindow.windowNovelMode);
         b.io.Field(mode);
         if (b.reading()) mode = mode != 0;
     },
     [](SavedGame& g) { g_messageWindow.windowNovelMode = g.windowNovelMode; }},

    // The message on screen is only read here: a load takes the saved one
    // through its transition at the commit.
    {"the message is damaged",
     [](BlockIo& b) {
         if (b.reading())
             Sync(b.io, b.saved->message);
         else
             WriteRecord(*b.io.writer(), g_messageState);
     },
     [](SavedGame& g) { TakeLoadedMessage(g.message); }},

    {"the choice menu is damaged",
     [](BlockIo& b) {
         ChoiceMenuState& menu = b.Record(&SavedGame::choiceMenu, g_choiceMenu);
         Sync(b.io, menu);
         if (!b.reading()) return;
         for (int i = 0; i < menu.count; ++i) {
             const ChoiceEntry& e = menu.entries[i];
             b.io.Check(e.actionType != 3 || (e.variable >= 0 && e.variable < kScriptVariableCount),
                        "a choice names no variable");
         }
     },
     [](SavedGame& g) { g_choiceMenu = g.choiceMenu; }},

    {"the music record is damaged",
     [](BlockIo& b) {
         MusicRecord& music = b.Record(&SavedGame::music, g_scriptSound.music);
         Sync(b.io, music);
         b.io.Check(music.balance >= 0 && music.balance <= 10, "the music balance is out of range") &&
             b.io.Check(NameOk(music.name, ""), "the music name is not a file name");
     },
     [](SavedGame& g) { g_scriptSound.music = g.music; }},

    {"the layer tones are damaged",
     [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::defaultTone, g_sceneLayers.defaultTone)); },
     [](SavedGame& g) { g_sceneLayers.defaultTone = g.defaultTone; }},

    // Each layer's record, then its animation.
    {"a layer record is damaged",
     [](BlockIo& b) {
         for (int layer = 0; layer < kLayerCount; ++layer) {
             b.io.Topic("a layer record is damaged");
             LayerRecord& record = b.saved ? b.saved->layers[layer] : Layer(layer);
             Sync(b.io, record);
             b.io.Check(NameOk(record.name, ".yip"));
             b.io.Topic("a layer animation is damaged");
             if (!b.reading()) {
                 Sync(b.io, Animation(layer));
                 continue;
             }
             LayerAnimation& checked = Checked(g_checkedAnimation);
             b.saved->animationBytes[layer] = b.data + b.io.offset();
             Sync(b.io, checked);
             b.io.Check(NameOk(checked.name, ".yip"));
             std::memcpy(b.saved->animationNames[layer], checked.name, kAnimNameBytes);
             b.saved->animationNames[layer][kAnimNameBytes - 1] = '\0';
             for (int f = 0; f < kAnimFrameCount; ++f)
                 b.saved->celPlaces[layer][f] = {checked.frames[f].x, checked.frames[f].y};
         }
     },
     [](SavedGame& g) {
         // The same fields on the same checked bytes: they are taken again.
         for (int layer = 0; layer < kLayerCount; ++layer) {
             Layer(layer) = std::move(g.layers[layer]);
             ByteReader bytes(g.animationBytes[layer], kLayerAnimationSize);
             RecordSync animation(bytes);
             Sync(animation, Animation(layer));
         }
     }},

    {"the picture view is damaged",
     [](BlockIo& b) {
         PictureView& view = b.Record(&SavedGame::pictureView, g_sceneTweens.view);
         Sync(b.io, view);
         b.io.Check(NameOk(view.name, ".yip"));
     },
     [](SavedGame& g) { g_sceneTweens.view = std::move(g.pictureView); }},

    {"a sound-effect record is damaged",
     [](BlockIo& b) {
         for (int c = 0; c < kSavedEffectChannels; ++c) {
             SoundEffectChannel& channel = b.saved ? b.saved->effects[c] : g_soundChannels.effects[c];
             Sync(b.io, channel);
             b.io.Check(NameOk(channel.name, ""));
         }
     },
     [](SavedGame& g) {
         for (int c = 0; c < kSavedEffectChannels; ++c) g_soundChannels.effects[c] = g.effects[c];
     }},

    {"the rule image is damaged",
     [](BlockIo& b) {
         RuleImage& rule = b.Record(&SavedGame::ruleImage, g_transitionState.ruleImage);
         Sync(b.io, rule);
         b.io.Check(NameOk(rule.name, ".msk"));
     },
     [](SavedGame& g) { g_transitionState.ruleImage = g.ruleImage; }},

    {"the weather is damaged",
     [](BlockIo& b) {
         WeatherState& weather = b.Record(&SavedGame::weather, g_weather);
         Sync(b.io, weather);
         b.io.Check(FieldNameOk(weather.clipName, ".fil"));
     },
     [](SavedGame& g) { g_weather = std::move(g.weather); }},

    {"the transition layers are damaged",
     [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::liveLayers, g_transitionState.liveLayers)); },
     [](SavedGame& g) { g_transitionState.liveLayers = g.liveLayers; }},

    {"the backlog is damaged",
     [](BlockIo& b) {
         if (!b.reading()) return Sync(b.io, g_backlog);
         b.saved->backlogBytes = b.data + b.io.offset();
         Sync(b.io, Checked(g_checkedBacklog));
     },
     [](SavedGame& g) {
         ByteReader bytes(g.backlogBytes, kBacklogRingSize);
         RecordSync backlog(bytes);
         Sync(backlog, g_backlog);
         // The ring's first word is the backlog screen's flag. No save is made
         // under that screen, and a file saying it is up would raise a screen
         // with nothing of it loaded over the game.
         g_backlog.screenOpen = 0;
     }},

    {"the image map is damaged",
     [](BlockIo& b) {
         ImageMapState& map = b.Record(&SavedGame::imageMap, g_imageMap);
         Sync(b.io, map);
         b.io.Check(NameOk(map.tblName, ""));
     },
     [](SavedGame& g) { g_imageMap = std::move(g.imageMap); }},

    {"the overlay picture is damaged",
     [](BlockIo& b) {
         OverlayPicture& overlay = b.Record(&SavedGame::overlayPicture, g_screenEffects.overlay);
         Sync(b.io, overlay);
         b.io.Check(FieldNameOk(overlay.name, ".yip"));
     },
     [](SavedGame& g) { g_screenEffects.overlay = std::move(g.overlayPicture); }},

    {"the face picture is damaged",
     [](BlockIo& b) {
         FacePicture& face = b.Record(&SavedGame::face, g_messageWindow.face);
         Sync(b.io, face);
         b.io.Check(NameOk(face.name, ".yip"));
     },
     [](SavedGame& g) { g_messageWindow.face = g.face; }},

    {"the screen effect is damaged",
     [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::screenEffect, g_screenEffects.effect)); },
     [](SavedGame& g) { g_screenEffects.effect = g.screenEffect; }},

    // The zoom anchors stand in two places: the mode, then after the flash
    // the three centres.
    {"the screen flash is damaged",
     [](BlockIo& b) {
         LayerZoomAnchors& anchors = b.Record(&SavedGame::anchors, g_sceneLayers.anchors);
         ScreenFlash& flash = b.Record(&SavedGame::flash, g_screenEffects.flash);
         if (!b.reading()) {
             ByteWriter a;
             WriteRecord(a, anchors);
             b.io.Bytes(a.buffer().data(), 4);
             Sync(b.io, flash);
             b.io.Bytes(a.buffer().data() + 4, kLayerZoomAnchorsSize - 4);
             return;
         }
         uint8_t a[kLayerZoomAnchorsSize] = {};
         b.io.Bytes(a, 4);
         Sync(b.io, flash);
         b.io.Bytes(a + 4, kLayerZoomAnchorsSize - 4);
         ByteReader bytes(a, sizeof a);
         b.io.Check(ReadRecord(bytes, anchors), "the zoom centres are damaged");
     },
     [](SavedGame& g) {
         g_screenEffects.flash = g.flash;
         g_sceneLayers.anchors = g.anchors;
     }},

    {"the novel page is damaged", [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::novelPage, g_novelPage)); },
     [](SavedGame& g) { g_novelPage = g.novelPage; }},

    // The movie that plays behind the scene or in the picture view, and how
    // far it had played (in tenths of microseconds).
    {"the movie record is damaged",
     [](BlockIo& b) {
         if (!b.reading()) {
             const bool kept = IsSceneMovie(g_movie.playMode);
             const uint64_t time = kept && MovieOpen(g_movie) ? uint64_t(MovieClockUs(g_movie) * 10) : 0;
             uint32_t lo = uint32_t(time), hi = uint32_t(time >> 32);
             b.io.Field(g_movie.playMode);
             b.io.Field(lo);
             b.io.Field(hi);
             b.io.Name(g_scriptSound.movieName, kSavedMovieNameSize);
             return;
         }
         SavedGame& g = *b.saved;
         uint32_t lo = 0, hi = 0;
         b.io.Field(g.moviePlayMode);
         b.io.Field(lo);
         b.io.Field(hi);
         g.movieTime = int64_t(uint64_t(lo) | uint64_t(hi) << 32);
         b.io.Bytes(g.movieName, kSavedMovieNameSize);
         g.movieName[kSavedMovieNameSize] = '\0';
         b.io.Check(g.moviePlayMode >= 0 && g.moviePlayMode <= kMoviePictureView, "the movie mode is out of range") &&
             b.io.Check(NameOk(g.movieName, ""), "the movie name is not a file name") &&
             b.io.Check(!IsSceneMovie(g.moviePlayMode) || (g.movieName[0] && g.movieTime >= 0));
     },
     [](SavedGame& g) {
         std::memcpy(g_scriptSound.movieName, g.movieName, sizeof g_scriptSound.movieName);
         g_scriptSound.movieName[sizeof g_scriptSound.movieName - 1] = '\0';
     }},

    {"the frame picture is damaged",
     [](BlockIo& b) {
         FramePicture& frame = b.Record(&SavedGame::framePicture, g_sceneLayers.framePicture);
         Sync(b.io, frame);
         b.io.Check(NameOk(frame.name, ".yip"));
     },
     [](SavedGame& g) { g_sceneLayers.framePicture = std::move(g.framePicture); }},

    {"the play time is damaged",
     [](BlockIo& b) { b.io.Field(b.Record(&SavedGame::playTime, g_frameTick.PlayTimeGame)); },
     [](SavedGame& g) { g_frameTick.PlayTimeGame = g.playTime; }},

    {"the crosshairs are damaged",
     [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::crosshairs, g_frameOverlays.crosshairs)); },
     [](SavedGame& g) { g_frameOverlays.crosshairs = g.crosshairs; }},

    // The tweens hold the time they had run, not when they began.
    {"a tween is damaged",
     [](BlockIo& b) {
         if (b.reading()) {
             Sync(b.io, b.saved->moveTween);
             Sync(b.io, b.saved->zoomTween);
             return;
         }
         for (const LayerTween* tween : {&g_sceneTweens.move, &g_sceneTweens.zoom}) {
             LayerTween t = *tween;
             t.start = ElapsedMs(b.tweenClock, tween->start);
             Sync(b.io, t);
         }
     },
     [](SavedGame& g) {
         g_sceneTweens.move = g.moveTween;
         g_sceneTweens.zoom = g.zoomTween;
     }},

    {"a sprite overlay is damaged",
     [](BlockIo& b) {
         for (int k = 0; k < kPictureLayerCount; ++k) {
             SpriteOverlay& overlay = b.saved ? b.saved->overlays[k] : g_sceneLayers.overlays[k];
             Sync(b.io, overlay);
             b.io.Check(NameOk(overlay.name, ".yip"));
         }
     },
     [](SavedGame& g) {
         for (int k = 0; k < kPictureLayerCount; ++k) g_sceneLayers.overlays[k] = std::move(g.overlays[k]);
     }},

    // The effect animations, the ticker and the fog, written by their players
    // and checked here with their records' own fields.
    {"an effect record is damaged",
     [](BlockIo& b) {
         if (!b.reading()) {
             ByteWriter& w = *b.io.writer();
             SaveEffectAnimState(w);
             SaveTickerState(w);
             // Without its object the fog writes nothing; its place stays, as fog off.
             const size_t fogAt = w.size();
             SaveFogState(w);
             if (w.size() == fogAt) WriteRecord(w, FogSettings{});
             return;
         }
         SavedGame& g = *b.saved;
         const size_t at = b.io.offset();
         for (int s = 0; s < kEffectAnimResourceCount; ++s) {
             EffectAnimResourceEntry entry;
             Sync(b.io, entry);
             b.io.Check(!entry.present || NameOk(entry.name, ".mat"));
         }
         for (int i = 0; i < kEffectAnimInstanceCount; ++i) {
             EffectAnimInstance instance;
             Sync(b.io, instance);
         }
         b.io.Check(b.io.offset() - at == kEffectAnimBlockSize);
         b.io.Bytes(g.tickerBlock, sizeof g.tickerBlock);
         const size_t fogAt = b.io.offset();
         FogSettings fog;
         Sync(b.io, fog);
         b.io.Check(b.io.offset() - fogAt == kFogSettingsSize);
         if (!b.io.ok()) return;
         std::memcpy(g.effectAnimBlock, b.data + at, sizeof g.effectAnimBlock);
         std::memcpy(g.fogBlock, b.data + fogAt, sizeof g.fogBlock);
     },
     nullptr},

    {"the save lock is damaged",
     [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::saveRequests, g_saveRequests)); },
     [](SavedGame& g) { g_saveRequests.saveLock = g.saveRequests.saveLock; }},

    // The per-game variables; the system-wide ones are the system file's.
    {"the variables are damaged",
     [](BlockIo& b) { b.io.Words(b.saved ? b.saved->variables : g_scriptVariables.values, kGameVariableCount); },
     [](SavedGame& g) { std::memcpy(g_scriptVariables.values, g.variables, sizeof g.variables); }},

    {"the chapter title is damaged",
     [](BlockIo& b) {
         b.io.Bytes(b.saved ? b.saved->chapterTitle : g_captions.chapterTitle, kSavedChapterTitleSize);
     },
     [](SavedGame& g) {
         std::memset(g_captions.chapterTitle, 0, sizeof g_captions.chapterTitle);
         std::memcpy(g_captions.chapterTitle, g.chapterTitle, kSavedChapterTitleSize);
     }},
};

bool Refuse(std::string* why, const char* what) {
    if (why) *why = what;
    return false;
}

}  // namespace

void WriteBlocks(ByteWriter& w, uint32_t counter, uint32_t tweenClock) {
    RecordSync io(w);
    BlockIo b{io};
    b.counter = counter;
    b.tweenClock = tweenClock;
    for (const SavedBlock& block : kSavedBlocks) block.sync(b);
}

bool ParseBlocks(const uint8_t* data, size_t size, SavedGame& g, std::string* why) {
    ByteReader r(data, size);
    RecordSync io(r);
    BlockIo b{io};
    b.saved = &g;
    b.data = data;
    for (const SavedBlock& block : kSavedBlocks) {
        io.Topic(block.refused);
        block.sync(b);
        if (!io.ok()) return Refuse(why, io.why() ? io.why() : block.refused);
    }
    if (r.pos() != size) return Refuse(why, "the file's blocks do not add up");
    return true;
}

void CommitRecords(SavedGame& g) {
    for (const SavedBlock& block : kSavedBlocks)
        if (block.commit) block.commit(g);
}

void FreeBlockChecks() {
    g_checkedAnimation.reset();
    g_checkedBacklog.reset();
}

}  // namespace hs
