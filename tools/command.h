// hstool subcommands register themselves here, one source file each.
#pragma once

#include <string>
#include <vector>

namespace hstool {

using Args = std::vector<std::string>;

struct Command {
    const char* name;     // first word after "hstool"
    const char* summary;  // one line for "hstool help"
    int (*run)(const Args& args);  // args after the name; returns the exit code
};

bool RegisterCommand(const Command& command);

// Prints "hstool: message" to standard error and returns 1.
int Fail(const std::string& message);

}  // namespace hstool

// At namespace scope in a command's source file:
//   HSTOOL_COMMAND(arc, "create, list and extract archives", RunArc);
#define HSTOOL_COMMAND(name, summary, fn) \
    static const bool hstool_registered_##name = ::hstool::RegisterCommand({#name, summary, fn})
