// System probes, the monitor list and small shared helpers.
#pragma once

#include "host/window.h"

#include <cstdint>
#include <vector>

namespace hs {

struct Rect32 {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct MonitorInfo {
    Rect32 sizeRect;       // (0, 0, width, height)
    Rect32 workSizeRect;   // (0, 0, work width, work height)
    Rect32 monitorRect;    // virtual-screen coordinates
    char deviceString[128] = {};  // CP932, always terminated
};

struct MonitorList {
    uint32_t count = 0;
    std::vector<MonitorInfo> monitors;
};

MonitorList& EnumMonitors(MonitorList& list);
// 1, or 0 with `out` untouched when index is not below the count.
int GetMonitorSize(uint32_t index, const MonitorList& list, Rect32& out);
int GetMonitorWorkSize(uint32_t index, const MonitorList& list, Rect32& out);
int GetMonitorRect(uint32_t index, const MonitorList& list, Rect32& out);

// The monitor an adapter number stands for: the adapter's own when it exists,
// else the first monitor (a monitor was removed since the number was stored).
// False only when there is no monitor at all.
bool GetAdapterMonitorRect(int32_t adapter, const MonitorList& list, Rect32& out);
// Top-left of an outer w x h rectangle centred on the adapter's monitor
// (halves truncated towards zero); (0, 0) without any monitor.
void CenterOnAdapterMonitor(int32_t adapter, int32_t outerW, int32_t outerH, int32_t& x, int32_t& y);
// True when the rectangle x, y, w, h meets any monitor.
bool RectMeetsAnyMonitor(int32_t x, int32_t y, int32_t w, int32_t h);

// The system probe: the host reports a passing level.
struct DirectXVersion {
    uint32_t minor = 0;
    uint32_t level = 0;
    uint32_t platformKind = 0;
    uint32_t major = 0;
};
DirectXVersion ProbeDirectXVersion();
inline constexpr uint32_t kRequiredDirectXLevel = 0x700;

void FillInt16(int16_t* dest, int16_t value, int32_t count);
void FillInt32(int32_t* dest, int32_t value, int32_t count);
// The value rounded up to a multiple of 8 (a ceiling, also for negatives).
int RoundUpTo8(int32_t value, int32_t& out);

}  // namespace hs
