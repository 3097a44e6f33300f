#include "debugger/target/flash_family_hcs12.h"

#include <cstdio>
#include <vector>

#include "debugger/kernel/services.h"
#include "debugger/target/connection.h"
#include "debugger/target/flash_routine_runner.h"
#include "debugger/target/hardware_breaks.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"

namespace {

constexpr uint16_t FCLKDIV = 0x100, FCNFG = 0x103, FPROT = 0x104, FSTAT = 0x105, FCMD = 0x106, ECLKDIV = 0x110,
                   EPROT = 0x114;
// FSTAT's command buffer flag and error flags; a command byte that is none.
constexpr uint8_t CBEIF = 0x80, PVIOL = 0x20, ACCERR = 0x10, NO_COMMAND = 0x00;
constexpr uint16_t BLOCK = 0x200, DATA = 0x206, ERASE_ENTRY = 0x120;
constexpr size_t PIECE = 512;
constexpr uint8_t OPEN = 0xA4;  // both protection lists at "None"

const Hcs12FlashLayout layouts[] = {
    {"DB128", 2, {0x3C, 0x38, 0, 0}, 2, 3, {"512b", "1k", "2k", "4k"}, {0x1FF, 0x3FF, 0x7FF, 0xFFF}},
    {"DP256", 4, {0x3C, 0x38, 0x34, 0x30}, 2, 3, {"512b", "1k", "2k", "4k"}, {0x1FF, 0x3FF, 0x7FF, 0xFFF}},
    {"XX512", 4, {0x38, 0x30, 0x28, 0x20}, 3, 3, {"1k", "2k", "4k", "8k"}, {0x3FF, 0x7FF, 0xFFF, 0x1FFF}},
    {"DJ64", 1, {0x3C, 0, 0, 0}, 2, 0, {"512b", "1k", "2k", "4k"}, {0x1FF, 0x3FF, 0x7FF, 0xFFF}},
    {"E256", 2, {0x38, 0x30, 0, 0}, 3, 1, {"1k", "2k", "4k", "8k"}, {0x3FF, 0x7FF, 0xFFF, 0x1FFF}},
};
const Hcs12FlashLayout& DB128 = layouts[0];
const Hcs12FlashLayout& DP256 = layouts[1];
const Hcs12FlashLayout& XX512 = layouts[2];
const Hcs12FlashLayout& DJ64 = layouts[3];
const Hcs12FlashLayout& E256 = layouts[4];
// The HCS12X behind the 512 KB layout: the same four blocks, in its own
// pages 0xE0-0xFF.
const Hcs12FlashLayout X512 = {"X512", 4, {0xF8, 0xF0, 0xE8, 0xE0}, 3, 3, {"1k", "2k", "4k", "8k"},
                               {0x3FF, 0x7FF, 0xFFF, 0x1FFF}};

const RoutineFileSpec pflash = {"pflash.sr", 0x200, 'U', "INVALID RAM ADDRESS or .SR FILE OUTDATED ",
                                "PFLASH.SR: ", true, false, false};
const RoutineFileSpec pe2prom = {"pe2prom.sr", 0x200, 'U', "INVALID RAM ADDRESS OR .SR FILE OUTDATED ",
                                 "PE2PROM.SR: ", true, false, false};

// What the chip holds after a good flash area, for the next area of the
// same run (the load path's further writes of a block, the dialog's further
// records: load 0, the routine loaded before): FCNFG and FPROT as written
// for that block, and PPAGE put back to a page that is known when an area
// in the program window read it. Nothing but the routine ran since, and it
// changes neither; loading a routine, an erase or a failure forgets it.
struct OpenArea {
    bool valid = false;
    int block = 0;
    uint8_t protection = 0;
    bool ppageKnown = false;
    uint8_t ppage = 0;
};
OpenArea open_area;

void forget_open_area() { open_area = OpenArea{}; }

bool in_program_window(uint32_t paged)
{
    const uint16_t cpu = CpuOf(paged);
    return cpu >= 0x8000 && cpu <= 0xBFFF;
}

std::string page_text(const char* format, unsigned page)
{
    char text[96];
    std::snprintf(text, sizeof text, format, page);
    return text;
}

int load_eeprom_routine()
{
    if (!LoadRamRoutine(pe2prom))
        return 0;
    RegisterWrite(ECLKDIV, Hcs12ClockDivider());
    return 1;
}

// `load`: the routine is loaded first; a further block of the same list
// runs the routine the block before loaded (nothing else ran since).
int erase_flash_block(const Hcs12FlashLayout& layout, uint8_t page, uint8_t protection, bool load = true)
{
    forget_open_area();
    if (load && !Hcs12LoadFlashRoutine()) {
        ReportTargetError({"Can't Load Flash Programs in RAM "});
        return 0;
    }
    const uint8_t old = ReadPpageRegister();
    WritePpageRegister(page);
    if (layout.blockMask != 0)
        RegisterWrite(FCNFG, static_cast<uint8_t>(Hcs12BlockOfPage(layout, page)));
    RegisterWrite(FPROT, protection);
    RoutineWriteWord(BLOCK, static_cast<uint16_t>(Options().regBase));
    Frame().CursorWait();
    int result = 0;
    if (RunRamRoutine({ERASE_ENTRY, true, 15,
                       page_text("Time Out on Flash Erase. (Block Starting at Page: 0x%x). Aborting ... ", page)})) {
        result = RoutineResultA() == 0 ? 1 : 0;
        if (!result)
            ReportTargetError({page_text("Can't Erase Flash PPAGE=0x%x", page)});
    }
    WritePpageRegister(old);
    Frame().CursorStd();
    return result;
}

int erase_eeprom_all()
{
    if (!load_eeprom_routine()) {
        ReportTargetError({"Can't Load EEPROM Programs in RAM "});
        return 0;
    }
    RegisterWrite(EPROT, 0x88);
    RoutineWriteWord(BLOCK, static_cast<uint16_t>(Options().regBase));
    // The erase starts at the first EEPROM address the registers leave free.
    const auto eeprom = VisibleEepromRange();
    RoutineWriteWord(BLOCK + 2, static_cast<uint16_t>(eeprom ? eeprom->first : Options().eepromStart));
    Frame().CursorWait();
    int result = 0;
    if (RunRamRoutine({ERASE_ENTRY, true, 15, "Time Out on EEPROM Erase. Aborting ... "})) {
        result = RoutineResultA() == 0 ? 1 : 0;
        if (!result)
            ReportTargetError({"Can't Erase EEPROM"});
    }
    Frame().CursorStd();
    return result;
}

// Pieces of 512 bytes: REGBASE, CPU address and word count at + 0x200, the
// bytes at + 0x206, the result in A (for flash, told in the parameter
// block when the routine does). `before` runs before each piece.
template <typename Before>
int program_pieces(const AlignedArea& area, uint32_t areaStart, bool flash, const char* timeout, const char* error,
                   Before before)
{
    for (const FlashPiece& p : CutIntoPieces(area.address, area.data.size(), PIECE, false)) {
        before();
        // The parameters and the bytes behind them in one transfer.
        const uint16_t words[3] = {static_cast<uint16_t>(Options().regBase), CpuOf(p.address),
                                   static_cast<uint16_t>(p.count / 2)};
        std::vector<uint8_t> block;
        block.reserve(DATA - BLOCK + p.count);
        for (uint16_t w : words) {
            block.push_back(static_cast<uint8_t>(w >> 8));
            block.push_back(static_cast<uint8_t>(w));
        }
        const auto bytes = std::span(area.data).subspan(p.offset, p.count);
        block.insert(block.end(), bytes.begin(), bytes.end());
        RoutineWrite(BLOCK, block);
        if (!RunRamRoutine({0x000, false, 5, timeout}))
            return 0;
        if ((flash ? RoutineProgramResult(BLOCK + 4, words[2], 0x000) : RoutineResultA()) != 0) {
            ReportTargetError({error, "in area ", page_text("0x%x", areaStart)});
            return 0;
        }
    }
    return 1;
}

int program_eeprom_area(std::span<const uint8_t> data, uint32_t address, int load)
{
    if (load && !load_eeprom_routine()) {
        ReportTargetError({"Can't Load EEPROM Programming Code "});
        return 0;
    }
    const AlignedArea area = AlignToWords(data, address, false);
    RegisterWrite(EPROT, 0x88);
    return program_pieces(area, address, false, "Time Out on EEPROM Programming. Aborting ... ",
                          " Error While Programming EEPROM ", [] {});
}

class Hcs12FlashFamily : public LayoutBreakFamily<HardBreakLayout::KD128> {
public:
    const Hcs12FlashLayout& layout() const { return Hcs12LayoutOfChip(Options().chipModel); }

