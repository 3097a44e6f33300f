// vdbconv: converts a linked file into an ELF executable with DWARF 2 debug sections.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/asm/object_reader.h"
#include "tools/asm/object_writer.h"
#include "tools/common/cmdfile.h"
#include "tools/common/options.h"
#include "tools/common/strutil.h"
#include "tools/elfconv/converter.h"
#include "platform/file_check.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"

namespace {

ConverterOptions options;

const OptionEntry kOptions[] = {
    {"bp##   bank start address", &options.bank_start},
    {"bs#    bank shift", &options.bank_shift},
    {"+dup    accept duplicate headers", &options.accept_duplicates},
    {"e*     entry symbol or address", &options.entry},
    {"o*     output file name", &options.output},
    {"loc    complex location description", &options.location_lists},
    {"<p      set phusical address", &options.physical_address},
    {"+page#  define pagination (HC12/HCS08 only)", &options.page},
    {"rb     reverse bitfield (L to R)", &options.reverse_bitfields},
    {"so     add stack offset", &options.stack_offset},
    {"v      verbose", &options.verbose},
};

void put(std::FILE* stream, const std::string& text) {
    // Messages show control characters (of a name given) as codes.
    const std::string shown = stream == stderr ? visible_text(text) : text;
    if (!shown.empty()) std::fwrite(shown.data(), 1, shown.size(), stream);
    std::fflush(stream);
}

}  // namespace

int converter_main(std::vector<std::string> args) {
    // Ctrl-C while the ELF file is written leaves no temporary file behind.
    install_interrupt_cleanup();
    tool_version = "V4.7.1";
    tool_build_date = "19 Aug 2014";
    parse_options(args, "ELF/DWARF Converter", "file", kOptions);
    if (args.empty()) return 0;
    const std::string& operand = args.front();
    // Nothing is written over the input (the default output name may be its own).
    forget_run_files();
    note_input_file(native_path(operand), "input file");
    note_output_file(native_path(options_output_name(options, operand)), "output file");
    if (options.verbose) note_standard_output();
    if (std::string clash = find_file_clash(); !clash.empty()) {
        put(stderr, "#error " + program_name + " " + operand + ":0 " + clash + "\n");
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string kind;
    if (!read_file_bytes(operand, bytes, &kind)) {
        put(stderr, "#error " + program_name + " " + operand + ":0 " +
                        (kind.empty() ? "can't read " + operand : not_a_file_text(operand, kind)) + "\n");
        return 1;
    }
    ConversionResult r = convert_linked_file(bytes, operand, options);
    put(stdout, r.stdout_text);
    put(stderr, r.stderr_text);
    if (r.status != 0) return r.status;
    // A run whose steps (-v) were lost fails before the ELF file replaces an earlier one.
    if (!flush_standard_output()) {
        put(stderr, program_name + ": can't write standard output\n");
        return 1;
    }
    // Written whole or not at all; a device or a link target is written in place.
    // The image goes as one block: a file that was made but could not take it
    // (a full disk) is a write error of that many bytes.
    bool created = false;
    if (!write_output_bytes(native_path(r.output_name), r.elf, &created)) {
        put(stderr, "#error " + program_name + " " + r.output_name + ":0 " +
                        (created ? "write error (" + std::to_string(r.elf.size()) + ")"
                                 : "can't create " + r.output_name) +
                        "\n");
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) { return converter_main(std::vector<std::string>(argv, argv + argc)); }
