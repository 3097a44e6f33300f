// The option table of vgm12 and the implications between options.
#include "tools/codegen/gen_options.h"

#include <cctype>

#include "tools/common/cmdfile.h"

// Holds the option values and header state that the generator reads, and the table that ties each
// option to its variable. Parsing stores values through the table's pointers; settle_options has
// to follow it, because it derives further options and turns the raw register text into a number
// or a symbol.
GenOptions opt;
HeaderState header;

namespace {
std::optional<std::string> register_text;

const OptionEntry kOptions[] = {
    {"a      optimize _asm code", &opt.asm_optimize},
    {"bss    do not use bss", &opt.no_bss},
    {"bv     volatile bitfields access", &opt.volatile_bitfields},
    {"cf     far constants mode", &opt.far_constants},
    {"ck     check stack frame", &opt.check_stack},
    {"cr#    position independent code", &opt.pic},
    {"cs     split constants section", &opt.split_constants},
    {"ct     constants in code", &opt.constants_in_code},
    {"df     far data not separated", &opt.far_data_joined},
    {"dl#    output line information", &opt.line_info},
    {"dv     inline ediv instruction", &opt.inline_ediv},
    {"+e*    error file name", &opt.error_file},
    {"<e*    error file name", &opt.error_file},  // the same, given with "-"
    {"f      full source display", &opt.full_source},
    {"ge     eclipse error messages", &opt.eclipse},
    {"i      inline machine calls", &opt.inline_calls},
    {"l      output listing", &opt.listing},
    {"na     do not xdef alias names", &opt.no_alias_xdef},
    {"no     do not use optimizer", &opt.no_optimizer},
    {"o*     output file name", &opt.output},
    {"p      emit padding code", &opt.padding},
    {"r*     registers base address", &register_text},
    {"sf     split function sections", &opt.split_functions},
    {"tf     far functions not separated", &opt.far_functions_joined},
    {"t#     processor type", &opt.processor},
    {"v      verbose", &opt.verbose},
};
}  // namespace

std::span<const OptionEntry> generator_option_table() { return kOptions; }

void settle_options() {
    if (opt.pic) {
        opt.constants_in_code = 1;
        if (opt.pic & 0x04) opt.no_bss = 1;
    }
    // Tested after the pic case, which may just have set constants_in_code: a cr value of 4 ends
    // with constants in code, no bss and no split constants section.
    if (opt.constants_in_code) opt.split_constants = 0;
    if (register_text && !register_text->empty()) {
        // The first character decides: a digit means a numeric base, other text is kept as a
        // symbol that end_of_unit names in an xref.
        if (std::isdigit(static_cast<unsigned char>((*register_text)[0]))) {
            long value = 0;
            scan_number(*register_text, &value, 1);
            opt.register_base = value;
        } else {
            opt.register_symbol = *register_text;
        }
    }
    // This text lives outside GenOptions, so assigning a fresh opt does not clear it; a later run
    // in the same process would inherit it.
    register_text.reset();
}
