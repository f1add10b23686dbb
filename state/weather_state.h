// The weather's record: the kind that falls, its intensity, the clip mask
// that keeps it out of parts of the background and the particles of its
// three depth layers, with its reader and writer for slot saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/record_sync.h"

namespace hs {

inline constexpr int32_t kWeatherKindCount = 16;        // kinds 1..16; 0 none
inline constexpr int kWeatherDepthCount = 3;
inline constexpr int kWeatherParticlesPerDepth = 70;
inline constexpr int kWeatherClipNameBytes = 16;
inline constexpr int32_t kWeatherScreenClipStride = 100;  // 800 bits a row
inline constexpr int kPetalShapeCount = 6;
inline constexpr int32_t kPetalFrameCounts[kPetalShapeCount] = {15, 10, 10, 10, 8, 6};
inline constexpr int32_t kGlareLifeSteps = 512;
inline constexpr int32_t kPetalFrameTravel = 20;  // fallen this far, a petal turns to its next frame

struct WeatherParticle {
    int32_t shape = 0;         // petals: shape 0..5; kind 11: its row of the snow sheet; kind 10: its direction
    int32_t frame = 0;         // petals: the shape's animation frame
    int32_t active = 0;
    int32_t swayPhase = 0;     // 0..239 at spawn
    int32_t speedVariant = 0;  // added to the depth's speed; kind 9: the glare's age in steps
    int32_t travel = 0;        // petals: distance fallen since the last frame change
    int32_t x = 0;             // screen x before sway
    int32_t y = 0;             // screen y (kind 6: half pixels)
    int32_t startX = 0;        // kind 10: where the light's glide began
    int32_t startY = 0;
    int32_t unused = 0;
};

struct WeatherState {
    int32_t enabled = 0;
    int32_t kind = 0;                 // 1..16
    int32_t intensityRow = 0;         // 0 or 1: the row of the spawn intervals
    int32_t burst = 0;                // particles started per spawn by the rain kinds
    uint32_t lastSpawn[kWeatherDepthCount] = {};  // kinds 9 and 10: entry 0 is a millisecond sum
    int32_t clipWidth = 0;            // the clip mask, in background-picture pixels
    int32_t clipHeight = 0;
    int32_t clipStride = 0;           // (clipWidth + 7) >> 3
    // Rows of bits, most significant bit leftmost; a set bit keeps weather out.
    std::unique_ptr<uint8_t[]> clipBits;
    // The clip seen through the zoomed background: 800 x 600 bits.
    std::unique_ptr<uint8_t[]> screenClipBits;
    char clipName[kWeatherClipNameBytes] = {};
    WeatherParticle particles[kWeatherDepthCount][kWeatherParticlesPerDepth];

    // Weather off, no particles, no clip.
    void Reset() { *this = WeatherState{}; }
};

// Field by field, little endian; the clip's buffers are written as 0.
// Reading holds every value to what the weather can draw with: a kind outside
// 1..16 turns the weather off, the intensity row is 0 or 1, the burst at most a
// layer's particles, petal shapes and frames index their tables, sway phases,
// ages and travel stay in their spans and positions within a screen's reach.
// The clip's buffers are freed and its size cleared: only its name is kept,
// for ReloadWeatherClip.
void Sync(RecordSync& io, WeatherState& weather);

extern WeatherState g_weather;

}  // namespace hs
