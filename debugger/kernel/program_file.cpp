#include "debugger/kernel/program_file.h"

#include <cstdio>
#include <vector>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/object_loader.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"

namespace {

uint8_t load_format = LOAD_FORMAT_NONE;
std::string program_file_name;

constexpr size_t RAW_BLOCK = 32;

// No program file of these chips comes near this size.
constexpr size_t MAX_PROGRAM_FILE = 64u << 20;

bool read_whole(std::FILE* f, std::vector<uint8_t>& bytes)
{
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        if (bytes.size() + n > MAX_PROGRAM_FILE)
            return false;
        bytes.insert(bytes.end(), block, block + n);
    }
    return std::ferror(f) == 0;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The number of `digits` hexadecimal digits at the column; false when the
// line is too short for them or one is not a digit.
bool hex_field(std::string_view line, size_t column, size_t digits, uint32_t& value)
{
    if (column > line.size() || line.size() - column < digits)
        return false;
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        int d = hex_digit(line[column + i]);
        if (d < 0)
            return false;
        value = value << 4 | static_cast<uint32_t>(d);
    }
    return true;
}

bool text_read_error()
{
    PrintError({GetMessageText(8), " S-record/Hex\n"});
    return false;
}

// An end record: the address becomes .text and ends the file.
void end_record(std::string_view line, uint32_t address)
{
    DefineSymbol(".text", address);
    if (!Frame().settings.quiet)
        PrintFormattedDirect("T: 0x%hl\n", {address});
    load_format = static_cast<uint8_t>(line[0]);
}

// One data record: the count data bytes at the column go to the address.
// An address the chip does not have ends the load, naming the record.
bool data_record(std::string_view line, size_t number, size_t column, uint32_t count, uint32_t address,
                 bool& writeFailed)
{
    if (!LoadAddressInChip(address, count)) {
        char text[128];
        std::snprintf(text, sizeof text, "%s record at 0x%x (line %zu): no such address on the chip\n",
                      line[0] == ':' ? "Intel hex" : std::string(line.substr(0, 2)).c_str(), address, number);
        PrintError({text});
        return false;
    }
    std::vector<uint8_t> data(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t b = 0;
        if (!hex_field(line, column + 2 * i, 2, b))
            return text_read_error();
        data[i] = static_cast<uint8_t>(b);
    }
    Target().SetLoadWriteFlag();
    if (!Target().WriteLoadMemory(data, address)) {
        writeFailed = true;
        NoteLoadWriteFailed();
    }
    return true;
}

// Decodes one line; false after a read error. `done` is set at an end
// record, `writeFailed` when the target refused the bytes.
bool text_line(std::string_view line, size_t number, bool& done, bool& writeFailed)
{
    if (line.empty())
        return text_read_error();
    uint32_t count = 0, address = 0;
    if (line[0] == '$')
        return true;
    if (line[0] == ':') {
        // Length, address, record type (only its second digit counts), data.
        if (!hex_field(line, 1, 2, count) || !hex_field(line, 3, 4, address) || line.size() < 9)
            return text_read_error();
        if (line[8] != '0') {
            end_record(line, address);
            done = true;
            return true;
        }
        return data_record(line, number, 9, count, address, writeFailed);
    }
    if (line[0] != 'S' || line.size() < 2)
        return text_read_error();
    char type = line[1];
    if (type == '0' || type == '4' || type == '5' || type == '6')
        return true;
    if (type == '1' || type == '2' || type == '3') {
        // The count covers the address bytes, the data and the checksum.
        size_t address_bytes = static_cast<size_t>(type - '0') + 1;
        if (!hex_field(line, 2, 2, count) || !hex_field(line, 4, 2 * address_bytes, address) ||
            count < address_bytes + 1)
            return text_read_error();
        return data_record(line, number, 4 + 2 * address_bytes, count - static_cast<uint32_t>(address_bytes) - 1,
                           address, writeFailed);
    }
    size_t digits = type == '7' ? 8 : type == '8' ? 6 : 4;
    if (!hex_field(line, 4, digits, address))
        return text_read_error();
    end_record(line, address);
    done = true;
    return true;
}

bool is_elf(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
}

}  // namespace

uint8_t LoadFormat() { return load_format; }
const std::string& ProgramFileName() { return program_file_name; }

