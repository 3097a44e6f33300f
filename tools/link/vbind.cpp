/*
 * Hands the command line, program name included, to linker_main and returns its status.
 */
#include "tools/link/linker.h"

int main(int argc, char** argv) { return linker_main(std::vector<std::string>(argv, argv + argc)); }
