// What the script's sound and movie instructions keep: the music on its two
// tracks with their balance, the movie playing on in the scene, and the last
// voice's name for the clipboard line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/record_sync.h"

namespace hs {

inline constexpr int kMusicNameBytes = 260;
// The movie's name as slot saves hold it: at most 12 bytes and its end.
inline constexpr int kMovieNameBytes = 13;

struct MusicRecord {
    int32_t playing = 0;    // the script's music plays (or would, were it not muted)
    int32_t loopCount = 0;
    int32_t balance = 0;    // 0..10: track 0's share; track 1 gets 10 - balance
    char name[kMusicNameBytes] = {};  // with ".ogg" appended
};

struct ScriptSoundState {
    MusicRecord music;
    int32_t movieMode = 0;               // mode operand of the movie playing (1: the player may skip it)
    char movieName[kMovieNameBytes] = {};  // the movie as slot saves keep it (modes 2 and 3)
    std::string lastVoiceName;           // the last voice's file name, for the clipboard line
    void Reset() { *this = ScriptSoundState{}; }
};
extern ScriptSoundState g_scriptSound;

// A name that fills its field is cut before its last byte.
void Sync(RecordSync& io, MusicRecord& music);

}  // namespace hs
