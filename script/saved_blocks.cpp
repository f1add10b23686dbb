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
#include <vector>

namespace hs {

namespace {

static_assert(kEffectChannelCount == kSavedEffectChannels);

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
// running game (writing) or the saved game (reading). Measuring goes the
// writing way with nothing written: every field has its width whatever it
// holds.
struct BlockIo {
    RecordSync& io;
    SavedGame* saved = nullptr;    // reading: what the file holds
    const uint8_t* data = nullptr;  // reading: the blocks' bytes
    uint32_t counter = 0;          // writing: the save's counter
    uint32_t tweenClock = 0;       // writing: what the tweens' times are taken against

    bool reading() const { return saved != nullptr; }
    bool writing() const { return io.writer() != nullptr; }
    // The record a block holds: the saved game's when reading, else the
    // running game's.
    template <class T>
    T& Record(T SavedGame::*member, T& live) {
        return saved ? saved->*member : live;
    }
};

struct SavedBlock {
    SaveBlock block;
    // What the player is told when the block does not read, but for checks
    // that say more.
    const char* refused;
    void (*sync)(BlockIo& b);
    // The saved record becomes the running game's (null: nothing to take,
    // or taken by the load's rebuild).
    void (*commit)(SavedGame& g);
};

// ---- The blocks, in the file's order ---------------------------------------------

constexpr SavedBlock kSavedBlocks[] = {
    {kBlockSaveCounter, "the file's blocks do not add up",
     [](BlockIo& b) { b.io.Field(b.saved ? b.saved->counter : b.counter); }, nullptr},

    {kBlockScriptName, "the script name is not a file name",
     [](BlockIo& b) {
         char* name = b.saved ? b.saved->scriptName : g_scriptState.name;
         b.io.Bytes(name, kSavedScriptNameSize);
         if (!b.reading()) return;
         b.io.Check(strnlen(name, kSavedScriptNameSize) < kSavedScriptNameSize, "the script name has no end") &&
             b.io.Check(name[0] && NameOk(name, kScriptExtension));
     },
     [](SavedGame& g) { g_scriptState = std::move(g.script); }},

    {kBlockScriptOffset, "the script position is damaged",
     [](BlockIo& b) { b.io.Field(b.Record(&SavedGame::scriptOffset, g_scriptState.pc)); },
     [](SavedGame& g) { g_scriptState.pc = g.scriptOffset; }},

    {kBlockCallStack, "the call stack is damaged",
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

    {kBlockWindowNovelMode, "the window's novel mode is damaged",
     [](BlockIo& b) {
         int32_t& mode = b.Record(&SavedGame::windowNovelMode, g_messageWindow.windowNovelMode);
         b.io.Field(mode);
         if (b.reading()) mode = mode != 0;
     },
     [](SavedGame& g) { g_messageWindow.windowNovelMode = g.windowNovelMode; }},

    // The message on screen is only read here: a load takes the saved one
    // through its transition at the commit.
    {kBlockMessageState, "the message is damaged",
     [](BlockIo& b) {
         if (b.reading())
             Sync(b.io, b.saved->message);
         else
             SyncOut(b.io, g_messageState);
     },
     [](SavedGame& g) { TakeLoadedMessage(g.message); }},

    {kBlockChoiceMenu, "the choice menu is damaged",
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

    {kBlockMusic, "the music record is damaged",
     [](BlockIo& b) {
         MusicRecord& music = b.Record(&SavedGame::music, g_scriptSound.music);
         Sync(b.io, music);
         b.io.Check(music.balance >= 0 && music.balance <= 10, "the music balance is out of range") &&
             b.io.Check(NameOk(music.name, ""), "the music name is not a file name");
     },
     [](SavedGame& g) { g_scriptSound.music = g.music; }},

    {kBlockLayerTones, "the layer tones are damaged",
     [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::defaultTone, g_sceneLayers.defaultTone)); },
     [](SavedGame& g) { g_sceneLayers.defaultTone = g.defaultTone; }},

    // Each layer's record, then its animation.
    {kBlockLayers, "a layer record is damaged",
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
             ByteReader bytes(g.animationBytes[layer], SyncedSize<LayerAnimation>());
             RecordSync animation(bytes);
             Sync(animation, Animation(layer));
         }
     }},

