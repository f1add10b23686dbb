#include "script/slot_save.h"

#include "host/bytes.h"
#include "host/clock.h"
#include "host/cp932.h"
#include "host/paths.h"
#include "platform/archive.h"
#include "platform/image_ops.h"
#include "platform/message_box.h"
#include "platform/movie.h"
#include "platform/screen_size.h"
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
#include "script/saved_blocks.h"
#include "script/script_file.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "script/system_file.h"
#include "state/wait_flags.h"
#include "text/captions.h"
#include "text/keyword_links.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "state/message_window.h"
#include "text/message_text_draw.h"
#include "text/message_window.h"
#include "state/novel_page.h"
#include "state/typewriter.h"
#include "resources/file_messages.h"
#include "resources/names.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace hs {

namespace {

// A little more than the largest save lets a longer file show as one.
size_t MaxSaveSize() { return kThumbnailHeaderSize + (size_t(1) << 20) + SlotBlocksSize(); }
constexpr int32_t kLoadTransitionKind = 43;
constexpr uint32_t kLoadTransitionMs = 500;
constexpr uint32_t kAnimationResumeMs = 500;
bool Refuse(std::string* why, const char* what) {
    if (why) *why = what;
    return false;
}

// The clock the tweens' elapsed times are taken against: the save/load
// screen stopped the game clock, the quick and auto saves are made in play.
uint32_t TweenClock(int32_t slot, int32_t autosave) {
    if (autosave || slot >= kFirstQuickSlot || !g_compositor.paused) return NowMs();
    return g_compositor.pauseStart;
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
    if (IsSceneMovie(g.moviePlayMode)) {
        if (!FileExists(ResolvePath("", MoviePath(g.movieName)))) return g.movieName;
    }
    return std::string();
}

// What the running game holds that the saved one replaces.
void ReleaseRunningGame() {
    if (MovieOpen(g_movie)) StopMovie(g_movie);
    if (g_movie.playMode == kMoviePictureView) FreeSlotSurface(slot::kPictureView);
    g_movie.playMode = kMovieStopped;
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
    // What the typewriter kept for the running game's message goes with it:
    // a plane clearing still pending for that message (a novel page's line
    // leaves one, the window not being drawn) would wipe the loaded line the
    // load draws into the plane.
    g_typewriter.Reset();
    g_waitFlags.clickWait = 0;
    ClearCaption(g_captions.captions[kCaptionChapter]);
    ClearCaption(g_captions.captions[kCaptionClock]);
    StopFairyEffect();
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
    if (!IsSceneMovie(mode)) return true;
    const std::string path = MoviePath(g_scriptSound.movieName);
    if (mode == kMovieBackground) {
        if (!CreateSlotSurface(slot::kBackgroundPicture, kScreenW, kScreenH)) return false;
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
    for (int c = 0; c < kSavedEffectChannels; ++c) {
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
    FinishLoadedMessageState();
    StandNovelPageWhole();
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
    ByteReader objects(saved.objectBytes, saved.objectSize);
    if (!LoadEffectAnimState(objects, now)) return failed = "effect animations", false;
    if (!LoadTickerState(objects)) return failed = "ticker", false;
    if (!LoadFogState(objects)) return failed = "fog", false;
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

// Tells the player in a message of `format` ([%s] the slot's file `file`,
// then `argument` where it has a second %s; CP932) what became of the save;
// `detail` (UTF-8) goes to the error output.
void TellPlayer(const char* format, const std::string& file, const std::string& argument,
                const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", Cp932ToUtf8(file).c_str(), detail.c_str());
    if (g_shell.quitRequested) return;
    ShowMessageBox(MainWindow(), MB_ICONHAND, kWindowTitle, format, file.c_str(), argument.c_str());
}
void TellPlayer(FileMessage message, const std::string& file, const std::string& argument,
                const std::string& detail) {
    TellPlayer(FileMessageText(message), file, argument, detail);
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

void TellPlayerSaveIsGone(int32_t slot, int32_t autosave) {
    TellPlayer(FileMessage::kSaveNotFound, SlotFileName(slot, autosave), std::string(), "not found");
}

void RemoveLeftoverSaveFiles() {
    // The names the folder's files are written under.
    std::vector<std::string> names{kSystemFileName};
    for (int32_t slot = kFirstScreenSlot; slot <= kLastQuickSlot; ++slot)
        names.push_back(Cp932ToUtf8(SlotFileName(slot, 0)));
    for (int32_t slot = kFirstAutosave; slot <= kLastAutosave; ++slot)
        names.push_back(Cp932ToUtf8(SlotFileName(slot, 1)));
    // A file is written under the name ResolvePath finds, in any letter case.
    RemoveLeftoverFiles(SaveFolderPath(), names, NameCase::kAnyAsciiCase);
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
    if (at > MaxSaveSize() || n > MaxSaveSize() - at) return false;
    // A save is some 2 MB and a query wants a few bytes of its head: the
    // picture's header, then only the bytes asked for behind the picture,
    // through one open. Nothing past the largest save is read.
    const OwnFile file(path);
    if (file.found != FileFound::kFile) return false;
    // Its first four bytes tell whether a picture stands in front, and then
    // its header where the blocks begin.
    uint8_t head[kThumbnailHeaderSize];
    size_t blocksAt = 0;
    const bool told = (file.ReadAt(0, head, 4) && FindSaveBlocks(head, 4, blocksAt)) ||
                      (file.ReadAt(0, head, sizeof head) && FindSaveBlocks(head, sizeof head, blocksAt));
    if (!told || blocksAt > MaxSaveSize() - at - n) return false;
    return file.ReadAt(blocksAt + at, out, n);
}

namespace {

// A panel's bytes of an open save; false when a read fails, or the file is
// longer than any save (it shows nothing, as a whole read of it would).
bool ReadPanelOf(const OwnFile& file, SavePanelBytes& out) {
    uint64_t size = 0;
    if (!file.Size(size) || size > MaxSaveSize()) return false;
    if (size >= sizeof out.comment && !file.ReadAt(size - sizeof out.comment, out.comment, sizeof out.comment))
        return false;
    uint8_t head[kThumbnailHeaderSize];
    if (size < sizeof head) return true;
    if (!file.ReadAt(0, head, sizeof head)) return false;
    size_t blocksAt = 0;
    if (!FindSaveBlocks(head, sizeof head, blocksAt) || blocksAt == 0 || blocksAt > size) return true;
    out.picture.resize(blocksAt);
    std::memcpy(out.picture.data(), head, sizeof head);
    return file.ReadAt(sizeof head, out.picture.data() + sizeof head, blocksAt - sizeof head);
}

}  // namespace

bool ReadSavePanel(const std::string& path, SavePanelBytes& out, FileFound* found) {
    out = SavePanelBytes{};
    const OwnFile file(path);
    if (found) *found = file.found;
    if (file.found != FileFound::kFile) return false;
    SavePanelBytes read;
    if (!ReadPanelOf(file, read)) {
        if (found) *found = FileFound::kUnreadable;
        return false;
    }
    out = std::move(read);
    return true;
}

std::vector<uint8_t> BuildSaveFile(int32_t slot, int32_t autosave, uint32_t counter) {
    std::vector<uint8_t> thumbnail = EncodeSaveThumbnail(g_saveThumbnail);
    // A save without a picture must not start with the picture's tag.
    if (thumbnail.empty() && counter == kYipfTag) ++counter;
    ByteWriter w;
    w.buffer().reserve(thumbnail.size() + SlotBlocksSize());
    w.bytes(thumbnail.data(), thumbnail.size());
    WriteBlocks(w, counter, TweenClock(slot, autosave));
    return std::move(w.buffer());
}

int SaveGame(int32_t slot, int32_t autosave) {
    WriteSystemFile();
    const std::string path = SlotSavePath(slot, autosave);
    const std::string name = SlotFileName(slot, autosave);
    if (path.empty()) {
        TellPlayer(FileMessage::kSaveNotWritten, name, std::string(), "no such slot");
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
    StandingThing there = StandingThing::kNothing;
    if (!WriteFileAtomic(path, bytes, &error, ExistingFile::kRegularOnly, &there)) {
        FolderNotAFolder folder;
        if (FindFolderNotAFolder(path, there, folder))
            TellPlayer(FileMessage::kSaveFolderNotAFolder, folder.name, folder.there, "not saved: " + error);
        else if (SomethingElseStands(there))
            TellPlayer(FileMessage::kSaveNotAFile, name, StandingThingName(there), "not saved: " + error);
        else
            TellPlayer(FileMessage::kSaveNotWritten, name, std::string(), "not saved: " + error);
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
    if (size - blocksAt != SlotBlocksSize()) return Refuse(why, "the file has the wrong length");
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
    FreeBlockChecks();
}

bool ReadSaveFile(const std::string& path, std::vector<uint8_t>& out, FileFound* found) {
    const FileFound read = ReadFileOfItsOwn(path, out, MaxSaveSize());
    if (found) *found = read;
    return read == FileFound::kFile;
}

bool ReadSaveFile(const std::string& path, const uint8_t*& data, size_t& size, FileFound* found,
                  StandingThing* there) {
    const FileFound read = ReadFileOfItsOwn(path, g_keptFile, MaxSaveSize(), nullptr, there);
    if (found) *found = read;
    data = g_keptFile.data.get();
    size = g_keptFile.size;
    return read == FileFound::kFile;
}

bool CheckSaveFile(const uint8_t* data, size_t size, std::string* why) {
    return ParseSaveFile(data, size, FreshSavedGame(), why);
}

int LoadGame(int32_t slot, int32_t autosave) {
    const std::string path = SlotSavePath(slot, autosave);
    const std::string name = SlotFileName(slot, autosave);
    const uint8_t* data = nullptr;
    size_t size = 0;
    FileFound found = FileFound::kNone;
    StandingThing there = StandingThing::kNothing;
    if (path.empty() || !ReadSaveFile(path, data, size, &found, &there)) {
        // A missing save is the caller's to word (nothing was there to refuse).
        if (found == FileFound::kNone) return 0;
        if (found == FileFound::kNotAFile)
            TellPlayer(FileMessage::kLoadNotAFile, name, StandingThingName(there),
                       "not loaded: no save file of its own stands in its place");
        else
            TellPlayer(GetResourceText(kTextFileOpen), name, std::string(), "not loaded: it cannot be read");
        return 0;
    }
    std::string why;
    SavedGame* saved = &FreshSavedGame();
    if (!ParseSaveFile(data, size, *saved, &why)) {
        TellPlayer(FileMessage::kLoadDamaged, name, std::string(), "not loaded: " + why);
        return 0;
    }
    if (!LoadScriptInto(saved->scriptName, saved->script)) {
        TellPlayer(FileMessage::kLoadNeedsFile, name, saved->scriptName, "not loaded: its script cannot be loaded");
        return 0;
    }
    if (saved->scriptOffset >= saved->script.bodySize) {
        TellPlayer(FileMessage::kLoadScriptMismatch, name, saved->scriptName,
                   "not loaded: its script position lies past the script");
        return 0;
    }
    if (!IsInstructionStart(saved->script, saved->scriptOffset)) {
        TellPlayer(FileMessage::kLoadScriptMismatch, name, saved->scriptName,
                   "not loaded: its script position lies inside an instruction");
        return 0;
    }
    // A call returns to its caller's position: that too must start an instruction.
    for (uint32_t i = 0; i < saved->callStack.depth; ++i) {
        const CallFrame& f = saved->callStack.frames[i];
        ScriptState caller;
        if (!LoadScriptInto(f.name, caller)) {
            TellPlayer(FileMessage::kLoadNeedsFile, name, f.name, "not loaded: its calling script cannot be loaded");
            return 0;
        }
        if (!IsInstructionStart(caller, f.returnOffset)) {
            TellPlayer(FileMessage::kLoadScriptMismatch, name, f.name,
                       std::string("not loaded: its return position in ") + Cp932ToUtf8(f.name) +
                           " is not the start of an instruction");
            return 0;
        }
    }
    // Everything the rebuild opens must be there before the running game goes.
    const std::string missing = MissingSavedFile(*saved);
    if (!missing.empty()) {
        TellPlayer(FileMessage::kLoadNeedsFile, name, missing, "not loaded: a file it needs cannot be found");
        return 0;
    }
    saved->script.loadCount = g_scriptState.loadCount + 1;

    // From here the saved game is the game.
    ReleaseRunningGame();
    CommitRecords(*saved);
    std::string failed;
    if (!RebuildLoadedGame(*saved, failed)) {
        TellPlayer(FileMessage::kLoadRebuildFailed, name, failed,
                   "a file it needs cannot be loaded again; back to the title");
        ReturnToTitle(1);
        return 0;
    }
    return 1;
}

}  // namespace hs
