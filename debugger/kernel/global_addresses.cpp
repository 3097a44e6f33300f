#include "debugger/kernel/global_addresses.h"

#include <algorithm>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/object_loader.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/type_table.h"

namespace {

// The HCS12X map: RAM pages of 4 KB behind RPAGE at 0x1000, pages 0xFE and
// 0xFF fixed at 0x2000; EEPROM pages of 1 KB from 0x100000 behind EPAGE at
// 0x0800, page 0xFF fixed at 0x0C00.
constexpr GlobalArea kAreas[] = {
    {"RAM", 0x010000, 0x100000, 0x000000, 0x1000, 0x16, 0x1000, 0xFE, 0x2000},
    {"EEPROM", 0x100000, 0x140000, 0x100000, 0x400, 0x17, 0x0800, 0xFF, 0x0C00},
};

// The CPU's map: a row per range of CPU addresses, whose global address is
// base + page * page size + offset, by a fixed page or the page register
// of a window (for the program window, the page a paged address gives).
struct CpuRange {
    uint16_t first, last;
    uint32_t base, pageSize;
    uint16_t pageRegister;  // 0: the fixed page
    uint8_t fixedPage;
    bool programWindow;
};
constexpr CpuRange kCpuMap[] = {
    {0x0000, 0x07FF, 0x000000, 0x0800, 0, 0, false},     // the register block
    {0x0800, 0x0BFF, 0x100000, 0x0400, 0x17, 0, false},  // EEPROM behind EPAGE
    {0x0C00, 0x0FFF, 0x100000, 0x0400, 0, 0xFF, false},
    {0x1000, 0x1FFF, 0x000000, 0x1000, 0x16, 0, false},  // RAM behind RPAGE
    {0x2000, 0x2FFF, 0x000000, 0x1000, 0, 0xFE, false},
    {0x3000, 0x3FFF, 0x000000, 0x1000, 0, 0xFF, false},
    {0x4000, 0x7FFF, 0x400000, 0x4000, 0, 0xFD, false},
    {0x8000, 0xBFFF, 0x400000, 0x4000, 0x30, 0, true},   // flash behind PPAGE
    {0xC000, 0xFFFF, 0x400000, 0x4000, 0, 0xFF, false},
};
constexpr uint32_t kGlobalFlash = 0x400000;
constexpr uint16_t kGpageRegister = 0x10;

const GlobalArea* area_of(uint32_t global)
{
    for (const GlobalArea& a : kAreas)
        if (global >= a.first && global < a.end)
            return &a;
    return nullptr;
}

// One access, cut at the page ends; `move` reads or writes a piece at a
// CPU address of the window. A load (the frame shows the target busy
// while it runs) is no program run, nor is a run's stop at its events.
template <typename Move>
bool access(uint32_t address, size_t count, Move move, bool loading = false)
{
    uint32_t global = address & 0xFFFFFF;
    const GlobalArea* area = area_of(global);
    if (!Tables().globalAddresses || area == nullptr || (Frame().windows.running && !RunHalted() && !loading) ||
        global + count > area->end)
        return false;
    TargetLayer& target = Target();
    uint8_t old = 0;
    if (!target.ReadTargetMemory({&old, 1}, area->pageRegister))
        return false;
    bool ok = true;
    for (size_t done = 0; done < count && ok;) {
        const uint32_t at = global + static_cast<uint32_t>(done);
        const uint32_t offset = (at - area->base) % area->pageSize;
        const uint8_t page = static_cast<uint8_t>((at - area->base) / area->pageSize);
        const size_t piece = std::min<size_t>(count - done, area->pageSize - offset);
        ok = target.WriteTargetMemory({&page, 1}, area->pageRegister) &&
             move(done, piece, static_cast<uint32_t>(area->window + offset));
        done += piece;
    }
    target.WriteTargetMemory({&old, 1}, area->pageRegister);
    return ok;
}

bool program_window(uint32_t cpu) { return cpu >= 0x8000 && cpu < 0xC000; }

// The address the debugger names a 23-bit global address by: code and
// constants in flash by their CPU or paged address, registers, RAM and
// EEPROM as ProgramGlobalAddress gives them.
uint32_t address_of_global(uint32_t global)
{
    global &= 0x7FFFFF;
    if (global >= kGlobalFlash) {
        const uint32_t page = (global - kGlobalFlash) >> 14, offset = global & 0x3FFF;
        for (const CpuRange& r : kCpuMap)
            if (r.pageRegister == 0 && r.base == kGlobalFlash && page == r.fixedPage)
                return r.first + offset;
        return page << 16 | 0x8000 | offset;
    }
    return global <= 0x07FF ? global : ProgramGlobalAddress(global);
}

// The linker's page of the object at a CPU address: that of the physical
// address of the loaded section holding it, else of the address itself.
uint32_t linker_page(uint32_t cpu)
{
    for (const LoadedSection* s = Tables().sections; s != nullptr; s = s->next)
        if (cpu >= s->logical && cpu - s->logical < s->size && s->logical <= 0xFFFF)
            return PageOfPhysical(s->physical + (cpu - s->logical)) >> 16;
    return cpu >> 14;
}

}  // namespace

std::span<const GlobalArea> GlobalAreas() { return kAreas; }

