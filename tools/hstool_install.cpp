// hstool install: the installer's job. Creates the game-settings key with the
// defaults a first start needs and the folders of the game data.
#include "tools/command.h"

#include "host/cp932.h"
#include "host/paths.h"
#include "host/reg_file.h"
#include "platform/settings.h"
#include "platform/settings_key.h"
#include "platform/string_table.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace hstool {
namespace {

// Gathers a set of settings values in memory and writes them as one file at the path
// SettingsKey::FilePath gives. RunInstall parses the arguments, checks the folders, looks for an
// existing file, fills the key and writes it, in that order, so a bad argument or folder ends the
// command before the disk is changed. PutInts and PutInt store numbers as binary values, while
// folder and font names go in as strings.
void PutInts(hs::RegKeyFile& key, const char* name, const int32_t* v, int count) {
    std::vector<uint8_t> bytes;
    // Shifting gives little-endian bytes on any host: 378 is 0x17A and becomes 7A 01 00 00. An
    // array is stored as one value of 4 * count bytes.
    for (int i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(uint32_t(v[i]) >> (8 * b)));
    key.SetBinary(name, bytes.data(), bytes.size());
}

void PutInt(hs::RegKeyFile& key, const char* name, int32_t v) { PutInts(key, name, &v, 1); }

// The engine's path resolver takes a backslash for a separator (a CP932
// trail byte of the same value aside), so such a folder could never be found.
bool HoldsBackslash(std::string_view cp932) {
    // Stepping by whole characters means only first bytes are compared. In the pair 95 5C the
    // second byte equals a backslash but is skipped.
    for (size_t i = 0; i < cp932.size(); i += hs::Cp932CharLength(cp932, i))
        if (cp932[i] == '\\') return true;
    return false;
}

// Makes the path independent of the current folder and drops trailing slashes, so "/games/x/"
// becomes "/games/x". The size test keeps the root "/" from becoming empty. If the path cannot be
// resolved, it comes back as given.
std::string Absolute(const std::string& dir) {
    std::error_code ec;
    auto p = std::filesystem::absolute(dir, ec);
    if (ec) return dir;
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

int RunInstall(const Args& args) {
    std::string data, src;
    int32_t type = 2;
    bool force = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Must come before the branches below, which step to args[++i] without a check of their
        // own.
        if ((a == "--data" || a == "--src" || a == "--type") && i + 1 >= args.size())
            return Fail(a + " needs a value");
        if (a == "--data") data = args[++i];
        else if (a == "--src") src = args[++i];
        else if (a == "--type") {
            char* end = nullptr;
            long v = std::strtol(args[++i].c_str(), &end, 10);
            // The upper bound is the largest int32_t, so the cast below loses nothing even where
            // long has 64 bits.
            if (!end || *end || v < 0 || v > 0x7FFFFFFF) return Fail("--type needs a number");
            type = int32_t(v);
        } else if (a == "--force") force = true;
        else return Fail("usage: hstool install --data DIR [--src DIR] [--type N] [--force]");
    }
    if (data.empty()) return Fail("usage: hstool install --data DIR [--src DIR] [--type N] [--force]");
    if (!hs::IsDirectory(data)) return Fail("no such folder: " + data);
    // Without --src the game data folder serves as the install source too.
    if (src.empty()) src = data;
    if (!hs::IsDirectory(src)) return Fail("no such folder: " + src);
    data = Absolute(data);
    src = Absolute(src);
    std::string installDir = hs::Utf8ToCp932(data), installSrc = hs::Utf8ToCp932(src);
    // The engine keeps folder names in CP932: a name that does not come back
    // whole would point the game at a folder that does not exist.
    if (hs::Cp932ToUtf8(installDir) != data) return Fail("folder name not representable in CP932: " + data);
    if (hs::Cp932ToUtf8(installSrc) != src) return Fail("folder name not representable in CP932: " + src);
    if (HoldsBackslash(installDir)) return Fail("folder name with a backslash: " + data);
    if (HoldsBackslash(installSrc)) return Fail("folder name with a backslash: " + src);
    // The test is >= because a name that fills the field would leave no room for the closing zero.
    if (installDir.size() >= sizeof hs::GameSettings{}.InstallDir ||
        installSrc.size() >= sizeof hs::GameSettings{}.InstallSrc)
        return Fail("folder name longer than 259 bytes");

    std::string path = hs::SettingsKey::FilePath(hs::kSettingsSubkey);
    // An existing file counts as success, so running the command again keeps the player's
    // settings. The folder checks above still apply in that case.
    if (hs::FileExists(path) && !force) {
        std::fprintf(stderr, "hstool: %s exists, left unchanged (--force replaces it)\n", path.c_str());
        return 0;
    }

    hs::RegKeyFile key;
    PutInt(key, "InstallType", type);
    key.SetString("InstallDir", installDir);
    key.SetString("InstallSrc", installSrc);
    // Both numbers go into a single eight-byte value.
    const int32_t msgPos[2] = {0, 378};
    PutInts(key, "MsgPos", msgPos, 2);
    // The player's settings at their defaults.
    int32_t volume[hs::kVolumeCount], mute[hs::kVolumeCount] = {};
    for (int32_t& v : volume) v = 1000;
    // Overrides the 1000 set just above, so it has to follow the loop. The index needs
    // kVolumeCount to be greater than 18.
    volume[18] = 600;  // music
    PutInt(key, "DisplayMode", 0);
    PutInt(key, "EffectSkip", 0);
    PutInt(key, "SimpleWindow", 0);
    PutInt(key, "CursorHide", 0);
    PutInt(key, "RButtonMode", 0);
    PutInt(key, "MsgSpeed", 2);
    PutInt(key, "AutoMsg", 7);
    PutInt(key, "SkipType", 1);
    PutInt(key, "SysVoice", 0);
    PutInt(key, "UseDefaultFont", 0);
    key.SetString("FontName", hs::GetResourceText(hs::kTextFallbackFont));
    key.SetString("SpecialFontName", hs::GetResourceText(hs::kTextFallbackFont));
    PutInt(key, "MsgAlpha", 7);
    PutInt(key, "SelSkip", 0);
    PutInt(key, "SelAuto", 0);
    PutInt(key, "DeactivePlay", 1);
    PutInts(key, "Mute", mute, hs::kVolumeCount);
    PutInt(key, "DisablePan", 0);
    PutInts(key, "Volume", volume, hs::kVolumeCount);
    PutInt(key, "SkipIcon", 1);
    PutInt(key, "Dialog", 1);
    PutInt(key, "VoiceSkip", 0);
    PutInt(key, "DisableCursor", 0);
    PutInt(key, "DisableQuick", 0);
    // Settings the reset leaves alone; a first start still needs a value.
    PutInt(key, "UseFilt", 1);
    PutInt(key, "AutoSkip", 0);
    PutInt(key, "FontEdge", 1);
    PutInt(key, "D3D.Tex16", 0);
    PutInt(key, "D3D.DisableTnL", 0);

    // The settings folder may not exist before a first start, so it is created from the path up to
    // the last slash.
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && !hs::MakeDirectories(path.substr(0, slash)))
        return Fail("cannot create " + path.substr(0, slash));
    std::string error;
    if (!hs::WriteFileAtomic(path, key.Serialize(std::string("software\\") + hs::kSettingsSubkey), &error))
        return Fail(error);
    // The path goes to standard output only after a write; the notice about an existing file goes
    // to stderr, so a script can tell the two apart.
    std::printf("%s\n", path.c_str());
    return 0;
}

}  // namespace

HSTOOL_COMMAND(install, "write the game-settings key for a game data folder", RunInstall);

}  // namespace hstool
