/*
 * Programs the S-record text of a file into flash, reaching everything that depends on the chip
 * through a table of function pointers picked by the current chip model. ProgramSRecordFile loads
 * the text, lets the family's begin prepare the chip, then parses line by line, turns a record's
 * first address into a paged one and hands the kept bytes to the family's area function. begin has
 * to succeed before area is called, and once it has, end and SettleRoutineRegisters run whichever
 * break left the loop. The address width is the parser state carried from line to line.
 */
#include "debugger/target/flash_file.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/services.h"
#include "debugger/target/flash_family_hc12.h"
#include "debugger/target/flash_family_hcs12.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/srecord_fields.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"

namespace {

// The HCS12 families fold the pages of their flash: 0xC0000-0xFFFFF (pages
// 0x30-0x3F; the 512 KB layout from 0x80000, pages 0x20-0x3F), DJ64
// 0xF0000-0xFFFFF; lower addresses stay as they are.
std::optional<uint32_t> fold_hcs12(uint32_t linear)
{
    const Hcs12FlashLayout& layout = Hcs12LayoutOfChip(Options().chipModel);
    uint32_t first = 0xC0000;
    // A blockMask of 0 is tested first, so such a layout starts at 0xF0000 (page 0x3C) whatever
    // its pageShift and blocks say.
    if (layout.blockMask == 0)
        first = 0xF0000;
    else if (layout.pageShift == 3 && layout.blocks == 4)
        first = 0x80000;
    // With outsideFails false an address outside the range comes back unchanged, so for these
    // families the "No Flash at Physical Address" branch of ProgramSRecordFile is not taken.
    return FoldLinear(linear, first, 0xFFFFF, false);
}

// On 0 ProgramSRecordFile returns at once, without calling area or end.
int hcs12_begin(const FlashFileChoices&)
{
    if (!Hcs12LoadFlashRoutine()) {
        ReportTargetError({"Can't Load FLASH PROGRAMS "});
        return 0;
    }
    return 1;
}

int hcs12_area(std::span<const uint8_t> data, uint32_t paged, const FlashFileChoices& choices)
{
    return Hcs12ProgramFlashArea(Hcs12LayoutOfChip(Options().chipModel), data, paged, choices.protection, 0);
}

// Fills the end slot of families without a closing step, because ProgramSRecordFile calls end
// without testing the pointer for null.
void nothing() {}

int hcs12_erase(const FlashFileChoices& c)
{
    const bool boxes[4] = {c.erase[0], c.erase[1], c.erase[2], c.erase[3]};
    return Hcs12EraseFlashBlocks(Hcs12LayoutOfChip(Options().chipModel), boxes, c.protection);
}
int tk144_erase(const FlashFileChoices& c) { return Tk144EraseFlashBlocks(c.erase, c.protectBlocks); }
int tk144a_erase(const FlashFileChoices& c) { return Tk144aEraseFlashBlocks(c.erase, c.protectBoot); }
int kd128_erase(const FlashFileChoices& c) { return Kd128EraseFlashBlocks(c.erase, c.protectBoot); }
// An unchecked box gives 1: having nothing to erase counts as success.
int a4_erase(const FlashFileChoices& c) { return c.erase[0] ? A4Family().EraseFlash() : 1; }

// The initializers are positional and must keep the field order of FlashFileFamily. The four HCS12
// rows share their functions, which look up the layout from the chip model at each call; these
// rows differ only in id and number of erase boxes.
const FlashFileFamily rows[] = {
    {FlashFamilyId::TK144, Tk144FoldPhysical, 255, "Record is NOT MOTOROLA  S-records", Tk144FileBegin, Tk144FileArea,
     Tk144FileEnd, tk144_erase, 4},
    {FlashFamilyId::TK144A, Tk144FoldPhysical, 127, "Record is NOT MOTOROLA S-records", Tk144aFileBegin,
     Tk144aFileArea, nothing, tk144a_erase, 4},
    {FlashFamilyId::KD128, Tk144FoldPhysical, 255, "Record is NOT MOTOROLA S-records", Kd128FileBegin, Kd128FileArea,
     Kd128FileEnd, kd128_erase, 4},
    {FlashFamilyId::A4, A4FoldPhysical, 127, "Record is NOT MOTOROLA  S-records", A4FileBegin, A4FileArea, nothing,
     a4_erase, 1},
    {FlashFamilyId::DB128, fold_hcs12, 127, "Record is NOT MOTOROLA S-records", hcs12_begin, hcs12_area, nothing,
     hcs12_erase, 2},
    {FlashFamilyId::DJ64, fold_hcs12, 127, "Record is NOT MOTOROLA S-records", hcs12_begin, hcs12_area, nothing,
     hcs12_erase, 1},
    {FlashFamilyId::DP256, fold_hcs12, 127, "Record is NOT MOTOROLA S-records", hcs12_begin, hcs12_area, nothing,
     hcs12_erase, 4},
    {FlashFamilyId::E256, fold_hcs12, 127, "Record is NOT MOTOROLA S-records", hcs12_begin, hcs12_area, nothing,
     hcs12_erase, 2},
};

}  // namespace