uint32_t GlobalAddressOf(uint32_t address)
{
    address = NormalAddress(address);
    if (IsGlobalAddress(address))
        return address & 0xFFFFFF;
    const uint16_t cpu = static_cast<uint16_t>(address);
    for (const CpuRange& r : kCpuMap) {
        if (cpu < r.first || cpu > r.last)
            continue;
        uint32_t page = r.fixedPage;
        if (r.programWindow && address > 0xFFFF) {
            page = (address >> 16) & 0xFF;
        } else if (r.pageRegister != 0) {
            uint8_t value = 0;
            Target().ReadTargetMemory({&value, 1}, r.pageRegister);
            page = value;
        }
        return r.base + page * r.pageSize + (cpu - r.first);
    }
    return cpu;
}

uint32_t NormalAddress(uint32_t address)
{
    if (!Tables().globalAddresses || IsGlobalAddress(address))
        return address;
    if (area_of(address & 0xFFFFFF) != nullptr)
        return ProgramGlobalAddress(address);
    // A page and an offset in the RPAGE or EPAGE window, as a far pointer
    // holds them: that page's byte, whatever the page register holds now.
    const uint32_t page = address >> 16 & 0xFF, cpu = address & 0xFFFF;
    if (page != 0)
        for (const GlobalArea& a : kAreas)
            if (cpu >= a.window && cpu < a.window + a.pageSize)
                return ProgramGlobalAddress(a.base + page * a.pageSize + (cpu - a.window));
    return address;
}

uint32_t AddressOfFarPointer(uint32_t value, uint32_t pointerWord)
{
    const bool cpu12x = Tables().globalAddresses;
    if (cpu12x && (pointerWord & POINTER_GLOBAL_FLAG) != 0)
        return address_of_global(value);
    const uint32_t page = value >> 16 & 0xFF, offset = value & 0xFFFF;
    if (program_window(offset))
        return page << 16 | offset;
    if (cpu12x)
        for (const GlobalArea& a : kAreas)
            if (offset >= a.window && offset < a.window + a.pageSize)
                return ProgramGlobalAddress(a.base + page * a.pageSize + (offset - a.window));
    return offset;
}

uint32_t FarPointerOfAddress(uint32_t address, uint32_t pointerWord)
{
    address = NormalAddress(address);
    const bool cpu12x = Tables().globalAddresses;
    if (cpu12x && (pointerWord & POINTER_GLOBAL_FLAG) != 0)
        return GlobalAddressOf(address);
    if (IsGlobalAddress(address)) {
        const uint32_t global = address & 0xFFFFFF;
        if (const GlobalArea* a = area_of(global)) {
            const uint32_t page = ((global - a->base) / a->pageSize) & 0xFF;
            return page << 16 | (a->window + (global - a->base) % a->pageSize);
        }
        return global;
    }
    if (address > 0xFFFF)
        return address & 0xFFFFFF;
    // A near object: the program's pointer carries the linker's page.
    return (linker_page(address) & 0xFF) << 16 | address;
}

bool IsNearGlobalPointer(uint32_t pointerWord)
{
    return Tables().globalAddresses && (pointerWord & (POINTER_GLOBAL_FLAG | POINTER_FAR_FLAG)) == POINTER_GLOBAL_FLAG;
}

uint32_t AddressOfPointer(uint32_t value, uint32_t pointerWord)
{
    if ((pointerWord & POINTER_FAR_FLAG) != 0)
        return AddressOfFarPointer(value, pointerWord);
    if (!IsNearGlobalPointer(pointerWord) || value == 0)
        return value;
    // Without a @gpage object described, the page the code has set.
    uint32_t page = static_cast<uint32_t>(Tables().globalDataPage);
    if (Tables().globalDataPage < 0) {
        uint8_t gpage = 0;
        Target().ReadTargetMemory({&gpage, 1}, kGpageRegister);
        page = gpage;
    }
    return ProgramGlobalAddress(page << 16 | (value & 0xFFFF));
}

uint32_t PointerOfAddress(uint32_t address, uint32_t pointerWord)
{
    if ((pointerWord & POINTER_FAR_FLAG) != 0)
        return FarPointerOfAddress(address, pointerWord);
    if (!IsNearGlobalPointer(pointerWord) || address == 0)
        return address;
    return GlobalAddressOf(address) & 0xFFFF;
}

uint32_t ProgramGlobalAddress(uint32_t global)
{
    global &= 0xFFFFFF;
    if (global <= 0xFFFF)
        return global;
    if (const GlobalArea* area = area_of(global)) {
        const uint32_t page = (global - area->base) / area->pageSize;
        const uint32_t offset = (global - area->base) % area->pageSize;
        if (page >= area->fixedFirstPage)
            return area->fixedAddress + (page - area->fixedFirstPage) * area->pageSize + offset;
        return global | GLOBAL_ADDRESS;
    }
    return PageOfPhysical(global) | 0x8000 | (global & 0x3FFF);
}

bool ReadGlobalMemory(std::span<uint8_t> buffer, uint32_t address)
{
    return access(address, buffer.size(), [&](size_t done, size_t piece, uint32_t cpu) {
        return Target().ReadTargetMemory(buffer.subspan(done, piece), cpu);
    });
}

bool WriteGlobalMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    return access(address, bytes.size(), [&](size_t done, size_t piece, uint32_t cpu) {
        return Target().WriteTargetMemory(bytes.subspan(done, piece), cpu);
    });
}

bool WriteGlobalLoadMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    return access(address, bytes.size(), [&](size_t done, size_t piece, uint32_t cpu) {
        Target().SetLoadWriteFlag();  // each page's piece is a block of its own
        return Target().WriteLoadMemory(bytes.subspan(done, piece), cpu);
    }, true);
}
