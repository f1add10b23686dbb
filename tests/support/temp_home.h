// A private home for a test that starts the program: the settings, data and
// runtime folders of XDG in a temporary folder (restored afterwards), with
// the game-settings key for a data folder written by hstool install.
#pragma once

#include "tests/support/temp_dir.h"

#include <string>

namespace hs::testing {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // Writes the settings key for `dataDir` as the README's run command does;
    // false when hstool failed.
    bool Install(const std::string& dataDir);
    std::string ConfigDir() const { return dir_.Path("config"); }
    std::string DataDir() const { return dir_.Path("data"); }
    const std::string& str() const { return dir_.str(); }

private:
    TempDir dir_{"hs_home"};
    std::string saved_[3];
    bool had_[3] = {};
};

// The demo's data as the build made it.
std::string DemoDataDir();

}  // namespace hs::testing
