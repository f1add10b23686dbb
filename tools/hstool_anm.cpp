// hstool anm: a layer animation definition (".anm") from a text source.
#include "tools/text_source.h"

#include "tools/writers/anm_writer.h"

namespace {

int RunAnm(const hstool::Args& args) {
    return hstool::RunTextSourceCommand(args, "usage: hstool anm OUT.anm IN.txt", hs::AnmFromText);
}

}  // namespace

HSTOOL_COMMAND(anm, "layer animation: OUT.anm IN.txt", RunAnm);