    int EraseEeprom() override { return erase_eeprom_all(); }
    int EraseFlash() override
    {
        const Hcs12FlashLayout& l = layout();
        const bool boxes[4] = {true, true, true, true};
        const uint8_t prot[4] = {OPEN, OPEN, OPEN, OPEN};
        return Hcs12EraseFlashBlocks(l, std::span(boxes, static_cast<size_t>(l.blocks)), prot);
    }
    int ProgramEeprom(std::span<const uint8_t> data, uint32_t address, int load) override
    {
        return program_eeprom_area(data, address, load);
    }
    int ProgramFlash(std::span<const uint8_t> data, uint32_t address, int load) override
    {
        const uint8_t prot[4] = {OPEN, OPEN, OPEN, OPEN};
        return Hcs12ProgramFlashArea(layout(), data, address, prot, load);
    }
    // FSEC is read from 0xFF0F at reset, in the fixed top page (the last
    // page of block 0); its bits 1:0 = 10 leave the chip unsecured.
    std::optional<SecurityByte> FlashSecurityByte() override
    {
        const Hcs12FlashLayout& l = layout();
        const uint32_t top_page = l.erasePage[0] | ((1u << l.pageShift) - 1);
        return SecurityByte{0xFF0F, top_page << 16 | 0xBF0F, 0xFE};
    }
    // A word written into the array is the first step of a command: in the
    // registers of the block the address lies in, a command that is none
    // and its launch end the sequence (an access error, nothing run), and
    // the flags are cleared.
    void EndPlainFlashWrite(uint32_t address) override
    {
        const Hcs12FlashLayout& l = layout();
        const uint8_t selected = l.blockMask != 0 ? RegisterRead(FCNFG) : 0;
        const uint8_t block = static_cast<uint8_t>(Hcs12BlockOfAddress(l, address));
        if (block != selected)
            RegisterWrite(FCNFG, block);
        RegisterWrite(FCMD, NO_COMMAND);
        RegisterWrite(FSTAT, CBEIF);
        RegisterWrite(FSTAT, static_cast<uint8_t>(PVIOL | ACCERR));
        if (block != selected)
            RegisterWrite(FCNFG, selected);
    }
};

Hcs12FlashFamily db128_family, dp256_family, dj64_family, e256_family;

}  // namespace