// The chip model is read at each call, so the answer follows a change of that option. The pointer
// leads into the static table and stays valid.
const FlashFileFamily* CurrentFlashFileFamily()
{
    const FlashFamilyId id = FlashDispatchOf(Options().chipModel).programFlash;
    for (const FlashFileFamily& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

std::span<const FlashFileFamily> FlashFileFamilies() { return rows; }

std::optional<uint32_t> FoldLinear(uint32_t linear, uint32_t first, uint32_t last, bool outsideFails)
{
    if (linear < first || linear > last)
        return outsideFails ? std::nullopt : std::optional<uint32_t>(linear);
    // Pages are 16 KB and appear at 0x8000 in the CPU's map. For example 0xC4123 gives page 0x31
    // and offset 0x0123, so the result is 0x318123.
    return (linear >> 14) << 16 | (0x8000 + (linear & 0x3FFF));
}

std::optional<uint32_t> FoldPhysicalAddress(uint32_t linear)
{
    const FlashFileFamily* family = CurrentFlashFileFamily();
    return family != nullptr ? family->fold(linear) : std::nullopt;
}

FlashFileRecord ReadFlashFileRecord(std::string_view line, size_t lineLimit, size_t& width,
                                    const FlashFileChoices& choices)
{
    FlashFileRecord record;
    // A line beyond the read limit goes on in a piece that is no record.
    if (line.size() < 2 || line[0] != 'S' || line.size() > lineLimit)
        return record;
    const char type = line[1];
    if (type == '0') {
        record.kind = FlashFileRecord::Skip;
        return record;
    }
    if (type == '7' || type == '8' || type == '9') {
        record.kind = FlashFileRecord::End;
        return record;
    }
    // The digits are 4 for S1, 6 for S2 and 8 for S3.
    if (type == '1' || type == '2' || type == '3')
        width = 4 + 2 * static_cast<size_t>(type - '1');
    const std::optional<uint32_t> count = SRecordHexField(line, 2, 2);
    const std::optional<uint32_t> start = SRecordHexField(line, 4, width);
    // The count covers the address, the data and the checksum, and the line
    // holds them all.
    if (!count || !start || *count < width / 2 + 1 || line.size() < 4 + 2 * static_cast<size_t>(*count))
        return record;
    // The kind is set before the window test, so a record above the window returns as Data with
    // nothing kept and the caller passes over it instead of reporting a bad line.
    record.kind = FlashFileRecord::Data;
    // A record above the window is skipped without reading its bytes.
    if (choices.select && *start > choices.to)
        return record;
    // The check above keeps this subtraction from wrapping below zero. An S1 record with count
    // 0x13 has 19 - 2 - 1 = 16 data bytes.
    const size_t length = *count - width / 2 - 1;
    for (size_t i = 0; i < length; ++i) {
        const std::optional<uint32_t> b = SRecordHexField(line, 4 + width + 2 * i, 2);
        // A bad digit drops the bytes kept so far as well, so no part of such a record is
        // programmed.
        if (!b) {
            record.kind = FlashFileRecord::Bad;
            record.kept.clear();
            return record;
        }
        // The sum is taken in 64 bits because an S3 record may run past 0xFFFFFFFF; bytes beyond
        // that are left out rather than wrapping to address 0.
        const uint64_t at = uint64_t{*start} + i;
        if (at > UINT32_MAX || (choices.select && (at < choices.from || at > choices.to)))
            continue;
        // The window is one range, so the kept bytes are contiguous and the first address places
        // them all.
        if (record.kept.empty())
            record.first = static_cast<uint32_t>(at);
        record.kept.push_back(static_cast<uint8_t>(*b));
    }
    return record;
}

int ProgramSRecordFile(const std::string& path, const FlashFileChoices& choices, const FlashFileProgress& progress)
{
    const FlashFileFamily* family = CurrentFlashFileFamily();
    if (family == nullptr)
        return 0;
    bool refused = false;
    std::optional<std::string> text = ReadUserInput(path, &refused);
    if (!text) {
        // A refused read returns 0 without this message.
        if (!refused)
            ReportTargetError({"Can't Locate: ", path});
        return 0;
    }
    std::istringstream in(std::move(*text));
    Frame().CursorWait();
    // From CursorWait on, each return has to restore the standard cursor, this early one included.
    if (!family->begin(choices)) {
        Frame().CursorStd();
        return 0;
    }
    uint64_t characters = 0;
    uint32_t programmed = 0;
    size_t width = 4;
    int result = 1;
    std::string line;
    while (std::getline(in, line)) {
        // The added 1 stands for the newline that getline removed; a carriage return is still in
        // the line here and is counted too.
        characters += line.size() + 1;
        if (progress)
            progress(characters, programmed);
        // The carriage return goes before the record is read, so it does not count against
        // lineLimit.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only an empty last line is accepted as the end. An empty line further up reaches
        // ReadFlashFileRecord, is shorter than 2 characters and stops the run as Bad.
        if (line.empty() && in.peek() == EOF)
            break;
        const FlashFileRecord record = ReadFlashFileRecord(line, family->lineLimit, width, choices);
        if (record.kind == FlashFileRecord::End)
            break;
        if (record.kind == FlashFileRecord::Bad) {
            ReportTargetError({family->notSrecords});
            result = 0;
            break;
        }
        if (record.kind == FlashFileRecord::Skip || record.kept.empty())
            continue;
        const uint32_t first = record.first;
        const std::vector<uint8_t>& kept = record.kept;
        // With the paged choice the file's addresses are used as they stand. Otherwise the window
        // was already applied to the linear address, and folding comes after it.
        const std::optional<uint32_t> paged = choices.paged ? std::optional<uint32_t>(first) : family->fold(first);
        if (!paged) {
            ReportTargetError({" No Flash at Physical Address ", HexText(first)});
            result = 0;
            break;
        }
        if (!family->area(kept, *paged, choices)) {
            result = 0;
            break;
        }
        // The count grows only after area succeeded, so a failed record is not reported as
        // programmed.
        programmed += static_cast<uint32_t>(kept.size());
        if (progress)
            progress(characters, programmed);
    }
    // Failed runs come through here as well. Settling reloads the cached CPU registers if a
    // program run left them partly unknown, and forgets where the routine stopped, so the next run
    // writes its start registers again.
    family->end();
    SettleRoutineRegisters();
    Frame().CursorStd();
    return result;
}
