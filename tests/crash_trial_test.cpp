// A hundred crash trials (the crash_trial program): a child saving the game
// in a loop is killed at random instants, and every time the slot file and
// the system file are whole, the old version or the new one, and load.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

TEST(CrashTrial, AHundredKillsLoseNoSaveAndLeaveNoneHalfWritten) {
    const std::string command = std::string(HS_CRASH_TRIAL) + " 100 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, out)) text += buffer;
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 0) << text;
    EXPECT_NE(text.find("kept 100, lost 0, half written 0, not loaded 0"), std::string::npos) << text;
}

}  // namespace
