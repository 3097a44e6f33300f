/*
 * Erases and programs a target's paged flash with a small routine that LoadFlashRoutine copies
 * from pflash.sr into target RAM. RunFlashProgram stores the register base and RAM start in
 * State(), where the helpers read them, and runs the dialog; its commands reach Command, which
 * starts Erase or Program. EraseBlock and ProgramArea work alike: they put parameters in RAM, set
 * the program counter, resume the target, wait in PollRoutine and read register A, where 0 means
 * success. The host's stop flag tells them of a stop or time-out. ProgramFile turns S-records into
 * calls of ProgramArea.
 */
#include "plugins/target/flash_program.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include "plugins/target/host_binding.h"
#include "plugins/target/plugin_state.h"
#include "plugins/target/srecord_line.h"

namespace wq384 {

namespace {

const char kCaption[] = "WQ384.DLL";

// The protection lists of each block: "None" first.
struct ProtectionLists {
    int high_id, low_id;
    std::array<const char*, 4> high, low;
};
// Indexed by block number. "None" is not in the arrays: BuildControls puts it in front, so
// selection 0 is "None" and selection 1 the first text here, the numbering ProtectionByte expects.
const ProtectionLists kProtectionLists[4] = {
    {283, 281, {"2k (F800-FFFF)", "4k (F000-FFFF)", "8k (E000-FFFF)", "16k (C000-FFFF)"},
     {"512b (4000-41FF)", "1k (4000-43FF)", "2k (4000-47FF)", "4k (4000-4FFF)"}},
    {278, 276, {"2k (3B:B800-3B:BFFF)", "4k (3B:B000-3B:BFFF)", "8k (3B:A000-3B:BFFF)", "16k (3B:8000-3B:BFFF)"},
     {"512b (3A:8000-3A:81FF)", "1k (3A:8000-3A:83FF)", "2k (3A:8000-3A:87FF)", "4k (3A:8000-3A:8FFF)"}},
    {273, 271, {"2k (37:B800-37:BFFF)", "4k (37:B000-37:BFFF)", "8k (37:A000-37:BFFF)", "16k (37:8000-37:BFFF)"},
     {"512b (36:8000-36:81FF)", "1k (36:8000-36:83FF)", "2k (36:8000-36:87FF)", "4k (36:8000-36:8FFF)"}},
    {268, 266, {"2k (33:B800-33:BFFF)", "4k (33:B000-33:BFFF)", "8k (33:A000-33:BFFF)", "16k (33:8000-33:BFFF)"},
     {"512b (32:8000-32:81FF)", "1k (32:8000-32:83FF)", "2k (32:8000-32:87FF)", "4k (32:8000-32:8FFF)"}},
};
// The size of a page, of the window and of each fixed page.
const uint32_t kPageBytes = 0x4000;
// The first page of each block, block 0 first.
const uint8_t kBlockPages[4] = {0x3C, 0x38, 0x34, 0x30};
// The erase boxes of blocks 0 to 3.
const int kEraseBoxes[4] = {287, 286, 285, 284};

// The speed codes' dividers for the other cables.
struct SpeedDivider {
    int32_t code;
    uint8_t divider;
};
const SpeedDivider kSpeedDividers[] = {{1, 0x49}, {3, 0x28}, {4, 0x18}, {5, 0x13}, {7, 0x09}};
const uint8_t kDefaultDivider = 0x49;

// What a programming run of the dialog keeps for its progress bar.
struct Progress {
    // Points at the dialog only while Program runs and is null otherwise, which makes ProgramFile
    // skip the drawing when it is used without a dialog.
    DialogModel* dialog = nullptr;
    uint64_t bytes_read = 0;
    uint64_t file_size = 0;
} progress;

// 0 for physical and 1 for paged addresses. It outlives the dialog, so OpenFlashDialog can check
// the radio that was chosen last.
int address_mode = 0;

std::string Format(const char* pattern, unsigned value)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

uint32_t RegisterBase() { return State().register_base; }
uint32_t RamStart() { return State().ram_start; }

void WriteByte(uint32_t address, uint8_t value)
{
    Pod().write_data_byte(static_cast<int32_t>(address), static_cast<int16_t>(value));
}

uint8_t ReadByte(uint32_t address) { return Pod().read_data_byte(static_cast<int32_t>(address)); }

void PutBlock(uint32_t address, const uint8_t* bytes, size_t count)
{
    Pod().put_data_byte_block(static_cast<int32_t>(address), static_cast<int32_t>(count), bytes);
}

void SetProgramCounter(uint32_t pc)
{
    // put_cpu_values writes the full set of registers, so the others are read first and written
    // back as they were.
    int32_t reg_pc = 0;
    uint16_t sp = 0, x = 0, y = 0, ccr = 0;
    uint8_t a = 0, b = 0;
    Pod().get_cpu_values(&reg_pc, &sp, &x, &y, &ccr, &a, &b);
    reg_pc = static_cast<int32_t>(pc);
    Pod().put_cpu_values(&reg_pc, &sp, &x, &y, &ccr, &a, &b);
}

uint8_t RegisterA()
{
    int32_t pc = 0;
    uint16_t sp = 0, x = 0, y = 0, ccr = 0;
    uint8_t a = 0, b = 0;
    Pod().get_cpu_values(&pc, &sp, &x, &y, &ccr, &a, &b);
    return a;
}

// Waits until the routine stops in background mode, the user stops it, or
// the deadline passes (then the box, and the stop flag is set).
void PollRoutine(int64_t deadline, const std::string& text, const std::string& caption)
{
    // Gives no result of its own: a caller must clear the stop flag beforehand and look at it
    // afterwards, since a time-out and a stop both leave it set and a finished routine leaves it
    // clear.
    for (;;) {
        if (NowSeconds() > deadline) {
            Box(text, caption);
            HostSetStopFlag(1);
            return;
        }
        HostCheckForStop();
        if (HostGetStopFlag() || Pod().test_for_freeze())
            return;
    }
}

// One line of a text file without its line end; false at the end of the
// file. A line longer than `limit` is read whole but cut, and reported so.
bool ReadLine(std::FILE* file, std::string& line, size_t& raw_length, bool& too_long, size_t limit)
{
    line.clear();
    raw_length = 0;
    too_long = false;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        // Counts the line end and the characters cut off as well, so the sum over all lines is the
        // file size the progress bar divides by.
        ++raw_length;
        if (c == '\n')
            break;
        if (line.size() < limit)
            line.push_back(static_cast<char>(c));
        else
            too_long = true;
    }
    // No character at all means the end of the file; an empty line still counts its line feed and
    // is returned as a line.
    if (raw_length == 0)
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// The longest record line: a count of 255.
const size_t kLongestRecord = 4 + 2 * 255;

std::FILE* OpenRoutineFile()
{
    if (std::FILE* f = std::fopen("pflash.sr", "rb"))
        return f;
    // The kit installs its routine files beside the programs.
    std::string dir = HostDirectory();
    if (dir.empty())
        return nullptr;
    if (dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    return std::fopen((dir + "pflash.sr").c_str(), "rb");
}

// The page an address of the flash lies in: its own, or for an address
// without a page the fixed page it names (the window's page as PPAGE holds
// it); 0 for an address outside the flash.
uint8_t PageOf(uint32_t address, uint8_t ppage_now)
{
    // Bits 16 to 23 hold the page: 0x3C8000 lies in page 0x3C, while 0x4100 has none and falls to
    // the fixed page 0x3E.
    const uint8_t page = static_cast<uint8_t>(address >> 16);
    const uint16_t window = static_cast<uint16_t>(address);
    if (page != 0)
        return page;
    if (window >= 0x4000 && window < 0x8000)
        return 0x3E;
    if (window >= 0xC000)
        return 0x3F;
    if (window >= 0x8000)
        return ppage_now;
    return 0;
}

// Each block has four pages, and the blocks are numbered downwards: 0x3C >> 2 is 0x0F, whose low
// two bits inverted give block 0, and 0x30 >> 2 is 0x0C, giving block 3. Page 0, for an address
// outside the flash, counts as block 0.
uint8_t BlockOf(uint8_t page) { return page == 0 ? 0 : static_cast<uint8_t>(~(page >> 2) & 3); }

uint8_t ReadFlashByte(uint8_t page, uint16_t window)
{
    // Only the window shows the page PPAGE selects; other addresses are read directly. PPAGE stays
    // changed afterwards, so a caller that needs the old value must save it first.
    if (window >= 0x8000 && window <= 0xBFFF)
        WriteByte(kPpage, page);
    return ReadByte(window);
}

void CollectProtection(const DialogModel& d, uint8_t protection[4])
{
    for (int block = 0; block < 4; ++block)
        protection[block] = ProtectionByte(std::max(0, d.selection(kProtectionLists[block].high_id)),
                                           std::max(0, d.selection(kProtectionLists[block].low_id)));
}

void RedrawProgress()
{
    if (!progress.dialog)
        return;
    const double fraction = progress.file_size ? static_cast<double>(progress.bytes_read) / progress.file_size : 1.0;
    progress.dialog->set_progress(255, fraction);
    Ui().Refresh(*progress.dialog);
}

}  // namespace

int& AddressMode() { return address_mode; }

// Indexes run from 0 ("None") to 4. The high choice fills bits 3 and 4, or sets bit 5 for none;
// the low choice fills bits 0 and 1, or sets bit 2. "None" twice gives 0xA4; high 3 with low 2
// gives 0x80 | 0x10 | 0x01 = 0x91. A larger index would spill into the neighbouring bits.
uint8_t ProtectionByte(int high_index, int low_index)
{
    uint8_t value = 0x80;
    value |= high_index <= 0 ? 0x20 : static_cast<uint8_t>((high_index - 1) * 8);
    value |= low_index <= 0 ? 0x04 : static_cast<uint8_t>(low_index - 1);
    return value;
}

uint8_t ComputedDivider(int32_t speed_code)
{
    // A negative code counts as 0, which also keeps the division below from meeting zero.
    const int64_t s = std::max<int32_t>(speed_code, 0);
    int64_t f = (100000000 / (s + 1)) * 2;
    uint8_t prescaler = 0;
    if (s < 14) {
        prescaler = 0x40;
        f /= 8;
    }
    // The mask keeps the six divider bits and can wrap a larger quotient: for code 14 the quotient
    // 66 becomes 2, and the loop below climbs from there.
    int64_t d = (f / 200000) & 0x3F;
    // The flash clock must not pass 200 kHz: where the first divider falls
    // short, a larger one as far as the six bits reach, and beyond them the
    // prescaler as well.
    while (f / (d + 1) > 200000 && d < 0x3F)
        ++d;
    // Code 14 gets here: f is 13333332, and even divided by 64 it is 208333. With the prescaler f
    // is 1666666, d becomes 8, 1666666 / 9 is 185185, and the result is 0x48. Code 24 needs none
    // of this: 8000000 / 41 is 195121, so it returns 0x28.
    if (f / (d + 1) > 200000 && !prescaler) {
        prescaler = 0x40;
        f /= 8;
        d = std::min<int64_t>(f / 200000, 0x3F);
        while (f / (d + 1) > 200000 && d < 0x3F)
            ++d;
    }
    return static_cast<uint8_t>(prescaler | d);
}

uint8_t ChooseClockDivider(std::optional<int32_t> speed_code)
{
    const std::string fixed = ReadSetting("TARGET", "FCLKDIV");
    if (!fixed.empty())
        return static_cast<uint8_t>(ParseNumber(fixed));
    if (HostFastCable())
        return ComputedDivider(speed_code.value_or(0));
    for (const SpeedDivider& row : kSpeedDividers)
        if (speed_code && row.code == *speed_code)
            return row.divider;
    return kDefaultDivider;
}

uint32_t FoldPhysical(uint32_t address)
{
    // Only 0xC0000 to 0xFFFFF is folded, in 16 KB steps from page 0x30; other addresses pass
    // unchanged. 0xF4123 lies 13 pages in, so it becomes page 0x3D at window address 0x8123, or
    // 0x3D8123.
    if (address < 0xC0000 || address > 0xFFFFF)
        return address;
    const uint32_t page = 0x30 + (address - 0xC0000) / 0x4000;
    return page << 16 | (0x8000 + (address & 0x3FFF));
}

bool LoadFlashRoutine()
{
    const std::optional<int32_t> speed = HostCommSpeed();
    std::FILE* file = OpenRoutineFile();
    if (!file) {
        Box("pflash.sr", "Can't Open File: ");
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    std::string line;
    size_t raw = 0;
    bool too_long = false;
    int number = 0;
    // Records go to RAM as they are read, so a bad line further down leaves part of the routine
    // there; false tells callers not to run it.
    while (ReadLine(file, line, raw, too_long, kLongestRecord)) {
        ++number;
        if (line.empty() || line[0] != 'S') {
            Box("PFLASH.SR: Record is NOT MOTOROLA ", " S-records");
            return false;
        }
        if (line.size() > 1 && line[1] == '0')
            continue;
        if (line.size() > 1 && line[1] == '9')
            break;
        const std::optional<SRecordData> record = too_long ? std::nullopt : ParseSRecord(line, 4);
        if (!record) {
            Box(Format("PFLASH.SR: Bad count or checksum in line %u", static_cast<unsigned>(number)), " S-records");
            return false;
        }
        if (!record->bytes.empty())
            PutBlock(RamStart() + record->address, record->bytes.data(), record->bytes.size());
    }
    // Reads back two bytes to see that the routine really arrived. Starting from 0xFF makes the
    // check fail if the read leaves the buffer alone. The check holds only right after loading, as
    // EraseBlock and ProgramArea write their parameters over these bytes.
    uint8_t marker[2] = {0xFF, 0xFF};
    Pod().get_data_byte_block(static_cast<int32_t>(RamStart() + kParameters), 2, marker);
    if (marker[0] != 0x00 || marker[1] != 'U') {
        Box("INVALID RAM ADDRESS or .SR FILE OUTDATED ", "Error");
        return false;
    }
    // The flash clock has to be set before the routine erases or programs, so it is done here, on
    // the path EraseBlock and ProgramFile share.
    WriteByte(RegisterBase() + kFclkdiv, ChooseClockDivider(speed));
    return true;
}

bool EraseBlock(uint8_t page, uint8_t protection)
{
    if (!LoadFlashRoutine()) {
        Box("Can't Load Flash Programs in RAM ", "Error");
        return false;
    }
    const uint8_t saved = ReadByte(kPpage);
    WriteByte(kPpage, page);
    WriteByte(RegisterBase() + kFcnfg, BlockOf(page));
    WriteByte(RegisterBase() + kFprot, protection);
    const uint8_t base[2] = {static_cast<uint8_t>(RegisterBase() >> 8), static_cast<uint8_t>(RegisterBase())};
    PutBlock(RamStart() + kParameters, base, 2);

    HostCursorWait();
    SetProgramCounter(RamStart() + kEraseEntry);
    // Cleared before the run, or a stop left from earlier would look like one of this run.
    HostSetStopFlag(0);
    const int64_t deadline = NowSeconds() + 15;
    Pod().single_step();
    Pod().resume();
    PollRoutine(deadline, Format("Time Out on Flash Erase. (Block Starting at Page: %x", page), "Error");
    bool ok = false;
    // The flag is looked at before register A: after a stop or time-out the routine may still be
    // running, so the target is brought to background mode and A says nothing.
    if (HostGetStopFlag()) {
        Pod().go_to_background();
    } else if (RegisterA() == 0) {
        ok = true;
    } else {
        Box(Format("Can't Erase Flash PPAGE = 0x%x", page), "Error");
    }
    WriteByte(kPpage, saved);
    HostCursorStd();
    return ok;
}

bool EraseBlocks(const bool erase[4], const uint8_t protection[4])
{
    for (int block = 0; block < 4; ++block)
        if (erase[block] && !EraseBlock(kBlockPages[block], protection[block]))
            return false;
    return true;
}

bool ProgramArea(std::vector<uint8_t> bytes, uint32_t paged_address, const uint8_t protection[4])
{
    // PPAGE as it stands before anything here changes it.
    const uint8_t saved = ReadByte(kPpage);
    // The bytes must lie in one page and the routine must be loaded already; ProgramFile sees to
    // both. An address without a page in the window takes the page PPAGE holds now.
    const uint8_t page = PageOf(paged_address, saved);
    uint16_t window = static_cast<uint16_t>(paged_address);
    // The routine is given a count of 16-bit words, so both ends are filled up with the bytes
    // already in flash. Two bytes at 0x8001 become four at 0x8000: those at 0x8000 and 0x8003 are
    // read back, and count / 2 is then 2 words.
    if (window & 1) {
        --window;
        --paged_address;
        bytes.insert(bytes.begin(), ReadFlashByte(page, window));
    }
    // `window` is even by now, so this tests for an odd number of bytes. The added byte shares a
    // word with the last one and cannot lie in the next page.
    if ((window + bytes.size()) & 1)
        bytes.push_back(ReadFlashByte(page, static_cast<uint16_t>(window + bytes.size())));

    const uint8_t block = BlockOf(page);
    WriteByte(RegisterBase() + kFcnfg, block);
    if (page != 0)
        WriteByte(kPpage, page);
    WriteByte(RegisterBase() + kFprot, protection[block]);

    bool ok = true;
    for (size_t offset = 0; offset < bytes.size(); offset += kChunkBytes) {
        const size_t count = std::min(kChunkBytes, bytes.size() - offset);
        const uint16_t at = static_cast<uint16_t>(window + offset);
        WriteByte(RegisterBase() + kFcnfg, block);
        // Register base, flash address and word count, each high byte first: for a chunk of 6
        // bytes at 0x8000 the last four are 80 00 00 03.
        const uint8_t parameters[6] = {static_cast<uint8_t>(RegisterBase() >> 8), static_cast<uint8_t>(RegisterBase()),
                                       static_cast<uint8_t>(at >> 8),             static_cast<uint8_t>(at),
                                       static_cast<uint8_t>(count / 2 >> 8),      static_cast<uint8_t>(count / 2)};
        PutBlock(RamStart() + kParameters, parameters, sizeof parameters);
        PutBlock(RamStart() + kData, bytes.data() + offset, count);
        SetProgramCounter(RamStart());
        Pod().resume();
        HostSetStopFlag(0);
        PollRoutine(NowSeconds() + 5, "Aborting ... ", "Time Out on Flash Programming. ");
        if (HostGetStopFlag()) {
            Pod().go_to_background();
            ok = false;
            break;
        }
        if (RegisterA() != 0) {
            Box(Format("Error While Programming Flash in area 0x%x", paged_address), kCaption);
            ok = false;
            break;
        }
    }
    WriteByte(kPpage, saved);
    return ok;
}

void ProgramFile(std::FILE* file, bool paged, std::optional<AddressWindow> window, const uint8_t protection[4])
{
    HostCursorWait();
    if (!LoadFlashRoutine()) {
        Box("Can't Load FLASH PROGRAMS ", kCaption);
        HostCursorStd();
        return;
    }
    std::string line;
    size_t raw = 0;
    bool too_long = false;
    int width = 4;  // the address digits of the record before
    unsigned total = 0;
    unsigned number = 0;
    while (ReadLine(file, line, raw, too_long, kLongestRecord)) {
        ++number;
        progress.bytes_read += raw;
        RedrawProgress();
        if (line.empty() || line[0] != 'S') {
            Box("Record is NOT MOTOROLA S-records", kCaption);
            break;
        }
        const char type = line.size() > 1 ? line[1] : '\0';
        // The header and the count records carry nothing to program.
        if (type == '0' || type == '5' || type == '6')
            continue;
        if (type == '7' || type == '8' || type == '9')
            break;
        if (type == '1')
            width = 4;
        else if (type == '2')
            width = 6;
        else if (type == '3')
            width = 8;
        const std::optional<SRecordData> record = too_long ? std::nullopt : ParseSRecord(line, width);
        if (!record) {
            Box(Format("Bad count or checksum in S-record line %u", number), kCaption);
            break;
        }
        std::vector<uint8_t> kept;
        uint32_t first = record->address;
        if (!window) {
            kept = record->bytes;
        } else if (record->address <= window->to) {
            // The window includes both ends and is compared with the addresses as the file gives
            // them, before any folding. With a record of 16 bytes at 0x8000 and a window from
            // 0x8004 to 0x8007, `first` becomes 0x8004 and 4 bytes are kept; as the window is one
            // range, they are consecutive.
            for (size_t i = 0; i < record->bytes.size(); ++i) {
                const uint32_t address = record->address + static_cast<uint32_t>(i);
                if (address < window->from || address > window->to)
                    continue;
                if (kept.empty())
                    first = address;
                kept.push_back(record->bytes[i]);
            }
        }
        // A record may run across a 16 KB page: the bytes of each page go
        // through that page's window, block and protection.
        bool ok = true;
        // Six bytes at 0xC3FFE have 2 bytes left in their page, so they go as runs of 2 and 4. In
        // physical mode the first folds to 0x30BFFE, the second, from 0xC4000, to 0x318000.
        for (size_t at = 0; ok && at < kept.size();) {
            const uint32_t address = first + static_cast<uint32_t>(at);
            const size_t run = std::min<size_t>(kept.size() - at, kPageBytes - (address & (kPageBytes - 1)));
            const auto begin = kept.begin() + static_cast<std::ptrdiff_t>(at);
            ok = ProgramArea(std::vector<uint8_t>(begin, begin + static_cast<std::ptrdiff_t>(run)),
                             paged ? address : FoldPhysical(address), protection);
            at += run;
        }
        total += static_cast<unsigned>(kept.size());
        if (progress.dialog) {
            progress.dialog->set_text(256, Format("%i", total));
            Ui().Refresh(*progress.dialog);
        }
        if (!ok)
            break;
    }
    HostCursorStd();
}

namespace {

// The numbers are the link to the rest: Command, Program and CollectProtection reach the controls
// by them, so they must agree with the tables above. Negative numbers mark controls that are only
// drawn or serve as parents, such as -3 and -4.
void BuildControls(DialogModel& d)
{
    auto add = [&](int id, ControlKind kind, const char* text, int parent, int row, int radio_group = 0) {
        d.add(MakeControl(id, kind, text, parent, row, radio_group));
    };
    add(250, ControlKind::Label, "&File:", 0, 0);
    add(251, ControlKind::Edit, "", 0, 0);
    add(252, ControlKind::Button, "&Browse", 0, 0);
    add(-1, ControlKind::Label, "&Adresses:", 0, 1);
    add(253, ControlKind::Radio, "Ph&ysical", 0, 1, 1);
    add(254, ControlKind::Radio, "Pa&ged", 0, 1, 1);
    add(255, ControlKind::Status, "", 0, 2);
    add(-2, ControlKind::Label, "Bytes:", 0, 2);
    add(256, ControlKind::Edit, "", 0, 2);
    add(257, ControlKind::Group, "", 0, 3);
    add(258, ControlKind::Radio, "&Select", 257, 0, 2);
    add(259, ControlKind::Radio, "&All", 257, 0, 2);
    add(260, ControlKind::Label, "F&rom:", 257, 1);
    add(261, ControlKind::Edit, "", 257, 1);
    add(262, ControlKind::Label, "&To:", 257, 1);
    add(263, ControlKind::Edit, "", 257, 1);
    add(-3, ControlKind::Group, "Protection", 0, 4);
    const int labels[4] = {279, 274, 269, 264};
    const char* names[4] = {"Block 0", "Block 1", "Block 2", "Block 3"};
    for (int block = 3; block >= 0; --block) {
        const ProtectionLists& lists = kProtectionLists[block];
        add(labels[block], ControlKind::Label, names[block], -3, 3 - block);
        for (int high = 1; high >= 0; --high) {
            Control list = MakeControl(high ? lists.high_id : lists.low_id, ControlKind::List, "", -3, 3 - block);
            list.items.push_back("None");
            for (const char* choice : high ? lists.high : lists.low)
                list.items.push_back(choice);
            d.add(std::move(list));
        }
    }
    add(-4, ControlKind::Group, "Erase Block", 0, 5);
    add(284, ControlKind::Check, "3 (Pages 30,31,32,33)", -4, 0);
    add(285, ControlKind::Check, "2 (Pages 34,35,36,37)", -4, 0);
    add(286, ControlKind::Check, "1 (Pages 38,39,3a,3b)", -4, 1);
    add(287, ControlKind::Check, "0 (Pages 3c,3d,3e,3f)", -4, 1);
    add(288, ControlKind::Button, "&Program", 0, 6);
    add(289, ControlKind::Button, "&Erase", 0, 6);
    add(290, ControlKind::Button, "&Cancel", 0, 6);
    d.cancel_id = 290;
}

void ShowWindowBoxes(DialogModel& d, bool on)
{
    for (int id = 260; id <= 263; ++id)
        d.show(id, on);
}

void Browse(DialogModel& d)
{
    FileRequest request;
    request.title = "Select File";
    request.filters = {{"S-RECORD Files(*.S19)", "*.S19"},
                       {"S-RECORD Files(*.sr)", "*.sr"},
                       {"S-RECORD Files(*.hex)", "*.hex"},
                       {"All Files(*.*)", "*.*"}};
    std::string folder = ReadSetting("Load", "Directory");
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    request.start_folder = folder;
    request.capacity = 510;
    std::string chosen = Ui().ChooseFile(request);
    if (chosen.size() > request.capacity)
        chosen.resize(request.capacity);
    if (!chosen.empty())
        d.set_text(251, chosen);
}

void CheckedBlocks(const DialogModel& d, bool erase[4])
{
    for (int block = 0; block < 4; ++block)
        erase[block] = d.checked(kEraseBoxes[block]);
}

bool AnyChecked(const bool erase[4]) { return erase[0] || erase[1] || erase[2] || erase[3]; }

void Erase(DialogModel& d)
{
    bool erase[4];
    CheckedBlocks(d, erase);
    if (!AnyChecked(erase)) {
        Box("Nothing to Erase !! ", "Erase Flash");
        return;
    }
    uint8_t protection[4];
    CollectProtection(d, protection);
    EraseBlocks(erase, protection);
    d.end(1);
}

void Program(DialogModel& d)
{
    std::optional<AddressWindow> window;
    if (d.checked(258)) {
        // This and the other checks return without ending the dialog, so it stays open for another
        // try.
        if (d.text(261).empty() || d.text(263).empty()) {
            Box("Missing From/to Addresses", "Error");
            return;
        }
        window = AddressWindow{static_cast<uint32_t>(ParseNumber(d.text(261))),
                               static_cast<uint32_t>(ParseNumber(d.text(263)))};
    }
    const std::string name = d.text(251);
    if (name.empty()) {
        Box("Missing File Name", "Error");
        return;
    }
    std::error_code ec;
    // The error-code form does not throw; a failure only costs the bar its size, and fopen decides
    // whether the file can be used.
    const uintmax_t size = std::filesystem::file_size(name, ec);
    WriteSetting("FLASH", "FILE", name);
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        Box(name, "Can't Locate: ");
        return;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
    // From here ProgramFile draws into this dialog. The pointer is taken back below, as the dialog
    // belongs to the caller and need not live on after the run.
    progress = {&d, 0, ec ? 0 : static_cast<uint64_t>(size)};
    uint8_t protection[4];
    CollectProtection(d, protection);
    bool erase[4];
    CheckedBlocks(d, erase);
    if (AnyChecked(erase)) {
        d.set_text(255, "Erasing Flash ...");
        Ui().Refresh(d);
        EraseBlocks(erase, protection);
        d.set_text(255, "Erasing Flash ... DONE");
        Ui().Refresh(d);
    }
    // Must follow the erasing, which would wipe what had been programmed.
    ProgramFile(file, AddressMode() == 1, window, protection);
    progress.dialog = nullptr;
    d.end(1);
}

void Command(DialogModel& d, int id)
{
    switch (id) {
    case 252: Browse(d); break;
    case 253: AddressMode() = 0; break;
    case 254: AddressMode() = 1; break;
    case 258: ShowWindowBoxes(d, true); break;
    case 259: ShowWindowBoxes(d, false); break;
    case 288: Program(d); break;
    case 289: Erase(d); break;
    case 290: d.end(0); break;
    default: break;
    }
}

}  // namespace

void OpenFlashDialog(DialogModel& d)
{
    BuildControls(d);
    d.set_checked(259);
    // set_checked does not run the handler, so the boxes that a click on "All" would hide are
    // hidden here.
    ShowWindowBoxes(d, false);
    d.set_checked(AddressMode() == 1 ? 254 : 253);
    for (const ProtectionLists& lists : kProtectionLists) {
        d.select(lists.high_id, 0);
        d.select(lists.low_id, 0);
    }
    d.enable(255, false);
    const std::string last = ReadSetting("FLASH", "FILE").substr(0, 62);
    if (!last.empty())
        d.set_text(251, last);
    d.on_command = [](DialogModel& model, int id) { Command(model, id); };
}

int32_t RunFlashProgram(uint32_t register_base, uint32_t ram_start)
{
    State().register_base = register_base;
    State().ram_start = ram_start;
    char text[64];
    std::snprintf(text, sizeof text, "REGABSE = 0x%x RAMSTART = 0x%x", register_base, ram_start);
    Box(text, "DP256");
    if (!PodReady())
        return 0;
    DialogModel dialog("FLASH", "Program the Flash");
    OpenFlashDialog(dialog);
    Ui().RunDialog(dialog);
    return dialog.ended() ? dialog.result() : 0;
}

}  // namespace wq384
