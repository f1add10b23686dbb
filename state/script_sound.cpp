#include "state/script_sound.h"

namespace hs {

ScriptSoundState g_scriptSound;

void WriteMusicRecord(ByteWriter& out, const MusicRecord& m) {
    out.i32(m.playing);
    out.i32(m.loopCount);
    out.i32(m.balance);
    out.fixedName(m.name, sizeof m.name);
}

bool ReadMusicRecord(ByteReader& in, MusicRecord& m) {
    MusicRecord r;
    r.playing = in.i32();
    r.loopCount = in.i32();
    r.balance = in.i32();
    in.fixedName(r.name, sizeof r.name);
    if (!in.ok()) return false;
    m = r;
    return true;
}

}  // namespace hs
