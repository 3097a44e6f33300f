// Memory maps of the simulated chips and their register block.
#include "sim/sim_chip.h"

#include <span>

namespace {

enum class Area : uint8_t { Registers, Eeprom, Ram, Flash };

// One range of CPU addresses: what it shows, and which page: a fixed page
// or the page in a page register.
struct Region {
    uint16_t start;
    uint16_t end;  // inclusive
    Area area;
    uint16_t page_register;  // 0: fixed page
    uint8_t fixed_page;
    uint16_t offset;  // offset within the page of the region's first address
};

// The arrays behind the areas: first page number, page count, page size.
struct Bank {
    uint32_t first_page;
    uint32_t pages;
    uint32_t page_size;
};

struct Layout {
    std::span<const Region> regions;
    Bank ram, eeprom, flash;
    // Global addresses of page 0 of each bank (global = base + page * size).
    uint32_t ram_global, eeprom_global, flash_global;
    uint16_t register_block_size;
    uint8_t reset_ppage, reset_rpage, reset_epage;
};

// HCS12: registers, 3 KB of the 4 KB EEPROM, 12 KB RAM, 256 KB flash in
// pages 0x30-0x3F with 0x3E and 0x3F fixed at 0x4000 and 0xC000.
constexpr Region kHcs12Regions[] = {
    {0x0000, 0x03FF, Area::Registers, 0, 0, 0},
    {0x0400, 0x0FFF, Area::Eeprom, 0, 0, 0x0400},
    {0x1000, 0x3FFF, Area::Ram, 0, 0, 0},
    {0x4000, 0x7FFF, Area::Flash, 0, 0x3E, 0},
    {0x8000, 0xBFFF, Area::Flash, chipreg::PPAGE, 0, 0},
    {0xC000, 0xFFFF, Area::Flash, 0, 0x3F, 0},
};

// HCS12X: 2 KB registers, EEPROM window (EPAGE) and page 0xFF, RAM window
// (RPAGE) and pages 0xFE-0xFF, flash page 0xFD, window (PPAGE), page 0xFF.
constexpr Region kHcs12xRegions[] = {
    {0x0000, 0x07FF, Area::Registers, 0, 0, 0},
    {0x0800, 0x0BFF, Area::Eeprom, chipreg::EPAGE, 0, 0},
    {0x0C00, 0x0FFF, Area::Eeprom, 0, 0xFF, 0},
    {0x1000, 0x1FFF, Area::Ram, chipreg::RPAGE, 0, 0},
    {0x2000, 0x2FFF, Area::Ram, 0, 0xFE, 0},
    {0x3000, 0x3FFF, Area::Ram, 0, 0xFF, 0},
    {0x4000, 0x7FFF, Area::Flash, 0, 0xFD, 0},
    {0x8000, 0xBFFF, Area::Flash, chipreg::PPAGE, 0, 0},
    {0xC000, 0xFFFF, Area::Flash, 0, 0xFF, 0},
};

const Layout kLayouts[] = {
    {kHcs12Regions, {0, 1, 0x3000}, {0, 1, 0x1000}, {0x30, 16, 0x4000}, 0x1000, 0, 0, 0x400, 0x30, 0, 0},
    {kHcs12xRegions, {0xF8, 8, 0x1000}, {0xFC, 4, 0x400}, {0xE0, 32, 0x4000}, 0x000000, 0x100000, 0x400000,
     0x800, 0xFE, 0xFD, 0xFE},
};

const Layout& layout(ChipVariant variant) { return kLayouts[variant == ChipVariant::HCS12 ? 0 : 1]; }

const Region* find_region(const Layout& l, uint16_t address)
{
    for (const Region& r : l.regions)
        if (address >= r.start && address <= r.end)
            return &r;
    return nullptr;
}

// Byte index of a page's address in its bank, or -1 for a page the chip lacks.
long bank_index(const Bank& bank, uint32_t page, uint32_t offset)
{
    if (page < bank.first_page || page >= bank.first_page + bank.pages || offset >= bank.page_size)
        return -1;
    return static_cast<long>((page - bank.first_page) * bank.page_size + offset);
}

}  // namespace

