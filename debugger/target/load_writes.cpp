#include "debugger/target/load_writes.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <optional>
#include <utility>
#include <vector>

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/target/chip_models.h"
#include "debugger/target/connection.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/srecord_fields.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"
#include "debugger/target/unsecure.h"

namespace {

bool load_start = false;
bool eeprom_erased = false;
bool flash_erased = false;
bool eeprom_block = false;
bool flash_block = false;
bool new_block = false;
bool physical_addresses = false;
// The flash that holds the security byte was erased by this load, and
// whether the load's own bytes set that byte.
bool security_erased = false;
bool security_written = false;
// The image's bytes in the RAM the flash and EEPROM routines take, and
// whether a routine ran in this load.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> routine_ram_image;
bool routine_ran = false;
// The core the program being loaded was built for (true the CPU12X).
std::optional<bool> program_core;
// The paged ranges [first, end) the last load that wrote anything wrote
// through the flash routines.
std::vector<std::pair<uint32_t, uint32_t>> flash_ranges;

void note_flash(uint32_t address, size_t size)
{
    const uint32_t end = address + static_cast<uint32_t>(size);
    if (!flash_ranges.empty() && flash_ranges.back().second == address)
        flash_ranges.back().second = end;
    else
        flash_ranges.emplace_back(address, end);
}

// The largest register block at REGBASE (the HCS12X's).
constexpr uint32_t kLargestRegisterBlock = 0x800;

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// Erases once per load; false when the user stops the load after a failure.
bool erase_once(bool& erased, bool wanted, const char* status, int (*erase)(), const char* failure)
{
    if (erased || !wanted)
        return true;
    Frame().LeftStatus(status);
    const int ok = erase();
    SleepMilliseconds(100);
    Frame().LeftStatus(" Command ");
    if (!ok && !Host().AskYesNo(std::string(failure) + " Continue Load ??? "))
        return false;
    erased = true;
    return true;
}

// The location takes a write: flash (and missing memory) does not.
bool takes_writes(uint32_t address, uint8_t value)
{
    const uint8_t probe = static_cast<uint8_t>(~value);
    uint8_t back = value;
    WriteTargetMemory({&probe, 1}, address);
    if (!ReadTargetMemory({&back, 1}, address) || back != probe)
        return false;
    WriteTargetMemory({&value, 1}, address);
    back = static_cast<uint8_t>(~value);
    return ReadTargetMemory({&back, 1}, address) && back == value;
}

// The security bits of FSEC (REGBASE + 0x101) say the chip is secured, and
// it refuses the debugger its RAM.
bool chip_secured()
{
    const TargetOptions& o = Options();
    uint8_t fsec = 0xFF;
    if (!ReadTargetMemory({&fsec, 1}, o.regBase + 0x101) || (fsec & 0x03) == 0x02)
        return false;
    uint8_t kept = 0;
    ReadTargetMemory({&kept, 1}, o.ramForProgramming);
    return !takes_writes(o.ramForProgramming, kept);
}

// The core the program was built for against the chip's: a CPU12X program
// cannot run on the CPU12 (the question, No in a batch, ends the load); a
// CPU12 program runs on the CPU12X, which is said.
bool program_core_fits(const ChipModelRow* row, bool chipCpu12x)
{
    if (!program_core || *program_core == chipCpu12x)
        return true;
    const char* chip = row != nullptr ? row->name : GetChipName(0);
    char text[160];
    if (*program_core) {
        std::snprintf(text, sizeof text,
                      " The Program Is Built For The HCS12X (CPU12X): The Chip %s Has The CPU12 Core  Continue Load ??? ",
                      chip);
        return Host().AskYesNo(text);
    }
    std::snprintf(text, sizeof text, " The Program Is Built For The CPU12: The Chip %s Has The HCS12X Core (CPU12X) \n",
                  chip);
    Frame().WriteCommandOutput(text);
    return true;
}

// What the chip tells of itself, checked before anything is erased: its
// part family (the high byte of PARTID at REGBASE + 0x1A) against the chip
// model, and its security. False when the load must stop.
bool chip_fits_load()
{
    const TargetOptions& o = Options();
    const ChipModelRow* row = FindChipModel(o.chipModel);
    if (row == nullptr || row->partFamily < 0)
        return program_core_fits(row, false);
    uint8_t id[2] = {0xFF, 0xFF};
    if (ReadTargetMemory(id, o.regBase + 0x1A)) {
        // The HCS12X family (0xC0 and above) has registers up to 0x7FF:
        // its EEPROM starts above them.
        const bool cpu12x = id[0] >= 0xC0 && id[0] != 0xFF;
        NoteChipCore(cpu12x);
        if (!program_core_fits(row, cpu12x))
            return false;
        const std::string models = ModelsOfPartFamily(id[0]);
        if (!models.empty() && id[0] != row->partFamily) {
            char text[192];
            std::snprintf(text, sizeof text, " Chip Model %s Does Not Match The Chip (Part ID 0x%02X%02X: %s) ", row->name,
                          id[0], id[1], models.c_str());
            if (!Host().AskYesNo(std::string(text) + " Continue Load ??? "))
                return false;
        }
    }
    if (chip_secured()) {
        if (!Host().AskYesNo(" The Chip Is Secured. Unsecure It (Erases All Flash and EEPROM) ??? "))
            return false;
        Frame().RightStatus("Unsecuring Chip. Please Wait ...");
        UnsecureChip(static_cast<uint32_t>(o.specifiedSpeedKHz));
        Frame().RightStatus("");
        ResetTarget(0, 1);
        if (chip_secured()) {
            ReportTargetError({" The Chip Stays Secured "});
            return false;
        }
    }
    return true;
}

void verify_end()
{
    Frame().CursorStd();
    Frame().LeftStatus(" Command ");
}

int not_motorola()
{
    ReportTargetError({"Record is NOT MOTOROLA ", " S-records"});
    verify_end();
    return 0;
}

// Keeps the part of a RAM block that lies in the routines' RAM.
void keep_routine_ram_bytes(std::span<const uint8_t> data, uint32_t address)
{
    const uint32_t ram = Options().ramForProgramming, ram_end = ram + ROUTINE_RAM_SPAN;
    const uint64_t end = uint64_t{address} + data.size();
    if (address >= 0x10000 || address >= ram_end || end <= ram)
        return;
    const uint32_t from = std::max(address, ram), to = static_cast<uint32_t>(std::min<uint64_t>(end, ram_end));
    routine_ram_image.emplace_back(from, std::vector<uint8_t>(data.begin() + (from - address), data.begin() + (to - address)));
}

}  // namespace

