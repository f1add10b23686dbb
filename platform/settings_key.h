// Settings keys: each registry key below "software\" is one ".reg" file in
// the user's configuration folder, e.g. "Yolvane\HOLLOWSIGNAL" is
// $XDG_CONFIG_HOME/Yolvane/HOLLOWSIGNAL.reg. "The key exists" means the file
// exists, a file of its own: a link (wherever it leads), a pipe, a folder or
// a device in its place is neither read (never waited on) nor written over.
// Changes are kept in memory and written, merged with what the file holds by
// then, in one atomic replace when the key is closed.
#pragma once

#include "host/paths.h"
#include "host/reg_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace hs {

class SettingsKey {
public:
    // The file of `subkey` (CP932, '\' separated, relative to "software\").
    static std::string FilePath(std::string_view subkey);
    // Its name alone (CP932), as a message to the player names it.
    static std::string FileName(std::string_view subkey);

    // Opens an existing key; null when its file is missing, unreadable or
    // not a file of its own. `found` says which, `there` what stood in the
    // file's place.
    static std::unique_ptr<SettingsKey> Open(std::string_view subkey, FileFound* found = nullptr,
                                             StandingThing* there = nullptr);
    // Opens the key, creating it (an empty file) when nothing stands in its
    // file's place.
    static std::unique_ptr<SettingsKey> OpenOrCreate(std::string_view subkey, FileFound* found = nullptr,
                                                     StandingThing* there = nullptr);

    // Reads a value into a field of `size` bytes as a registry query does:
    // its type is not looked at, a shorter value fills only the start of the
    // field, a longer one or a missing one leaves the field as it was and
    // gives false.
    bool Query(std::string_view name, void* field, size_t size) const;
    // The same for a text field: always terminated within `size` bytes.
    bool QueryString(std::string_view name, char* field, size_t size) const;
    const RegValue* Find(std::string_view name) const { return file_.Find(name); }

    void SetBinary(std::string_view name, const void* data, size_t size);
    void SetDword(std::string_view name, uint32_t value);
    void SetString(std::string_view name, const char* cp932);  // stops at the first zero

    // Writes the values set since opening over what the file holds now.
    // True when nothing was pending or the file was replaced.
    bool Flush(std::string* error = nullptr);
    // Flush, then forget the key (the destructor does the same).
    bool Close(std::string* error = nullptr);
    ~SettingsKey();

private:
    SettingsKey() = default;
    std::string subkey_;
    std::string path_;
    RegKeyFile file_;     // what was read, with the changes applied
    RegKeyFile changes_;  // only the values set since opening
    bool open_ = false;
};

// The registry-shaped names for the display-settings user: opens "software\" + subkey,
// creating it when missing; null on failure.
std::unique_ptr<SettingsKey> OpenSettingsKey(std::string_view subkey, FileFound* found = nullptr,
                                             StandingThing* there = nullptr);
void CloseSettingsKey(std::unique_ptr<SettingsKey>& key);

}  // namespace hs
