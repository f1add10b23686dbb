// The program's entry point.
#include "app/program.h"
#include "host/message_box.h"

int main(int argc, char** argv) {
    // The program started again to show a notice beside the running game.
    if (hs::IsNoticeProcess(argc, argv)) return hs::RunNoticeProcess(argc, argv);
    return hs::RunProgram(argc, argv);
}