std::span<const Hcs12FlashLayout> Hcs12FlashLayouts() { return layouts; }

const Hcs12FlashLayout& Hcs12LayoutOfModel(int model)
{
    switch (model) {
    case 8: case 10: case 11: case 14: return DB128;
    case 7: case 15: return DP256;
    case 9: case 13: case 17: return DJ64;
    case 18: return E256;
    default: return XX512;  // 12, 16 and the models outside 1-18
    }
}

const Hcs12FlashLayout& Hcs12LayoutOfChip(int model)
{
    const Hcs12FlashLayout& l = Hcs12LayoutOfModel(model);
    if (&l != &XX512)
        return l;
    // The part identification's family: 0xC0 and above are the HCS12X's.
    uint8_t family = 0;
    if (ReadTargetMemory({&family, 1}, Options().regBase + 0x1A) && family >= 0xC0)
        return X512;
    return l;
}

int Hcs12BlockOfPage(const Hcs12FlashLayout& layout, uint8_t page)
{
    if (layout.blockMask == 0)
        return 0;
    return (~(page >> layout.pageShift)) & layout.blockMask;
}

int Hcs12BlockOfAddress(const Hcs12FlashLayout& layout, uint32_t paged)
{
    const uint16_t cpu = CpuOf(paged);
    if (cpu < 0x8000 || cpu > 0xBFFF || PageOf(paged) == 0)
        return 0;  // the fixed pages at 0x4000 and 0xC000 lie in block 0
    return Hcs12BlockOfPage(layout, PageOf(paged));
}

