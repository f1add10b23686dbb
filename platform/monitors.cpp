/*
 * Takes a snapshot of the host's displays and answers size, position, centring and overlap
 * questions from it. The index getters read whatever list the caller passes, while centring and
 * the overlap test enumerate afresh on each call and so follow display changes. The system probe
 * and the fill and rounding helpers share no state with the list.
 */
#include "platform/monitors.h"

#include "host/cp932.h"

#include <cstdio>
#include <cstring>
#include <sys/utsname.h>

namespace hs {
namespace {
Rect32 ToRect(const HostRect& r) { return Rect32{r.left, r.top, r.right, r.bottom}; }
}  // namespace

// Discards the list's old contents first, so one list can be refilled. The count grows with the
// vector, one per display.
MonitorList& EnumMonitors(MonitorList& list) {
    list.count = 0;
    list.monitors.clear();
    std::vector<HostDisplay> displays = Windows().EnumDisplays();
    for (const HostDisplay& d : displays) {
        MonitorInfo info;
        Rect32 m = ToRect(d.bounds), w = ToRect(d.usableBounds);
        info.sizeRect = {0, 0, m.right - m.left, m.bottom - m.top};
        info.workSizeRect = {0, 0, w.right - w.left, w.bottom - w.top};
        info.monitorRect = m;
        // Cut at a character boundary so the name stays whole CP932.
        std::string name = Utf8ToCp932(d.nameUtf8);
        size_t n = 0;
        while (n < name.size()) {
            size_t len = Cp932CharLength(name, n);
            // One byte is kept for the terminator, leaving 127. A two-byte character starting at n
            // = 126 would need 128, so it is dropped whole.
            if (n + len > sizeof info.deviceString - 1) break;
            n += len;
        }
        std::memcpy(info.deviceString, name.data(), n);
        info.deviceString[n] = '\0';
        list.monitors.push_back(info);
        ++list.count;
    }
    return list;
}

int GetMonitorSize(uint32_t index, const MonitorList& list, Rect32& out) {
    if (index >= list.count || index >= list.monitors.size()) return 0;
    out = list.monitors[index].sizeRect;
    return 1;
}

int GetMonitorWorkSize(uint32_t index, const MonitorList& list, Rect32& out) {
    if (index >= list.count || index >= list.monitors.size()) return 0;
    out = list.monitors[index].workSizeRect;
    return 1;
}

int GetMonitorRect(uint32_t index, const MonitorList& list, Rect32& out) {
    if (index >= list.count || index >= list.monitors.size()) return 0;
    out = list.monitors[index].monitorRect;
    return 1;
}

bool GetAdapterMonitorRect(int32_t adapter, const MonitorList& list, Rect32& out) {
    if (adapter >= 0 && GetMonitorRect(uint32_t(adapter), list, out)) return true;
    return GetMonitorRect(0, list, out) != 0;
}

void CenterOnAdapterMonitor(int32_t adapter, int32_t outerW, int32_t outerH, int32_t& x, int32_t& y) {
    MonitorList list;
    EnumMonitors(list);
    Rect32 m;
    if (!GetAdapterMonitorRect(adapter, list, m)) {
        x = y = 0;
        return;
    }
    int32_t mw = m.right - m.left, mh = m.bottom - m.top;
    // With left 1920, mw 1920 and outerW 801 this gives 1920 + 960 - 400 = 2480. An outer size
    // larger than the monitor starts left of it.
    x = m.left + mw / 2 - outerW / 2;
    y = m.top + mh / 2 - outerH / 2;
}

bool RectMeetsAnyMonitor(int32_t x, int32_t y, int32_t w, int32_t h) {
    MonitorList list;
    EnumMonitors(list);
    for (const MonitorInfo& m : list.monitors) {
        const Rect32& r = m.monitorRect;
        // Strict comparisons: a rectangle starting at x = 1920 doesn't meet a monitor whose right
        // edge is 1920.
        if (x < r.right && x + w > r.left && y < r.bottom && y + h > r.top) return true;
    }
    return false;
}

DirectXVersion ProbeDirectXVersion() {
    DirectXVersion v;
    utsname u{};
    if (uname(&u) == 0) {
        unsigned major = 0, minor = 0;
        // "6.1.0" gives major 6, minor 1. A lone number is enough and leaves minor 0.
        if (std::sscanf(u.release, "%u.%u", &major, &minor) >= 1) {
            v.major = major;
            v.minor = minor;
        }
    }
    v.platformKind = 2;
    v.level = 0x800;
    return v;
}

void FillInt16(int16_t* dest, int16_t value, int32_t count) {
    for (int32_t i = 0; i < count; ++i) dest[i] = value;
}

void FillInt32(int32_t* dest, int32_t value, int32_t count) {
    for (int32_t i = 0; i < count; ++i) dest[i] = value;
}

int RoundUpTo8(int32_t value, int32_t& out) {
    // 13 gives 20, then 16; -13 gives -6, then -8.
    out = int32_t((int64_t(value) + 7) & ~int64_t(7));
    return 1;
}

}  // namespace hs
