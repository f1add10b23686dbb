// hstool pan: "pan.dat" from a text source.
#include "tools/text_source.h"

#include "tools/writers/small_data_writer.h"

namespace {

int RunPan(const hstool::Args& args) {
    return hstool::RunTextSourceCommand(args, "usage: hstool pan OUT.dat IN.txt", hs::PanFromText);
}

}  // namespace

HSTOOL_COMMAND(pan, "voice pan table: OUT.dat IN.txt", RunPan);
