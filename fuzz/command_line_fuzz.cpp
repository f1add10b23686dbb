// The command line: any bytes parsed as the program's command line, and
// split at NUL bytes into arguments to be joined the way the program joins
// its own.
#include <cstring>
#include <string>
#include <vector>

#include "platform/command_line.h"

using namespace hs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    ResetCommandLine();
    char launchName[kLaunchNameSize] = {};
    int32_t isSave = 0;
    (void)ParseCommandLine(line.c_str(), launchName, isSave);
    if (std::memchr(launchName, 0, sizeof launchName) == nullptr) __builtin_trap();

    std::vector<std::string> args = {"hollowsignal"};
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == '\0') {
            args.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    const std::string joined = JoinCommandLine(int(argv.size()), argv.data());
    char again[kLaunchNameSize] = {};
    (void)ParseCommandLine(joined.c_str(), again, isSave);
    return 0;
}
