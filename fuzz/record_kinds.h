// The inputs of saved_records_fuzz, as seed_writer writes them: a byte naming
// the record, a byte naming which of its kind (a layer, an overlay, a
// channel), then the record's bytes as a slot save holds them (the part past
// the input's end reads as zeros).
#pragma once

#include <cstdint>

namespace hs::fuzz {

enum class RecordKind : uint8_t {
    kMessageState,
    kLayer,           // which: layer 0..6
    kSpriteOverlay,   // which: picture layer 0..5
    kFramePicture,
    kLayerDefaultTone,
    kLayerZoomAnchors,
    kLayerTween,      // which: 0 move, 1 zoom
    kPictureView,
    kLayerAnimation,  // which: layer 0..6
    kTransitionLiveLayers,
    kRuleImage,
    kSoundEffectChannel,  // which: channel 0..4
    kMusic,
    kCallStack,
    kFacePicture,
    kImageMap,
    kChoiceMenu,
    kCount
};

}  // namespace hs::fuzz
