/*
 * Syncs the music record; movie and voice names stay outside it.
 */
#include "state/script_sound.h"

namespace hs {

ScriptSoundState g_scriptSound;

void Sync(RecordSync& io, MusicRecord& m) {
    io.Field(m.playing);
    io.Field(m.loopCount);
    io.Field(m.balance);
    io.Name(m.name);
}

}  // namespace hs
