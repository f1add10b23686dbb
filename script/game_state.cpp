#include "script/game_state.h"

#include "scene/compositor.h"
#include "scene/frame_overlays.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/effect_anim.h"
#include "scene/layer_animation.h"
#include "scene/layers.h"
#include "scene/screen_effects.h"
#include "scene/transition.h"
#include "scene/tweens.h"
#include "scene/weather.h"
#include "script/backlog.h"
#include "state/backlog_view.h"
#include "script/choice_menu.h"
#include "script/confirm_dialog.h"
#include "script/frame_tick.h"
#include "script/image_map.h"
#include "script/input_routing.h"
#include "script/interpreter.h"
#include "state/keyword_states.h"
#include "script/pending_steps.h"
#include "script/save_rotation.h"
#include "state/save_requests.h"
#include "state/config_screen.h"
#include "state/keyword_screens.h"
#include "state/screen_modes.h"
#include "script/script_file.h"
#include "script/sound_channels.h"
#include "script/sound_instructions.h"
#include "state/wait_flags.h"
#include "text/choice_window.h"
#include "text/keyword_links.h"
#include "text/captions.h"
#include "state/message_state.h"
#include "text/message_window.h"
#include "state/novel_page.h"
#include "text/read_flags.h"
#include "text/text_fade.h"
#include "text/typewriter.h"

namespace hs {

void ResetGameState() {
    g_scriptVariables.Reset();
    g_frameTick.Reset();
    g_readFlags.Reset();
    g_keywordStates.Reset();
    g_waitFlags.Reset();
    g_saveRequests.Reset();
    g_inputRouting.Reset();
    g_imageMap.Reset();
    g_messageState.Reset();
    g_typewriter.Reset();
    g_textFade.Reset();
    g_novelPage.Reset();
    g_messageWindow.Reset();
    StopTicker();
    g_captions.Reset();
    g_linkHotspots.Reset();
    g_choiceMenu.Reset();
    g_choiceWindow.Reset();
    g_backlog.Reset();
    g_backlogView.Reset();
    g_screenModes.Reset();
    g_configScreen.Reset();
    g_keywordList.Reset();
    g_keywordEntry.Reset();
    g_screenRequests.Reset();
    ResetScriptState();
    g_interpreter.Reset();
    g_sceneLayers.Reset();
    g_layerAnimations.Reset();
    g_sceneTweens.Reset();
    g_transitionState.Reset();
    g_compositor.Reset();
    g_screenEffects.Reset();
    g_frameOverlays.Reset();
    g_weather.Reset();
    StopFairyEffect();
    StopFog();
    ClearEffectAnims();
    g_soundChannels.Reset();
    g_scriptSound.Reset();
    g_saveRequests.Reset();
    g_saveFacts.Reset();
    FreeConfirmDialog();
    g_confirmDialog.Reset();
}

}  // namespace hs