void BeginProgramLoad() { load_start = true; }
void BeginObjectLoad() { load_start = true; }
void SetLoadProgramCore(std::optional<bool> cpu12x) { program_core = cpu12x; }

void EndProgramLoad()
{
    // A load that erased the flash holding the security byte, from an image
    // that does not set it, leaves the chip unsecured, as programmers do:
    // the erased byte would secure it at the next reset, and the next load
    // would have to erase everything again to unsecure it.
    if (security_erased && !security_written)
        if (const std::optional<SecurityByte> sb = FlashSecurityByte()) {
            const uint8_t value = sb->unsecured;
            const bool programmed = ProgramFlash({&value, 1}, sb->address, 1) != 0;
            routine_ran = true;
            if (!programmed) {
                char text[96];
                std::snprintf(text, sizeof text, " The Security Byte at 0x%x Is Not Programmed: The Chip Will Be Secured ",
                              sb->address);
                ReportTargetError({text});
            }
        }
    // The routines took the RAM at RAMFORPROG after the image's own bytes
    // went there: they are written again, so the load leaves in RAM what
    // the image holds.
    if (routine_ran)
        for (const auto& [at, bytes] : routine_ram_image)
            WriteTargetMemory(bytes, at);
    routine_ram_image.clear();
    security_erased = security_written = routine_ran = false;
    SettleRoutineRegisters();
}
void SetNewBlockFlag() { new_block = true; }
bool LoadBlockIsFlash() { return flash_block; }
bool LoadBlockIsEeprom() { return eeprom_block; }