uint8_t ComputeFlashClockDivider(int code, bool newerUsb)
{
    const uint64_t base = newerUsb ? 120'000'000 : 100'000'000;
    uint64_t f = base / static_cast<uint64_t>(code + 1) * 2;
    uint8_t prescaler = 0;
    if (code <= (newerUsb ? 17 : 14)) {
        prescaler = 0x40;
        f /= 8;
    }
    uint64_t d = f / 200'000;
    // The divider field has six bits: a faster clock than it can divide
    // takes the largest divider rather than wrapping into a fast one.
    if (d > 63)
        d = 63;
    return static_cast<uint8_t>(prescaler | d);
}

uint8_t Hcs12ClockDivider()
{
    std::string setting = Host().ReadSetting("TARGET", "FCLKDIV", "");
    if (setting.size() > 12)
        setting.resize(12);
    if (!setting.empty())
        return static_cast<uint8_t>(ParseSettingNumber(setting));
    const TargetConnectionState& c = Connection();
    if (c.fastCable)
        return ComputeFlashClockDivider(c.bdmSpeedCode, c.newerUsb);
    switch (c.bdmSpeedCode) {
    case 3: return 0x28;
    case 4: return 0x18;
    case 5: return 0x13;
    case 7: return 0x09;
    default: return 0x49;
    }
}

uint8_t Hcs12ProtectionByte(int highIndex, int lowIndex)
{
    const uint8_t high = highIndex == 0 ? 0x20 : static_cast<uint8_t>((highIndex - 1) << 3);
    const uint8_t low = lowIndex == 0 ? 0x04 : static_cast<uint8_t>(lowIndex - 1);
    return static_cast<uint8_t>(0x80 | high | low);
}

std::vector<std::string> Hcs12ProtectionList(const Hcs12FlashLayout& layout, int block, bool high)
{
    static const char* const highSizes[4] = {"2k", "4k", "8k", "16k"};
    static const uint16_t highStarts[4] = {0x3800, 0x3000, 0x2000, 0x0000};
    std::vector<std::string> list{"None"};
    // E256 block 1 shows the texts of block 0.
    if (&layout == &E256)
        block = 0;
    const bool wide = layout.pageShift == 3;
    // Pages of blocks 1-3: High lists show the block's top page, Low lists
    // the one below it.
    const uint8_t top = static_cast<uint8_t>(wide ? 0x3F - 8 * block : 0x3F - 4 * block);
    const uint8_t page = high ? top : static_cast<uint8_t>(top - 1);
    for (int i = 0; i < 4; ++i) {
        char text[64];
        if (high && block == 0)
            std::snprintf(text, sizeof text, "%s (%X-FFFF)", highSizes[i], 0xC000u + highStarts[i]);
        else if (high)
            std::snprintf(text, sizeof text, "%s (%X:%X-%X:BFFF)", highSizes[i], page, 0x8000u + highStarts[i], page);
        else if (block == 0)
            std::snprintf(text, sizeof text, "%s (4000-%X)", layout.lowSizes[i], 0x4000u + layout.lowEnds[i]);
        else
            std::snprintf(text, sizeof text, "%s (%X:8000-%X:%X)", layout.lowSizes[i], page, page,
                          0x8000u + layout.lowEnds[i]);
        list.emplace_back(text);
    }
    return list;
}

