#include "text/captions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text/message_pipeline.h"

namespace hs {

namespace {
constexpr uint32_t kRevealDelayMs = 1500;
constexpr uint32_t kRevealMsPerChar = 100;
constexpr uint32_t kCursorMs = 500;
constexpr uint32_t kFadeOutMs = 1000;
}  // namespace

int32_t CountChars(const char* text, int32_t bytes) {
    int32_t n = 0;
    for (int32_t i = 0; i < bytes; i += CharBytesAt(text, bytes, i)) ++n;
    return n;
}

int32_t GetCharByteOffset(const char* text, int32_t bytes, int32_t n) {
    int32_t i = 0;
    for (int32_t c = 0; c < n && i < bytes; ++c) i += CharBytesAt(text, bytes, i);
    return std::min(i, bytes);
}

void SetCaption(Caption& c, int32_t x, int32_t y, int32_t slot, const std::string& text) {
    c = Caption();
    c.x = x;
    c.y = y;
    c.slot = slot;
    c.text = text;
    c.active = 1;
    c.dirty = 1;
    c.visible = text.empty() ? 0 : 1;
    const int32_t chars = CountChars(text.data(), int32_t(text.size()));
    StartProgressCounter(c.reveal, 0, uint32_t(chars) * kRevealMsPerChar, kRevealDelayMs);
    StartProgressCounter(c.cursor, -1, kCursorMs, 0);
}

void ClearCaption(Caption& c) { c = Caption(); }

void ResetCaptionTimer(Caption& c) { StartProgressCounter(c.fadeOut, 0, kFadeOutMs, 0); }

std::string ToFullWidth(const std::string& ascii) {
    std::string out;
    for (const char ch : ascii) {
        uint8_t trail = 0;
        if (ch >= '0' && ch <= '9') trail = uint8_t(0x4F + (ch - '0'));
        if (ch >= 'A' && ch <= 'Z') trail = uint8_t(0x60 + (ch - 'A'));
        if (ch >= 'a' && ch <= 'z') trail = uint8_t(0x81 + (ch - 'a'));
        if (trail) {
            out += char(0x82);
            out += char(trail);
        } else {
            out += ch;
        }
    }
    return out;
}

std::string ClockCaptionText(int32_t hour, int32_t minute) {
    char part[16];
    std::snprintf(part, sizeof part, "%s%02d", hour < 12 ? "AM" : "PM", int(hour < 12 ? hour : hour - 12));
    char minutes[16];
    std::snprintf(minutes, sizeof minutes, "%02d", int(minute));
    return ToFullWidth(part) + ":" + ToFullWidth(minutes);
}

int32_t StartTicker(const std::string& text, int32_t cellWidth, int32_t cellHeight, int32_t colorIndex,
                    int32_t specialFont, int32_t speed, int32_t once, int32_t windowWidth) {
    Ticker& t = g_captions.ticker;
    const int32_t x = t.x, y = t.y;
    t = Ticker();
    t.x = x;
    t.y = y;
    std::memcpy(t.text, text.data(), std::min(text.size(), size_t(kTickerTextSize - 1)));
    t.cellWidth = cellWidth;
    t.cellHeight = cellHeight;
    t.colorIndex = colorIndex;
    t.specialFont = specialFont;
    t.speed = speed;
    t.once = once;
    t.rawWindowWidth = windowWidth;
    t.windowWidth = windowWidth <= 64 ? kTickerMinWindow : windowWidth;
    t.active = t.dirty = t.entering = 1;
    t.offset = 0;
    return 1;
}

void StopTicker() { g_captions.ticker.active = 0; }

}  // namespace hs
