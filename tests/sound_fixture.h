// The script over the real sound manager and mixer: an install folder with
// archives of members whose text names the constant level the decoder plays,
// the scene's memory device, a clean script state, and the streams stepped
// and mixed by hand on the fake clock.
#pragma once

#include "tests/scene_fixture.h"
#include "tests/support/level_sound.h"
#include "tests/support/script_fixture.h"

#include <string>
#include <utility>
#include <vector>

#include "host/audio.h"
#include "host/cp932.h"
#include "platform/movie.h"
#include "platform/settings.h"
#include "platform/sound_manager.h"
#include "platform/sound_stream.h"
#include "platform/string_table.h"
#include "script/game.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"

namespace hs::testing {

inline std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
inline std::vector<int32_t> Sides(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

class SoundScriptTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        if (HasFatalFailure()) return;
        g_settings.InstallType = 2;  // music, effects, voices and movies from the install folder
        for (int g = 0; g < kVolumeCount; ++g) {
            g_settings.values[kVolume + g] = 1000;
            g_settings.values[kMute + g] = 0;
        }
        g_settings.values[kDisablePan] = 0;
        OpenSceneDevice();
        if (HasFatalFailure()) return;
        ResetSceneRecords();
        g_soundManager = CreateSoundManagerOn(&mixer_, 1, false);
        g_soundManager->device.makeSource = MakeLevelSource;
        WriteArc("bgm.arc", {{"m1.ogg", Text("1000")}, {"m1.sub", Text("2000")}, {"m2.ogg", Text("1500")},
                             {"m2.sub", Text("2500")}});
        WriteArc("se.arc", {{"e1.ogg", Text("300")}, {"e2.ogg", Text("400")}});
        WriteArc("voice.arc", {{"va_001.ogg", Text("101")}, {"va_002.ogg", Text("102")},
                               {"vb_001.ogg", Text("201")}, {"vf_001.ogg", Text("601")},
                               {"zz_001.ogg", Text("901")}});
    }
    void TearDown() override {
        StopMovie(g_movie);
        g_movie.playMode = 0;
        DestroySoundManager(g_soundManager);
        g_soundManager = nullptr;
        g_panTable = nullptr;
        ResetSceneRecords();
        ReleaseRenderDevice();
        ScriptTest::TearDown();
    }

    SoundStream* Slot(int slot) { return g_soundManager->slot(slot); }
    int16_t LevelIn(int slot) {
        SoundStream* s = Slot(slot);
        return s ? static_cast<LevelSource*>(s->source.get())->level : 0;
    }
    // Steps every stream and mixes, 16 ms at a time; the last frame heard.
    std::pair<int16_t, int16_t> Pump(uint32_t ms) {
        std::vector<int16_t> out(706 * 2);
        for (uint32_t t = 0; t < ms; t += 16) {
            for (SoundStream* s : g_soundManager->device.slots)
                if (s) s->Step(host_.clock.NowMs());
            mixer_.Mix(out.data(), 706);
            host_.clock.Advance(16);
        }
        return {out[out.size() - 2], out[out.size() - 1]};
    }
    int RunNow() { return Run(host_.clock.NowMs()); }
    // Text 15 with the name, as the missing-file message shows it.
    static std::string FileMessage(const std::string& name) {
        std::string text = Cp932ToUtf8(GetResourceText(kTextFileOpen));
        return text.replace(text.find("%s"), 2, name);
    }
    std::string BoxText(size_t i) const {
        std::string t = Cp932ToUtf8(boxes_.at(i).text);
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        return t;
    }

    audio::Mixer mixer_;
};

// What a stream at `volume` (0..1000) and `pan` gives a constant level.
inline int16_t Heard(int16_t level, int32_t volume, int32_t pan, bool left) {
    float l = 1, r = 1;
    audio::PanGains(PanToMillibels(pan), &l, &r);
    return int16_t(level * audio::GainFromMillibels(VolumeToMillibels(volume)) * (left ? l : r));
}

}  // namespace hs::testing
