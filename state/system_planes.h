// The masks and work planes game start-up loads and allocates once for the
// whole run (message text, rule wipes, weather, the novel page, the click-wait
// icon and the rest), found by their role or by their file name.
#pragma once

#include <string_view>

#include "platform/slot_loaders.h"

namespace hs {

// Weather masks: the table of eight the weather reads, in start-up order.
enum WeatherMask : int32_t {
    kWeatherMaskSnow, kWeatherMaskRain, kWeatherMaskRain3, kWeatherMaskSun,
    kWeatherMaskSakuraL, kWeatherMaskSakuraM, kWeatherMaskSakuraS,
    kWeatherMaskCount = 8,
};

// Each is empty (plane null) before start-up and after shutdown. A mask keeps
// its frame's width and height.
struct SystemPlanes {
    MaskPlane messageWindow;   // 800 x 222, zero-filled (message text)
    MaskPlane ruleRamp;        // 800 x 600, the rule wipes' per-pixel alpha (transitions)
    MaskPlane ruleImage;       // "SaveEf.msk"
    MaskPlane weather[kWeatherMaskCount];
    MaskPlane sakuraWork[3];   // one work plane per sakura mask, of its size
    MaskPlane novel;           // "novel.msk"
    MaskPlane novelPage;       // 800 x 600
    MaskPlane filter;          // "tdfilt.msk", the menu backdrop's filter
    MaskPlane clickWait;       // "clkwait.msk"
    MaskPlane newMark;         // "new.msk"
    MaskPlane fog;             // "fog.msk"
    MaskPlane chatWindow;      // "chatwnd.msk"
};
extern SystemPlanes g_systemPlanes;

// The plane a system mask's file name (any letter case) is loaded into; null
// for a name that is none of them.
MaskPlane* SystemMaskPlane(std::string_view fileName);
// The loaded system mask of that file name (any letter case); null when
// start-up has not loaded it.
const MaskPlane* FindSystemMask(std::string_view fileName);

}  // namespace hs