    {kBlockPictureView, "the picture view is damaged",
     [](BlockIo& b) {
         PictureView& view = b.Record(&SavedGame::pictureView, g_sceneTweens.view);
         Sync(b.io, view);
         b.io.Check(NameOk(view.name, ".yip"));
     },
     [](SavedGame& g) { g_sceneTweens.view = std::move(g.pictureView); }},

    {kBlockSoundEffects, "a sound-effect record is damaged",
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

    {kBlockRuleImage, "the rule image is damaged",
     [](BlockIo& b) {
         RuleImage& rule = b.Record(&SavedGame::ruleImage, g_transitionState.ruleImage);
         Sync(b.io, rule);
         b.io.Check(NameOk(rule.name, ".msk"));
     },
     [](SavedGame& g) { g_transitionState.ruleImage = g.ruleImage; }},

    {kBlockWeather, "the weather is damaged",
     [](BlockIo& b) {
         WeatherState& weather = b.Record(&SavedGame::weather, g_weather);
         Sync(b.io, weather);
         b.io.Check(FieldNameOk(weather.clipName, ".fil"));
     },
     [](SavedGame& g) { g_weather = std::move(g.weather); }},

    {kBlockTransitionLayers, "the transition layers are damaged",
     [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::liveLayers, g_transitionState.liveLayers)); },
     [](SavedGame& g) { g_transitionState.liveLayers = g.liveLayers; }},

    {kBlockBacklog, "the backlog is damaged",
     [](BlockIo& b) {
         if (!b.reading()) return Sync(b.io, g_backlog);
         b.saved->backlogBytes = b.data + b.io.offset();
         Sync(b.io, Checked(g_checkedBacklog));
     },
     [](SavedGame& g) {
         ByteReader bytes(g.backlogBytes, SyncedSize<BacklogRing>());
         RecordSync backlog(bytes);
         Sync(backlog, g_backlog);
         // The ring's first word is the backlog screen's flag. No save is made
         // under that screen, and a file saying it is up would raise a screen
         // with nothing of it loaded over the game.
         g_backlog.screenOpen = 0;
     }},

    {kBlockImageMap, "the image map is damaged",
     [](BlockIo& b) {
         ImageMapState& map = b.Record(&SavedGame::imageMap, g_imageMap);
         Sync(b.io, map);
         b.io.Check(NameOk(map.tblName, ""));
     },
     [](SavedGame& g) { g_imageMap = std::move(g.imageMap); }},

    {kBlockOverlayPicture, "the overlay picture is damaged",
     [](BlockIo& b) {
         OverlayPicture& overlay = b.Record(&SavedGame::overlayPicture, g_screenEffects.overlay);
         Sync(b.io, overlay);
         b.io.Check(FieldNameOk(overlay.name, ".yip"));
     },
     [](SavedGame& g) { g_screenEffects.overlay = std::move(g.overlayPicture); }},

    {kBlockFacePicture, "the face picture is damaged",
     [](BlockIo& b) {
         FacePicture& face = b.Record(&SavedGame::face, g_messageWindow.face);
         Sync(b.io, face);
         b.io.Check(NameOk(face.name, ".yip"));
     },
     [](SavedGame& g) { g_messageWindow.face = g.face; }},

    {kBlockScreenEffect, "the screen effect is damaged",
     [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::screenEffect, g_screenEffects.effect)); },
     [](SavedGame& g) { g_screenEffects.effect = g.screenEffect; }},

    // The zoom anchors stand in two places: the mode, then after the flash
    // the three centres.
    {kBlockFlash, "the screen flash is damaged",
     [](BlockIo& b) {
         LayerZoomAnchors& anchors = b.Record(&SavedGame::anchors, g_sceneLayers.anchors);
         ScreenFlash& flash = b.Record(&SavedGame::flash, g_screenEffects.flash);
         // The anchors' bytes, split by the flash after their first field.
         ByteWriter a;
         if (b.reading()) a.zeros(SyncedSize<LayerZoomAnchors>()); else WriteRecord(a, anchors);
         std::vector<uint8_t>& bytes = a.buffer();
         const size_t mode = sizeof anchors.layerZoomAnchorMode;
         b.io.Bytes(bytes.data(), mode);
         Sync(b.io, flash);
         b.io.Bytes(bytes.data() + mode, bytes.size() - mode);
         if (!b.reading()) return;
         ByteReader in(bytes);
         b.io.Check(ReadRecord(in, anchors), "the zoom centres are damaged");
     },
     [](SavedGame& g) {
         g_screenEffects.flash = g.flash;
         g_sceneLayers.anchors = g.anchors;
     }},

    {kBlockNovelPage, "the novel page is damaged",
     [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::novelPage, g_novelPage)); },
     [](SavedGame& g) { g_novelPage = g.novelPage; }},

    // The movie that plays behind the scene or in the picture view, and how
    // far it had played (in tenths of microseconds).
    {kBlockMovie, "the movie record is damaged",
     [](BlockIo& b) {
         if (!b.reading()) {
             // Only a file asks the movie how far it has played.
             const bool kept = b.writing() && IsSceneMovie(g_movie.playMode) && MovieOpen(g_movie);
             const uint64_t time = kept ? uint64_t(MovieClockUs(g_movie) * 10) : 0;
             uint32_t lo = uint32_t(time), hi = uint32_t(time >> 32);
             b.io.Field(g_movie.playMode);
             b.io.Field(lo);
             b.io.Field(hi);
             b.io.Name(g_scriptSound.movieName);
             return;
         }
         SavedGame& g = *b.saved;
         uint32_t lo = 0, hi = 0;
         b.io.Field(g.moviePlayMode);
         b.io.Field(lo);
         b.io.Field(hi);
         g.movieTime = int64_t(uint64_t(lo) | uint64_t(hi) << 32);
         // The name is looked for and played as it stands: one that fills
         // its field without its end was not written by a game. It is taken
         // as the play takes it, folder and all.
         b.io.Bytes(g.movieName);
         b.io.Check(g.moviePlayMode >= 0 && g.moviePlayMode <= kMoviePictureView, "the movie mode is out of range") &&
             b.io.Check(strnlen(g.movieName, sizeof g.movieName) < sizeof g.movieName, "the movie name has no end") &&
             b.io.Check(!g.movieName[0] || IsSafeDataPath(g.movieName), "the movie name is not a file name") &&
             b.io.Check(!IsSceneMovie(g.moviePlayMode) || (g.movieName[0] && g.movieTime >= 0));
     },
     [](SavedGame& g) {
         static_assert(sizeof g.movieName == sizeof g_scriptSound.movieName);
         std::memcpy(g_scriptSound.movieName, g.movieName, sizeof g_scriptSound.movieName);
     }},

    {kBlockFramePicture, "the frame picture is damaged",
     [](BlockIo& b) {
         FramePicture& frame = b.Record(&SavedGame::framePicture, g_sceneLayers.framePicture);
         Sync(b.io, frame);
         b.io.Check(NameOk(frame.name, ".yip"));
     },
     [](SavedGame& g) { g_sceneLayers.framePicture = std::move(g.framePicture); }},

    {kBlockPlayTime, "the play time is damaged",
     [](BlockIo& b) { b.io.Field(b.Record(&SavedGame::playTime, g_frameTick.PlayTimeGame)); },
     [](SavedGame& g) { g_frameTick.PlayTimeGame = g.playTime; }},

    {kBlockCrosshairs, "the crosshairs are damaged",
     [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::crosshairs, g_frameOverlays.crosshairs)); },
     [](SavedGame& g) { g_frameOverlays.crosshairs = g.crosshairs; }},

    // The tweens hold the time they had run, not when they began.
    {kBlockTweens, "a tween is damaged",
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

    {kBlockSpriteOverlays, "a sprite overlay is damaged",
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
    // and read by their loaders once the saved game is the game. Here each is
    // read first through its record's own fields, as its loader will read
    // it, so that a block the loader would refuse is refused while the
    // running game stands; what they hold is brought into range by those
    // fields and their loaders (the ticker's place, cells, speed and window
    // by LoadTickerState).
    {kBlockObjects, "an effect record is damaged",
     [](BlockIo& b) {
         if (!b.reading()) {
             ByteWriter objects;
             SaveEffectAnimState(objects);
             SaveTickerState(objects);
             // Without its object the fog writes nothing; its place stays, as fog off.
             const size_t fogAt = objects.size();
             SaveFogState(objects);
             if (objects.size() == fogAt) WriteRecord(objects, FogSettings{});
             b.io.Bytes(objects.buffer().data(), objects.size());
             return;
         }
         const size_t at = b.io.offset();
         EffectAnimBlock effects;
         Sync(b.io, effects);
         for (const EffectAnimResourceEntry& entry : effects.entries)
             b.io.Check(!entry.present || NameOk(entry.name, ".mat"));
         Ticker ticker;
         Sync(b.io, ticker);
         FogSettings fog;
         Sync(b.io, fog);
         b.saved->objectBytes = b.data + at;
         b.saved->objectSize = b.io.offset() - at;
     },
     nullptr},

    {kBlockSaveLock, "the save lock is damaged",
     [](BlockIo& b) { Sync(b.io, b.Record(&SavedGame::saveRequests, g_saveRequests)); },
     [](SavedGame& g) { g_saveRequests.saveLock = g.saveRequests.saveLock; }},

    // The per-game variables; the system-wide ones are the system file's.
    {kBlockVariables, "the variables are damaged",
     [](BlockIo& b) { b.io.Words(b.saved ? b.saved->variables : g_scriptVariables.values, kGameVariableCount); },
     [](SavedGame& g) { std::memcpy(g_scriptVariables.values, g.variables, sizeof g.variables); }},

    {kBlockChapterTitle, "the chapter title is damaged",
     [](BlockIo& b) {
         b.io.Bytes(b.saved ? b.saved->chapterTitle : g_captions.chapterTitle, kSavedChapterTitleSize);
     },
     [](SavedGame& g) {
         std::memset(g_captions.chapterTitle, 0, sizeof g_captions.chapterTitle);
         std::memcpy(g_captions.chapterTitle, g.chapterTitle, kSavedChapterTitleSize);
     }},
};

// The table names every block, in the file's order.
constexpr bool InFileOrder() {
    int next = 0;
    for (const SavedBlock& block : kSavedBlocks)
        if (block.block != next++) return false;
    return next == kSaveBlockCount;
}
static_assert(InFileOrder());

bool Refuse(std::string* why, const char* what) {
    if (why) *why = what;
    return false;
}

// Where each block starts, and where the last ends: one walk over the
// table that writes nothing.
struct BlockLayout {
    size_t at[kSaveBlockCount + 1] = {};
};

const BlockLayout& Layout() {
    static const BlockLayout layout = [] {
        BlockLayout l;
        RecordSync io;
        BlockIo b{io};
        for (const SavedBlock& block : kSavedBlocks) {
            l.at[block.block] = io.offset();
            block.sync(b);
        }
        l.at[kSaveBlockCount] = io.offset();
        return l;
    }();
    return layout;
}

}  // namespace

size_t BlockOffset(SaveBlock block) { return Layout().at[block]; }

size_t SlotBlocksSize() { return Layout().at[kSaveBlockCount]; }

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
