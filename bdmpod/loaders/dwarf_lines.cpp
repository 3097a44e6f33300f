// DWARF 2.0 line-number programs into the store's files and lines.
#include <algorithm>
#include <vector>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/elf_state.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_trace.h"

namespace bdmpod::loaders::elf {

namespace {

// The fixed fields are read from the file in this order. Both length fields count from the byte
// behind themselves, and line_base is signed so that a special opcode can also step the line
// backwards.
struct LineHeader {
    uint32_t unit_length = 0;
    uint16_t version = 0;
    uint32_t header_length = 0;
    uint8_t minimum_instruction_length = 0;
    uint8_t default_is_stmt = 0;
    int8_t line_base = 0;
    uint8_t line_range = 0;
    // The first special opcode; the standard ones run from 1 to opcode_base - 1.
    uint8_t opcode_base = 0;
    // Element i holds the operand count of standard opcode i + 1, so there are opcode_base - 1
    // elements.
    std::vector<uint8_t> standard_opcode_lengths;
    // File entries count these from 1: directory 1 is element 0, and directory 0 stands for none
    // of them.
    std::vector<std::string> include_directories;
};

// The state machine that the opcodes drive. The store is given only the address, file and line;
// the other registers are kept for the trace. The initial values are those every sequence starts
// from, except is_stmt, which the header's default replaces.
struct Registers {
    uint32_t address = 0;
    // Counts from 1 within the current header, not within the store.
    uint32_t file = 1;
    int32_t line = 1;
    uint32_t column = 0;
    uint8_t is_stmt = 0;
    uint8_t basic_block = 0;
    uint8_t end_sequence = 0;
    uint8_t prologue_end = 0;
    uint8_t epilogue_begin = 0;
    uint32_t isa = 0;
};

// One trace line with every register, behind its label.
void trace_row(const char* label, const Registers& r)
{
    if (!TraceEnabled())
        return;
    TraceLine(std::string(label) + " Address=$" + LongToHex(r.address) + " File=" +
              PadRight(LongToStr(static_cast<int32_t>(r.file)), 4) + " Line=" + PadRight(LongToStr(r.line), 4) +
              " Column=" + PadRight(LongToStr(static_cast<int32_t>(r.column)), 3) +
              " is_stmt=" + PadRight(BoolToText(r.is_stmt), 5) + " basic_block=" + PadRight(BoolToText(r.basic_block), 5) +
              " end_sequence=" + PadRight(BoolToText(r.end_sequence), 5) +
              " epilogue_begin=" + PadRight(BoolToText(r.epilogue_begin), 5) +
              " prologue_end=" + PadRight(BoolToText(r.prologue_end), 5) +
              " sr_isa=" + PadRight(LongToStr(static_cast<int32_t>(r.isa)), 3));
}

// Narrows to 32 bits for the trace, so an unsigned value of $80000000 or more shows as negative.
// Nothing is calculated from this text.
std::string decimal(int64_t value) { return LongToStr(static_cast<int32_t>(value)); }

// A file of the current header: registered in the store, and counted.
bool register_file(const LineHeader& h, const std::string& name, uint64_t directory, int32_t& files_this_header)
{
    std::string full = name;
    // Directory 2 puts include_directories[1] before the name. Directory 0, or one past the table,
    // leaves the name as it stands instead of failing.
    if (directory != 0 && directory <= h.include_directories.size())
        full = AddBackslash(h.include_directories[directory - 1]) + name;
    if (!PutDebugFile(full))
        return false;
    // Counted only after the store took the file, because add_row uses the count as the upper
    // limit of the file register.
    ++files_this_header;
    return true;
}

// A file entry's four fields, traced with their index.
void trace_file_entry(size_t index, const std::string& name, uint64_t directory, uint64_t time, uint64_t length)
{
    if (!TraceEnabled())
        return;
    const std::string at = "[" + decimal(static_cast<int64_t>(index)) + "]=";
    TraceLine("srh_file_names" + at + name);
    TraceLine("srh_directory_index" + at + decimal(static_cast<int64_t>(directory)));
    TraceLine("srh_time" + at + decimal(static_cast<int64_t>(time)));
    TraceLine("srh_length" + at + decimal(static_cast<int64_t>(length)));
}

void file_entry(int64_t end, std::string& name, uint64_t& directory, uint64_t& time, uint64_t& length)
{
    // The entry has no length prefix, so the four reads must keep this order. The three numbers
    // are read even behind an empty name, which the caller takes as the end of the table.
    name = ReadText(end, kShortStringMax);
    directory = ReadULEB128();
    time = ReadULEB128();
    length = ReadULEB128();
}

// Line numbers wrap at 32 bits as the register does.
void advance_line(Registers& r, int64_t by)
{
    r.line = static_cast<int32_t>(static_cast<uint32_t>(r.line) + static_cast<uint32_t>(by));
}

// An error that stops the run, inside a header's trace level.
void fail_run(uint8_t code)
{
    TraceLine("ERROR!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
    // Leaves just one trace level, the header's. A caller inside a deeper level must leave that
    // one first, as the define_file branch does.
    TraceLeave();
    SetLoadError(code);
}

// The standard opcodes past DW_LNS_fixed_advance_pc: their operands are
// skipped as the header counts them.
const char* skipped_opcode_text(uint8_t opcode)
{
    switch (opcode) {
    case 10: return "Standard Opcode : UNSUPPORTED : Potential DW_LNS_set_prologue_end";
    case 11: return "Standard Opcode : UNSUPPORTED : Potential DW_LNS_set_epilogue_begin";
    case 12: return "Standard Opcode : UNSUPPORTED : Potential DW_LNS_set_isa";
    default: return nullptr;
    }
}

}  // namespace

// Walks the headers between the file offsets start and end. For each one it reads the tables,
// registers the files, then runs the opcodes over fresh registers and puts the resulting rows into
// the store. A refused file or line, an unusable version or a zero line range ends the whole run
// with a load error; what was stored before that is not taken back here.
void AnalyzeDebugLine(uint32_t start, uint32_t end)
{
    LoaderFile& f = state.file;
    // Cut to the file size, so that an end offset beyond the file cannot keep the header loop
    // going.
    int64_t section_end = std::min<int64_t>(end, f.Size());
    f.Seek(start);
    // Files count after those the store already holds.
    int32_t files_before_header = GetSourceFileCount();
    TraceLine("ANALYZE_DEBUG_LINE - Start *********************************************");
    for (int32_t header_index = 0; f.Position() < section_end; ++header_index) {
        if (TraceEnabled())
            TraceEnter("ANALYZE_DEBUG_LINE - Processing Header #" + decimal(header_index));
        int64_t header_start = f.Position();
        LineHeader h;
        h.unit_length = ReadU32();
        // The length excludes its own four bytes: a header at offset 0 with unit_length 100 has
        // its program end at 104.
        int64_t program_end = f.Position() + int64_t{h.unit_length};
        h.version = ReadU16();
        if (h.version == 1)
            return fail_run(kLineVersion);
        // 11 is the size of the fixed fields behind unit_length: 2 for the version, 4 for
        // header_length and 5 single bytes. A shorter unit cannot hold a header.
        if (h.version != 2 || h.unit_length < 11) {
            PrintMessageLine("Warning - DWARF line information not compliant with version 2.0");
            PrintMessageLine("DWARF line information begins or ends unexpectedly");
            PrintMessageLine("Attempting to continue loading DWARF information");
            // Tries the next three byte offsets in turn, since a few stray bytes between units
            // would shift the header. Length and version are both read anew each time, and
            // program_end moves with them.
            for (int attempt = 0; attempt < 3; ++attempt) {
                f.Seek(++header_start);
                h.unit_length = ReadU32();
                program_end = f.Position() + int64_t{h.unit_length};
                h.version = ReadU16();
                if (h.version == 2 && h.unit_length >= 11)
                    break;
            }
            if (h.version != 2)
                return fail_run(kLineVersion);
        }
        // Done after the retries, so that whichever length was accepted cannot carry the program
        // past the section.
        program_end = std::min(program_end, section_end);
        h.header_length = ReadU32();
        // Counted from behind header_length itself. The opcodes start here, wherever the reading
        // of the tables stops.
        int64_t program_start = f.Position() + int64_t{h.header_length};
        h.minimum_instruction_length = ReadU8();
        h.default_is_stmt = ReadU8();
        h.line_base = static_cast<int8_t>(ReadU8());
        h.line_range = ReadU8();
        h.opcode_base = ReadU8();
        if (TraceEnabled()) {
            TraceLine("srh_unit_length=" + decimal(h.unit_length));
            TraceLine("End_Machine=" + decimal(program_end));
            TraceLine("Elf Dwarf Version srh_version=" + decimal(h.version));
            TraceLine("srh_header_length=" + decimal(h.header_length));
            TraceLine("begin_machine=" + decimal(program_start));
            TraceLine("srh_minimum_instruction_length=" + decimal(h.minimum_instruction_length));
            TraceLine("srh_default_is_stmt" + decimal(h.default_is_stmt));
            TraceLine("srh_line_base=" + decimal(h.line_base));
            TraceLine("srh_line_range=" + decimal(h.line_range));
            TraceLine("srh_opcode_base=" + decimal(h.opcode_base) + "  (NUMBER OF STANDARD OPCODES+1)");
        }
        // A special opcode divides by the line range.
        if (h.line_range == 0)
            return fail_run(kLineVersion);
        for (int i = 1; i < h.opcode_base; ++i) {
            h.standard_opcode_lengths.push_back(ReadU8());
            if (TraceEnabled())
                TraceLine("srh_standard_opcode_lengths[" + decimal(i - 1) + "]=" +
                          decimal(h.standard_opcode_lengths.back()) + "  (opcode #" + decimal(i) + ")");
        }
        for (;;) {
            std::string directory = ReadText(program_end, kShortStringMax);
            if (directory.empty())
                break;
            if (TraceEnabled())
                TraceLine("srh_include_directories[" + decimal(static_cast<int64_t>(h.include_directories.size())) +
                          "]=" + directory);
            h.include_directories.push_back(directory);
        }
        if (h.include_directories.empty())
            TraceLine("There is no Include Directories");
        int32_t files_this_header = 0;
        // The table is read to its end before any file is registered. Order matters: file n of
        // this header must become file files_before_header + n of the store.
        std::vector<std::pair<std::string, uint64_t>> files;
        while (f.Position() < program_end) {
            std::string name;
            uint64_t directory = 0, time = 0, length = 0;
            file_entry(program_end, name, directory, time, length);
            if (name.empty())
                break;
            trace_file_entry(files.size(), name, directory, time, length);
            files.emplace_back(name, directory);
        }
        if (files.empty())
            TraceLine("There are no Source Files for this compiled unit.");
        for (const auto& [name, directory] : files)
            if (!register_file(h, name, directory, files_this_header))
                return fail_run(kRefusedFile);
        Registers r;
        r.is_stmt = h.default_is_stmt;
        // The tables may leave the position elsewhere: three numbers are read behind the closing
        // empty name, and a header can hold more than is read here. The header's own length
        // decides where the program starts.
        f.Seek(program_start);
        // Offers the current registers to the store. False means the run must stop and fail_run
        // has already been called, so the caller only returns; a row that is passed over counts as
        // success.
        auto add_row = [&]() {
            // A file register naming no file of this header adds no row.
            if (r.line == 0 || r.file == 0 || r.file > static_cast<uint32_t>(files_this_header))
                return true;
            // The file register is turned into a store index: with 5 files held before this
            // header, file 2 becomes 7.
            if (!PutDebugLine(r.address, files_before_header + static_cast<int32_t>(r.file), r.line)) {
                fail_run(GetLineLimitReached() != 0 ? kLineLimit : kRefusedLine);
                return false;
            }
            return true;
        };
        while (f.Position() < program_end) {
            uint8_t opcode = ReadU8();
            // Tested before the standard opcodes, so with a small opcode_base a number such as 9
            // is a special opcode and never reaches the switch.
            if (opcode >= h.opcode_base) {
                // One byte steps both address and line. With opcode_base 10, line_base -5,
                // line_range 14 and instruction length 1, opcode $4B gives 75 - 10 = 65; 65 / 14 =
                // 4 moves the address by 4, and the remainder 9 moves the line by -5 + 9 = 4.
                uint32_t adjusted = static_cast<uint32_t>(opcode - h.opcode_base);
                r.address += adjusted / h.line_range * h.minimum_instruction_length;
                advance_line(r, h.line_base + static_cast<int64_t>(adjusted % h.line_range));
                if (r.line == 0) {
                    if (TraceEnabled())
                        TraceLine("Special Opcode $" + ByteToHex(opcode) +
                                  " : Adjust state machine by formula : WARNING : Ignored : Line number is 0.");
                } else {
                    if (TraceEnabled())
                        TraceLine("Special Opcode $" + ByteToHex(opcode) +
                                  " : Adjust state machine by formula : sr_address = $" + LongToHex(r.address) +
                                  " sr_line = " + LongToStr(r.line));
                    // Traced before add_row decides, so an "ADD:" line can also appear for a row
                    // whose file number is then passed over.
                    trace_row("ADD:", r);
                }
                if (!add_row())
                    return;
                // These flags describe a single row, so they are cleared once it has been offered.
                // Address, file, line and column carry on to the next row.
                r.basic_block = r.prologue_end = r.epilogue_begin = 0;
                continue;
            }
            switch (opcode) {
            case 0: {
                uint64_t length = ReadULEB128();
                // The length counts from behind itself and includes the sub-opcode byte. The cap
                // keeps a huge ULEB128 value from overflowing the signed sum.
                int64_t opcode_end = f.Position() + static_cast<int64_t>(std::min<uint64_t>(length, INT32_MAX));
                uint8_t sub = ReadU8();
                switch (sub) {
                case 1:
                    TraceLine("Extended Opcode : DW_LNE_end_sequence : WARNING doesn't do anything yet");
                    r = Registers();
                    r.is_stmt = h.default_is_stmt;
                    break;
                case 2:
                    r.address = ReadU32();
                    if (TraceEnabled())
                        TraceLine("Extended Opcode : DW_LNE_set_address = $" + LongToHex(r.address));
                    break;
                case 3: {
                    TraceEnter("Extended Opcode : DW_LNE_define_file ");
                    std::string name;
                    uint64_t directory = 0, time = 0, entry_length = 0;
                    file_entry(program_end, name, directory, time, entry_length);
                    if (TraceEnabled()) {
                        const std::string at = "srh_file_names[" + decimal(files_this_header) + "]";
                        TraceLine(at + (directory == 0 ? " {fullpath} =" : " {viaincludes} =") + name);
                    }
                    // The new file takes the number after the header's last one, so a later
                    // DW_LNS_set_file can select it: after 3 table files it is file 4.
                    if (!register_file(h, name, directory, files_this_header)) {
                        TraceLeave();  // the header's level follows
                        return fail_run(kRefusedFile);
                    }
                    if (TraceEnabled()) {
                        TraceLine("file_index_total = " + decimal(GetSourceFileCount()));
                        TraceLine("file_index_total_this_cunit = " + decimal(files_this_header));
                    }
                    TraceLeave();
                    break;
                }
                case 4: {
                    uint64_t discriminator = ReadULEB128();
                    if (TraceEnabled())
                        TraceLine("Extended Opcode : DW_LNE_set_discriminator : Discriminator = $" +
                                  Int64ToHexTrimmed(static_cast<uint32_t>(discriminator),
                                                    static_cast<uint32_t>(discriminator >> 32)) +
                                  " - warning unused");
                    break;
                }
                default:
                    if (TraceEnabled())
                        TraceLine("ERROR - UNKNOWN EXTENDED LINE OPCODE " + decimal(sub) + "!!!!!!!!!!!!!");
                    // The length allows an unknown sub-opcode to be stepped over whole, but not
                    // beyond the program's end.
                    f.Seek(std::min(opcode_end, program_end));
                    break;
                }
                // After a known sub-opcode the file should stand at the
                // opcode's end; only the trace says when it does not.
                static const char* const kMisplaced[] = {
                    "ERROR 42389A - File pointer is not where we expect@@@@",
                    "ERROR 42389B - File pointer is not where we expect@@@@",
                    "ERROR 42389C - File pointer is not where we expect@@@@",
                    "ERROR 42389D - File pointer is not where we expect@@@@"};
                // The range test also keeps the index within the four texts; an unknown sub-opcode
                // has already been moved to its end.
                if (sub >= 1 && sub <= 4 && f.Position() != opcode_end)
                    TraceLine(kMisplaced[sub - 1]);
                break;
            }
            case 1:
                if (r.line == 0) {
                    TraceLine("Standard Opcode : DW_LNS_copy : Ignored : Line number is 0.");
                } else {
                    TraceEnter("Standard Opcode : DW_LNS_copy : Add debug line to 'Matrix'");
                    trace_row("ADD:", r);
                    TraceLeave();
                }
                // Called after TraceLeave, so that if the row is refused, fail_run finds the
                // header's level as the current one.
                if (!add_row())
                    return;
                r.basic_block = r.prologue_end = r.epilogue_begin = 0;
                break;
            case 2:
                // The operand counts instructions, not bytes: 3 with a minimum instruction length
                // of 2 moves the address by 6.
                r.address += static_cast<uint32_t>(ReadULEB128()) * h.minimum_instruction_length;
                if (TraceEnabled())
                    TraceLine("Standard Opcode : DW_LNS_advance_pc : sr_address = $" + LongToHex(r.address));
                break;
            case 3:
                // The operand is signed, as lines may go back; reading it as ULEB128 would turn
                // small negative steps into large positive ones.
                advance_line(r, ReadSLEB128());
                if (TraceEnabled())
                    TraceLine("Standard Opcode : DW_LNS_advance_line : sr_line = " + LongToStr(r.line));
                break;
            case 4:
                r.file = static_cast<uint32_t>(ReadULEB128());
                if (TraceEnabled())
                    TraceLine("Standard Opcode : DW_LNS_set_file : sr_file = " + decimal(r.file));
                break;
            case 5:
                r.column = static_cast<uint32_t>(ReadULEB128());
                if (TraceEnabled())
                    TraceLine("Standard Opcode : DW_LNS_set_column : sr_column = " + decimal(r.column));
                break;
            case 6:
                r.is_stmt ^= 1;
                if (TraceEnabled())
                    TraceLine("Standard Opcode : DW_LNS_negate_stmt : sr_is_stmt = " + BoolToText(r.is_stmt));
                break;
            case 7:
                r.basic_block = 1;
                TraceLine("Standard Opcode : DW_LNS_set_basic_block : sr_basic_block = TRUE");
                break;
            case 8:
                // Moves the address as special opcode 255 would, but leaves the line alone and
                // adds no row. With opcode_base 10, line_range 14 and instruction length 2 this is
                // 245 / 14 = 17, times 2 = 34.
                r.address += (255u - h.opcode_base) / h.line_range * h.minimum_instruction_length;
                if (TraceEnabled())
                    TraceLine("Standard Opcode : DW_LNS_const_add_pc : sr_address = $" + LongToHex(r.address));
                break;
            case 9:
                // A plain 16-bit byte count, the one address advance here that is not multiplied
                // by the minimum instruction length.
                r.address += ReadU16();
                if (TraceEnabled())
                    TraceLine("Standard Opcode : DW_LNS_fixed_advance_pc : WARNING UNTESTED : sr_address = $" +
                              LongToHex(r.address));
                break;
            default: {
                const char* text = skipped_opcode_text(opcode);
                if (text != nullptr)
                    TraceEnter(text);
                else if (TraceEnabled())
                    TraceEnter("Standard Opcode : UNSUPPORTED : UNKNOWN!!!!!!!!!!! ($" + ByteToHex(opcode) + ")");
                // Reads past the operands so that the next opcode is found; no register changes.
                // The index is in range because opcode is below opcode_base here, and a count of 0
                // reads nothing.
                for (uint8_t i = 0; i < h.standard_opcode_lengths[opcode - 1u]; ++i) {
                    uint64_t value = ReadULEB128();
                    if (TraceEnabled())
                        TraceLine("Value Read = $" + Int64ToHexTrimmed(static_cast<uint32_t>(value),
                                                                       static_cast<uint32_t>(value >> 32)));
                }
                TraceLeave();
                break;
            }
            }
        }
        // Includes files added by DW_LNE_define_file. The next header's file numbers start at 1
        // again, so without this sum its rows would point at this header's files.
        files_before_header += files_this_header;
        TraceLeave();
        // The next header follows where this program ended.
        if (f.Position() < program_end)
            f.Seek(program_end);
    }
}

}  // namespace bdmpod::loaders::elf
