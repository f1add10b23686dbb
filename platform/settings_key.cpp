#include "platform/settings_key.h"

#include "host/cp932.h"
#include "host/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hs {
namespace {

// The largest settings file read.
constexpr size_t kMostKeyFileBytes = size_t(16) << 20;

// Reads the key's file, only a file of its own: whatever else stands there
// (a link, a pipe, a folder, a device) is left as it is and never waited
// on. What stood there (`there` what it was); kFile only when it was read
// and parsed (a file that does not parse counts as unreadable).
FileFound LoadKeyFile(const std::string& path, RegKeyFile& out, StandingThing* there = nullptr) {
    std::vector<uint8_t> bytes;
    std::string why;
    const FileFound found = ReadFileOfItsOwn(path, bytes, kMostKeyFileBytes, &why, there);
    if (found != FileFound::kFile) {
        if (found != FileFound::kNone) std::fprintf(stderr, "settings: %s: %s\n", path.c_str(), why.c_str());
        return found;
    }
    std::string error;
    if (!out.Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error)) {
        std::fprintf(stderr, "settings: %s: %s\n", path.c_str(), error.c_str());
        return FileFound::kUnreadable;
    }
    return FileFound::kFile;
}

}  // namespace

std::string SettingsKey::FilePath(std::string_view subkey) {
    std::string rel = Cp932ToUtf8(subkey);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return UserConfigDir() + "/" + rel + ".reg";
}

std::string SettingsKey::FileName(std::string_view subkey) {
    size_t i = 0, start = 0;
    // A trail byte may be 0x5C; it separates nothing.
    while (i < subkey.size()) {
        const size_t n = Cp932CharLength(subkey, i);
        if (n == 1 && subkey[i] == '\\') start = i + 1;
        i += n;
    }
    return std::string(subkey.substr(start)) + ".reg";
}

std::unique_ptr<SettingsKey> SettingsKey::Open(std::string_view subkey, FileFound* found, StandingThing* there) {
    std::string path = FilePath(subkey);
    std::unique_ptr<SettingsKey> key(new SettingsKey);
    const FileFound read = LoadKeyFile(path, key->file_, there);
    if (found) *found = read;
    if (read != FileFound::kFile) return nullptr;
    key->subkey_ = std::string(subkey);
    key->path_ = path;
    key->open_ = true;
    return key;
}

std::unique_ptr<SettingsKey> SettingsKey::OpenOrCreate(std::string_view subkey, FileFound* found,
                                                       StandingThing* there) {
    FileFound read = FileFound::kNone;
    if (auto key = Open(subkey, &read, there)) {
        if (found) *found = read;
        return key;
    }
    if (found) *found = read;
    // There but unreadable, or something else there: never written over.
    if (read != FileFound::kNone) return nullptr;
    std::string path = FilePath(subkey);
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && !MakeDirectories(path.substr(0, slash))) return nullptr;
    std::string text = RegKeyFile().Serialize("software\\" + std::string(subkey));
    std::string error;
    StandingThing thing = StandingThing::kNothing;
    if (!WriteFileAtomic(path, text, &error, ExistingFile::kRegularOnly, &thing)) {
        std::fprintf(stderr, "settings: %s\n", error.c_str());
        // Something put there meanwhile is told as what it is.
        if (found)
            *found = SomethingElseStands(thing) ? FileFound::kNotAFile : FileFound::kUnreadable;
        if (there) *there = thing;
        return nullptr;
    }
    return Open(subkey, found, there);
}

bool SettingsKey::Query(std::string_view name, void* field, size_t size) const {
    const RegValue* v = file_.Find(name);
    if (!v || v->data.size() > size) return false;
    if (!v->data.empty()) std::memcpy(field, v->data.data(), v->data.size());
    return true;
}

bool SettingsKey::QueryString(std::string_view name, char* field, size_t size) const {
    if (size == 0 || !Query(name, field, size)) return false;
    const RegValue* v = file_.Find(name);
    // A value that fills the field without a zero keeps its last byte free.
    field[std::min(v->data.size(), size - 1)] = '\0';
    return true;
}

void SettingsKey::SetBinary(std::string_view name, const void* data, size_t size) {
    file_.SetBinary(name, data, size);
    changes_.SetBinary(name, data, size);
}

void SettingsKey::SetDword(std::string_view name, uint32_t value) {
    file_.SetDword(name, value);
    changes_.SetDword(name, value);
}

void SettingsKey::SetString(std::string_view name, const char* cp932) {
    std::string_view s(cp932 ? cp932 : "");
    file_.SetString(name, s);
    changes_.SetString(name, s);
}

bool SettingsKey::Flush(std::string* error) {
    if (!open_ || changes_.values().empty()) return true;
    // Merge with the file as it is now, so values written by someone else
    // since the key was opened are kept.
    // A file gone meanwhile is written anew; anything else in its place is
    // left as it is.
    RegKeyFile merged;
    const FileFound found = LoadKeyFile(path_, merged);
    if (found != FileFound::kFile && found != FileFound::kNone) {
        if (error) *error = "cannot read " + path_;
        return false;
    }
    for (const RegValue& v : changes_.values()) merged.Set(v);
    if (!WriteFileAtomic(path_, merged.Serialize("software\\" + subkey_), error, ExistingFile::kRegularOnly))
        return false;
    changes_ = RegKeyFile();
    file_ = merged;
    return true;
}

bool SettingsKey::Close(std::string* error) {
    bool ok = Flush(error);
    open_ = false;
    return ok;
}

SettingsKey::~SettingsKey() {
    if (open_) {
        std::string error;
        if (!Close(&error)) std::fprintf(stderr, "settings: %s\n", error.c_str());
    }
}

std::unique_ptr<SettingsKey> OpenSettingsKey(std::string_view subkey, FileFound* found, StandingThing* there) {
    return SettingsKey::OpenOrCreate(subkey, found, there);
}

void CloseSettingsKey(std::unique_ptr<SettingsKey>& key) {
    if (key) key->Close();
    key.reset();
}

}  // namespace hs