std::string PathBesideProgram(std::string_view name)
{
    const std::string program = HostPath(program_file_name);
    const size_t slash = program.rfind('/');
    const bool absolute = (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
    if (name.empty() || absolute || slash == std::string::npos)
        return {};
    return program.substr(0, slash + 1) + HostPath(name);
}

void ForgetProgramFile()
{
    program_file_name.clear();
    load_format = LOAD_FORMAT_NONE;
}

int LoadTextRecords(std::span<const uint8_t> bytes)
{
    load_format = LOAD_FORMAT_TEXT;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    Frame().SetSegmentProgress("Memory Records", 0, static_cast<uint32_t>(lines.size()));
    bool done = false, writeFailed = false;
    size_t number = 0;
    for (std::string_view line : lines) {
        if (LoadAbortRequested())
            return 0;
        Frame().AdvanceLoadProgress(1);
        if (!text_line(line, ++number, done, writeFailed))
            return 0;
        if (done || writeFailed)
            break;
    }
    Frame().ClearSegmentProgress();
    return writeFailed ? 0 : 1;
}

size_t LoadRawBinary(std::span<const uint8_t> bytes, uint32_t address, bool* failed)
{
    size_t total = 0;
    while (total < bytes.size()) {
        if (LoadAbortRequested()) {
            if (failed != nullptr)
                *failed = true;
            break;
        }
        std::span<const uint8_t> block = bytes.subspan(total, std::min(RAW_BLOCK, bytes.size() - total));
        if (!Target().WriteLoadMemory(block, address)) {
            NoteLoadWriteFailed();
            if (failed != nullptr)
                *failed = true;
            break;
        }
        address += static_cast<uint32_t>(block.size());
        total += block.size();
    }
    return total;
}

int LoadProgramFile(const std::string& fileName, bool symbolsOnly)
{
    Target().BeginProgramLoad();
    Target().NoteProgramCore(std::nullopt);
    load_format = LOAD_FORMAT_NONE;
    ResetLoadTables();
    FreeSymbolTables(true);
    Views().DestroyProjectTrees();

    bool refused = false;
    std::FILE* f = OpenUserInput(HostPath(fileName), true, &refused);
    if (refused)
        return 0;
    if (f == nullptr) {
        PrintError({"!PANIC ", GetMessageText(5), fileName, "\n"});
        Frame().ExitDebugger(1);
        return 0;
    }
    std::vector<uint8_t> bytes;
    bool read = read_whole(f, bytes);
    std::fclose(f);
    if (!read) {
        PrintError({GetMessageText(8), " ", fileName, "\n"});
        return 0;
    }
    // An empty file is no program (it was taken as a raw image of 0 bytes
    // with its entry at 0); the pod's loaders refuse it in the same words.
    if (bytes.empty()) {
        PrintError({"ERROR - File ", fileName, " is empty.\n"});
        return 0;
    }
    program_file_name = fileName;

    int first = bytes.empty() ? -1 : bytes[0];
    if (first == ':' || first == 'S') {
        int r = LoadTextRecords(bytes);
        Target().EndProgramLoad();
        return r;
    }
    if (first == 0x9D || first == 0xC2 || first == 0xC3) {
        PrintError({"Unsupported Old V3 format ", "\n"});
        return 0;
    }
    if (first == 0xCC || first == 0xCD) {
        int r = LoadObjectFile(std::move(bytes), symbolsOnly);
        Target().EndProgramLoad();
        load_format = LOAD_FORMAT_OBJECT;
        return r;
    }
    // An ELF file is no raw image: written at 0 it would land on the
    // register block.
    if (is_elf(bytes)) {
        PrintError({"Unsupported ELF format ", "\n"});
        return 0;
    }
    // A raw image goes from 0 through the CPU's 64 KB: a larger one (any
    // file that is no program, of any size) is refused before a byte is
    // written.
    if (!LoadAddressInChip(0, bytes.size())) {
        PrintError({fileName, ": ", std::to_string(bytes.size()), " bytes are more than the chip's memory map (",
                    std::to_string(CPU_ADDRESS_SPACE), " bytes) takes as a raw image\n"});
        return 0;
    }
    PrintErrorMessage(6);
    bool failed = false;
    size_t size = LoadRawBinary(bytes, 0, &failed);
    PrintFormattedDirect("A: 0x%hl(%l)\n", {0, static_cast<unsigned>(size)});
    DefineSymbol(".text", 0);
    DefineSymbol(".tsize", static_cast<uint32_t>(size));
    SetPagedPC(0);
    load_format = LOAD_FORMAT_RAW;
    Frame().ClearSegmentProgress();
    Target().EndProgramLoad();
    return failed ? 0 : 1;
}
