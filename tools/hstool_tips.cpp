// hstool tips: "tips.dat" from a text source.
#include "tools/text_source.h"

#include "tools/writers/small_data_writer.h"

namespace {

int RunTips(const hstool::Args& args) {
    return hstool::RunTextSourceCommand(args, "usage: hstool tips OUT.dat IN.txt", hs::TipsFromText);
}

}  // namespace

HSTOOL_COMMAND(tips, "dictionary texts: OUT.dat IN.txt", RunTips);
