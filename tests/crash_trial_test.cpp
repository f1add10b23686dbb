// A hundred crash trials (the crash_trial program): a child saving the game
// in a loop is killed at random instants, inside a save's write or inside a
// damaged system file's renewal, and every time the slot file and the system
// file are whole, the old version or the new one, and load; and the game's
// clean-up at start removes every temporary file the kill left, and nothing
// else.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

TEST(CrashTrial, AHundredKillsLoseNoSaveLeaveNoneHalfWrittenAndNothingBehindAfterTheStart) {
    const std::string command = std::string(HS_CRASH_TRIAL) + " 100 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, out)) text += buffer;
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("inside a save's write 33, inside a renewal 33;"), std::string::npos) << text;
    EXPECT_NE(text.find("kept 100, lost 0, half written 0, not loaded 0, left behind 0, other touched 0, child failed 0"),
              std::string::npos)
        << text;
}

}  // namespace
