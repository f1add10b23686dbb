// Test fixture for scripts: a temporary install folder made the working
// folder, scripts assembled from source text into loose files or archives, a
// clean interpreter, and the message boxes and quit requests it produced.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cp932.h"
#include "platform/message_box.h"
#include "platform/shell_state.h"
#include "script/game_state.h"
#include "script/interpreter.h"
#include "tools/writers/script_asm.h"
#include "script/script_file.h"
#include "state/wait_flags.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_dir.h"

namespace hs::testing {

class ScriptTest : public InstallFolderTest {
public:
    void SetUp() override {
        InstallFolderTest::SetUp();
        if (HasFatalFailure()) return;
        ResetInterpreter();
        SetMessageBoxHook([this](const MessageBoxRecord& r) {
            boxes_.push_back(r);
            return IDOK;
        });
    }

    void TearDown() override {
        SetMessageBoxHook(nullptr);
        ResetInterpreter();
        InstallFolderTest::TearDown();
    }

    static void ResetInterpreter() {
        FreeGameSurfaces();
        ResetGameState();
        g_shell.quitRequested = 0;
    }

    // The quit requests a script made: RequestQuit posts a close each time.
    int QuitCount() const { return host_.log.Count("PostClose"); }

    // Source text to a whole ".ysc" file; the test fails on a source error.
    static std::vector<uint8_t> Compile(const std::string& source) {
        std::vector<uint8_t> ysc;
        std::string error;
        EXPECT_TRUE(AssembleScriptFile(source, ysc, &error)) << error;
        return ysc;
    }

    void WriteLoose(const std::string& base, const std::string& source) {
        ASSERT_TRUE(WriteFileAtomic(Path(base + ".ysc"), Compile(source)));
    }
    void WriteLooseBytes(const std::string& fileName, const std::vector<uint8_t>& bytes) { Write(fileName, bytes); }

    // An archive of scripts: {base name, source}.
    void WriteArchive(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& scripts) {
        std::vector<ArchiveSourceMember> members;
        for (const auto& [base, source] : scripts) members.push_back({base + ".ysc", Compile(source)});
        WriteArc(archive, members);
    }

    // Loads a loose script named "T" from source and makes it the running one.
    void Start(const std::string& source, const std::string& base = "T") {
        WriteLoose(base, source);
        ASSERT_EQ(LoadScript(base), 1);
    }

    int Run(uint32_t now = 0) { return RunScript(now, 0); }

    int16_t& V(int index) { return g_scriptVariables.values[index]; }

    // The text of the last message box, as UTF-8 without its CR LF.
    std::string LastBoxText() const {
        if (boxes_.empty()) return std::string();
        std::string t = Cp932ToUtf8(boxes_.back().text);
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
        return t;
    }
    std::string LastBoxCaption() const { return boxes_.empty() ? std::string() : Cp932ToUtf8(boxes_.back().caption); }

    test::FakeHost host_;
    std::vector<MessageBoxRecord> boxes_;
};

}  // namespace hs::testing
