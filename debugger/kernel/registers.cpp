/*
 * Keeps the debugger's copy of the CPU registers and turns 16-bit CPU addresses into paged ones.
 * RefreshRegisters fills the cache from the target, SetCachedRegister changes the cache alone, and
 * WriteRegisterCache sends the CPU set back; SetRegisterChecked combines change and write, and
 * undoes the change on refusal. Registers are named by codes in steps of 16, which also index the
 * name table. Saved blocks are byte snapshots of the cache, which can be queried without restoring
 * them. A refresh overwrites cached CPU values, so changes meant to last must be written out
 * first.
 */
#include "debugger/kernel/registers.h"

#include <cstring>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/target_memory.h"

namespace {

RegisterCache cache;

struct RegisterName {
    const char* name;
    // Size in bytes; ppc needs 4 because it carries a page above the 16-bit address.
    int size;
};
// In code order: the code of row i is (i + 1) * 16.
constexpr RegisterName names[] = {
    {"a", 1}, {"b", 1}, {"ccr", 1}, {"d", 2}, {"x", 2}, {"y", 2}, {"s", 2},
    {"pc", 2}, {"ppage", 1}, {"dpage", 1}, {"epage", 1}, {"windef", 1}, {"ppc", 4},
    {"rpage", 1}, {"gpage", 1},
};

// The HCS12X's page registers in its register block beside PPAGE (which is
// read with the CPU registers): one read of GPAGE to EPAGE serves them.
struct ChipPageRegister {
    int code;
    uint16_t address;
    uint8_t RegisterCache::*field;
};
constexpr ChipPageRegister chip_pages[] = {
    {REG_GPAGE, 0x10, &RegisterCache::gpage},
    {REG_RPAGE, 0x16, &RegisterCache::rpage},
    {REG_EPAGE, 0x17, &RegisterCache::epage},
};
// The end is one past EPAGE at 0x17, so the block read is 8 bytes and EPAGE sits at index 7.
constexpr uint16_t CHIP_PAGES_FIRST = 0x10, CHIP_PAGES_END = 0x18;
// The largest register block (the HCS12X's) at its reset place.
constexpr uint32_t REGISTER_BLOCK_END = 0x800;

// Returns null for PPAGE and, while no program with global addresses is loaded, for every code.
// The caller then takes the ordinary cache path.
const ChipPageRegister* chip_page(int code)
{
    if (!ChipPageRegisters())
        return nullptr;
    for (const ChipPageRegister& r : chip_pages)
        if (r.code == code)
            return &r;
    return nullptr;
}
constexpr int NAME_COUNT = sizeof names / sizeof names[0];

// With 15 names the valid codes are 16, 32 and so on to 240. The 0 that LookupRegisterCode gives
// for an unknown name fails here.
bool valid_code(int code) { return code >= 16 && code <= NAME_COUNT * 16 && code % 16 == 0; }

// Applies the window that covers the address, if its WINDEF bit is set. Address 0x0123 with EPAGE
// 2 gives 0x3C0923, 0x7123 with DPAGE 5 gives 0x305123, and 0x8123 with PPAGE 0x3E gives 0x3E8123.
// From 0xC000 up, fixed_page alone decides whether PPAGE is added, whatever the PPAGE window bit
// says, but a WINDEF of 0 turns all mapping off.
uint32_t map_with(uint16_t a, uint8_t windef, uint8_t ppage, uint8_t dpage, uint8_t epage, bool fixed_page)
{
    if (windef == 0)
        return a;
    if (a < 0x400)
        return (windef & WINDEF_EPAGE_WINDOW) ? (a & 0x3FFu) | static_cast<uint32_t>(epage) << 10 | 0x3C0000u : a;
    if (a < 0x8000)
        return a >= 0x7000 && (windef & WINDEF_DPAGE_WINDOW) ? (a & 0xFFFu) | static_cast<uint32_t>(dpage) << 12 | 0x300000u
                                                             : a;
    if (a < 0xC000)
        return (windef & WINDEF_PPAGE_WINDOW) ? a | static_cast<uint32_t>(ppage) << 16 : a;
    return fixed_page ? a | static_cast<uint32_t>(ppage) << 16 : a;
}

// DPAGE, EPAGE, RPAGE, GPAGE and WINDEF are not part of this set, so writing it never carries them
// to the target.
CpuRegisterSet cpu_set()
{
    CpuRegisterSet r;
    r.pc = cache.pc;
    r.sp = cache.sp;
    r.x = cache.x;
    r.y = cache.y;
    r.ccr = cache.ccr;
    r.a = cache.a;
    r.b = cache.b;
    r.ppage = cache.ppage;
    return r;
}

}  // namespace

