// hstool tbl: an image-map definition (".tbl") from a text source.
#include "tools/text_source.h"

#include "tools/writers/small_data_writer.h"

namespace {

int RunTbl(const hstool::Args& args) {
    return hstool::RunTextSourceCommand(args, "usage: hstool tbl OUT.tbl IN.txt", hs::ImageMapFromText);
}

}  // namespace

HSTOOL_COMMAND(tbl, "image-map definition: OUT.tbl IN.txt", RunTbl);