SimChip::SimChip(ChipVariant variant)
    : variant_(variant),
      registers_(layout(variant).register_block_size, 0),
      ram_(layout(variant).ram.pages * layout(variant).ram.page_size, 0),
      flash_(layout(variant).flash.pages * layout(variant).flash.page_size, 0xFF),
      erased_(0x400, 0xFF),
      eeprom_(layout(variant).eeprom.pages * layout(variant).eeprom.page_size),
      first_flash_page_(layout(variant).flash.first_page),
      register_block_end_(layout(variant).register_block_size)
{
    reset();
}

void SimChip::reset()
{
    const Layout& l = layout(variant_);
    registers_[chipreg::PPAGE] = l.reset_ppage;
    if (variant_ == ChipVariant::HCS12X) {
        registers_[chipreg::RPAGE] = l.reset_rpage;
        registers_[chipreg::EPAGE] = l.reset_epage;
        registers_[chipreg::GPAGE] = 0;
        registers_[chipreg::DIRECT] = 0;
    }
    direct_page = 0;
    remap();
}

long SimChip::flash_page_offset(uint32_t page) const { return bank_index(layout(variant_).flash, page, 0); }

// The byte behind a CPU address of a memory area (not the registers).
static uint8_t* area_byte(const Layout& l, const Region& r, const std::vector<uint8_t>& registers,
                          std::vector<uint8_t>& ram, std::vector<uint8_t>& eeprom, std::vector<uint8_t>& flash,
                          uint16_t address)
{
    uint32_t page = r.page_register ? registers[r.page_register] : r.fixed_page;
    uint32_t offset = address - r.start + r.offset;
    switch (r.area) {
    case Area::Ram: {
        long i = bank_index(l.ram, page, offset);
        return i < 0 ? nullptr : &ram[i];
    }
    case Area::Eeprom: {
        long i = bank_index(l.eeprom, page, offset);
        return i < 0 ? nullptr : &eeprom[i];
    }
    case Area::Flash: {
        long i = bank_index(l.flash, page, offset);
        return i < 0 ? nullptr : &flash[i];
    }
    default:
        return nullptr;
    }
}

long SimChip::eeprom_index(uint16_t address) const
{
    const Layout& l = layout(variant_);
    const Region* r = find_region(l, address);
    if (r == nullptr || r->area != Area::Eeprom)
        return -1;
    uint32_t page = r->page_register ? registers_[r->page_register] : r->fixed_page;
    return bank_index(l.eeprom, page, address - r->start + r->offset);
}

void SimChip::remap()
{
    const Layout& l = layout(variant_);
    for (int block = 0; block < 64; ++block) {
        uint16_t address = static_cast<uint16_t>(block << 10);
        const Region* r = find_region(l, address);
        read_blocks[block] = nullptr;
        write_blocks[block] = nullptr;
        if (r == nullptr || r->area == Area::Registers)
            continue;
        uint8_t* byte = area_byte(l, *r, registers_, ram_, eeprom_.cells, flash_, address);
        if (byte == nullptr) {
            read_blocks[block] = erased_.data();  // a page the chip lacks reads erased
            continue;
        }
        read_blocks[block] = byte;
        if (r->area == Area::Ram)
            write_blocks[block] = byte;
    }
}

void SimChip::set_ppage(uint8_t page)
{
    registers_[chipreg::PPAGE] = page;
    remap();
}

uint8_t SimChip::read_slow(uint16_t address)
{
    if (address < register_block_end_) {
        switch (address) {
        case chipreg::SCI0SR1: return 0xC0;  // transmitter always empty and idle
        case chipreg::ECLKDIV: case chipreg::ECNFG: case chipreg::EPROT:
        case chipreg::ESTAT: case chipreg::ECMD:
            return eeprom_.read_register(address);
        default: return registers_[address];
        }
    }
    const Region* r = find_region(layout(variant_), address);
    if (r == nullptr)
        return 0xFF;
    uint8_t* byte = area_byte(layout(variant_), *r, registers_, ram_, eeprom_.cells, flash_, address);
    return byte ? *byte : 0xFF;
}