RegisterCache& TheRegisterCache() { return cache; }

uint32_t MapToGlobalAddress(uint16_t address)
{
    return map_with(address, cache.windef, cache.ppage, cache.dpage, cache.epage, true);
}

uint32_t ProgramAddress(uint32_t address)
{
    // 0x3E8123 keeps its page, while 0x03C100 becomes 0xC100. Bits 24-31 are dropped in both
    // cases.
    uint32_t cpu = address & 0xFFFF;
    return cpu >= 0x8000 && cpu < 0xC000 ? address & 0xFFFFFF : cpu;
}

uint32_t GetCachedRegister(int code)
{
    switch (code) {
    case REG_A: return cache.a;
    case REG_B: return cache.b;
    case REG_CCR: return cache.ccr;
    case REG_D: return static_cast<uint32_t>(cache.a) << 8 | cache.b;
    case REG_X: return cache.x;
    case REG_Y: return cache.y;
    case REG_S: return cache.sp;
    case REG_PC: return cache.pc;
    case REG_PPAGE: return cache.ppage;
    case REG_DPAGE: return cache.dpage;
    case REG_EPAGE: return cache.epage;
    case REG_WINDEF: return cache.windef;
    case REG_RPAGE: return cache.rpage;
    case REG_GPAGE: return cache.gpage;
    case REG_PPC:
        // Below 0xC000 the cached window registers supply the page; from there up it is the low
        // byte of the target's page mask, not the cached PPAGE.
        if (cache.pc < 0xC000)
            return MapToGlobalAddress(cache.pc);
        return cache.pc | static_cast<uint32_t>(Target().GetPageMask() & 0xFF) << 16;
    default:
        // An unknown code is reported here, while SetCachedRegister ignores it silently.
        PrintErrorMessage(16);
        return 0;
    }
}

// Changes the cache only. Values are cut to the register's width, so 0x1234 stored in A leaves
// 0x34.
void SetCachedRegister(int code, uint32_t value)
{
    switch (code) {
    case REG_A: cache.a = static_cast<uint8_t>(value); break;
    case REG_B: cache.b = static_cast<uint8_t>(value); break;
    case REG_CCR: cache.ccr = static_cast<uint8_t>(value); break;
    case REG_D:
        // D has no storage of its own: 0x1234 puts 0x12 in A and 0x34 in B.
        cache.a = static_cast<uint8_t>(value >> 8);
        cache.b = static_cast<uint8_t>(value);
        break;
    case REG_X: cache.x = static_cast<uint16_t>(value); break;
    case REG_Y: cache.y = static_cast<uint16_t>(value); break;
    case REG_S: cache.sp = static_cast<uint16_t>(value); break;
    case REG_PC: cache.pc = static_cast<uint16_t>(value); break;
    case REG_PPAGE: cache.ppage = static_cast<uint8_t>(value); break;
    case REG_DPAGE: cache.dpage = static_cast<uint8_t>(value); break;
    case REG_EPAGE: cache.epage = static_cast<uint8_t>(value); break;
    case REG_WINDEF: cache.windef = static_cast<uint8_t>(value); break;
    case REG_RPAGE: cache.rpage = static_cast<uint8_t>(value); break;
    case REG_GPAGE: cache.gpage = static_cast<uint8_t>(value); break;
    case REG_PPC:
        // The same decoding as every other writer of ppc: the page in bits
        // 16-23, the CPU address in bits 0-15.
        cache.ppage = static_cast<uint8_t>(value >> 16);
        cache.pc = static_cast<uint16_t>(value);
        break;
    default: break;
    }
}

