// Our reverb for the I3DL2 presets. It follows the preset's levels, delays,
// decay times and damping with a small Schroeder network; it is an
// approximation of an I3DL2 renderer, not a copy of one.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/audio.h"

namespace hs::audio {

namespace {

// The I3DL2 environment presets in the order of the engine's preset numbers:
// 0 default, 1 generic, 2 padded cell ... 29 plate.
const I3dl2Params kPresets[kReverbPresetCount] = {
    {-1000, -100, 0.0f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 5000.0f},    // default
    {-1000, -100, 0.0f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 5000.0f},    // generic
    {-1000, -6000, 0.0f, 0.17f, 0.10f, -1204, 0.001f, 207, 0.002f, 100.0f, 100.0f, 5000.0f},   // padded cell
    {-1000, -454, 0.0f, 0.40f, 0.83f, -1646, 0.002f, 53, 0.003f, 100.0f, 100.0f, 5000.0f},     // room
    {-1000, -1200, 0.0f, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100.0f, 60.0f, 5000.0f},    // bathroom
    {-1000, -6000, 0.0f, 0.50f, 0.10f, -1376, 0.003f, -1104, 0.004f, 100.0f, 100.0f, 5000.0f}, // living room
    {-1000, -300, 0.0f, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100.0f, 100.0f, 5000.0f},      // stone room
    {-1000, -476, 0.0f, 4.32f, 0.59f, -789, 0.020f, -289, 0.030f, 100.0f, 100.0f, 5000.0f},    // auditorium
    {-1000, -500, 0.0f, 3.92f, 0.70f, -1230, 0.020f, -2, 0.029f, 100.0f, 100.0f, 5000.0f},     // concert hall
    {-1000, 0, 0.0f, 2.91f, 1.30f, -602, 0.015f, -302, 0.022f, 100.0f, 100.0f, 5000.0f},       // cave
    {-1000, -698, 0.0f, 7.24f, 0.33f, -1166, 0.020f, 16, 0.030f, 100.0f, 100.0f, 5000.0f},     // arena
    {-1000, -1000, 0.0f, 10.05f, 0.23f, -602, 0.020f, 198, 0.030f, 100.0f, 100.0f, 5000.0f},   // hangar
    {-1000, -4000, 0.0f, 0.30f, 0.10f, -1831, 0.002f, -1630, 0.030f, 100.0f, 100.0f, 5000.0f}, // carpeted hallway
    {-1000, -300, 0.0f, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100.0f, 100.0f, 5000.0f},    // hallway
    {-1000, -237, 0.0f, 2.70f, 0.79f, -1214, 0.013f, 395, 0.020f, 100.0f, 100.0f, 5000.0f},    // stone corridor
    {-1000, -270, 0.0f, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100.0f, 100.0f, 5000.0f},     // alley
    {-1000, -3300, 0.0f, 1.49f, 0.54f, -2560, 0.162f, -613, 0.088f, 79.0f, 100.0f, 5000.0f},   // forest
    {-1000, -800, 0.0f, 1.49f, 0.67f, -2273, 0.007f, -2217, 0.011f, 50.0f, 100.0f, 5000.0f},   // city
    {-1000, -2500, 0.0f, 1.49f, 0.21f, -2780, 0.300f, -2014, 0.100f, 27.0f, 100.0f, 5000.0f},  // mountains
    {-1000, -1000, 0.0f, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100.0f, 100.0f, 5000.0f},  // quarry
    {-1000, -2000, 0.0f, 1.49f, 0.50f, -2466, 0.179f, -2514, 0.100f, 21.0f, 100.0f, 5000.0f},  // plain
    {-1000, 0, 0.0f, 1.65f, 1.50f, -1363, 0.008f, -1153, 0.012f, 100.0f, 100.0f, 5000.0f},     // parking lot
    {-1000, -1000, 0.0f, 2.81f, 0.14f, 429, 0.014f, 648, 0.021f, 80.0f, 60.0f, 5000.0f},       // sewer pipe
    {-1000, -4000, 0.0f, 1.49f, 0.10f, -449, 0.007f, 1700, 0.011f, 100.0f, 100.0f, 5000.0f},   // underwater
    {-1000, -600, 0.0f, 1.10f, 0.83f, -400, 0.005f, 500, 0.010f, 100.0f, 100.0f, 5000.0f},     // small room
    {-1000, -600, 0.0f, 1.30f, 0.83f, -1000, 0.010f, -200, 0.020f, 100.0f, 100.0f, 5000.0f},   // medium room
    {-1000, -600, 0.0f, 1.50f, 0.83f, -1600, 0.020f, -1000, 0.040f, 100.0f, 100.0f, 5000.0f},  // large room
    {-1000, -600, 0.0f, 1.80f, 0.70f, -1300, 0.015f, -800, 0.030f, 100.0f, 100.0f, 5000.0f},   // medium hall
    {-1000, -600, 0.0f, 1.80f, 0.70f, -2000, 0.030f, -1400, 0.060f, 100.0f, 100.0f, 5000.0f},  // large hall
    {-1000, -200, 0.0f, 1.30f, 0.90f, 0, 0.002f, 0, 0.010f, 100.0f, 75.0f, 5000.0f},           // plate
};

constexpr double kPi = 3.14159265358979323846;

// One-pole low-pass coefficient whose gain at `hz` is `ratio` (0 < ratio <= 1).
float LowPassFor(float ratio, float hz) {
    if (ratio >= 0.9999f) return 0.0f;
    ratio = std::max(ratio, 0.0001f);
    const double c = std::cos(2.0 * kPi * std::min<double>(hz, kOutputRate * 0.49) / kOutputRate);
    const double r2 = double(ratio) * ratio;
    const double a2 = 1.0 - r2;
    const double b = 1.0 - r2 * c;
    const double disc = std::max(0.0, b * b - a2 * a2);
    return float(std::clamp((b - std::sqrt(disc)) / a2, 0.0, 0.99));
}

struct Delay {
    std::vector<float> line;
    size_t at = 0;
    void Resize(size_t n) { line.assign(std::max<size_t>(n, 1), 0.0f); at = 0; }
    float Read() const { return line[at]; }
    void WriteAdvance(float v) {
        line[at] = v;
        if (++at == line.size()) at = 0;
    }
};

struct Comb {
    Delay delay;
    float feedback = 0;
    float damp = 0;
    float store = 0;
    float Run(float in) {
        const float out = delay.Read();
        store = out * (1.0f - damp) + store * damp;
        delay.WriteAdvance(in + store * feedback);
        return out;
    }
};

struct AllPass {
    Delay delay;
    float gain = 0.5f;
    float Run(float in) {
        const float buffered = delay.Read();
        const float out = buffered - in;
        delay.WriteAdvance(in + buffered * gain);
        return out;
    }
};

}  // namespace

const I3dl2Params& ReverbPresetParams(int preset) {
    if (preset < 0 || preset >= kReverbPresetCount) preset = 0;
    return kPresets[preset];
}

struct Reverb::Impl {
    static constexpr int kCombs = 4;
    static constexpr int kAllPasses = 2;
    float inputDamp = 0;  // roomHF as a low-pass on what enters the room
    float inputStore = 0;
    Delay predelay;      // reflections delay
    Delay lateDelay;     // reverb delay after the reflections
    float reflectionsGain = 0;
    float reverbGain = 0;
    Comb combs[2][kCombs];
    AllPass allPasses[2][kAllPasses];
};

Reverb::Reverb(const I3dl2Params& p) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.inputDamp = LowPassFor(GainFromMillibels(std::min(p.roomHF, 0)), p.hfReference);
    s.reflectionsGain = GainFromMillibels(p.room + p.reflections);
    // The late sum of four combs is louder than one reflection; keep the
    // preset's level relation by scaling it down.
    s.reverbGain = GainFromMillibels(p.room + p.reverb) * 0.25f;
    s.predelay.Resize(size_t(std::max(1.0f, p.reflectionsDelay * kOutputRate)));
    s.lateDelay.Resize(size_t(std::max(1.0f, p.reverbDelay * kOutputRate)));