int Hcs12LoadFlashRoutine()
{
    forget_open_area();
    if (!LoadRamRoutine(pflash))
        return 0;
    RegisterWrite(FCLKDIV, Hcs12ClockDivider());
    return 1;
}

int Hcs12EraseFlashBlocks(const Hcs12FlashLayout& layout, std::span<const bool> boxes,
                          std::span<const uint8_t> protection)
{
    // Box 119 + n erases block n: blocks 0, 1, 2, 3 in turn (E256: block 1
    // before block 0).
    int order[4] = {0, 1, 2, 3};
    if (&layout == &E256)
        order[0] = 1, order[1] = 0;
    bool load = true;
    for (int i = 0; i < layout.blocks; ++i) {
        const int block = order[i];
        if (static_cast<size_t>(block) >= boxes.size() || !boxes[static_cast<size_t>(block)])
            continue;
        const uint8_t prot = static_cast<size_t>(block) < protection.size() ? protection[static_cast<size_t>(block)] : OPEN;
        if (!erase_flash_block(layout, layout.erasePage[static_cast<size_t>(block)], prot, load))
            return 0;
        load = false;
    }
    return 1;
}

int Hcs12ProgramFlashArea(const Hcs12FlashLayout& layout, std::span<const uint8_t> data, uint32_t address,
                          std::span<const uint8_t> protection, int load)
{
    if (load && !Hcs12LoadFlashRoutine()) {
        ReportTargetError({"Can't Load Flash Programming Code "});
        return 0;
    }
    const AlignedArea area = AlignToWords(data, address, true);
    const int block = Hcs12BlockOfAddress(layout, area.address);
    const uint8_t prot =
        static_cast<size_t>(block) < protection.size() ? protection[static_cast<size_t>(block)] : OPEN;
    const bool blocks = layout.blockMask != 0;
    const bool going_on = !load && open_area.valid && open_area.block == block && open_area.protection == prot;
    // PPAGE places only the program window: an area outside it (the fixed
    // pages at 0x4000 and 0xC000) leaves it alone.
    const bool window = in_program_window(area.address);
    // The page to put back: known from the area before, else read.
    bool ppage_known = going_on && open_area.ppageKnown;
    uint8_t ppage = open_area.ppage;
    if (window && !ppage_known) {
        ppage = ReadPpageRegister();
        ppage_known = true;
    }
    forget_open_area();
    // FCNFG before each piece, unless the run before was the kit's routine
    // (it told its result in RAM), which leaves the block selected.
    auto select_block = [&] {
        if (blocks && !RoutineReportedInRam())
            RegisterWrite(FCNFG, static_cast<uint8_t>(block));
    };
    if (blocks && !going_on)
        RegisterWrite(FCNFG, static_cast<uint8_t>(block));
    if (window)
        WritePpageRegister(PageOf(area.address));
    if (!going_on)
        RegisterWrite(FPROT, prot);
    bool first = true;
    const int result = program_pieces(area, address, true, "Time Out on Flash Programming. Aborting ... ",
                                      " Error While Programming Flash ", [&] {
                                          if (!first || going_on)
                                              select_block();
                                          first = false;
                                      });
    if (window)
        WritePpageRegister(ppage);
    if (result)
        open_area = OpenArea{true, block, prot, ppage_known, ppage};
    return result;
}

FlashFamily& Hcs12Family(FlashFamilyId id)
{
    switch (id) {
    case FlashFamilyId::DB128: return db128_family;
    case FlashFamilyId::DJ64: return dj64_family;
    case FlashFamilyId::E256: return e256_family;
    default: return dp256_family;
    }
}
