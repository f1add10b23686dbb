/*
 * Points three XDG variables at folders inside a temporary home for the object's lifetime. The
 * constructor saves the old values before setting its own, the destructor restores them, and
 * Install runs the tool through the shell with the same settings folder.
 */
#include "tests/support/temp_home.h"

#include <cstdlib>
#include <filesystem>

namespace hs::testing {
namespace {
const char* const kVars[3] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
}

TempHome::TempHome() {
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(kVars[i]);
        had_[i] = v != nullptr;
        if (v) saved_[i] = v;
    }
    std::filesystem::create_directories(dir_.Path("run"));
    setenv("XDG_CONFIG_HOME", ConfigDir().c_str(), 1);
    setenv("XDG_DATA_HOME", DataDir().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir_.Path("run").c_str(), 1);
}

TempHome::~TempHome() {
    for (int i = 0; i < 3; ++i) {
        if (had_[i]) setenv(kVars[i], saved_[i].c_str(), 1);
        else unsetenv(kVars[i]);
    }
}

bool TempHome::Install(const std::string& dataDir) {
    const std::string cmd = "XDG_CONFIG_HOME='" + ConfigDir() + "' '" HS_HSTOOL "' install --data '" + dataDir +
                            "' >/dev/null";
    return std::system(cmd.c_str()) == 0;
}

std::string DemoDataDir() {
    return (std::filesystem::path(HS_HSTOOL).parent_path() / "demo-data").string();
}

}  // namespace hs::testing
