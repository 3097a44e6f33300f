// vsim: runs a program on the simulated chip. The program's SCI0 output
// goes to the standard output and its SCI0 input comes from the standard
// input; a bgnd ends the run with register B as the exit status.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/file_check.h"
#include "platform/interrupt.h"
#include "sim/sim_loader.h"
#include "sim/sim_run.h"
#include "tools/asm/object_reader.h"
#include "tools/common/fatal.h"
#include "tools/common/options.h"

namespace {

void on_interrupt(int) { _exit(2); }

// A number as written: a whole number (decimal, or hexadecimal after "0x")
// no larger than `most`; false for anything else (a sign, a value cut to
// fewer bits, trailing text).
bool read_whole_number(const std::string& text, uint64_t most, uint64_t& limit)
{
    size_t at = 0;
    unsigned radix = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        at = 2;
    }
    if (at >= text.size())
        return false;
    limit = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (radix == 16 && c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (radix == 16 && c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        if (limit > (most - digit) / radix)
            return false;
        limit = limit * radix + digit;
    }
    return true;
}

bool output_failed = false;

void write_output(uint8_t byte)
{
    if (std::fputc(byte, stdout) == EOF)
        output_failed = true;
}

// The next byte of the standard input, or -1 at its end. What the program
// wrote before it waits for input is shown first (a prompt).
int read_input()
{
    std::fflush(stdout);
    int byte = std::fgetc(stdin);
    return byte == EOF ? -1 : byte;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    set_program_name(args.empty() ? "vsim" : args[0]);
    install_interrupt_handler(on_interrupt);
    tool_version = "V1.0";
    tool_build_date = "12 Dec 2026";

    long hc12 = 0, count = 0, trace = 0, extended = 0;
    // The numbers are read here, whole: a value beyond what it names is
    // refused, never cut to its low bits.
    std::optional<std::string> model_name, cycles, address, start;
    const OptionEntry table[] = {
        {"a*   load address of a raw binary", &address},
        {"c*   cycle limit", &cycles},
        {"e*   start address (default: the reset vector)", &start},
        {"k    count cycles of the HC12 core", &hc12},
        {"m*   chip model", &model_name},
        {"n    print the cycle count", &count},
        {"t    trace instructions", &trace},
        {"x    HCS12X chip", &extended},
    };
    parse_options(args, "Simulator", "file", table);
    if (args.empty())
        report_fatal("missing program file");
    if (args.size() > 1)
        report_fatal("too many program files");
    uint64_t cycle_limit = 0, load_address = 0, start_address = 0;
    if (cycles && !read_whole_number(*cycles, UINT64_MAX, cycle_limit))
        report_fatal("invalid cycle limit ", *cycles);
    if (address && !read_whole_number(*address, UINT32_MAX, load_address))
        report_fatal("invalid load address ", *address);
    if (start && !read_whole_number(*start, 0xFFFF, start_address))
        report_fatal("invalid start address ", *start);

    // The program's output sent to the program's own file (>> prog.h12)
    // would be written into it.
    forget_run_files();
    note_input_file(args[0], "program");
    note_standard_output();
    if (const std::string clash = find_file_clash(); !clash.empty())
        report_fatal(clash);
    std::vector<uint8_t> bytes;
    std::string kind;
    if (!read_file_bytes(args[0], bytes, &kind))
        report_fatal(kind.empty() ? "can't open file " + args[0] : not_a_file_text(args[0], kind));
    // A linked file made for the CPU12X runs on the HCS12X without -x.
    bool cpu12x = extended || is_cpu12x_program(bytes);
    const SimChipModel* model = &chip_model_of(cpu12x ? ChipVariant::HCS12X : ChipVariant::HCS12);
    if (model_name) {
        model = find_chip_model(*model_name);
        if (model == nullptr)
            report_fatal("unknown chip model " + *model_name);
    }
    SimChip chip(*model);
    std::optional<uint32_t> binary_address;
    if (address)
        binary_address = static_cast<uint32_t>(load_address);
    std::vector<TargetSymbol> symbols;
    if (auto error = load_program_bytes(chip, bytes, binary_address, &symbols))
        report_fatal(*error);

    chip.sci_output = write_output;
    chip.sci_input = read_input;
    SimContext context;
    RunOptions options;
    options.cycle_limit = cycle_limit;
    options.hcs12_cycles = hc12 == 0;
    options.trace = trace ? stderr : nullptr;
    options.symbols = &symbols;
    options.start = start ? static_cast<long>(start_address) : -1;
    RunResult result = run_from_reset(chip, context, options);
    // The program's output must have reached its file (a full disk, /dev/full).
    bool written = std::fflush(stdout) == 0 && !std::ferror(stdout) && !output_failed;
    written = std::fclose(stdout) == 0 && written;
    if (count)
        std::fprintf(stderr, "cycles: %llu\n", static_cast<unsigned long long>(result.cycles));
    if (!written)
        report_fatal("can't write output");

    switch (result.end) {
    case RunEnd::Background: return result.status;
    case RunEnd::NoReset: report_fatal("no reset vector");
    case RunEnd::CycleLimit: report_fatal("cycle limit reached");
    case RunEnd::Stopped: report_fatal("stopped by stop");
    case RunEnd::Waiting: report_fatal("wai with no interrupt source");
    case RunEnd::Breakpoint: report_fatal("stopped at a hardware breakpoint");
    }
    return 1;
}
