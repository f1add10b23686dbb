// The ".reg" settings parser: any text parsed; what parses is written out
// and read back to the same values, and it is loaded as the game-settings key
// the way start-up loads it (every value into its field at the field's size).
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "host/paths.h"
#include "host/reg_file.h"
#include "platform/settings.h"
#include "platform/settings_key.h"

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
    return 0;
}
