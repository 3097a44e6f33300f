// vdbconv: converts a linked file into an ELF executable with DWARF 2 debug sections.
#include <optional>
#include <string>
#include <vector>

#include "tools/common/options.h"

namespace {

long opt_bank_start, opt_bank_shift, opt_accept_duplicates, opt_location_lists;
long opt_physical_address, opt_page, opt_reverse_bitfields, opt_stack_offset, opt_verbose;
std::optional<std::string> opt_entry, opt_output;

const OptionEntry kOptions[] = {
    {"bp##   bank start address", &opt_bank_start},
    {"bs#    bank shift", &opt_bank_shift},
    {"+dup    accept duplicate headers", &opt_accept_duplicates},
    {"e*     entry symbol or address", &opt_entry},
    {"o*     output file name", &opt_output},
    {"loc    complex location description", &opt_location_lists},
    {"<p      set phusical address", &opt_physical_address},
    {"+page#  define pagination (HC12/HCS08 only)", &opt_page},
    {"rb     reverse bitfield (L to R)", &opt_reverse_bitfields},
    {"so     add stack offset", &opt_stack_offset},
    {"v      verbose", &opt_verbose},
};

}  // namespace

int main(int argc, char** argv) {
    tool_version = "V4.7.1";
    tool_build_date = "19 Aug 2014";
    std::vector<std::string> args(argv, argv + argc);
    parse_options(args, "ELF/DWARF Converter", "file", kOptions);
    return 0;
}
