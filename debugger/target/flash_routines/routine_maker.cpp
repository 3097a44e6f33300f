// Build-time maker of the RAM routine files: writes the sections of a
// routine linked at address 0 as a routine file (addresses are offsets
// from the routine's RAM). Not shipped.
//
//   vroutine -o file.sr [-h header] linked-file
#include <cstdio>
#include <string>
#include <vector>

#include "debugger/target/flash_routines/routine_file.h"
#include "platform/output_file.h"
#include "tools/asm/object_reader.h"

namespace {

// Turns the sections of a linked object file into one routine file. main reads the arguments,
// loads the object, gathers the sections that carry bytes as records, checks their range and
// overlap, and hands them to write_routine_file. Errors leave through fail, which prints to stderr
// and returns the exit status 1. The output is written last, so a refused input leaves an existing
// output file untouched.
int fail(const std::string& text)
{
    std::fprintf(stderr, "vroutine: %s\n", text.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string output, header, input;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size())
            output = args[++i];
        else if (args[i] == "-h" && i + 1 < args.size())
            header = args[++i];
        else if (input.empty())
            input = args[i];
        else
            return fail("too many input files");
    }
    if (output.empty() || input.empty())
        return fail("usage: vroutine -o file.sr [-h header] linked-file");

    std::vector<uint8_t> bytes;
    if (!read_file_bytes(input, bytes))
        return fail("can't open file " + input);
    ObjectFile file;
    if (!read_object_file(bytes, file) || !file.is_linked())
        return fail("not a linked file: " + input);
    std::vector<RoutineRecord> records;
    for (const ObjectSection& s : file.sections) {
        if (s.is_bss() || s.no_contents || s.data.empty() || is_debug_or_info_section(s.name))
            continue;
        // The end may equal the limit: 0x100 bytes at 0xFF00 end at 0x10000 and pass, one byte
        // more is refused.
        if (s.logical_address + s.data.size() > kRoutineImageMax)
            return fail("section " + s.name + " lies beyond the routine's RAM");
        // Both ranges exclude their end, so sections may touch: one of 0x80 bytes at 0x100 ends at
        // 0x180, where the next may start.
        for (const RoutineRecord& r : records)
            if (s.logical_address < r.offset + r.data.size() && r.offset < s.logical_address + s.data.size())
                return fail("section " + s.name + " overlaps another");
        records.push_back({s.logical_address, s.data});
    }
    if (records.empty())
        return fail("no routine in " + input);
    std::string text = write_routine_file(records, header);
    if (!write_output_bytes(output, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())))
        return fail("can't write file " + output);
    return 0;
}
