// vam12: the macro assembler of the toolchain.
#include <string>
#include <vector>

#include "tools/asm/assembler.h"

int main(int argc, char** argv) {
    return assembler_main(std::vector<std::string>(argv, argv + argc));
}
