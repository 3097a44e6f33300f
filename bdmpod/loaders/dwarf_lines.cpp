// DWARF 2.0 line-number programs into the store's files and lines.
#include <algorithm>
#include <vector>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/elf_state.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/loader_trace.h"

namespace bdmpod::loaders::elf {

namespace {

struct LineHeader {
    uint32_t unit_length = 0;
    uint16_t version = 0;
    uint32_t header_length = 0;
    uint8_t minimum_instruction_length = 0;
    uint8_t default_is_stmt = 0;
    int8_t line_base = 0;
    uint8_t line_range = 0;
    uint8_t opcode_base = 0;
    std::vector<uint8_t> standard_opcode_lengths;
    std::vector<std::string> include_directories;
};

struct Registers {
    uint32_t address = 0;
    uint32_t file = 1;
    int32_t line = 1;
    uint32_t column = 0;
    uint8_t is_stmt = 0;
    uint8_t basic_block = 0;
    uint8_t end_sequence = 0;
};

// A file of the current header: registered in the store, and counted.
bool register_file(const LineHeader& h, const std::string& name, uint64_t directory, int32_t& files_this_header)
{
    std::string full = name;
    if (directory != 0 && directory <= h.include_directories.size())
        full = AddBackslash(h.include_directories[directory - 1]) + name;
    if (!PutDebugFile(full)) {
        SetLoadError(kRefusedFile);
        return false;
    }
    ++files_this_header;
    return true;
}

void file_entry(int64_t end, std::string& name, uint64_t& directory)
{
    name = ReadText(end, kShortStringMax);
    directory = ReadULEB128();
    ReadULEB128();  // time
    ReadULEB128();  // length
}

// Line numbers wrap at 32 bits as the register does.
void advance_line(Registers& r, int64_t by)
{
    r.line = static_cast<int32_t>(static_cast<uint32_t>(r.line) + static_cast<uint32_t>(by));
}

void fail_run(uint8_t code)
{
    TraceLine("ERROR!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!");
    SetLoadError(code);
}

}  // namespace

void AnalyzeDebugLine(uint32_t start, uint32_t end)
{
    LoaderFile& f = state.file;
    int64_t section_end = std::min<int64_t>(end, f.Size());
    f.Seek(start);
    // Files count after those the store already holds.
    int32_t files_before_header = GetSourceFileCount();
    TraceLine("ANALYZE_DEBUG_LINE - Start *********************************************");
    while (f.Position() < section_end) {
        int64_t header_start = f.Position();
        LineHeader h;
        h.unit_length = ReadU32();
        int64_t program_end = f.Position() + int64_t{h.unit_length};
        h.version = ReadU16();
        if (h.version == 1)
            return fail_run(kLineVersion);
        if (h.version != 2 || h.unit_length < 11) {
            PrintMessageLine("Warning - DWARF line information not compliant with version 2.0");
            PrintMessageLine("DWARF line information begins or ends unexpectedly");
            PrintMessageLine("Attempting to continue loading DWARF information");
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
        program_end = std::min(program_end, section_end);
        h.header_length = ReadU32();
        int64_t program_start = f.Position() + int64_t{h.header_length};
        h.minimum_instruction_length = ReadU8();
        h.default_is_stmt = ReadU8();
        h.line_base = static_cast<int8_t>(ReadU8());
        h.line_range = ReadU8();
        h.opcode_base = ReadU8();
        // A special opcode divides by the line range.
        if (h.line_range == 0)
            return fail_run(kLineVersion);
        for (int i = 1; i < h.opcode_base; ++i)
            h.standard_opcode_lengths.push_back(ReadU8());
        for (;;) {
            std::string directory = ReadText(program_end, kShortStringMax);
            if (directory.empty())
                break;
            h.include_directories.push_back(directory);
        }
        int32_t files_this_header = 0;
        std::vector<std::pair<std::string, uint64_t>> files;
        while (f.Position() < program_end) {
            std::string name;
            uint64_t directory = 0;
            file_entry(program_end, name, directory);
            if (name.empty())
                break;
            files.emplace_back(name, directory);
        }
        for (const auto& [name, directory] : files)
            if (!register_file(h, name, directory, files_this_header))
                return;
        Registers r;
        r.is_stmt = h.default_is_stmt;
        f.Seek(program_start);
        auto add_row = [&]() {
            // A file register naming no file of this header adds no row.
            if (r.line == 0 || r.file == 0 || r.file > static_cast<uint32_t>(files_this_header))
                return true;
            if (!PutDebugLine(r.address, files_before_header + static_cast<int32_t>(r.file), r.line)) {
                fail_run(GetLineLimitReached() != 0 ? kLineLimit : kRefusedLine);
                return false;
            }
            return true;
        };
        while (f.Position() < program_end) {
            uint8_t opcode = ReadU8();
            if (opcode >= h.opcode_base) {
                uint32_t adjusted = static_cast<uint32_t>(opcode - h.opcode_base);
                r.address += adjusted / h.line_range * h.minimum_instruction_length;
                advance_line(r, h.line_base + static_cast<int64_t>(adjusted % h.line_range));
                if (!add_row())
                    return;
                r.basic_block = 0;
                continue;
            }
            switch (opcode) {
            case 0: {
                uint64_t length = ReadULEB128();
                int64_t opcode_end = f.Position() + static_cast<int64_t>(std::min<uint64_t>(length, INT32_MAX));
                uint8_t sub = ReadU8();
                switch (sub) {
                case 1:
                    r = Registers();
                    r.is_stmt = h.default_is_stmt;
                    break;
                case 2:
                    r.address = ReadU32();
                    break;
                case 3: {
                    std::string name;
                    uint64_t directory = 0;
                    file_entry(program_end, name, directory);
                    if (!register_file(h, name, directory, files_this_header))
                        return;
                    break;
                }
                case 4:
                    ReadULEB128();
                    break;
                default:
                    f.Seek(std::min(opcode_end, program_end));
                    break;
                }
                break;
            }
            case 1:
                if (!add_row())
                    return;
                r.basic_block = 0;
                break;
            case 2:
                r.address += static_cast<uint32_t>(ReadULEB128()) * h.minimum_instruction_length;
                break;
            case 3:
                advance_line(r, ReadSLEB128());
                break;
            case 4:
                r.file = static_cast<uint32_t>(ReadULEB128());
                break;
            case 5:
                r.column = static_cast<uint32_t>(ReadULEB128());
                break;
            case 6:
                r.is_stmt ^= 1;
                break;
            case 7:
                r.basic_block = 1;
                break;
            case 8:
                r.address += (255u - h.opcode_base) / h.line_range * h.minimum_instruction_length;
                break;
            case 9:
                r.address += ReadU16();
                break;
            default:
                for (uint8_t i = 0; i < h.standard_opcode_lengths[opcode - 1u]; ++i)
                    ReadULEB128();
                break;
            }
        }
        files_before_header += files_this_header;
        // The next header follows where this program ended.
        if (f.Position() < program_end)
            f.Seek(program_end);
    }
}

}  // namespace bdmpod::loaders::elf
