/*
 * Plays a named clip on the given slot through g_soundManager at group 19's volume, or nothing
 * without a manager or while muted.
 */
#include "platform/screen_sounds.h"

#include "platform/settings.h"
#include "platform/sound_manager.h"

namespace hs {

namespace {

constexpr int kScreenSoundGroup = 19;

}  // namespace

void PlayScreenSound(int slot, const char* name) {
    if (!g_soundManager || g_settings.values[kMute + kScreenSoundGroup]) return;
    g_soundManager->PlaySoundClip(slot, name, 0, g_settings.values[kVolume + kScreenSoundGroup], 0, 0, 0, 0, 0, 0);
}

}  // namespace hs
