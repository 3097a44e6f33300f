// vgm12: the code generator, second pass of the compiler.
#include <optional>
#include <string>
#include <vector>

#include "tools/common/options.h"

namespace {

long opt_asm_optimize, opt_no_bss, opt_volatile_bitfields, opt_far_constants, opt_check_stack;
long opt_pic, opt_split_constants, opt_constants_in_code, opt_far_data_joined, opt_line_info;
long opt_inline_ediv, opt_full_source, opt_eclipse, opt_inline_calls, opt_listing;
long opt_no_alias_xdef, opt_no_optimizer, opt_padding, opt_split_functions;
long opt_far_functions_joined, opt_verbose;
long opt_processor = 2;
std::optional<std::string> opt_error_file, opt_output, opt_register_base;

const OptionEntry kOptions[] = {
    {"a      optimize _asm code", &opt_asm_optimize},
    {"bss    do not use bss", &opt_no_bss},
    {"bv     volatile bitfields access", &opt_volatile_bitfields},
    {"cf     far constants mode", &opt_far_constants},
    {"ck     check stack frame", &opt_check_stack},
    {"cr#    position independent code", &opt_pic},
    {"cs     split constants section", &opt_split_constants},
    {"ct     constants in code", &opt_constants_in_code},
    {"df     far data not separated", &opt_far_data_joined},
    {"dl#    output line information", &opt_line_info},
    {"dv     inline ediv instruction", &opt_inline_ediv},
    {"+e*    error file name", &opt_error_file},
    {"f      full source display", &opt_full_source},
    {"ge     eclipse error messages", &opt_eclipse},
    {"i      inline machine calls", &opt_inline_calls},
    {"l      output listing", &opt_listing},
    {"na     do not xdef alias names", &opt_no_alias_xdef},
    {"no     do not use optimizer", &opt_no_optimizer},
    {"o*     output file name", &opt_output},
    {"p      emit padding code", &opt_padding},
    {"r*     registers base address", &opt_register_base},
    {"sf     split function sections", &opt_split_functions},
    {"tf     far functions not separated", &opt_far_functions_joined},
    {"t#     processor type", &opt_processor},
    {"v      verbose", &opt_verbose},
};

}  // namespace

int main(int argc, char** argv) {
    tool_version = "V4.8.11";
    tool_build_date = "24 Mar 2015";
    std::vector<std::string> args(argv, argv + argc);
    parse_options(args, "68HC12 Code Generator", "file", kOptions);
    return 0;
}
