// One conversion from the bytes of a linked file to the bytes of an ELF file:
// the checks of the header, the processor and the paging options, then the
// reader and the writers in order.
#include <new>

#include "tools/asm/object_reader.h"
#include "tools/common/cmdfile.h"
#include "tools/common/options.h"
#include "tools/elfconv/converter.h"

// Drives a conversion in memory: the header is checked, the processor chosen, the paging options
// settled, the linked file read and the ELF bytes written. The steps share one Conversion, and
// each depends on what earlier ones stored in it. Any step can stop the run through the fail
// functions, which throw a ConversionError; convert_linked_file catches it and turns its kind into
// message text and status 1.
void fail_input(std::string text) { throw ConversionError{MessageKind::input_error, std::move(text)}; }
void fail_plain(std::string text) { throw ConversionError{MessageKind::plain, std::move(text)}; }
void fail_fatal(std::string text) { throw ConversionError{MessageKind::fatal, std::move(text)}; }

// Only a dot after the first character of the last path component starts an extension: a.b/prog
// gives a.b/prog.elf, and .prog gives .prog.elf.
std::string default_output_name(const std::string& operand) {
    std::string name = native_path(operand);
    size_t separator = name.rfind('/');
    size_t base = separator == std::string::npos ? 0 : separator + 1;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > base) name.erase(dot);
    return name + ".elf";
}

namespace {

std::string prefix(const std::string& file) {
    std::string program = program_name.empty() ? "vdbconv" : program_name;
    return "#error " + program + " " + file + ":0 ";
}

// Needs the processor family, so select_processor must have run. The settled options are copied to
// cv.mapping, which the address rules read.
void check_paging(Conversion& cv) {
    ConverterOptions& o = cv.options;
    if (o.page != 0) {
        int f = cv.target.family;
        // For family 16 any nonzero page option becomes 9, which is kPageHcs08 with kPage16k.
        if (f == 16) o.page = 9;
        else if (f != 6 && f != 15) fail_input("Illegal page# for selected processor\n");
        else if (o.page < 1 || o.page > 7) fail_input("Illegal page# option value (1-7)\n");
        // Paging overrides a bank shift; left set, the bank rule would be tried first in
        // map_section_address.
        o.bank_shift = 0;
    }
    cv.mapping.family = cv.target.family;
    cv.mapping.page = o.page;
    cv.mapping.bank_shift = o.bank_shift;
    cv.mapping.bank_start = uint32_t(o.bank_start);
    if (o.bank_shift != 0) {
        // The window spans 2 to the power of the shift and its end is exclusive: start 0x8000 with
        // shift 14 ends at 0xc000. A shift outside 0 to 31 gives an empty window.
        uint64_t span = (o.bank_shift < 0 || o.bank_shift >= 32) ? 0 : uint64_t(1) << o.bank_shift;
        cv.mapping.bank_end = uint32_t(uint64_t(cv.mapping.bank_start) + span);
    }
}

}  // namespace

// The Conversion keeps a pointer to file and a view of bytes, so the caller must keep both alive
// until the ELF file is written.
void read_conversion_input(Conversion& cv, std::span<const uint8_t> bytes, ObjectFile& file) {
    // This check must come first, because taking the first kObjectHeaderSize bytes requires that
    // many.
    if (bytes.size() < kObjectHeaderSize)
        fail_input("read error on file header (" + std::to_string(kObjectHeaderSize) + ")\n");
    ObjectHeader header = decode_object_header(bytes.first<kObjectHeaderSize>());
    if (header.magic == kObjectMagic) fail_input("File " + cv.input_name + " not linked\n");
    if (header.magic != kLinkedMagic) fail_input("Bad file format " + cv.input_name + "\n");
    if (!select_processor(cv.target, header.processor_number, header.processor_type, cv.options.stack_offset)) {
        std::string text = "unsupported processor\nknown processors are:\n";
        for (const ProcessorEntry& p : processor_table()) {
            // Skips a family 8 name already listed. The search includes the indent and the line
            // end, so a name that is only part of a longer one does not count as a repeat.
            if (p.family == 8 && p.name[0] == 'C' && text.find(std::string("    ") + p.name + "\n") != std::string::npos)
                continue;
            text += std::string("    ") + p.name + "\n";
        }
        fail_input(text);
    }
    check_paging(cv);
    ObjectReadResult r = read_object_file(bytes, file);
    if (r.status == ObjectReadStatus::short_file)
        fail_input("read error on section header (" + std::to_string(r.wanted) + ")\n");
    if (!r) fail_input("read error on linked file: " + r.detail + "\n");
    cv.file = &file;
    cv.bytes = bytes;
    read_linked_file(cv);
}

ConversionResult convert_linked_file(std::span<const uint8_t> bytes, const std::string& input_name,
                                     const ConverterOptions& options) {
    ConversionResult result;
    Conversion cv;
    cv.options = options;
    cv.input_name = input_name;
    result.output_name = options_output_name(options, input_name);
    // Declared outside the try block so that it lives through both reading and writing.
    ObjectFile file;
    try {
        read_conversion_input(cv, bytes, file);
        write_elf_file(cv);
        // The ELF bytes are handed over only after every writer has finished, so a failed run
        // returns none.
        result.elf = cv.out.take();
        result.stdout_text = std::move(cv.progress);
        return result;
    } catch (const ConversionError& e) {
        // Progress text gathered before the failure is still returned, and a plain message is
        // appended after it.
        result.stdout_text = std::move(cv.progress);
        // An input error names the input file and an output error the output file; plain messages
        // go to standard output without a prefix.
        switch (e.kind) {
        case MessageKind::input_error: result.stderr_text = prefix(input_name) + e.text; break;
        case MessageKind::output_error: result.stderr_text = prefix(result.output_name) + e.text; break;
        case MessageKind::plain: result.stdout_text += e.text; break;
        case MessageKind::fatal:
            result.stderr_text = (program_name.empty() ? std::string("vdbconv") : program_name) + ": " + e.text + "\n";
            break;
        }
    } catch (const std::bad_alloc&) {
        result.stderr_text = "no memory\n";
    }
    result.status = 1;
    return result;
}

std::string options_output_name(const ConverterOptions& options, const std::string& input_name) {
    return options.output ? *options.output : default_output_name(input_name);
}
