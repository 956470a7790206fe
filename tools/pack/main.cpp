// tome-pack: packs a text document into a copy of the tome reader.
#include "command_line.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tome::RunTomePack(args, std::cout, std::cerr);
}
