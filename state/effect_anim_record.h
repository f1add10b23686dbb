// The effect-animation player's records: the ".mat" header that defines one
// animation, the sixteen instances that play them, and their block of the slot
// save (each resource's name, then every instance), read back held to what a
// record can hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/record_sync.h"
#include "platform/surface_slots.h"
#include <memory>
#include "platform/slot_loaders.h"
#include "platform/yip.h"

namespace hs {

inline constexpr int32_t kMatFrameCapacity = 100;   // frames a ".mat" describes at most
inline constexpr size_t kMatFileSize = 820;          // 205 little-endian 32-bit words
inline constexpr int kEffectAnimResourceCount = 3;
inline constexpr int kEffectAnimInstanceCount = 16;
inline constexpr int32_t kEffectAnimMaxImages = 30;  // images of one resource, one surface slot each
inline constexpr size_t kEffectAnimNameField = 13;   // a resource's name in the save, NUL included

// Blend modes the data uses (the blend flags of BlendSurfaces).
inline constexpr int32_t kMatBlendLinear = 0;
inline constexpr int32_t kMatBlendMasked = 2;
inline constexpr int32_t kMatBlendAdditive = 4;
inline constexpr int32_t kMatEndFadeOut = 1;
inline constexpr int32_t kMatEndHold = 2;

struct MatHeader {
    int32_t loops = 0;       // 0 or 1 once, n > 1 n times, negative for ever
    int32_t blendMode = 0;   // kMatBlend...
    int32_t frameCount = 0;  // 1..100
    int32_t fadeIn = 0;      // 1: the first frame fades in over its duration
    int32_t endMode = 0;     // 1: the last frame fades out; 2: it stays after the last cycle
    int32_t frameImage[kMatFrameCapacity] = {};  // image k is frame k + 1 of "<name>.yip"
    uint32_t frameMs[kMatFrameCapacity] = {};
};

// The header from a file's bytes: at least 820 of them (more are not read),
// a frame count of 1..100, no frame naming a negative image, and frame times
// that add up within the 31 bits the player's clock compares. False for
// anything else (the file is refused whole).
bool ParseMatHeader(const uint8_t* data, size_t size, MatHeader& out);
// The 820 bytes of a header (the writer of hstool and the tests).
void WriteMatHeader(ByteWriter& out, const MatHeader& header);
// True when every frame of the header names one of `imageCount` images.
bool MatFramesFit(const MatHeader& header, int32_t imageCount);
// The sum of the frame times of the header's frames.
uint32_t MatTotalMs(const MatHeader& header);

struct EffectAnimInstance {
    int32_t resource = 0;      // resource slot 0..2
    int32_t frame = 0;         // current animation frame
    int32_t loopsLeft = 0;     // counted down at the end of each cycle
    int32_t finished = 0;      // just ended: its last rectangle is reported once
    int32_t active = 0;
    int32_t holding = 0;       // frozen on `frame` (hold of the last frame, or a fade-out)
    int32_t delayPending = 0;
    uint32_t totalMs = 0;      // the cycle's length
    uint32_t delayMs = 0;
    int32_t x = 0;             // the animation's origin on the screen
    int32_t y = 0;
    uint32_t startTime = 0;    // the clock at the start of the cycle (or of the fade-out)
    uint32_t elapsed = 0;      // time into the cycle at the last draw
    double alpha = 0.0;        // 0.0..1.0
    int32_t fadingOut = 0;
    uint32_t fadeOutMs = 0;
};

// What the player keeps besides its loaded resources.
struct EffectAnimPlayerState {
    int32_t paused = 0;                            // the game clock stands still
    Rect dirty[kEffectAnimInstanceCount];          // the last rectangle each instance drew
    EffectAnimInstance instances[kEffectAnimInstanceCount];
    void Reset() { *this = EffectAnimPlayerState{}; }
};

// One resource's entry of the block: present (1/0) and its name. Read back,
// the name is cut at its field's last byte, and the entry is present for any
// nonzero word with a name.
struct EffectAnimResourceEntry {
    int32_t present = 0;
    char name[kEffectAnimNameField] = {};
};
void Sync(RecordSync& io, EffectAnimResourceEntry& entry);
// An instance as a save holds it: `finished` clear, flags 0/1, a resource
// outside 0..2 or a frame outside 0..99 leaves it inactive, the alpha held to
// 0..1 (0 for what is not a number). The start time is for the caller to set.
void Sync(RecordSync& io, EffectAnimInstance& instance);

// The player's block of a slot save: each resource's entry, then every
// instance.
struct EffectAnimBlock {
    EffectAnimResourceEntry entries[kEffectAnimResourceCount];
    EffectAnimInstance instances[kEffectAnimInstanceCount];
};
void Sync(RecordSync& io, EffectAnimBlock& block);

// Resource s keeps its images in the slots from 1139 + 30 s on.
inline constexpr int32_t kEffectAnimFirstSlot = 1139;
inline constexpr size_t kEffectAnimNameCapacity = 16;  // the name kept with a resource, NUL included

struct EffectAnimResource {
    int32_t firstSlot = 0;
    int32_t error = 0;  // 0, or -1: nothing of it is drawn
    MatHeader header;
    int32_t imageCount = 0;
    YipFrame frames[kEffectAnimMaxImages];
    MaskPlane masks[kEffectAnimMaxImages];  // with blend mode 2 only
    char name[kEffectAnimNameCapacity] = {};
};

struct EffectAnimPlayer {
    EffectAnimPlayerState state;
    std::unique_ptr<EffectAnimResource> resources[kEffectAnimResourceCount];
};

// Made at game start-up and freed at shutdown; null outside that span, when
// every function below does nothing.
extern EffectAnimPlayer* g_effectAnimPlayer;

}  // namespace hs
