/*
 * Puts the running game's global records back to their defaults, one after another, mostly through
 * each record's own Reset. The fairy trail, the fog and the effect player are held by pointers
 * that may be null, so they are reached through a stop function or a check. Those three are
 * cleared only in part, while what they have loaded stays with them.
 */
#include "state/game_state_reset.h"

#include "state/backlog.h"
#include "state/backlog_view.h"
#include "state/captions.h"
#include "state/choice_menu.h"
#include "state/choice_window.h"
#include "state/compositor_state.h"
#include "state/config_screen.h"
#include "state/confirm_dialog.h"
#include "state/effect_anim_record.h"
#include "state/fairy_trail.h"
#include "state/fog_state.h"
#include "state/frame_overlay_records.h"
#include "state/frame_tick.h"
#include "state/image_map.h"
#include "state/input_routing.h"
#include "state/keyword_links.h"
#include "state/keyword_screens.h"
#include "state/keyword_states.h"
#include "state/layer_animations.h"
#include "state/message_state.h"
#include "state/message_window.h"
#include "state/novel_page.h"
#include "state/read_flags.h"
#include "state/save_requests.h"
#include "state/scene_layers.h"
#include "state/scene_tweens.h"
#include "state/screen_effect_records.h"
#include "state/screen_modes.h"
#include "state/script_sound.h"
#include "state/script_state.h"
#include "state/script_variables.h"
#include "state/shortcut_menu.h"
#include "state/sound_channels.h"
#include "state/system_menu.h"
#include "state/text_fade.h"
#include "state/transition_state.h"
#include "state/typewriter.h"
#include "state/wait_flags.h"
#include "state/weather_state.h"

namespace hs {

void ResetGameState() {
    g_scriptVariables.Reset();
    // This also zeroes PlayTimeTotal, which runs over all games, so the system file has to be read
    // after this clear, not before it.
    g_frameTick.Reset();
    g_readFlags.Reset();
    g_keywordStates.Reset();
    g_waitFlags.Reset();
    g_saveRequests.Reset();
    g_inputRouting.Reset();
    g_imageMap.Reset();
    ResetMessageState();
    g_typewriter.Reset();
    g_textFade.Reset();
    g_novelPage.Reset();
    g_messageWindow.Reset();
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
    g_shortcutMenu.Reset();
    g_systemMenu.Reset();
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
    // The stop functions do less than a Reset: the trail keeps its points and interval, and the
    // fog keeps its colour and periods with `active` at 0.
    StopFairyEffect();
    StopFog();
    // Only the playing state goes: the instances, their last rectangles and the pause flag. The
    // entries in `resources` are not touched here.
    if (g_effectAnimPlayer) g_effectAnimPlayer->state.Reset();
    g_soundChannels.Reset();
    g_scriptSound.Reset();
    g_saveRequests.Reset();
    g_saveFacts.Reset();
    g_confirmDialog.Reset();
}

}  // namespace hs