void SimChip::write_slow(uint16_t address, uint8_t value)
{
    if (address < register_block_end_) {
        switch (address) {
        case chipreg::SCI0DRL:
            if (sci_output)
                sci_output(value);
            return;
        case chipreg::ECLKDIV: case chipreg::ECNFG: case chipreg::EPROT:
        case chipreg::ESTAT: case chipreg::ECMD:
            eeprom_.write_register(address, value);
            return;
        default:
            break;
        }
        registers_[address] = value;
        if (variant_ == ChipVariant::HCS12X && address == chipreg::DIRECT)
            direct_page = value;
        bool page_register = address == chipreg::PPAGE ||
                             (variant_ == ChipVariant::HCS12X && (address == chipreg::RPAGE || address == chipreg::EPAGE));
        if (page_register)
            remap();
        return;
    }
    long index = eeprom_index(address);
    if (index >= 0) {
        eeprom_.array_write(static_cast<uint32_t>(index), value);
        return;
    }
    const Region* r = find_region(layout(variant_), address);
    if (r != nullptr && r->area == Area::Ram) {
        uint8_t* byte = area_byte(layout(variant_), *r, registers_, ram_, eeprom_.cells, flash_, address);
        if (byte)
            *byte = value;
    }
    // Flash and missing pages ignore writes.
}

bool SimChip::load_logical(uint16_t address, uint8_t value)
{
    if (address < register_block_end_) {
        registers_[address] = value;
        return true;
    }
    const Region* r = find_region(layout(variant_), address);
    if (r == nullptr)
        return false;
    uint8_t* byte = area_byte(layout(variant_), *r, registers_, ram_, eeprom_.cells, flash_, address);
    if (byte == nullptr)
        return false;
    *byte = value;
    return true;
}

bool SimChip::load_physical(uint32_t physical, uint8_t value)
{
    long base = flash_page_offset(physical >> 14);
    if (base >= 0) {
        flash_[base + (physical & 0x3FFF)] = value;
        return true;
    }
    // On the HCS12X, RAM and EEPROM sections may be linked at their global
    // addresses (the RPAGE and EPAGE windows' objects, near data); they load
    // there, EEPROM programmed as a programmer would.
    int area;
    long index;
    if (!global_index(physical, area, index) || area == 3)
        return false;
    if (area == 1)
        ram_[index] = value;
    else
        eeprom_.cells[index] = value;
    return true;
}

uint8_t SimChip::read_paged(uint32_t address)
{
    uint16_t cpu = static_cast<uint16_t>(address);
    if (address > 0xFFFF && cpu >= 0x8000 && cpu < 0xC000) {
        long base = flash_page_offset((address >> 16) & 0xFF);
        return base < 0 ? 0xFF : flash_[base + (cpu & 0x3FFF)];
    }
    return read8(cpu);
}

void SimChip::write_paged(uint32_t address, uint8_t value)
{
    uint16_t cpu = static_cast<uint16_t>(address);
    if (address > 0xFFFF && cpu >= 0x8000 && cpu < 0xC000)
        return;  // flash
    write8(cpu, value);
}

bool SimChip::global_index(uint32_t address, int& area, long& index) const
{
    const Layout& l = layout(variant_);
    if (variant_ != ChipVariant::HCS12X)
        return false;
    struct Candidate {
        int area;
        const Bank& bank;
        uint32_t base;
    } candidates[] = {{1, l.ram, l.ram_global}, {2, l.eeprom, l.eeprom_global}, {3, l.flash, l.flash_global}};
    for (const Candidate& c : candidates) {
        uint32_t first = c.base + c.bank.first_page * c.bank.page_size;
        uint32_t size = c.bank.pages * c.bank.page_size;
        if (address >= first && address < first + size) {
            area = c.area;
            index = static_cast<long>(address - first);
            return true;
        }
    }
    return false;
}

uint8_t SimChip::read_global(uint32_t address)
{
    if (address < register_block_end_)
        return read_slow(static_cast<uint16_t>(address));
    int area;
    long index;
    if (!global_index(address, area, index))
        return variant_ == ChipVariant::HCS12X ? 0xFF : read8(static_cast<uint16_t>(address));
    switch (area) {
    case 1: return ram_[index];
    case 2: return eeprom_.cells[index];
    default: return flash_[index];
    }
}

void SimChip::write_global(uint32_t address, uint8_t value)
{
    if (address < register_block_end_) {
        write_slow(static_cast<uint16_t>(address), value);
        return;
    }
    int area;
    long index;
    if (!global_index(address, area, index)) {
        if (variant_ != ChipVariant::HCS12X)
            write8(static_cast<uint16_t>(address), value);
        return;
    }
    if (area == 1)
        ram_[index] = value;
    else if (area == 2)
        eeprom_.array_write(static_cast<uint32_t>(index), value);
    // flash ignores writes
}