int SetRegisterChecked(int code, uint32_t value)
{
    // These registers are outside the CPU set, so they are written as a memory byte, and the cache
    // follows only once that write succeeded.
    if (const ChipPageRegister* r = chip_page(code)) {
        const uint8_t byte = static_cast<uint8_t>(value);
        if (!Target().WriteTargetMemory({&byte, 1}, r->address))
            return 0;
        cache.*(r->field) = byte;
        InvalidateMemoryReadWindow();  // the read-ahead copy may hold the register
        return 1;
    }
    // The whole cache is kept because one code can change two fields: D changes A and B, ppc
    // changes PPAGE and PC.
    const RegisterCache before = cache;
    SetCachedRegister(code, value);
    if (WriteRegisterCache() != 0)
        return 1;
    // The target refused the write: the cache goes on showing what it holds.
    cache = before;
    return 0;
}

int WriteRegisterCache() { return Target().WriteRegistersToTarget(cpu_set()) ? 1 : 0; }

int SetRegisterByCode(int code, uint32_t value) { return SetRegisterChecked(code, value); }

uint32_t ReadPagedPC()
{
    // Tests the address range alone and ignores WINDEF, unlike MapToGlobalAddress. PC 0x8123 with
    // PPAGE 0x3E gives 0x3E8123; PC 0xC123 stays 0xC123.
    if (cache.pc >= 0x8000 && cache.pc < 0xC000)
        return cache.pc | static_cast<uint32_t>(cache.ppage) << 16;
    return cache.pc;
}

// The core number is ignored; the answer is the one cached PC.
uint32_t ReadCorePC(int) { return ReadPagedPC(); }

void SetPagedPC(uint32_t pagedAddress)
{
    Target().SetProgramCounter(pagedAddress);
    // PPAGE is replaced even when the address has no page: 0xC000 sets it to 0.
    cache.ppage = static_cast<uint8_t>(pagedAddress >> 16);
    cache.pc = static_cast<uint16_t>(pagedAddress);
}

uint32_t GetSavedRegisterValue(const SavedRegisterBlock& b, int code)
{
    // Words are stored high byte first, as SaveRegisterBlock writes them: bytes 0x81, 0x23 give
    // 0x8123.
    auto word = [&](int i) { return static_cast<uint32_t>(b[static_cast<size_t>(i)]) << 8 | b[static_cast<size_t>(i + 1)]; };
    switch (code) {
    case REG_A: return b[0];
    case REG_B: return b[1];
    case REG_CCR: return b[2];
    case REG_D: return static_cast<uint32_t>(b[0]) << 8 | b[1];
    case REG_X: return word(4);
    case REG_Y: return word(6);
    case REG_S: return word(8);
    case REG_PC: return word(10);
    case REG_PPAGE: return b[12];
    case REG_DPAGE: return b[13];
    case REG_EPAGE: return b[14];
    // The block holds no WINDEF, so the current one is used here and for ppc below. A saved ppc
    // can therefore change when WINDEF does.
    case REG_WINDEF: return cache.windef;
    // With fixed_page false, a saved PC from 0xC000 up gets no page.
    case REG_PPC: return map_with(static_cast<uint16_t>(word(10)), cache.windef, b[12], b[13], b[14], false);
    default: return 0;
    }
}

uint32_t GetSavedPagedPC(const SavedRegisterBlock& b)
{
    uint32_t pc = static_cast<uint32_t>(b[10]) << 8 | b[11];
    // The same rule as ReadPagedPC, applied to the saved PC and PPAGE.
    return pc >= 0x8000 && pc < 0xC000 ? pc | static_cast<uint32_t>(b[12]) << 16 : pc;
}

void SaveRegistersHook(SavedRegisterBlock&) {}

SavedRegisterBlock SaveRegisterBlock()
{
    // Zeroed first, so the unused bytes 3 and 15 are always 0. RPAGE and GPAGE are not saved.
    SavedRegisterBlock b{};
    b[0] = cache.a;
    b[1] = cache.b;
    b[2] = cache.ccr;
    b[4] = static_cast<uint8_t>(cache.x >> 8);
    b[5] = static_cast<uint8_t>(cache.x);
    b[6] = static_cast<uint8_t>(cache.y >> 8);
    b[7] = static_cast<uint8_t>(cache.y);
    b[8] = static_cast<uint8_t>(cache.sp >> 8);
    b[9] = static_cast<uint8_t>(cache.sp);
    b[10] = static_cast<uint8_t>(cache.pc >> 8);
    b[11] = static_cast<uint8_t>(cache.pc);
    b[12] = cache.ppage;
    b[13] = cache.dpage;
    b[14] = cache.epage;
    SaveRegistersHook(b);
    return b;
}

