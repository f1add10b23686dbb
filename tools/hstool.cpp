// hstool: the game author's and the tests' tool for the engine's file formats.
#include "tools/command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace hstool {
namespace {
// The map lives inside the function because HSTOOL_COMMAND registers during static initialisation,
// when a namespace-scope map in this file might not be constructed yet.
std::map<std::string, Command>& Registry() {
    static std::map<std::string, Command> commands;
    return commands;
}

void Usage() {
    std::fprintf(stderr, "usage: hstool COMMAND [ARGS...]\n\ncommands:\n");
    for (const auto& [name, c] : Registry()) std::fprintf(stderr, "  %-10s %s\n", name.c_str(), c.summary);
}
}  // namespace

bool RegisterCommand(const Command& command) {
    // A second command with the same name replaces the first.
    Registry()[command.name] = command;
    // The value only gives the macro's static bool something to be initialised with.
    return true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "hstool: %s\n", message.c_str());
    return 1;
}

}  // namespace hstool

int main(int argc, char** argv) {
    using namespace hstool;
    if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) {
        Usage();
        // Requested help succeeds with 0; a missing command is a usage error, 2.
        return argc < 2 ? 2 : 0;
    }
    auto it = Registry().find(argv[1]);
    if (it == Registry().end()) {
        std::fprintf(stderr, "hstool: unknown command '%s'\n", argv[1]);
        Usage();
        return 2;
    }
    Args args(argv + 2, argv + argc);
    return it->second.run(args);
}
