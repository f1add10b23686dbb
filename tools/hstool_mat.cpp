// hstool mat: an effect animation (".mat") from a text source.
#include "tools/text_source.h"

#include "tools/writers/mat_writer.h"

namespace {

int RunMat(const hstool::Args& args) {
    return hstool::RunTextSourceCommand(args, "usage: hstool mat OUT.mat IN.txt", hs::MatFromText);
}

}  // namespace

HSTOOL_COMMAND(mat, "effect animation: OUT.mat IN.txt", RunMat);