bool LoadedIntoFlash(uint32_t address)
{
    return std::any_of(flash_ranges.begin(), flash_ranges.end(),
                       [&](const auto& r) { return address >= r.first && address < r.second; });
}

namespace {

// A write into the EEPROM the chip shows, while the program is stopped,
// goes through the chip's EEPROM routine as a load's does (the array takes
// no plain write). The routine's RAM, the CPU registers and their cache are
// put back, so the program goes on as it was.
std::optional<bool> write_eeprom_in_place(std::span<const uint8_t> data, uint32_t address)
{
    const TargetOptions& o = Options();
    const auto eeprom = VisibleEepromRange();
    if (data.empty() || address > 0xFFFF || !eeprom || !o.eepromEnable || address < eeprom->first ||
        address + data.size() - 1 > eeprom->second || !Connection().connected || TargetRunning())
        return std::nullopt;
    const size_t span = std::max<size_t>(ROUTINE_RAM_SPAN, 0x206 + data.size() + 2);
    std::vector<uint8_t> ram(span);
    const bool ram_read = ReadTargetMemory(ram, o.ramForProgramming) != 0;
    constexpr int kCached[] = {REG_A, REG_B, REG_CCR, REG_X, REG_Y, REG_S, REG_PC};
    uint32_t cached[std::size(kCached)];
    for (size_t i = 0; i < std::size(kCached); ++i)
        cached[i] = GetCachedRegister(kCached[i]);
    SaveCpuRegisters();
    const bool programmed = ProgramEeprom(data, address, 1) != 0;
    SettleRoutineRegisters();
    RestoreCpuRegisters();
    for (size_t i = 0; i < std::size(kCached); ++i)
        SetCachedRegister(kCached[i], cached[i]);
    if (ram_read)
        WriteTargetBlockDirect(ram, o.ramForProgramming);
    if (!programmed)
        return false;
    std::vector<uint8_t> back(data.size());
    if (ReadTargetMemory(back, address) && !std::equal(back.begin(), back.end(), data.begin())) {
        char text[96];
        std::snprintf(text, sizeof text, " EEPROM at 0x%x Not Written ", address);
        ReportTargetError({text});
        return false;
    }
    return true;
}

}  // namespace

bool WritePlainMemory(std::span<const uint8_t> data, uint32_t address)
{
    const auto refuse = [](uint32_t at, const char* memory = "Flash") {
        char text[96];
        std::snprintf(text, sizeof text, " %s at 0x%x Takes No Plain Write: Not Written ", memory, at);
        ReportTargetError({text});
        return false;
    };
    for (size_t i = 0; i < data.size(); ++i)
        if (LoadedIntoFlash(address + static_cast<uint32_t>(i)))
            return refuse(address + static_cast<uint32_t>(i));
    if (const std::optional<bool> eeprom = write_eeprom_in_place(data, address))
        return *eeprom;
    const bool written = WriteTargetMemory(data, address) != 0;
    if (data.empty() || !Connection().connected || TargetRunning())
        return written;
    std::vector<uint8_t> back(data.size());
    if (!ReadTargetMemory(back, address))
        return written;
    const TargetOptions& o = Options();
    for (size_t i = 0; i < data.size(); ++i) {
        const uint32_t at = address + static_cast<uint32_t>(i), cpu = at & 0xFFFF;
        const bool registers = cpu >= o.regBase && cpu < o.regBase + kLargestRegisterBlock;
        const bool eeprom = cpu >= o.eepromStart && cpu <= o.eepromEnd;
        // The EEPROM (its programming switched off) takes no plain write either.
        if (back[i] != data[i] && !registers && eeprom)
            return refuse(at, "EEPROM");
        if (back[i] != data[i] && !registers) {
            EndPlainFlashWrite(at);
            return refuse(at);
        }
    }
    return written;
}

