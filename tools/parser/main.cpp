// vpm12: the C parser of the toolchain.
#include <string>
#include <vector>

#include "tools/common/options.h"
#include "tools/parser/parser_main.h"

int main(int argc, char** argv) {
    tool_version = "V4.11.1";
    tool_build_date = "24 Feb 2015";
    std::vector<std::string> args(argv, argv + argc);
    return parser_main(std::move(args));
}
