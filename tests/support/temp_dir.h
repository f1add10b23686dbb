// Temporary folders for tests: a plain folder removed when it goes out of
// scope, and fixtures that make one the working folder (and install folder).
#pragma once

#include "host/paths.h"
#include "tools/writers/archive_writer.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace hs::testing {

// A fresh empty "/tmp/<prefix>_XXXXXX", removed with everything in it at the
// end of scope; str() is empty when the folder could not be made.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "hs_test") {
        std::string tmpl = "/tmp/" + prefix + "_XXXXXX";
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
    }
    ~TempDir() {
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool made() const { return !dir_.empty(); }
    const std::string& str() const { return dir_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// A fresh folder made the working folder; the working folder and g_settings
// are restored afterwards.
class WorkingFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.made());
        dir_ = temp_.str();
        savedFolder_ = WorkingFolder();
        savedSettings_ = g_settings;
        SetWorkingFolder(dir_);
    }
    void TearDown() override {
        if (dir_.empty()) return;
        SetWorkingFolder(savedFolder_);
        g_settings = savedSettings_;
    }

public:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        ASSERT_TRUE(WriteFileAtomic(Path(name), bytes));
    }
    void WriteArc(const std::string& name, const std::vector<ArchiveSourceMember>& members) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(BuildArchive(members, &bytes, &error)) << error;
        Write(name, bytes);
    }

    std::string dir_;

private:
    TempDir temp_;
    std::string savedFolder_;
    GameSettings savedSettings_;
};

// The working folder also standing in for InstallDir (InstallType 1, so
// archive members come from it), with no usable install source.
class InstallFolderTest : public WorkingFolderTest {
protected:
    void SetUp() override {
        WorkingFolderTest::SetUp();
        if (HasFatalFailure()) return;
        g_settings.InstallType = 1;
        std::strncpy(g_settings.InstallDir, dir_.c_str(), sizeof g_settings.InstallDir - 1);
        std::strncpy(g_settings.InstallSrc, "/nonexistent", sizeof g_settings.InstallSrc - 1);
    }
};

}  // namespace hs::testing
