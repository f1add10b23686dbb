// Every record a slot save holds that has a reader, read back field by field
// into a started game (record_kinds.h names the record and which one), then
// rebuilt from the names it holds as loading a game does (pictures, masks,
// animation frames, the rule image, the face, the image map, the caller's
// script) and played for a few frames with the pointer moving over the
// screen. What a reader accepts must come back unchanged through its writer
// and reader again.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/record_kinds.h"
#include "fuzz/started_game.h"
#include "host/bytes.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "script/choice_menu.h"
#include "script/image_map.h"
#include "script/script_file.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "text/choice_window.h"
#include "state/message_state.h"
#include "state/message_transitions.h"
#include "text/message_window.h"

using namespace hs;
using fuzz::RecordKind;

namespace {

// Reads a record from `bytes`; when accepted, writes it, reads the writing
// back and writes that again: both writings must be the same bytes, of the
// record's size.
template <typename T>
bool ReadBack(const std::vector<uint8_t>& bytes, T& out) {
    const size_t size = SyncedSize<T>();
    ByteReader r(bytes.data(), size);
    if (!ReadRecord(r, out)) return false;
    ByteWriter w1;
    WriteRecord(w1, out);
    auto again = std::make_unique<T>();
    ByteReader r2(w1.buffer());
    if (!ReadRecord(r2, *again)) __builtin_trap();
    ByteWriter w2;
    WriteRecord(w2, *again);
    if (w1.buffer() != w2.buffer() || w1.buffer().size() != size) __builtin_trap();
    return true;
}

void Rebuild(RecordKind kind, int which, const std::vector<uint8_t>& bytes) {
    switch (kind) {
    case RecordKind::kMessageState: {
        auto m = std::make_unique<MessageState>();
        if (!ReadBack(bytes, *m)) return;
        TakeLoadedMessage(*m);
        FinishLoadedMessageState();
        ShowMessageWindow();
        return;
    }
    case RecordKind::kLayer: {
        const int layer = which % kLayerCount;
        LayerRecord l;
        if (!ReadBack(bytes, l)) return;
        Layer(layer) = std::move(l);
        if (layer == 0) {
            // The background's picture comes back from its name, under the
            // record as saved.
            LayerRecord& bg = Layer(0);
            if (bg.name[0] && !bg.animated) {
                char name[kLayerNameBytes];
                std::memcpy(name, bg.name, sizeof name);
                LayerRecord kept = std::move(bg);
                LoadBackground(name, kept.frameMask, kept.srcRect.left, kept.srcRect.top);
                bg = std::move(kept);
            }
        } else {
            SwapLayers(layer - 1, layer - 1);
        }
        return;
    }
    case RecordKind::kSpriteOverlay: {
        const int k = which % kPictureLayerCount;
        SpriteOverlay o;
        if (!ReadBack(bytes, o)) return;
        if (o.shown) ShowSpriteOverlay(k, o.offsetX, o.offsetY, o.name);
        return;
    }
    case RecordKind::kFramePicture: {
        FramePicture f;
        if (!ReadBack(bytes, f)) return;
        if (f.shown) ShowFramePicture(f.name, f.layerIndex);
        return;
    }
    case RecordKind::kLayerDefaultTone:
        ReadBack(bytes, g_sceneLayers.defaultTone);
        for (int k = 0; k < kPictureLayerCount; ++k)
            LoadPictureLayer(k, k % 2 ? "chara_b" : "chara_a", 1, 100 * k, 200, 0);
        return;
    case RecordKind::kLayerZoomAnchors:
        ReadBack(bytes, g_sceneLayers.anchors);
        LoadBackground("sky", 1, 0, 0);
        LoadPictureLayer(0, "chara_a", 1, 60, 240, 0);
        ZoomPictureLayerNow(0, 1.5, 1.25, 30.0);
        ZoomBackgroundNow(1.5, 1.5, g_sceneLayers.anchors.backgroundZoomCentre.x,
                          g_sceneLayers.anchors.backgroundZoomCentre.y);
        return;
    case RecordKind::kLayerTween: {
        LayerTween& t = which % 2 ? g_sceneTweens.zoom : g_sceneTweens.move;
        if (!ReadBack(bytes, t)) return;
        LoadBackground("sky", 1, 0, 0);
        LoadPictureLayer(0, "chara_a", 1, 60, 240, 0);
        if (which % 2) SetLayerZoom(1, 1.5, 1.5, 1, 45.0, 800, 1, 400, 0);
        else SetLayerMove(1, 80, 0, 800, 1, 400, 0);
        return;
    }
    case RecordKind::kPictureView:
        ReadBack(bytes, g_sceneTweens.view);
        return;
    case RecordKind::kLayerAnimation: {
        const int layer = which % kLayerCount;
        auto a = std::make_unique<LayerAnimation>();
        if (!ReadBack(bytes, *a)) return;
        Animation(layer) = *a;
        LayerRecord& l = Layer(layer);
        l.animated = 1;
        l.visible = 1;
        if (layer == 0) {
            LoadLayerAnimationFrames(0);
            l.srcRect = Rect{a->originX, a->originY, a->originX + 800, a->originY + 600};
            l.dstRect = Rect{0, 0, 800, 600};
        } else {
            l.dstRect = Rect{a->originX, a->originY, a->originX + 100, a->originY + 100};
            SwapLayers(layer - 1, layer - 1);
        }
        return;
    }
    case RecordKind::kTransitionLiveLayers:
        ReadBack(bytes, g_transitionState.liveLayers);
        LoadPictureLayer(3, "lamp", 1, 300, 300, 0);
        StartTransition(1, 300);
        return;
    case RecordKind::kRuleImage:
        if (!ReadBack(bytes, g_transitionState.ruleImage)) return;
        if (ReloadRuleImage()) StartTransition(27, 300);
        return;
    case RecordKind::kSoundEffectChannel: {
        const int c = which % kEffectChannelCount;
        ReadBack(bytes, g_soundChannels.effects[c]);
        return;
    }
    case RecordKind::kMusic:
        ReadBack(bytes, g_scriptSound.music);
        return;
    case RecordKind::kCallStack:
        if (!ReadBack(bytes, g_callStack)) return;
        ReturnFromScript();
        return;
    case RecordKind::kFacePicture: {
        FacePicture f;
        if (!ReadBack(bytes, f)) return;
        if (f.loaded) LoadFaceImage(f.name);
        return;
    }
    case RecordKind::kImageMap:
        if (!ReadBack(bytes, g_imageMap)) return;
        ReloadImageMap();
        return;
    case RecordKind::kChoiceMenu: {
        auto menu = std::make_unique<ChoiceMenuState>();
        if (!ReadBack(bytes, *menu)) return;
        g_choiceMenu = *menu;
        if (g_choiceMenu.open) StartChoiceFadeIn();
        return;
    }
    case RecordKind::kCount:
        return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || data[0] >= uint8_t(RecordKind::kCount)) return 0;
    fuzz::StartGame();
    // As many bytes as the largest record (a layer animation) holds.
    std::vector<uint8_t> bytes(SyncedSize<LayerAnimation>(), 0);
    std::memcpy(bytes.data(), data + 2, std::min(size - 2, bytes.size()));
    Rebuild(RecordKind(data[0]), data[1], bytes);
    for (int f = 0; f < 8; ++f) {
        fuzz::MouseTo(100 * f, 75 * f);
        fuzz::RunFrames(1, 45);
    }
    return 0;
}
