/*
 * Looks up a system mask's plane by file name, ignoring letter case. One table serves both
 * lookups: a row leads to a member of g_systemPlanes or to an entry of its weather array.
 * SystemMaskPlane returns the plane even while it is empty, and FindSystemMask builds on it and
 * turns an empty plane into null.
 */
#include "state/system_planes.h"

#include "host/ascii.h"

namespace hs {

SystemPlanes g_systemPlanes;

namespace {

// The mask planes a file name stands for.
struct NamedMask {
    const char* name;
    MaskPlane SystemPlanes::*plane;
    int32_t weatherIndex;  // -1: not a weather mask
};
// A row with a null member must carry a weather index: "rain3.msk" gives weather[2]. A -1 there
// would index before the array.
const NamedMask kNamedMasks[] = {
    {"SaveEf.msk", &SystemPlanes::ruleImage, -1},
    {"snow.msk", nullptr, kWeatherMaskSnow},
    {"rain.msk", nullptr, kWeatherMaskRain},
    {"rain3.msk", nullptr, kWeatherMaskRain3},
    {"sun.msk", nullptr, kWeatherMaskSun},
    {"sakura_l.msk", nullptr, kWeatherMaskSakuraL},
    {"sakura_m.msk", nullptr, kWeatherMaskSakuraM},
    {"sakura_s.msk", nullptr, kWeatherMaskSakuraS},
    {"novel.msk", &SystemPlanes::novel, -1},
    {"tdfilt.msk", &SystemPlanes::filter, -1},
    {"clkwait.msk", &SystemPlanes::clickWait, -1},
    {"new.msk", &SystemPlanes::newMark, -1},
    {"fog.msk", &SystemPlanes::fog, -1},
    {"chatwnd.msk", &SystemPlanes::chatWindow, -1},
};

}  // namespace

MaskPlane* SystemMaskPlane(std::string_view fileName) {
    for (const NamedMask& m : kNamedMasks)
        if (AsciiEqualNoCase(m.name, fileName))
            return m.plane ? &(g_systemPlanes.*m.plane) : &g_systemPlanes.weather[m.weatherIndex];
    return nullptr;
}

const MaskPlane* FindSystemMask(std::string_view fileName) {
    const MaskPlane* plane = SystemMaskPlane(fileName);
    return plane && *plane ? plane : nullptr;
}

}  // namespace hs
