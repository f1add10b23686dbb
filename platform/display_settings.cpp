#include "platform/display_settings.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/message_box.h"
#include "platform/settings_key.h"
#include "resources/file_messages.h"
#include "resources/names.h"

namespace hs {

int32_t SafeMode = 0;

namespace {

// The key's name below "software\".
std::string_view DisplayKey() { return std::string_view(kDisplaySettingsKey).substr(9); }

// The fields in the order the values are read and written.
struct Field {
    const char* name;
    int32_t DisplaySettings::*plain;
    DisplaySettings::Size DisplaySettings::*size;
    int32_t DisplaySettings::Size::*part;
};
const Field kFields[] = {
    {"Adapter", &DisplaySettings::Adapter, nullptr, nullptr},
    {"DisplayMode_Window", &DisplaySettings::DisplayMode_Window, nullptr, nullptr},
    {"Size_Full.Width", nullptr, &DisplaySettings::Size_Full, &DisplaySettings::Size::Width},
    {"Size_Full.Height", nullptr, &DisplaySettings::Size_Full, &DisplaySettings::Size::Height},
    {"Size_Window.Width", nullptr, &DisplaySettings::Size_Window, &DisplaySettings::Size::Width},
    {"Size_Window.Height", nullptr, &DisplaySettings::Size_Window, &DisplaySettings::Size::Height},
    {"FullScreen", &DisplaySettings::FullScreen, nullptr, nullptr},
    {"BackBuffer.Width", nullptr, &DisplaySettings::BackBuffer, &DisplaySettings::Size::Width},
    {"BackBuffer.Height", nullptr, &DisplaySettings::BackBuffer, &DisplaySettings::Size::Height},
    {"KeepAspectRatio", &DisplaySettings::KeepAspectRatio, nullptr, nullptr},
    {"VSync", &DisplaySettings::VSync, nullptr, nullptr},
    {"UnDivideTexture", &DisplaySettings::UnDivideTexture, nullptr, nullptr},
    {"DisableDialog", &DisplaySettings::DisableDialog, nullptr, nullptr},
    {"UseCV", &DisplaySettings::UseCV, nullptr, nullptr},
    {"JoyPad", &DisplaySettings::JoyPad, nullptr, nullptr},
};

int32_t& FieldOf(DisplaySettings& s, const Field& f) { return f.plain ? s.*f.plain : (s.*f.size).*f.part; }
int32_t FieldOf(const DisplaySettings& s, const Field& f) { return f.plain ? s.*f.plain : (s.*f.size).*f.part; }

// A value counts only when it is there with exactly 4 bytes.
bool ReadDword(const SettingsKey& key, const char* name, int32_t& out) {
    const RegValue* v = key.Find(name);
    if (!v || v->data.size() != 4) return false;
    std::memcpy(&out, v->data.data(), 4);  // little-endian host
    return true;
}

// The frame driver reads the settings every frame: the file is parsed again
// only when it changed on disk or this process wrote it.
struct Cache {
    bool valid = false;
    struct timespec mtime {};
    off_t size = 0;
    ino_t inode = 0;
    std::string path;
    DisplaySettings values;
    int32_t exists = 0;
    // Something other than a file of its own in the key's place: the player
    // hears of it once while it stands there (the settings are read several
    // times a run). The path and what stood there, as last told; empty once
    // a file of its own is read there again.
    std::string toldOf;
};
Cache g_cache;

bool SameFile(const std::string& path, const struct stat& st) {
    return g_cache.valid && g_cache.path == path && g_cache.size == st.st_size && g_cache.inode == st.st_ino &&
           g_cache.mtime.tv_sec == st.st_mtim.tv_sec && g_cache.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// Tells the player, without waiting for an answer, that `there` stands in
// the key's place (`found` kNotAFile), once while it stands there. The box
// names the file as the save messages name theirs; its whole path went to
// the error output with the read.
void TellWhenNotAFile(const std::string& path, FileFound found, StandingThing there) {
    if (found != FileFound::kNotAFile) {
        if (found == FileFound::kFile) g_cache.toldOf.clear();
        return;
    }
    const std::string told = path + '\n' + std::to_string(int(there));
    if (told == g_cache.toldOf) return;
    g_cache.toldOf = told;
    ShowNotice(nullptr, MB_ICONHAND, kWindowTitle, FileMessageText(FileMessage::kDisplaySettingsNotAFile),
               SettingsKey::FileName(DisplayKey()).c_str(), StandingThingName(there));
}

}  // namespace

std::string DisplaySettingsPath() { return SettingsKey::FilePath(DisplayKey()); }

void WindowSizeForStep(int32_t* width, int32_t* height, int32_t step) {
    if (width) *width = 800 + 32 * step;
    if (height) *height = 600 + 24 * step;
}

int32_t LoadDisplaySettings(DisplaySettings& settings) {
    settings = DisplaySettings{};
    int32_t exists = 0;
    const std::string path = DisplaySettingsPath();
    struct stat st {};
    const bool statOk = ::stat(path.c_str(), &st) == 0;
    if (statOk && SameFile(path, st)) {
        settings = g_cache.values;
        exists = g_cache.exists;
    } else {
        // Opened (created when missing) and closed again at once. Anything
        // but a file of its own there leaves the defaults.
        FileFound found = FileFound::kNone;
        StandingThing there = StandingThing::kNothing;
        auto key = OpenSettingsKey(DisplayKey(), &found, &there);
        TellWhenNotAFile(path, found, there);
        if (key) {
            for (const Field& f : kFields) {
                int32_t v;
                if (ReadDword(*key, f.name, v)) FieldOf(settings, f) = v;
            }
            int32_t adapter;
            exists = ReadDword(*key, "Adapter", adapter) ? 1 : 0;
            CloseSettingsKey(key);
            struct stat now {};
            if (::stat(path.c_str(), &now) == 0) {
                g_cache.valid = true;
                g_cache.path = path;
                g_cache.mtime = now.st_mtim;
                g_cache.size = now.st_size;
                g_cache.inode = now.st_ino;
                g_cache.values = settings;
                g_cache.exists = exists;
            }
        }
    }
    if (SafeMode) {
        settings.Size_Full = {800, 600};
        settings.Size_Window = {800, 600};
        settings.JoyPad = 0;
    }
    return exists;
}

bool SaveDisplaySettings(const DisplaySettings& settings) {
    if (SafeMode) return true;
    g_cache.valid = false;
    auto key = OpenSettingsKey(DisplayKey());
    if (!key) {
        std::fprintf(stderr, "display settings not saved: %s cannot be opened or created\n",
                     SettingsKey::FilePath(DisplayKey()).c_str());
        return false;
    }
    for (const Field& f : kFields) key->SetDword(f.name, uint32_t(FieldOf(settings, f)));
    std::string error;
    if (!key->Close(&error)) {
        std::fprintf(stderr, "display settings not saved: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace hs
