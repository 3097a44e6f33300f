#include "debugger/kernel/global_addresses.h"

#include <algorithm>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/object_loader.h"
#include "debugger/kernel/services.h"

namespace {

// The HCS12X map: RAM pages of 4 KB behind RPAGE at 0x1000, pages 0xFE and
// 0xFF fixed at 0x2000; EEPROM pages of 1 KB from 0x100000 behind EPAGE at
// 0x0800, page 0xFF fixed at 0x0C00.
constexpr GlobalArea kAreas[] = {
    {"RAM", 0x010000, 0x100000, 0x000000, 0x1000, 0x16, 0x1000, 0xFE, 0x2000},
    {"EEPROM", 0x100000, 0x140000, 0x100000, 0x400, 0x17, 0x0800, 0xFF, 0x0C00},
};

const GlobalArea* area_of(uint32_t global)
{
    for (const GlobalArea& a : kAreas)
        if (global >= a.first && global < a.end)
            return &a;
    return nullptr;
}

// One access, cut at the page ends; `move` reads or writes a piece at a
// CPU address of the window.
template <typename Move>
bool access(uint32_t address, size_t count, Move move)
{
    uint32_t global = address & 0xFFFFFF;
    const GlobalArea* area = area_of(global);
    if (!Tables().globalAddresses || area == nullptr || Frame().windows.running || global + count > area->end)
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

}  // namespace

std::span<const GlobalArea> GlobalAreas() { return kAreas; }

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
