// hstool pan: "pan.dat" from a text source.
#include "tools/command.h"

#include "host/paths.h"
#include "platform/small_data_writer.h"

namespace {

int RunPan(const hstool::Args& args) {
    if (args.size() != 2) return hstool::Fail("usage: hstool pan OUT.dat IN.txt");
    std::vector<uint8_t> text, out;
    if (!hs::ReadWholeFile(args[1], text, size_t(1) << 26)) return hstool::Fail("cannot read " + args[1]);
    std::string error;
    if (!hs::PanFromText(std::string(text.begin(), text.end()), &out, &error)) return hstool::Fail(args[1] + ": " + error);
    if (!hs::WriteFileAtomic(args[0], out, &error)) return hstool::Fail(error);
    return 0;
}

}  // namespace

HSTOOL_COMMAND(pan, "voice pan table: OUT.dat IN.txt", RunPan);
