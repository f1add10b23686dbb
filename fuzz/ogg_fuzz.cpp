// The Ogg stream reader over an archive member: the input is the member,
// followed in its archive by another; a sound stream opens it the way the
// sound manager does and its worker's steps run on a fake clock for a few
// hundred milliseconds while the mixer takes the sound, looping or not as
// the input's first byte says.
#include "fuzz/fuzz_support.h"
#include "host/audio.h"
#include "tests/support/fake_clock.h"
#include "platform/sound_stream.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakeClock clock(1000);
    static const bool setUp = (SetClock(&clock), fuzz::Folder(), true);
    (void)setUp;
    const fuzz::Bytes member(data, data + size);
    fuzz::WriteArchive("se.arc", {{"a.ogg", member}, {"b.ogg", fuzz::Bytes(4096, 0x4F)}});

    const uint8_t mode = size ? data[0] : 0;
    SoundStreamParams params;
    params.loopCount = (mode & 3) == 0 ? -1 : (mode & 3) - 1;
    params.fadeIn = (mode >> 2) & 1;
    params.fadeInTime = 100;
    params.startDelay = (mode >> 3) & 1 ? 20 : 0;
    params.pan = (mode & 0x80) ? -500 : 300;
    audio::Mixer mixer;
    SoundStream stream;
    if (!OpenSoundStream(stream, &mixer, 1, "se.arc", "a.ogg", fuzz::Folder().c_str(), params, false)) return 0;
    std::vector<int16_t> out(706 * 2);
    for (int tick = 0; tick < 24; ++tick) {
        clock.Advance(16);
        if (stream.Step(clock.NowMs()) < 0) break;
        mixer.Mix(out.data(), 706);
        (void)GetStreamPositionSeconds(stream);
        if (tick == 12) (void)FadeOutSoundStream(stream, 50);
    }
    (void)GetStreamLengthBytes(stream);
    StopSoundStream(stream);
    return 0;
}
