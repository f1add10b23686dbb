// The script's sound, voice and movie instructions: music on two tracks with a
// balance, voices in slots A and B with their pan and lip movement, the five
// sound-effect channels with their waits, and movies in four modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/bytes.h"
#include "script/interpreter.h"

namespace hs {

inline constexpr int kMusicNameBytes = 260;
inline constexpr int kMovieNameBytes = 13;

struct MusicRecord {
    int32_t playing = 0;    // the script's music plays (or would, were it not muted)
    int32_t loopCount = 0;
    int32_t balance = 0;    // 0..10: track 0's share; track 1 gets 10 - balance
    char name[kMusicNameBytes] = {};  // with ".ogg" appended
};
inline constexpr size_t kMusicRecordSize = 272;
static_assert(sizeof(MusicRecord) == kMusicRecordSize);

struct ScriptSoundState {
    MusicRecord music;
    int32_t movieMode = 0;               // mode operand of the movie playing (1: the player may skip it)
    char movieName[kMovieNameBytes] = {};  // the movie as slot saves keep it (modes 2 and 3)
    std::string lastVoiceName;           // the last voice's file name, for the clipboard line
    void Reset() { *this = ScriptSoundState{}; }
};
extern ScriptSoundState g_scriptSound;

void AddSoundInstructionHandlers(InstructionHandler* table);

// A script level 0..10 of a settings group: trunc(level x Volume[group] x 0.1).
int32_t ScriptVolume(int32_t level, int group);

// A movie of movie state 1 or 2 plays over everything; the script waits.
bool BlockingMoviePlays();
// A blocking movie the player may end (script mode 1), and ending it: its
// last frame onto the shown page, then no movie.
bool IsMovieSkippable();
void SkipMovie();

void WriteMusicRecord(ByteWriter& out, const MusicRecord& music);
// A name that fills its field is cut before its last byte.
bool ReadMusicRecord(ByteReader& in, MusicRecord& music);

}  // namespace hs