    // Comb lengths in the usual mutually prime spread, stretched by density.
    static const int kCombLengths[Impl::kCombs] = {1116, 1277, 1422, 1557};
    static const int kAllPassLengths[Impl::kAllPasses] = {556, 341};
    const float stretch = 0.5f + 0.5f * std::clamp(p.density, 0.0f, 100.0f) / 100.0f;
    const float decay = std::max(p.decayTime, 0.1f);
    const float hfDecay = decay * std::clamp(p.decayHFRatio, 0.1f, 2.0f);
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < Impl::kCombs; ++i) {
            const size_t n = size_t(kCombLengths[i] * stretch) + size_t(side * 23);
            Comb& comb = s.combs[side][i];
            comb.delay.Resize(n);
            const double seconds = double(n) / kOutputRate;
            comb.feedback = float(std::pow(10.0, -3.0 * seconds / decay));
            const double hfGain = std::pow(10.0, -3.0 * seconds / hfDecay);
            comb.damp = hfDecay < decay ? LowPassFor(float(hfGain / comb.feedback), p.hfReference) : 0.0f;
        }
        for (int i = 0; i < Impl::kAllPasses; ++i) {
            AllPass& ap = s.allPasses[side][i];
            ap.delay.Resize(size_t(kAllPassLengths[i]) + size_t(side * 23));
            ap.gain = 0.7f * std::clamp(p.diffusion, 0.0f, 100.0f) / 100.0f;
        }
    }
}

Reverb::~Reverb() = default;

void Reverb::Process(float* stereo, int frames) {
    Impl& s = *impl_;
    for (int f = 0; f < frames; ++f) {
        float& l = stereo[f * 2];
        float& r = stereo[f * 2 + 1];
        float in = (l + r) * 0.5f;
        s.inputStore = in * (1.0f - s.inputDamp) + s.inputStore * s.inputDamp;
        in = s.inputStore;
        const float early = s.predelay.Read();
        s.predelay.WriteAdvance(in);
        const float late = s.lateDelay.Read();
        s.lateDelay.WriteAdvance(early);
        float wet[2];
        for (int side = 0; side < 2; ++side) {
            float sum = 0;
            for (auto& comb : s.combs[side]) sum += comb.Run(late);
            for (auto& ap : s.allPasses[side]) sum = ap.Run(sum);
            wet[side] = sum * s.reverbGain;
        }
        l += early * s.reflectionsGain + wet[0];
        r += early * s.reflectionsGain + wet[1];
    }
}

}  // namespace hs::audio