void RestoreRegisterBlock(const SavedRegisterBlock& b)
{
    // D and ppc are left out because they are made of registers already listed. WINDEF, RPAGE and
    // GPAGE keep their current values, and the target sees nothing until WriteRegisterCache.
    for (int code : {REG_A, REG_B, REG_CCR, REG_X, REG_Y, REG_S, REG_PC, REG_PPAGE, REG_DPAGE, REG_EPAGE})
        SetCachedRegister(code, GetSavedRegisterValue(b, code));
}

int LookupRegisterCode(const char* name)
{
    // The match is exact and case-sensitive. Row 1, "b", gives 32; 0 means no such name.
    for (int i = 0; i < NAME_COUNT; ++i)
        if (std::strcmp(names[i].name, name) == 0)
            return (i + 1) * 16;
    return 0;
}

const char* GetRegisterName(int code) { return valid_code(code) ? names[code / 16 - 1].name : ""; }

std::string GetRegisterListText()
{
    std::string list;
    for (const RegisterName& r : names) {
        list += r.name;
        // Appended as a character, so the NULs count in the string's length. Callers must use
        // size(), since reading it as a C string stops after "a".
        list += '\0';
    }
    list += '\0';
    return list;
}

// An invalid code counts as one byte, and so does an unknown name in GetRegisterNameSize.
int GetRegisterCodeSize(int code) { return valid_code(code) ? names[code / 16 - 1].size : 1; }

int GetRegisterNameSize(const char* name) { return GetRegisterCodeSize(LookupRegisterCode(name)); }

size_t FormatRegisterText(char* buffer)
{
    char flags[9];
    const char* letters = "SXHINZVC";
    // Runs from bit 7 down, a clear bit shown as a dot: a CCR of 0x50 gives ".X.I....".
    for (int i = 0; i < 8; ++i)
        flags[i] = (cache.ccr & (0x80 >> i)) ? letters[i] : '.';
    flags[8] = '\0';
    // The limit of 511 leaves room in the 512-byte buffer for the NUL stored below.
    size_t n = FormatIntoBuffer(buffer, 511, "ccr:%p a:%+02hi b:%+02hi x:%+04hi y:%+04hi s:%+04hi pc:%+05hi",
                                {static_cast<const char*>(flags), cache.a, cache.b, cache.x, cache.y, cache.sp,
                                 MapToGlobalAddress(cache.pc)});
    buffer[n] = '\0';
    return n;
}

std::string FormatRegisterText()
{
    char buffer[512];
    size_t n = FormatRegisterText(buffer);
    return std::string(buffer, n);
}

void ResetRegisterCache()
{
    cache.pc = ReadTargetWord(0xFFFE);
    cache.a = cache.b = 0;
    cache.x = cache.y = cache.sp = 0;
    cache.ppage = cache.dpage = cache.epage = 0;
    cache.rpage = cache.gpage = 0;
    cache.ccr = 0x50;
    cache.windef = WINDEF_PPAGE_WINDOW;
}

uint32_t RefreshRegisters()
{
    CpuRegisterSet r;
    // The two reads are independent: if one fails, its fields keep their old values and the other
    // still takes effect. The returned PC may then be the earlier one. DPAGE and WINDEF are never
    // read from the target.
    if (Target().ReadCpuRegisters(r)) {
        cache.pc = r.pc;
        cache.sp = r.sp;
        cache.x = r.x;
        cache.y = r.y;
        cache.ccr = r.ccr;
        cache.a = r.a;
        cache.b = r.b;
        cache.ppage = r.ppage;
    }
    if (ChipPageRegisters()) {
        uint8_t bytes[CHIP_PAGES_END - CHIP_PAGES_FIRST];
        if (Target().ReadTargetMemory(bytes, CHIP_PAGES_FIRST))
            for (const ChipPageRegister& p : chip_pages)
                cache.*(p.field) = bytes[p.address - CHIP_PAGES_FIRST];
    }
    return ReadPagedPC();
}

// Follows the loaded program's tables, so the answer can change with the next load.
bool ChipPageRegisters() { return Tables().globalAddresses; }

void RegistersWrittenByAddress(uint32_t address, size_t count)
{
    // Only the start address is tested, and a write of no bytes is ignored. The refresh rereads
    // the whole set, whichever register was hit.
    if (address < REGISTER_BLOCK_END && count != 0)
        RefreshRegisters();
}
