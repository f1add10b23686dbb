// hstool commands that turn one text source into one data file.
#pragma once

#include "tools/command.h"

#include "host/paths.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hstool {

using TextConverter = bool (*)(const std::string& text, std::vector<uint8_t>* out, std::string* error);

// Arguments OUT IN: IN is read whole, converted, and OUT written whole or not
// at all; `usage` is the message for any other argument count.
inline int RunTextSourceCommand(const Args& args, const char* usage, TextConverter convert) {
    if (args.size() != 2) return Fail(usage);
    std::vector<uint8_t> text, out;
    if (!hs::ReadWholeFile(args[1], text, size_t(1) << 26)) return Fail("cannot read " + args[1]);
    std::string error;
    if (!convert(std::string(text.begin(), text.end()), &out, &error)) return Fail(args[1] + ": " + error);
    if (!hs::WriteFileAtomic(args[0], out, &error)) return Fail(error);
    return 0;
}

}  // namespace hstool
