#include "platform/settings_key.h"

#include "host/cp932.h"
#include "host/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hs {
namespace {

bool LoadKeyFile(const std::string& path, RegKeyFile& out) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, size_t(16) << 20)) return false;
    std::string error;
    if (!out.Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error)) {
        std::fprintf(stderr, "settings: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string SettingsKey::FilePath(std::string_view subkey) {
    std::string rel = Cp932ToUtf8(subkey);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return UserConfigDir() + "/" + rel + ".reg";
}

std::unique_ptr<SettingsKey> SettingsKey::Open(std::string_view subkey) {
    std::string path = FilePath(subkey);
    if (!FileExists(path)) return nullptr;
    std::unique_ptr<SettingsKey> key(new SettingsKey);
    if (!LoadKeyFile(path, key->file_)) return nullptr;
    key->subkey_ = std::string(subkey);
    key->path_ = path;
    key->open_ = true;
    return key;
}

std::unique_ptr<SettingsKey> SettingsKey::OpenOrCreate(std::string_view subkey) {
    if (auto key = Open(subkey)) return key;
    std::string path = FilePath(subkey);
    if (FileExists(path)) return nullptr;  // there but unreadable: never overwrite it
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && !MakeDirectories(path.substr(0, slash))) return nullptr;
    std::string text = RegKeyFile().Serialize("software\\" + std::string(subkey));
    if (!WriteFileAtomic(path, text)) return nullptr;
    return Open(subkey);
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
    RegKeyFile merged;
    if (FileExists(path_) && !LoadKeyFile(path_, merged)) {
        if (error) *error = "cannot read " + path_;
        return false;
    }
    for (const RegValue& v : changes_.values()) merged.Set(v);
    if (!WriteFileAtomic(path_, merged.Serialize("software\\" + subkey_), error)) return false;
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

std::unique_ptr<SettingsKey> OpenSettingsKey(std::string_view subkey) { return SettingsKey::OpenOrCreate(subkey); }

void CloseSettingsKey(std::unique_ptr<SettingsKey>& key) {
    if (key) key->Close();
    key.reset();
}

}  // namespace hs
