// The program's entry point.
#include "platform/app.h"
#include "platform/command_line.h"

#include <string>

// The string must outlive WinMain, which gets only a pointer into its characters.
int main(int argc, char** argv) {
    const std::string commandLine = hs::JoinCommandLine(argc, argv);
    return hs::WinMain(commandLine.c_str(), hs::Services());
}
