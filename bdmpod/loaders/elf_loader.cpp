/*
 * Opens a 32-bit big-endian ELF executable, hands out its loadable bytes as records and loads its
 * DWARF debug information on request. ElfOpen reads the headers, abbreviations and units into the
 * shared `state` and leaves the file at the first segment. ElfReadNextRecord continues from that
 * file position, so nothing else may move it between records. ElfLoadDebugInfo does move it and
 * depends on the tables from ElfOpen, so it belongs after the last record. Failures are reported
 * through the load error code, which ElfMakeErrorText turns into text.
 */
#include "bdmpod/loaders/elf_loader.h"

#include <algorithm>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/elf_state.h"
#include "bdmpod/loaders/loader_common.h"
#include "bdmpod/loaders/stores.h"

namespace bdmpod::loaders {

namespace elf {

// The one instance shared by this loader and the DWARF readers, so a single file can be loaded at
// a time.
State state;

// Reports no failure to the caller, so ranges have to be checked before reading. The initial 0
// gives a defined result when no byte can be read.
uint8_t ReadU8()
{
    uint8_t b = 0;
    state.file.ReadByte(b);
    return b;
}

uint16_t ReadU16()
{
    // The high byte is read in a statement of its own because C++ does not fix the order in which
    // the operands of | are evaluated. The bytes 12 34 give 0x1234.
    uint16_t high = ReadU8();
    return static_cast<uint16_t>(high << 8 | ReadU8());
}

uint32_t ReadU32()
{
    uint32_t high = ReadU16();
    return high << 16 | ReadU16();
}

// Joins groups of seven bits, lowest first, until a byte without the top bit: AC 02 gives 0x2C +
// (2 << 7) = 300. `count`, if given, receives the number of bytes consumed. The end of the file
// ends the number early.
uint64_t ReadULEB128(size_t* count)
{
    uint64_t value = 0;
    unsigned shift = 0;
    size_t n = 0;
    uint8_t b = 0;
    do {
        if (!state.file.ReadByte(b))
            break;
        ++n;
        // Shifting a 64-bit value by 64 or more is undefined. Groups beyond that are still
        // consumed, so the file ends up behind the number.
        if (shift < 64)
            value |= uint64_t{b & 0x7Fu} << shift;
        shift += 7;
    } while (b & 0x80);
    if (count != nullptr)
        *count = n;
    return value;
}

int64_t ReadSLEB128(size_t* count)
{
    uint64_t value = 0;
    unsigned shift = 0;
    size_t n = 0;
    uint8_t b = 0;
    do {
        if (!state.file.ReadByte(b))
            break;
        ++n;
        if (shift < 64)
            value |= uint64_t{b & 0x7Fu} << shift;
        shift += 7;
    } while (b & 0x80);
    // Bit 0x40 of the last byte is the sign, copied into the bits above those read: the single
    // byte 7E has it set, and filling from bit 7 upward gives -2. With 64 bits or more already
    // read there is nothing left to fill.
    if (shift < 64 && (b & 0x40))
        value |= ~uint64_t{0} << shift;
    if (count != nullptr)
        *count = n;
    return static_cast<int64_t>(value);
}

// Reads up to a zero byte, the file position `end` or a failed read. Characters beyond `keep` are
// consumed but dropped, so the position afterwards does not depend on the limit.
std::string ReadText(int64_t end, size_t keep)
{
    std::string text;
    uint8_t b = 0;
    while (state.file.Position() < end && state.file.ReadByte(b) && b != 0)
        if (text.size() < keep)
            text += static_cast<char>(b);
    return text;
}

// The index also applies to state.sections, which runs parallel to the names. The first exact
// match wins, and -1 means that there is none.
int FindSection(const std::string& name)
{
    for (size_t i = 0; i < state.section_names.size(); ++i)
        if (state.section_names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Returns the start of the allocated section that holds the address, or 0 if there is none. A
// section at 0x1000 of size 0x200 answers for 0x1000 to 0x11FF.
uint32_t FindSectionBase(uint32_t address)
{
    if (!state.has_sections)
        return 0;
    for (size_t i : state.allocated_sections) {
        const SectionHeader& s = state.sections[i];
        // Comparing the distance with the size avoids forming sh_addr + sh_size, which could wrap
        // in 32 bits.
        if (address >= s.sh_addr && address - s.sh_addr < s.sh_size)
            return s.sh_addr;
    }
    return 0;
}

// Puts the state back to its defaults except for the stack, which is swapped out first and so
// survives the assignment. WalkDebugEntries clears the stack itself.
void FreeTables()
{
    State fresh;
    std::swap(fresh.stack, state.stack);
    state = std::move(fresh);
}

}  // namespace elf

using namespace elf;

namespace {

bool fail(uint8_t code)
{
    SetLoadError(code);
    return false;
}

// Codes 3, 5, 6 and 8 are also written to the host at once.
void fail_at_once(uint8_t code)
{
    // The order matters: ElfMakeErrorText chooses the text by the load error, and GetErrorText
    // then fetches it.
    SetLoadError(code);
    ElfMakeErrorText();
    PrintMessageLine(GetErrorText());
    state.file.Close();
}

// Collects the segments that have bytes in the file, chooses virtual or physical addresses for
// them and sorts them. On success the list is not empty, which open_file relies on when it takes
// the first one.
bool build_load_segments()
{
    state.segments.clear();
    bool any = false;
    state.lowest_address = 0;
    state.highest_address = 0;
    // The minimum has to start from a real segment address; starting from 0 it could not rise to
    // the true lowest address.
    for (const ProgramHeader& p : state.programs)
        if (p.p_type == 1) {
            state.lowest_address = p.p_vaddr;
            break;
        }
    for (size_t i = 0; i < state.programs.size(); ++i) {
        const ProgramHeader& p = state.programs[i];
        if (p.p_type != 1)
            continue;
        // A segment without file bytes still widens the address range by its memory size, but it
        // is not added to the load list because there is nothing to send.
        uint32_t size = p.p_filesz != 0 ? p.p_filesz : p.p_memsz;
        if (size == 0)
            continue;
        state.lowest_address = std::min(state.lowest_address, p.p_vaddr);
        state.highest_address = std::max(state.highest_address, p.p_vaddr + size - 1);
        if (p.p_filesz != 0) {
            // A segment's file bytes must lie in the file.
            if (uint64_t{p.p_offset} + p.p_filesz > static_cast<uint64_t>(state.file.Size()))
                return fail(kBadHeader);
            state.segments.push_back({static_cast<int32_t>(i), p.p_vaddr});
            any = true;
        }
    }
    if (!any)
        return fail(kNoLoadableSegments);
    // Physical addresses come into question when they are neither all equal to the virtual ones
    // nor all zero. A .qzcrt0 section then settles it; without one, ConfirmSegmentPaging decides.
    // The order of the tests keeps that call from being made when the addresses give no cause for
    // it.
    bool all_equal = true, all_zero = true;
    for (const LoadSegment& s : state.segments) {
        const ProgramHeader& p = state.programs[static_cast<size_t>(s.header)];
        all_equal = all_equal && p.p_paddr == p.p_vaddr;
        all_zero = all_zero && p.p_paddr == 0;
    }
    bool physical = !all_equal && !all_zero && (state.has_qzcrt0 || ConfirmSegmentPaging());
    if (physical)
        for (LoadSegment& s : state.segments)
            s.address = state.programs[static_cast<size_t>(s.header)].p_paddr;
    // Records go out in ascending address order, and segments with equal addresses keep their
    // header order. Sorting loses nothing, since a segment carries the index of its program
    // header.
    std::stable_sort(state.segments.begin(), state.segments.end(),
                     [](const LoadSegment& a, const LoadSegment& b) { return a.address < b.address; });
    return true;
}

void build_allocated_sections()
{
    state.allocated_sections.clear();
    if (!state.has_sections || state.sections.empty()) {
        state.has_sections = false;
        return;
    }
    for (size_t i = 0; i < state.sections.size(); ++i) {
        const SectionHeader& s = state.sections[i];
        if ((s.sh_flags & 2) != 0 && (s.sh_type & 9) != 0 && s.sh_size != 0)
            state.allocated_sections.push_back(i);
    }
    // Indexes are sorted instead of the sections themselves, whose order must keep matching
    // section_names.
    std::stable_sort(state.allocated_sections.begin(), state.allocated_sections.end(),
                     [](size_t a, size_t b) { return state.sections[a].sh_addr < state.sections[b].sh_addr; });
}

// Adds up the same p_filesz values by which ElfReadNextRecord recognises the end of a segment, so
// its countdown reaches 0 with the last byte of the last segment.
uint32_t count_load_bytes()
{
    uint32_t total = 0;
    for (const LoadSegment& s : state.segments)
        total += state.programs[static_cast<size_t>(s.header)].p_filesz;
    return total;
}

// The section headers and their names. False on a header the file cannot
// hold.
bool read_sections()
{
    const FileHeader& h = state.header;
    // Computed in 64 bits, since offset plus table size can exceed 32 bits. The ten fields read
    // below take 40 bytes; a larger entry size is accepted and the excess skipped by seeking to
    // each header.
    uint64_t table_end = uint64_t{h.e_shoff} + uint64_t{h.e_shnum} * h.e_shentsize;
    if (h.e_shentsize < 40 || table_end > static_cast<uint64_t>(state.file.Size()) || h.e_shstrndx >= h.e_shnum)
        return fail(kBadHeader);
    state.sections.resize(h.e_shnum);
    state.section_names.resize(h.e_shnum);
    for (size_t i = 0; i < h.e_shnum; ++i) {
        state.file.Seek(int64_t{h.e_shoff} + static_cast<int64_t>(i) * h.e_shentsize);
        SectionHeader& s = state.sections[i];
        s.sh_name = ReadU32();
        s.sh_type = ReadU32();
        s.sh_flags = ReadU32();
        s.sh_addr = ReadU32();
        s.sh_offset = ReadU32();
        s.sh_size = ReadU32();
        s.sh_link = ReadU32();
        s.sh_info = ReadU32();
        s.sh_addralign = ReadU32();
        s.sh_entsize = ReadU32();
    }
    // The names need a second loop because the header of the name table can stand anywhere among
    // the others.
    const SectionHeader& names = state.sections[h.e_shstrndx];
    uint64_t names_end = std::min<uint64_t>(uint64_t{names.sh_offset} + names.sh_size, state.file.Size());
    for (size_t i = 0; i < h.e_shnum; ++i) {
        uint64_t at = uint64_t{names.sh_offset} + state.sections[i].sh_name;
        // With e_shstrndx 0 there is no name table: the names stay empty, so FindSection finds no
        // debug sections but the file can still be loaded.
        if (at >= names_end && h.e_shstrndx != 0)
            return fail(kBadHeader);
        if (h.e_shstrndx == 0)
            continue;
        state.file.Seek(static_cast<int64_t>(at));
        state.section_names[i] = ReadText(static_cast<int64_t>(names_end), kShortStringMax);
        if (state.section_names[i] == ".qzcrt0")
            state.has_qzcrt0 = true;
    }
    // Sections the DWARF readers read must lie in the file.
    for (SectionHeader& s : state.sections)
        if (s.sh_type != 8 && uint64_t{s.sh_offset} + s.sh_size > static_cast<uint64_t>(state.file.Size()))
            s.sh_size = s.sh_offset < state.file.Size() ? static_cast<uint32_t>(state.file.Size() - s.sh_offset) : 0;
    // Done after the sizes have been cut to the file. Both bounds are file offsets and stay 0
    // without a usable section, which is how read_value recognises that there are no strings.
    int str = FindSection(".debug_str");
    if (str >= 0 && state.sections[static_cast<size_t>(str)].sh_size != 0) {
        state.str_start = state.sections[static_cast<size_t>(str)].sh_offset;
        state.str_end = state.str_start + state.sections[static_cast<size_t>(str)].sh_size;
    }
    build_allocated_sections();
    return true;
}

// Each failure leaves the load error set and returns before file_open becomes true, so
// ElfReadNextRecord then delivers empty records.
void open_file()
{
    state.file_name = GetLoadFileName();
    std::string name = state.file_name;
    if (uint8_t unusable = UnusableFileError(name)) {
        SetLoadError(unusable);
        return;
    }
    if (!ExistingFile(name)) {
        name = ForceExtension(state.file_name, "elf");
        // Stored before the second test so that the error text names the file that was tried last.
        state.file_name = name;
        if (!ExistingFile(name)) {
            SetLoadError(kNoFile);
            return;
        }
    }
    state.file_name = name;
    if (!state.file.Open(name)) {
        SetLoadError(kLoadReadFailure);
        return;
    }
    // The identification is read as single bytes, so it can be checked before the byte order is
    // known. 52 is the size of a 32-bit ELF header, which makes sure that the fields below can be
    // read.
    uint8_t ident[16] = {};
    if (state.file.Read(ident, 16) != 16 || ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' ||
        ident[3] != 'F' || state.file.Size() < 52) {
        SetLoadError(kBadHeader);
        state.file.Close();
        return;
    }
    if (ident[4] != 1)
        return fail_at_once(kNot32Bit);
    if (ident[5] != 2)
        return fail_at_once(kNotBigEndian);
    // The reads follow the header's layout from byte 16 on, so their order and widths must not
    // change.
    FileHeader& h = state.header;
    h.e_type = ReadU16();
    h.e_machine = ReadU16();
    h.e_version = ReadU32();
    h.e_entry = ReadU32();
    h.e_phoff = ReadU32();
    h.e_shoff = ReadU32();
    h.e_flags = ReadU32();
    h.e_ehsize = ReadU16();
    h.e_phentsize = ReadU16();
    h.e_phnum = ReadU16();
    h.e_shentsize = ReadU16();
    h.e_shnum = ReadU16();
    h.e_shstrndx = ReadU16();
    if (h.e_type != 2)
        return fail_at_once(kNotExecutable);
    if (h.e_phnum == 0)
        return fail_at_once(kNoProgramHeaders);
    state.has_sections = h.e_shnum != 0;
    state.bytes_remaining = 0;
    // The DWARF readers return nothing and report failure through the load error alone, so this is
    // asked after each of them.
    auto close_on_error = [] {
        if (GetLoadError() != 0) {
            state.file.Close();
            return true;
        }
        return false;
    };
    // Sections come before segments because build_load_segments uses has_qzcrt0, which is found
    // among the section names.
    if (state.has_sections && !read_sections()) {
        state.file.Close();
        return;
    }
    // The program headers, 32 standard bytes each at the stride the header gives.
    uint64_t table_end = uint64_t{h.e_phoff} + uint64_t{h.e_phnum} * h.e_phentsize;
    if (h.e_phentsize < 32 || table_end > static_cast<uint64_t>(state.file.Size())) {
        SetLoadError(kBadHeader);
        state.file.Close();
        return;
    }
    state.programs.resize(h.e_phnum);
    bool loadable = false;
    for (size_t i = 0; i < h.e_phnum; ++i) {
        state.file.Seek(int64_t{h.e_phoff} + static_cast<int64_t>(i) * h.e_phentsize);
        ProgramHeader& p = state.programs[i];
        p.p_type = ReadU32();
        p.p_offset = ReadU32();
        p.p_vaddr = ReadU32();
        p.p_paddr = ReadU32();
        p.p_filesz = ReadU32();
        p.p_memsz = ReadU32();
        p.p_flags = ReadU32();
        p.p_align = ReadU32();
        loadable = loadable || p.p_type == 1;
    }
    if (!loadable) {
        SetLoadError(kNoLoadableSegments);
        state.file.Close();
        return;
    }
    if (!state.has_sections) {
        state.abbreviations_ready = state.entries_ready = false;
        PrintMessageLine("WARNING - ELF/DWARF file contains no section header table.");
        PrintMessageLine("No debug information will be loaded.");
        if (!build_load_segments()) {
            state.file.Close();
            return;
        }
    } else {
        if (!build_load_segments()) {
            state.file.Close();
            return;
        }
        int abbrev = FindSection(".debug_abbrev");
        if (abbrev < 0) {
            PrintMessageLine("WARNING - ELF file does not contain DWARF 2.0 debug_abbrev section");
            PrintMessageLine("Debug information will not be loaded");
        } else if (state.sections[static_cast<size_t>(abbrev)].sh_size == 0) {
            PrintMessageLine("WARNING - ELF file contains empty DWARF 2.0 debug_abbrev section");
            PrintMessageLine("Debug information will not be loaded");
        } else {
            const SectionHeader& s = state.sections[static_cast<size_t>(abbrev)];
            // The offset, address and size must be in place before the units are read, because
            // choose_table uses them to interpret a unit's abbreviation offset.
            state.abbreviations_ready = true;
            state.abbrev_offset = s.sh_offset;
            state.abbrev_address = s.sh_addr;
            state.abbrev_size = s.sh_size;
            ReadAbbreviationTables(s.sh_offset, s.sh_offset + s.sh_size);
            if (close_on_error())
                return;
        }
        if (state.abbreviations_ready) {
            int info = FindSection(".debug_info");
            if (info < 0) {
                PrintMessageLine("WARNING - ELF file does not contain DWARF 2.0 debug_info section.");
                PrintMessageLine("Debug information will not be loaded");
            } else if (state.sections[static_cast<size_t>(info)].sh_size == 0) {
                PrintMessageLine("WARNING - ELF file contains empty DWARF 2.0 debug_info section");
                PrintMessageLine("Debug information will not be loaded");
            } else {
                const SectionHeader& s = state.sections[static_cast<size_t>(info)];
                state.entries_ready = true;
                state.info_offset = s.sh_offset;
                ReadCompilationUnits(s.sh_offset, s.sh_offset + s.sh_size);
                if (close_on_error())
                    return;
            }
            // The producer is raised to upper case, so the comparison texts must be too. Kind 1
            // changes how TypeReference reads references, so it has to be known before the entries
            // are walked. An unknown producer sets no kind here.
            std::string producer = UpperCaseText(ReadProducerName());
            if (producer == "ICC6812" || producer == "A6812")
                SetCompilerKind(1);
            else if (producer == "MW EABI PPC C-COMPILER")
                SetCompilerKind(2);
            else if (producer.find("FREESCALE") != std::string::npos)
                SetCompilerKind(3);
        } else {
            state.entries_ready = false;
        }
    }
    state.current_segment = 0;
    state.bytes_remaining = count_load_bytes();
    // Reading sections and debug data has moved the file, so it is set to the first segment's
    // bytes here, along with the matching address, for ElfReadNextRecord to go on from.
    const LoadSegment& first = state.segments.front();
    SetRecordAddress(first.address);
    state.current_address = first.address;
    state.file.Seek(state.programs[static_cast<size_t>(first.header)].p_offset);
    state.file_open = true;
}

}  // namespace

void ElfSetFormatName() { SetFormatName("ELF/DWARF"); }

void ElfMakeErrorText()
{
    // Indexed by load error code, so the position of a text is its meaning: a new one cannot be
    // inserted in the middle. A null entry leads to the "Unknown" text, unless the code was
    // handled before the table is consulted.
    static const char* const kTexts[] = {
        nullptr,
        nullptr,
        "ERROR - Invalid ELF header.",
        "ERROR - File is not an executable ELF file.",
        "ERROR - ELF file incompatible with target architecture.",
        "ERROR - ELF file format is not Big Endian.",
        "ERROR - ELF file contains no program headers.",
        "ERROR - ELF program header contains incorrect alignment specification.",
        "ERROR - ELF file is not 32 bit format.",
        "ERROR - ELF file contains no section headers.",
        "ERROR - ELF program headers specify no loadable segments.",
        "ERROR - ELF section headers specify no allocatable sections.",
        "ERROR - ELF file contains no .debug_line section. Recompile file to include DWARF 2.0 debug information.",
        "ERROR - Memory allocation error during debug file analysis.",
        "ERROR - Memory allocation error during debug line analysis.",
        "ERROR - ELF file contains no .debug_abbrev section. Recompile file to include DWARF 2.0 debug information.",
        "ERROR - ELF file contains no .debug_info section. Recompile file to include DWARF 2.0 debug information.",
        "ERROR - ELF file does not specify C language source code. ELF functionality supports only the C language.",
        "ERROR - Debug information is not Dwarf version 2.0. ",
        "ERROR - Debug information is Dwarf version 1. Debugger currently supports version 2.0 only.",
        "ERROR - Memory allocation error. ",
        "ERROR - DWARF line number information is not version 2.0  Debug information not loaded.",
        "ERROR - DWARF debug abbreviation information is not valid  Debug information not loaded.",
        "",
        "ERROR - DWARF debug information is not valid  Debug information not loaded.",
    };
    uint8_t code = GetLoadError();
    if (code == kNoFile)
        SetErrorText("ERROR - Load file " + state.file_name + " does not exist.");
    else if (SetSharedErrorText(code, state.file_name))
        return;
    else if (code < std::size(kTexts) && kTexts[code] != nullptr)
        SetErrorText(kTexts[code]);
    else
        SetErrorText("ERROR - Unknown");
}

// Delivers up to 256 bytes from a single segment; a length of 0 means that nothing is left or no
// file is open. A segment at 0x8000 with 0x180 bytes gives 256 bytes at 0x8000 and then 128 at
// 0x8100.
void ElfReadNextRecord()
{
    SetLoadError(0);
    SetRecordLength(0);
    SetRecordAddress(state.current_address);
    if (!state.file_open)
        return;
    RecordData data{};
    uint16_t length = 0;
    uint32_t address = state.current_address;
    while (state.bytes_remaining > 0) {
        data[length++] = ReadU8();
        --state.bytes_remaining;
        const LoadSegment& s = state.segments[state.current_segment];
        const ProgramHeader& p = state.programs[static_cast<size_t>(s.header)];
        // Tested before the length limit because a segment may end exactly on a full record. With
        // the tests reversed, a segment of 256 bytes would be left without moving on to the next
        // one.
        if (address + length == s.address + p.p_filesz) {
            if (state.current_segment + 1 >= state.segments.size()) {
                state.current_address = address + length;
            } else {
                // Segments need not follow each other in the file, so both the address and the
                // file position are set anew.
                const LoadSegment& next = state.segments[++state.current_segment];
                state.current_address = next.address;
                state.file.Seek(state.programs[static_cast<size_t>(next.header)].p_offset);
            }
            break;
        }
        if (length > 255) {
            state.current_address = address + length;
            break;
        }
    }
    SetRecordLength(length);
    SetRecordData(data);
}

void ElfOpen()
{
    // The old tables must go first, since the abbreviation and unit readers append to what is
    // there and has_qzcrt0 is set but not reset while reading.
    ElfClose();
    SetLoadError(0);
    open_file();
}

void ElfClose() { FreeTables(); }

// Returns with no error when ElfOpen found no usable debug sections, so a load error of 0 does not
// prove that debug information was loaded. When it fails, the file is closed and no further
// records can be read.
void ElfLoadDebugInfo()
{
    SetLoadError(0);
    if (!state.file_open || !state.abbreviations_ready || !state.entries_ready)
        return;
    int line = FindSection(".debug_line");
    if (line < 0) {
        // A .line section in place of .debug_line is taken as a sign of DWARF version 1 and gets
        // its own error.
        SetLoadError(FindSection(".line") >= 0 ? kDwarfVersion1 : kNoDebugLine);
        state.file.Close();
        state.file_open = false;
        return;
    }
    const SectionHeader& s = state.sections[static_cast<size_t>(line)];
    if (s.sh_size == 0) {
        PrintMessageLine("WARNING - ELF file contains empty DWARF 2.0 debug_line section");
        PrintMessageLine("Debug information will not be loaded");
        return;
    }
    AnalyzeDebugLine(s.sh_offset, s.sh_offset + s.sh_size);
    if (GetLoadError() != 0) {
        state.file.Close();
        state.file_open = false;
        return;
    }
    // The location lists are copied to memory before the walk over the entries. The section is
    // optional; without it the buffer stays empty.
    state.location_bytes.clear();
    int loc = FindSection(".debug_loc");
    if (loc >= 0 && state.sections[static_cast<size_t>(loc)].sh_size != 0) {
        const SectionHeader& l = state.sections[static_cast<size_t>(loc)];
        state.file.Seek(l.sh_offset);
        state.location_bytes.resize(l.sh_size);
        state.file.Read(state.location_bytes.data(), l.sh_size);
    }
    WalkDebugEntries();
    if (GetLoadError() != 0) {
        state.file.Close();
        state.file_open = false;
    }
}

void ElfGetNameAndFilter(std::string& text) { text = "ELF/DWARF(2.0) | *.elf;*.abs;*.bin;*.out;*.afx"; }

}  // namespace bdmpod::loaders
