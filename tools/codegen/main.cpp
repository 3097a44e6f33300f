// vgm12: the code generator, second pass of the compiler.
#include <string>
#include <vector>

#include "tools/codegen/generator_main.h"
#include "tools/common/options.h"

int main(int argc, char** argv) {
    tool_version = "V4.8.11";
    tool_build_date = "24 Mar 2015";
    return run_generator(std::vector<std::string>(argv, argv + argc));
}