int WriteLoadMemory(std::span<const uint8_t> data, uint32_t address)
{
    if (data.empty())
        return 1;
    TargetOptions& o = Options();
    Frame().CursorWait();
    const bool first = load_start;
    if (first) {
        eeprom_erased = flash_erased = false;
        security_erased = security_written = routine_ran = false;
        routine_ram_image.clear();
        flash_ranges.clear();
        if (o.resetOnLoad)
            ResetTarget(0, 1);
        if (!chip_fits_load()) {
            Frame().CursorStd();
            return 0;
        }
    }
    bool start_of_block = false;
    // Only EEPROM the chip has and shows is EEPROM: on a chip without it the
    // range is plain memory, and the part of it under the register block is
    // the registers.
    const auto eeprom = VisibleEepromRange();
    if (new_block && (o.flashEnable || (o.eepromPresent && o.eepromEnable))) {
        eeprom_block = flash_block = false;
        if (eeprom && eeprom->first <= address && address <= eeprom->second)
            eeprom_block = true;
        else if ((flash_block = !takes_writes(address, data[0])))
            EndPlainFlashWrite(address);  // the probe began a command (an erase would fail)
        start_of_block = eeprom_block || flash_block;
    }
    new_block = false;

    if (!erase_once(eeprom_erased, o.eraseEepromOnLoad && eeprom, " Erasing EEPROM ", EraseEeprom, " Error Erasing EEPROM ") ||
        !erase_once(flash_erased, o.eraseFlashOnLoad, " Erasing All Flash ", EraseFlash, " Error Erasing Flash ")) {
        Frame().CursorStd();
        return 0;
    }
    if (flash_erased)
        security_erased = true;
    if (flash_erased || eeprom_erased)
        routine_ran = true;
    if (const std::optional<SecurityByte> sb = security_erased ? FlashSecurityByte() : std::nullopt)
        for (uint32_t at : {sb->address, sb->pagedAddress})
            if (at >= address && at - address < data.size())
                security_written = true;

    int result = 0;
    if (o.eepromEnable && eeprom_block) {
        result = ProgramEeprom(data, address, start_of_block ? 1 : 0);
        routine_ran = true;
    } else if (o.flashEnable && flash_block) {
        if (o.chipModel == CHIP_A4) {
            o.execMode = EXEC_ISTEP;
            if (first)
                Host().ShowInfoBox("Flash Detected on A4.\nExecution will use Single Stepping ");
        } else if (o.execMode == EXEC_BGNDSTEP) {
            o.execMode = EXEC_HDBKSTEP;
        }
        result = ProgramFlash(data, address, start_of_block ? 1 : 0);
        routine_ran = true;
        note_flash(address, data.size());
    } else {
        result = WriteTargetMemory(data, address);
        keep_routine_ram_bytes(data, address);
    }

    if (o.verifyOnLoad && result != 0) {
        std::vector<uint8_t> back(data.size());
        if (!ReadTargetBlockPaged(back, address)) {
            ReportTargetError({" Error writing memory at ", hex(address)});
            result = 0;
        }
        for (size_t i = 0; result != 0 && i < data.size(); ++i) {
            if (back[i] != data[i]) {
                char text[96];
                std::snprintf(text, sizeof text, " Error writing memory at 0x%x File: 0x%x Mem: 0x%x ",
                              address + static_cast<uint32_t>(i), data[i], back[i]);
                ReportTargetError({text});
                result = 0;
            }
        }
    }
    load_start = false;
    Frame().CursorStd();
    return result;
}

std::optional<uint32_t> PhysicalToPaged(uint32_t physical)
{
    if (physical >= 0x400000)
        return std::nullopt;
    return (physical >> 14) << 16 | (0x8000 + (physical & 0x3FFF));
}

