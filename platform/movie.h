// Movie playback: an MPEG-1 file decoded frame by frame into a sample surface
// and copied into one of the engine's surfaces; its sound goes through the
// mixer's movie channel, whose played samples are the movie's clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/surface_slots.h"

namespace hs {

namespace audio { class Mixer; }
class MovieDecoder;

// How the movie plays (MovieState::playMode): the script's mode + 1.
enum MoviePlayMode : int32_t {
    kMovieStopped = 0,              // no movie plays
    kMovieFullScreen = 1,           // over everything, to its end
    kMovieFullScreenSkippable = 2,  // over everything; the player may end it
    kMovieBackground = 3,           // behind the scene, looping
    kMoviePictureView = 4,          // in the picture view, looping
};

// A movie over everything: the script waits for it and the scene is not drawn.
inline bool IsFullScreenMovie(int32_t playMode) {
    return playMode == kMovieFullScreen || playMode == kMovieFullScreenSkippable;
}
// A movie inside the scene (behind it or in the picture view): it loops, stands
// still with the game's clock and is kept in slot saves.
inline bool IsSceneMovie(int32_t playMode) { return playMode == kMovieBackground || playMode == kMoviePictureView; }

struct MovieState {
    std::unique_ptr<MovieDecoder> stream;  // the open movie
    std::unique_ptr<Surface> sample;       // the frame the movie decodes into
    Rect sampleRect;
    std::string rememberedName;  // CP932 engine path, for re-opening
    int64_t rememberedTime = 0;  // 100 ns units
    int32_t playMode = kMovieStopped;  // a MoviePlayMode

    // Host side. `mixer` null: the host device's mixer while it is open.
    audio::Mixer* mixer = nullptr;
    audio::Mixer* soundMixer = nullptr;  // the mixer carrying this movie's sound
    bool running = false;
    int64_t baseUs = 0;        // movie time where the clock last started
    uint32_t runStartMs = 0;   // engine clock then
    bool clockDrained = false; // the sound has ended: the engine clock goes on
    uint32_t drainedAtMs = 0;
    int64_t drainedUs = 0;
    // A movie was playing when the display device went: the device's
    // re-creation opens it again at its time.
    bool toReopen = false;
};

// The program's one movie.
extern MovieState g_movie;

// `directDraw` is unused (surfaces are ours). 1 opened, 0 not (nothing is
// left open). With `resume`, re-opens the remembered file at its time.
int32_t OpenMovie(MovieState& m, const char* fileName, void* directDraw, int32_t resume);
// Makes the sample and sets the movie running; 0 when it cannot.
int32_t StartMovie(MovieState& m);
// Once a frame: 1 when the movie reached its end (rewound in the scene
// unless `noRewind`, stopped over everything), 0 when a frame was drawn.
int32_t UpdateMovie(MovieState& m, Surface* dest, const Rect& destRect, int32_t noRewind);
void PauseMovie(MovieState& m);
void SuspendMovie(MovieState& m);
void ResumeMovie(MovieState& m);
void StopMovie(MovieState& m);
// Stops the movie and leaves none marked as playing.
void EndMovie(MovieState& m);
// The game clock stands still (a system screen over the game): a movie
// playing into the background or the picture view pauses with it and goes
// on from there; full-screen movies are left to play.
void PauseMovieForClock(MovieState& m);
void ResumeMovieForClock(MovieState& m);

// A movie is open, paused or not.
inline bool MovieOpen(const MovieState& m) { return m.stream != nullptr; }
// Around a re-creation of the display device: the full-screen switch stops
// the movie, a display change suspends it; either remembers whether one was
// playing, and ReopenRememberedMovie opens it again at its time and starts
// it, once (the device's restore and the window procedure both ask).
void StopMovieForDeviceChange(MovieState& m);
void SuspendMovieForDeviceChange(MovieState& m);
void ReopenRememberedMovie(MovieState& m);

// Where the movie stands, in microseconds of movie time.
int64_t MovieClockUs(MovieState& m);

}  // namespace hs
