/*
 * Hands each of the three picture holders to its own release routine.
 */
#include "script/game_state.h"

#include "scene/effect_anim.h"
#include "script/confirm_dialog.h"
#include "text/captions.h"

namespace hs {

void FreeGameSurfaces() {
    StopTicker();
    FreeEffectAnimResources();
    FreeConfirmDialog();
}

}  // namespace hs
