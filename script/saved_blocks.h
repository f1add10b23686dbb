// The blocks of a slot save, one table in the file's order: each names the
// record it holds (its fields are the record's own Sync), what the player is
// told when it does not read, and how the saved record becomes the running
// game's. Writing, checking and committing walk the table, and so does the
// measuring that places the blocks (BlockOffset).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/bytes.h"
#include "state/captions.h"
#include "state/choice_menu.h"
#include "state/effect_anim_record.h"
#include "state/fog_state.h"
#include "state/frame_overlay_records.h"
#include "state/image_map.h"
#include "state/layer_animations.h"
#include "state/message_state.h"
#include "state/message_window.h"
#include "state/novel_page.h"
#include "state/save_requests.h"
#include "state/scene_layers.h"
#include "state/scene_tweens.h"
#include "state/screen_effect_records.h"
#include "state/script_sound.h"
#include "state/script_state.h"
#include "state/script_variables.h"
#include "state/sound_channels.h"
#include "state/transition_state.h"
#include "state/weather_state.h"

namespace hs {

// The blocks of a save, in the file's order. Where each starts is measured
// once over the records' own fields (BlockOffset), from the first block:
// right after the thumbnail, or at the file's start without one.
enum SaveBlock : int {
    kBlockSaveCounter,
    kBlockScriptName,
    kBlockScriptOffset,
    kBlockCallStack,
    kBlockWindowNovelMode,
    kBlockMessageState,
    kBlockChoiceMenu,
    kBlockMusic,
    kBlockLayerTones,
    kBlockLayers,          // each layer's record, then its animation
    kBlockPictureView,
    kBlockSoundEffects,
    kBlockRuleImage,
    kBlockWeather,
    kBlockTransitionLayers,
    kBlockBacklog,
    kBlockImageMap,
    kBlockOverlayPicture,
    kBlockFacePicture,
    kBlockScreenEffect,
    kBlockFlash,           // the zoom anchors' mode, the flash, the anchors' centres
    kBlockNovelPage,
    kBlockMovie,
    kBlockFramePicture,
    kBlockPlayTime,
    kBlockCrosshairs,
    kBlockTweens,
    kBlockSpriteOverlays,
    kBlockObjects,         // effect animations, ticker, fog
    kBlockSaveLock,
    kBlockVariables,
    kBlockChapterTitle,    // kSavedChapterTitleSize: the last bytes of the file
    kSaveBlockCount
};
// Where the block starts, from the first block.
size_t BlockOffset(SaveBlock block);
// The whole block part, with the three object blocks.
size_t SlotBlocksSize();

inline constexpr int kSavedEffectChannels = 5;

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
    SoundEffectChannel effects[kSavedEffectChannels];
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
    char movieName[kMovieNameBytes] = {};  // ends inside its field
    FramePicture framePicture;
    uint32_t playTime = 0;
    Crosshairs crosshairs;
    LayerTween moveTween;  // `start` holds the time the tween had run
    LayerTween zoomTween;
    SpriteOverlay overlays[kPictureLayerCount];
    // The effect animations, the ticker and the fog are taken by their
    // players' own loaders, which act on the running game: their bytes wait
    // in the file's, checked, until the saved game becomes the game.
    const uint8_t* objectBytes = nullptr;
    size_t objectSize = 0;
    SaveRequests saveRequests;
    int16_t variables[kGameVariableCount] = {};
    char chapterTitle[kChapterTitleSize] = {};
    ScriptState script;    // the saved script, loaded
};

// The running game's blocks, with the save's counter; the tweens' times are
// taken against `tweenClock`.
void WriteBlocks(ByteWriter& w, uint32_t counter, uint32_t tweenClock);
// Reads and checks every block of the file's block part (of the size the
// blocks make) into `g`; nothing of the running game is touched. False with
// `why` for the first block that does not read.
bool ParseBlocks(const uint8_t* data, size_t size, SavedGame& g, std::string* why);
// The saved records become the running game's (the script too, loaded into
// `g.script` beforehand).
void CommitRecords(SavedGame& g);
// The memory the checks keep from one load to the next goes.
void FreeBlockChecks();

}  // namespace hs
