// The ".reg" settings parser: any text parsed; what parses is written out
// and read back to the same values, and it is loaded as the game-settings key
// the way start-up loads it (every value into its field at the field's size)
// and as the display settings, whose sizes then must fit the desktop's one
// monitor and the renderer.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "host/paths.h"
#include "host/reg_file.h"
#include "platform/display_settings.h"
#include "platform/settings.h"
#include "platform/settings_key.h"
#include "platform/window.h"

using namespace hs;

namespace {

bool SameValues(const RegKeyFile& a, const RegKeyFile& b) {
    if (a.values().size() != b.values().size()) return false;
    for (size_t i = 0; i < a.values().size(); ++i) {
        const RegValue &x = a.values()[i], &y = b.values()[i];
        if (x.name != y.name || x.type != y.type || x.data != y.data) return false;
    }
    return true;
}

bool Shown(const DisplaySettings::Size& s) {
    return s.Width > 0 && s.Height > 0 && s.Width <= fuzz::kDesktopWidth && s.Height <= fuzz::kDesktopHeight;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool configured = (setenv("XDG_CONFIG_HOME", fuzz::Folder().c_str(), 1), true);
    (void)configured;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RegKeyFile key;
    if (key.Parse(text)) {
        // Written once, the text is in the form the writer gives; from then
        // on writing and reading change nothing.
        RegKeyFile once, twice;
        const std::string first = key.Serialize("software\\Yolvane\\HOLLOWSIGNAL");
        if (!once.Parse(first)) __builtin_trap();
        if (!twice.Parse(once.Serialize("software\\Yolvane\\HOLLOWSIGNAL"))) __builtin_trap();
        if (!SameValues(once, twice)) __builtin_trap();
        for (const RegValue& v : key.values())
            if (!key.Find(v.name)) __builtin_trap();
    }
    static const bool folder = MakeDirectories(fuzz::PathIn("Yolvane"));
    if (!folder) __builtin_trap();
    fuzz::WriteFile("Yolvane/HOLLOWSIGNAL.reg", data, size);
    g_settings = GameSettings();
    (void)LoadSettings(0, 0);

    fuzz::WriteFile("Yolvane/HOLLOWSIGNAL_Disp.reg", data, size);
    DisplaySettings display;
    (void)LoadDisplaySettings(display);
    SaneDisplaySizes(display);
    if (!Shown(display.Size_Window) || !Shown(display.Size_Full)) __builtin_trap();
    const DisplaySettings::Size& back = display.BackBuffer;  // a texture side the renderer takes
    if (back.Width <= 0 || back.Height <= 0 || back.Width > 4096 || back.Height > 4096) __builtin_trap();
    return 0;
}