int VerifySrecordFile(const std::string& file, const VerifyRange& range, const VerifyProgress& progress)
{
    bool refused = false;
    std::optional<std::string> text = ReadUserInput(file, &refused);
    if (refused)
        return 0;
    Frame().CursorWait();
    Frame().LeftStatus("Verifying .... Please Wait");
    ClearStop();
    const uint64_t size = text ? text->size() : 0;
    std::istringstream in(text ? std::move(*text) : std::string());
    uint64_t read = 0;
    uint32_t verified = 0;
    int width = 4;
    std::string line;
    while (std::getline(in, line)) {
        read += line.size() + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Views().PollStopRequest();
        if (StopRequested()) {
            Host().ShowInfoBox("Verify Cancelled");
            verify_end();
            return 0;
        }
        if (progress)
            progress(read, size, verified);
        if (line.empty() && in.peek() == EOF)
            break;
        if (line.size() > 509 || line.empty() || line[0] != 'S' || line.size() < 2)
            return not_motorola();
        const char type = line[1];
        if (type == '0')
            continue;
        if (type == '7' || type == '8' || type == '9')
            break;
        if (type == '1' || type == '2' || type == '3')
            width = 4 + 2 * (type - '1');
        std::optional<uint32_t> count = SRecordHexField(line, 2, 2);
        if (!count)
            return not_motorola();
        // A count below the address and checksum bytes (an S5 record after
        // S2 or S3 records) holds no data.
        const int length = static_cast<int>(*count) - 1 - width / 2;
        if (length <= 0)
            continue;
        std::optional<uint32_t> file_address = SRecordHexField(line, 4, static_cast<size_t>(width));
        if (!file_address || line.size() < 4 + static_cast<size_t>(width) + 2 * static_cast<size_t>(length))
            return not_motorola();
        const uint32_t first = *file_address;
        if (range.select && (first + static_cast<uint32_t>(length) < range.from || range.to < first))
            continue;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i) {
            std::optional<uint32_t> b = SRecordHexField(line, 4 + static_cast<size_t>(width) + 2 * static_cast<size_t>(i), 2);
            if (!b)
                return not_motorola();
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(*b);
        }
        std::optional<uint32_t> paged = range.physical ? PhysicalToPaged(first) : std::optional<uint32_t>(first);
        std::vector<uint8_t> target(bytes.size());
        const bool readable = paged && ReadTargetMemory(target, *paged);
        for (size_t i = 0; i < bytes.size(); ++i) {
            const uint32_t at = first + static_cast<uint32_t>(i);
            if (range.select && (at < range.from || at > range.to))
                continue;
            if (!readable || target[i] != bytes[i]) {
                char text[96];
                if (readable)
                    std::snprintf(text, sizeof text, "Error at: 0x%x Target:0x%x File:0x%x ", at, target[i], bytes[i]);
                else
                    std::snprintf(text, sizeof text, "Error at: 0x%x Target:?? File:0x%x ", at, bytes[i]);
                ReportTargetError({text});
                verify_end();
                return 0;
            }
        }
        verified += static_cast<uint32_t>(length);
        if (progress)
            progress(read, size, verified);
    }
    Host().ShowInfoBox("Verify Successfull");
    verify_end();
    return 1;
}

std::string VerifyDialogFile()
{
    std::string file = Host().ReadSetting("FLASH", "FILE", "");
    if (file.size() > 509)
        file.resize(509);
    return file;
}

bool VerifyAddressesPhysical() { return physical_addresses; }
void SetVerifyAddressesPhysical(bool physical) { physical_addresses = physical; }

bool VerifyDialogVerify(std::string_view file, bool select, std::string_view from, std::string_view to,
                        const VerifyProgress& progress)
{
    VerifyRange range;
    range.select = select;
    range.physical = physical_addresses;
    if (select) {
        if (from.empty() || to.empty()) {
            ReportTargetError({"Missing From/to Addresses"});
            return false;
        }
        range.from = ParseSettingUnsigned(from);
        range.to = ParseSettingUnsigned(to);
    }
    if (file.empty()) {
        ReportTargetError({"Missing File Name"});
        return false;
    }
    const std::string name(file);
    bool refused = false;
    std::FILE* probe = OpenUserInput(name, true, &refused);
    if (probe == nullptr) {
        if (!refused)
            ReportTargetError({"Can't Locate: ", name});
        return false;
    }
    std::fclose(probe);
    VerifySrecordFile(name, range, progress);
    return true;
}
