// The program's fixed names: window title and class, maker, the settings keys.
#pragma once

namespace hs {

// "HOLLOW†SIGNAL" in CP932 (the dagger is 0x81 0xF5).
inline constexpr char kWindowTitle[] = "HOLLOW\x81\xF5SIGNAL";
inline constexpr char kWindowTitleUtf8[] = "HOLLOW\xE2\x80\xA0SIGNAL";
inline constexpr char kWindowClass[] = "HOLLOWSIGNAL";
inline constexpr char kMakerName[] = "Yolvane";
inline constexpr char kSettingsKey[] = "software\\Yolvane\\HOLLOWSIGNAL";
inline constexpr char kDisplaySettingsKey[] = "software\\Yolvane\\HOLLOWSIGNAL_Disp";

}  // namespace hs
