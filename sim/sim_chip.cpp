// Memory maps of the simulated chips and their register block.
#include "sim/sim_chip.h"

#include <algorithm>

// Selects the backing store in area_byte. Registers has no array there: register accesses are
// split off earlier and go through read_register and write_register.
enum class Area : uint8_t { Registers, Eeprom, Ram, Flash };

// One range of CPU addresses: what it shows, and which page: a fixed page
// or the page in a page register.
struct SimChip::Region {
    // CPU address shown at the start of the page. Byte lookup subtracts it, so it must not lie
    // above the address being looked up.
    uint16_t start;
    uint16_t end;  // inclusive
    Area area;
    // Because 0 means "fixed page", register offset 0 can't serve as a page register.
    uint16_t page_register;  // 0: fixed page
    uint8_t fixed_page;
    uint16_t offset;  // offset within the page of the region's first address
};

namespace {

// The arrays behind the areas: first page number, page count, page size.
struct Bank {
    // Page numbers need not start at 0. The number found in a page register has first_page
    // subtracted before it indexes the array.
    uint32_t first_page;
    uint32_t pages;
    uint32_t page_size;
};

// HCS12X: 2 KB registers, EEPROM window (EPAGE) and page 0xFF, RAM window
// (RPAGE) and pages 0xFE-0xFF, flash page 0xFD, window (PPAGE), page 0xFF.
struct XRegion {
    uint16_t start, end;
    Area area;
    uint16_t page_register;
    uint8_t fixed_page;
};
// The ranges cover 0x0000-0xFFFF without gaps or overlaps. A window may show the same page as a
// fixed range: with RPAGE at 0xFE, 0x1000 and 0x2000 reach the same RAM byte.
constexpr XRegion kHcs12xRegions[] = {
    {0x0000, 0x07FF, Area::Registers, 0, 0},
    {0x0800, 0x0BFF, Area::Eeprom, chipreg::EPAGE, 0},
    {0x0C00, 0x0FFF, Area::Eeprom, 0, 0xFF},
    {0x1000, 0x1FFF, Area::Ram, chipreg::RPAGE, 0},
    {0x2000, 0x2FFF, Area::Ram, 0, 0xFE},
    {0x3000, 0x3FFF, Area::Ram, 0, 0xFF},
    {0x4000, 0x7FFF, Area::Flash, 0, 0xFD},
    {0x8000, 0xBFFF, Area::Flash, chipreg::PPAGE, 0},
    {0xC000, 0xFFFF, Area::Flash, 0, 0xFF},
};
// Global addresses of page 0 of each HCS12X bank (global = base + page * size).
constexpr uint32_t kXRamGlobal = 0x000000, kXEepromGlobal = 0x100000, kXFlashGlobal = 0x400000;

bool is_x(const SimChipModel& m) { return m.variant == ChipVariant::HCS12X; }

// Off the HCS12X, RAM is a single page 0 as large as the whole array, which is why build_regions
// passes fixed page 0 for it. The EEPROM bank below works the same way.
Bank ram_bank(const SimChipModel& m) { return is_x(m) ? Bank{0xF8, 8, 0x1000} : Bank{0, 1, m.ram_size}; }
Bank eeprom_bank(const SimChipModel& m) { return is_x(m) ? Bank{0xFC, 4, 0x400} : Bank{0, 1, m.eeprom_size}; }
Bank flash_bank(const SimChipModel& m) { return {m.flash_first_page, m.flash_pages, 0x4000}; }

// Byte index of a page's address in its bank, or -1 for a page the chip lacks.
long bank_index(const Bank& bank, uint32_t page, uint32_t offset)
{
    // Example with the HCS12X EEPROM bank (first page 0xFC, 4 pages of 0x400): page 0xFE, offset
    // 0x10 gives 2 * 0x400 + 0x10 = 0x810, while page 0xFB gives -1. Callers must test for -1
    // before indexing.
    if (page < bank.first_page || page >= bank.first_page + bank.pages || offset >= bank.page_size)
        return -1;
    return static_cast<long>((page - bank.first_page) * bank.page_size + offset);
}

uint32_t power_of_two_at_least(uint32_t size)
{
    // 0x3000 gives 0x4000, an exact power of two is returned unchanged, and 0 gives 1.
    uint32_t p = 1;
    while (p < size)
        p <<= 1;
    return p;
}

// Where INITRM or INITEE puts an array of `size` bytes: bits 7-3 the base
// address bits 15-11 within a space of the next power of two; `high`
// aligns the array to the top of that space.
uint16_t placed_at(uint8_t init, uint32_t size, bool high)
{
    uint32_t space = power_of_two_at_least(size);
    // Masking with the space size drops base bits that fall inside the space. For init 0x39 and
    // size 0x3000 the space is 0x4000, so 0x3800 becomes base 0; with `high` the array then sits
    // at 0x1000-0x3FFF, without it at 0x0000-0x2FFF.
    uint32_t base = (static_cast<uint32_t>(init & 0xF8) << 8) & ~(space - 1) & 0xFFFF;
    return static_cast<uint16_t>(high ? base + space - size : base);
}

// Makers of the flash controllers by kind.
struct FlashMaker {
    FlashKind kind;
    std::unique_ptr<SimArrayController> (*make)(SimChip&);
};
// A kind without an entry leaves flash_controller_ null. Flash then reads straight from its array,
// and CPU writes to it are dropped.
constexpr FlashMaker kFlashMakers[] = {
    {FlashKind::Hcs12, make_hcs12_flash},
    {FlashKind::Hc12Pulse, make_pulse_flash},
    {FlashKind::Hc12Row, make_row_flash},
    {FlashKind::Hc12RowBlocks, make_row_flash},
    {FlashKind::External, make_external_flash},
};

}  // namespace

SimChip::SimChip(ChipVariant variant) : SimChip(chip_model_of(variant)) {}

// Only the model's address is kept, so the model must outlive the chip. The arrays get their final
// size here; the bus blocks and the EEPROM module point into them, so they must not be resized
// later.
SimChip::SimChip(const SimChipModel& model)
    : model_(&model),
      registers_(model.register_size, 0),
      ram_(ram_bank(model).pages * ram_bank(model).page_size, 0),
      flash_(static_cast<size_t>(model.flash_pages) * 0x4000, 0xFF),
      eeprom_cells_(eeprom_bank(model).pages * eeprom_bank(model).page_size, 0xFF),
      erased_(0x400, 0xFF),
      register_owner_(model.register_size, nullptr)
{
    // Built for every model, because eeprom() dereferences it. Only the Hcs12 kind claims
    // registers for it and makes it the controller that CPU writes reach.
    eeprom_ = std::make_unique<SimEeprom>(eeprom_cells_, faults);
    if (model.eeprom == EepromKind::Hcs12) {
        claim_registers(chipreg::ECLKDIV, chipreg::EDATAHI + 1, eeprom_.get());
        eeprom_controller_ = eeprom_.get();
    } else if (model.eeprom == EepromKind::Hc12) {
        hc12_eeprom_ = make_hc12_eeprom(*this);
        eeprom_controller_ = hc12_eeprom_.get();
    }
    // The makers receive a chip still under construction: storage and register owners exist by
    // now, but the PLL, breakpoint and serial modules don't yet.
    for (const FlashMaker& maker : kFlashMakers)
        if (maker.kind == model.flash)
            flash_controller_ = maker.make(*this);
    if (model.pll != PllKind::None)
        pll_ = make_pll(*this);
    if (model.breakpoints != BreakpointKind::None)
        breakpoints_ = make_breakpoints(*this);
    sci_ = make_sci(*this);
    // Must come last: it resets the modules made above and builds the first address map, which
    // asks the flash controller whether reads may be direct.
    reset();
}

// Defined here because destroying the vector of Region needs the complete type, which the header
// only declares.
SimChip::~SimChip() = default;

void SimChip::claim_registers(uint16_t first, uint16_t last, SimModule* module)
{
    // `last` is inclusive. The wider counter can't wrap when `last` is 0xFFFF, offsets past the
    // register block are ignored, and a later claim replaces an earlier one.
    for (uint32_t offset = first; offset <= last && offset < register_owner_.size(); ++offset)
        register_owner_[offset] = module;
}

void SimChip::reset()
{
    // The stored register bytes are not cleared as a whole; just the ones named here are set. RAM,
    // flash and EEPROM contents are not touched by these steps.
    if (is_x(*model_)) {
        // These values continue the fixed pages: RAM pages 0xFD, 0xFE, 0xFF lie in a row at
        // 0x1000-0x3FFF, flash pages 0xFD, 0xFE, 0xFF at 0x4000-0xFFFF, and EEPROM pages 0xFE,
        // 0xFF at 0x0800-0x0FFF.
        registers_[chipreg::PPAGE] = 0xFE;
        registers_[chipreg::RPAGE] = 0xFD;
        registers_[chipreg::EPAGE] = 0xFE;
        registers_[chipreg::GPAGE] = 0;
        registers_[chipreg::DIRECT] = 0;
    } else {
        registers_[model_->ppage_offset] = model_->flash_first_page;
        registers_[chipreg::INITRM] = model_->init_ram;
        registers_[chipreg::INITRG] = 0;
        registers_[chipreg::INITEE] = model_->init_ee;
    }
    if (model_->part_id != 0) {
        registers_[chipreg::PARTIDH] = static_cast<uint8_t>(model_->part_id >> 8);
        registers_[chipreg::PARTIDL] = static_cast<uint8_t>(model_->part_id);
    }
    direct_page = 0;
    register_base_ = 0;
    // Modules the model doesn't have are null and skipped. They are reset before remap(), since
    // the flash controller's state decides whether flash is served directly.
    for (SimModule* module : {static_cast<SimModule*>(eeprom_.get()), static_cast<SimModule*>(hc12_eeprom_.get()),
                              static_cast<SimModule*>(flash_controller_.get()), static_cast<SimModule*>(pll_.get()),
                              static_cast<SimModule*>(breakpoints_.get()), sci_.get()})
        if (module)
            module->reset();
    // The regions are built from the position registers set above, and remap() works from those
    // regions, so this order matters.
    read_security();
    build_regions();
    remap();
}

void SimChip::read_security()
{
    secured_ = false;
    security_byte_ = 0xFF;
    if (model_->flash != FlashKind::Hcs12 && !is_x(*model_))
        return;  // the HC12 chips have no security
    // Offset 0x3F0F in the page shown at 0xC000 is CPU address 0xFF0F.
    long index = flash_index(model_->fixed_high_page, 0x3F0F);
    security_byte_ = index < 0 ? 0xFF : flash_[index];
    auto erased = [](const std::vector<uint8_t>& v) {
        return std::all_of(v.begin(), v.end(), [](uint8_t b) { return b == 0xFF; });
    };
    // A byte of 0xFE ends in binary 10 and leaves the chip unsecured. 0xFF ends in 11 and secures
    // it, unless every flash and EEPROM cell is 0xFF; one programmed EEPROM byte is enough to lose
    // that exception.
    secured_ = (security_byte_ & 3) != 2 && !(erased(flash_) && erased(eeprom_cells_));
}

void SimChip::build_regions()
{
    regions_.clear();
    // The HCS12X map is fixed, and offsets 0x10 and 0x11 hold GPAGE and DIRECT there, so the
    // position registers below must not be read for it.
    if (is_x(*model_)) {
        for (const XRegion& r : kHcs12xRegions)
            regions_.push_back({r.start, r.end, r.area, r.page_register, r.fixed_page, 0});
        return;
    }
    auto add = [&](uint32_t start, uint32_t size, Area area, uint16_t page_register, uint8_t page) {
        if (size == 0 || start > 0xFFFF)
            return;
        // A range running past the top of the address space is cut off, not wrapped: 0x1000 bytes
        // at 0xF800 end at 0xFFFF.
        uint32_t end = std::min<uint32_t>(start + size - 1, 0xFFFF);
        regions_.push_back({static_cast<uint16_t>(start), static_cast<uint16_t>(end), area, page_register, page, 0});
    };
    // The order of the add calls is the priority where ranges overlap: registers, RAM, EEPROM,
    // then flash, as find_region and remap take the first match.
    add(register_base_, model_->register_size, Area::Registers, 0, 0);
    uint8_t init_ram = registers_[chipreg::INITRM];
    add(placed_at(init_ram, model_->ram_size, init_ram & 1), model_->ram_size, Area::Ram, 0, 0);
    // Bit 0 of INITEE switches the EEPROM on. While it is clear, whatever lies beneath, such as
    // flash, shows through. Bit 0 of INITRM instead picks the top alignment of RAM.
    uint8_t init_ee = registers_[chipreg::INITEE];
    if (model_->eeprom != EepromKind::None && (init_ee & 1))
        add(placed_at(init_ee, model_->eeprom_size, false), model_->eeprom_size, Area::Eeprom, 0, 0);
    if (model_->flash_pages) {
        add(0x4000, 0x4000, Area::Flash, 0, model_->fixed_low_page);
        add(0x8000, 0x4000, Area::Flash, model_->ppage_offset, 0);
        add(0xC000, 0x4000, Area::Flash, 0, model_->fixed_high_page);
    }
}

const SimChip::Region* SimChip::find_region(uint16_t address) const
{
    for (const Region& r : regions_)
        if (address >= r.start && address <= r.end)
            return &r;
    return nullptr;
}

long SimChip::flash_index(uint32_t page, uint32_t offset) const
{
    return bank_index(flash_bank(*model_), page, offset);
}

// The byte behind a CPU address of a memory area (not the registers), and
// its index in the area's array.
uint8_t* SimChip::area_byte(const Region& r, uint16_t address, long* index)
{
    // The page register is read at each lookup, so a page change needs no new regions, just a
    // remap() of the direct blocks.
    uint32_t page = r.page_register ? registers_[r.page_register] : r.fixed_page;
    uint32_t offset = address - r.start + r.offset;
    long i = -1;
    uint8_t* byte = nullptr;
    switch (r.area) {
    case Area::Ram:
        i = bank_index(ram_bank(*model_), page, offset);
        byte = i < 0 ? nullptr : &ram_[i];
        break;
    case Area::Eeprom:
        i = bank_index(eeprom_bank(*model_), page, offset);
        byte = i < 0 ? nullptr : &eeprom_cells_[i];
        break;
    case Area::Flash:
        i = flash_index(page, offset);
        byte = i < 0 ? nullptr : &flash_[i];
        break;
    default: break;
    }
    // Set on every path, to -1 when there is no byte, so callers may pass an uninitialized
    // variable.
    if (index)
        *index = i;
    return byte;
}

uint32_t SimChip::global_address(uint16_t address) const
{
    // Other chips leave r null and get the CPU address back. On the HCS12X, 0x8000 with PPAGE 0xFE
    // gives 0x400000 + 0xFE * 0x4000 = 0x7F8000. Whether the chip has that page is not checked.
    const Region* r = is_x(*model_) ? find_region(address) : nullptr;
    if (r == nullptr || r->area == Area::Registers)
        return address;
    const uint32_t page = r->page_register ? registers_[r->page_register] : r->fixed_page;
    const uint32_t offset = address - r->start + r->offset;
    switch (r->area) {
    case Area::Ram: return kXRamGlobal + page * ram_bank(*model_).page_size + offset;
    case Area::Eeprom: return kXEepromGlobal + page * eeprom_bank(*model_).page_size + offset;
    default: return kXFlashGlobal + page * flash_bank(*model_).page_size + offset;
    }
}

long SimChip::eeprom_index(uint16_t address) const
{
    // The result is -1 as well when EPAGE selects a page outside the bank.
    const Region* r = find_region(address);
    if (r == nullptr || r->area != Area::Eeprom)
        return -1;
    uint32_t page = r->page_register ? registers_[r->page_register] : r->fixed_page;
    return bank_index(eeprom_bank(*model_), page, address - r->start + r->offset);
}

void SimChip::remap()
{
    // While the controller answers array reads itself, flash blocks stay null so that read_slow
    // can ask it about every byte.
    bool flash_direct = !flash_controller_ || flash_controller_->direct_reads();
    // The 64 KB space is split into 64 blocks of 1 KB, the size of erased_. A null pointer marks a
    // block whose accesses take the slow path.
    for (int block = 0; block < 64; ++block) {
        uint16_t low = static_cast<uint16_t>(block << 10);
        uint16_t high = static_cast<uint16_t>(low + 0x3FF);
        read_blocks[block] = nullptr;
        write_blocks[block] = nullptr;
        const Region* r = nullptr;
        // Looks for any overlap, not just full cover. If a higher-priority range takes part of a
        // block, that range is found first and the test below sends the whole block to the slow
        // path, where each address is resolved by itself.
        for (const Region& candidate : regions_)
            if (candidate.start <= high && candidate.end >= low) {
                r = &candidate;
                break;
            }
        if (r == nullptr) {
            read_blocks[block] = erased_.data();  // nothing there reads erased
            continue;
        }
        if (r->start > low || r->end < high || r->area == Area::Registers || (r->area == Area::Flash && !flash_direct))
            continue;  // served byte by byte
        uint8_t* byte = area_byte(*r, low);
        if (byte == nullptr) {
            read_blocks[block] = erased_.data();  // a page the chip lacks reads erased
            continue;
        }
        read_blocks[block] = byte;
        // Only RAM may be written directly. Writes to EEPROM and flash have to pass through
        // write_slow to reach their controllers.
        if (r->area == Area::Ram)
            write_blocks[block] = byte;
    }
}

void SimChip::set_ppage(uint8_t page)
{
    // Stores past write_register, so no owning module is consulted. Without the remap the direct
    // blocks at 0x8000-0xBFFF would still show the old page.
    registers_[model_->ppage_offset] = page;
    remap();
}

uint8_t SimChip::read_register(uint16_t offset)
{
    // For a claimed offset the module's answer counts, not the stored byte, which may differ.
    if (SimModule* module = register_owner_[offset])
        return module->read(offset);
    return registers_[offset];
}

void SimChip::write_register(uint16_t offset, uint8_t value)
{
    // A claimed register is left wholly to its module: the stored byte, the page handling and the
    // remapping below are skipped.
    if (SimModule* module = register_owner_[offset]) {
        module->write(offset, value);
        return;
    }
    if (model_->part_id != 0 && (offset == chipreg::PARTIDH || offset == chipreg::PARTIDL))
        return;  // read only
    registers_[offset] = value;
    if (is_x(*model_)) {
        if (offset == chipreg::DIRECT)
            direct_page = value;
        // A write to GPAGE needs no remap, because none of the CPU address ranges depends on it.
        if (offset == chipreg::PPAGE || offset == chipreg::RPAGE || offset == chipreg::EPAGE)
            remap();
        return;
    }
    if (offset == model_->ppage_offset) {
        remap();
    } else if (offset == chipreg::INITRM || offset == chipreg::INITRG || offset == chipreg::INITEE) {
        // The register block moves on 2 KB boundaries (bits 7-3, on the
        // HCS12 bits 6-3).
        uint8_t mask = model_->register_size > 0x200 ? 0x78 : 0xF8;
        // Bits outside the mask are stored but don't move the block: with mask 0x78, INITRG 0x39
        // gives base 0x3800. The regions must be rebuilt before remap(), which reads them.
        register_base_ = static_cast<uint16_t>((registers_[chipreg::INITRG] & mask) << 8);
        build_regions();
        remap();
    }
}

uint8_t SimChip::read_slow(uint16_t address)
{
    const Region* r = find_region(address);
    if (r == nullptr)
        return 0xFF;
    if (r->area == Area::Registers)
        return read_register(static_cast<uint16_t>(address - r->start));
    long index;
    uint8_t* byte = area_byte(*r, address, &index);
    // The controller may answer in place of the cell; an empty answer means the array byte is
    // returned. Missing pages have index -1 and are not passed to it.
    if (r->area == Area::Flash && flash_controller_ && index >= 0)
        if (auto answer = flash_controller_->array_read(static_cast<uint32_t>(index)))
            return *answer;
    return byte ? *byte : 0xFF;
}

void SimChip::write_slow(uint16_t address, uint8_t value)
{
    const Region* r = find_region(address);
    if (r == nullptr)
        return;
    if (r->area == Area::Registers) {
        write_register(static_cast<uint16_t>(address - r->start), value);
        return;
    }
    long index;
    uint8_t* byte = area_byte(*r, address, &index);
    if (byte == nullptr)
        return;  // a missing page ignores writes
    // RAM changes at once. EEPROM and flash hand the array index and value to the controller, and
    // without one the write has no effect.
    switch (r->area) {
    case Area::Ram: *byte = value; break;
    case Area::Eeprom:
        if (eeprom_controller_)
            eeprom_controller_->array_write(static_cast<uint32_t>(index), value);
        break;
    case Area::Flash:
        if (flash_controller_)
            flash_controller_->array_write(static_cast<uint32_t>(index), value);
        break;
    default: break;
    }
}

bool SimChip::load_logical(uint16_t address, uint8_t value)
{
    // The windows resolve through the page registers as they stand, so the selected page decides
    // where a byte lands.
    const Region* r = find_region(address);
    if (r == nullptr)
        return false;
    if (r->area == Area::Registers) {
        // Stored directly, without passing through the module that owns the register.
        registers_[address - r->start] = value;
        return true;
    }
    uint8_t* byte = area_byte(*r, address);
    if (byte == nullptr)
        return false;
    *byte = value;
    return true;
}

bool SimChip::load_physical(uint32_t physical, uint8_t value)
{
    // 0xF8123 splits into page 0x3E and offset 0x0123. Flash pages are tried first, so an address
    // that also fits the global map goes to flash.
    long index = flash_index(physical >> 14, physical & 0x3FFF);
    if (index >= 0) {
        flash_[index] = value;
        return true;
    }
    // On the HCS12X, sections may be linked at their global addresses (the
    // RPAGE and EPAGE windows' objects, near data, constants reached with
    // global addressing); they load there, EEPROM programmed as a programmer
    // would.
    int area;
    long i;
    if (!global_index(physical, area, i))
        return false;
    if (area == 1)
        ram_[i] = value;
    else if (area == 2)
        eeprom_cells_[i] = value;
    else
        flash_[i] = value;
    return true;
}

uint8_t SimChip::read_paged(uint32_t address)
{
    uint16_t cpu = static_cast<uint16_t>(address);
    // Pages come from bits 16-23 and leave PPAGE unchanged: 0x3E8123 reads offset 0x0123 of page
    // 0x3E. Page 0 can't be named this way, since 0x008123 reads through the current PPAGE.
    // Outside the window the upper bits are dropped.
    if (address > 0xFFFF && cpu >= 0x8000 && cpu < 0xC000) {
        long index = flash_index((address >> 16) & 0xFF, cpu & 0x3FFF);
        if (index < 0)
            return 0xFF;
        if (flash_controller_)
            if (auto answer = flash_controller_->array_read(static_cast<uint32_t>(index)))
                return *answer;
        return flash_[index];
    }
    return read8(cpu);
}

void SimChip::write_paged(uint32_t address, uint8_t value)
{
    uint16_t cpu = static_cast<uint16_t>(address);
    if (address > 0xFFFF && cpu >= 0x8000 && cpu < 0xC000) {
        // Flash: a write into the array of that page reaches its controller.
        long index = flash_index((address >> 16) & 0xFF, cpu & 0x3FFF);
        // The controller gets the write for the named page even if PPAGE selects another. The cell
        // itself is not stored to here.
        if (index >= 0 && flash_controller_)
            flash_controller_->array_write(static_cast<uint32_t>(index), value);
        return;
    }
    write8(cpu, value);
}

bool SimChip::global_index(uint32_t address, int& area, long& index) const
{
    if (!is_x(*model_))
        return false;
    struct Candidate {
        int area;
        Bank bank;
        uint32_t base;
    } candidates[] = {{1, ram_bank(*model_), kXRamGlobal},
                      {2, eeprom_bank(*model_), kXEepromGlobal},
                      {3, flash_bank(*model_), kXFlashGlobal}};
    for (const Candidate& c : candidates) {
        // Each range begins at the bank's first existing page, not at page 0. For EEPROM that is
        // 0x100000 + 0xFC * 0x400 = 0x13F000, so 0x13F810 gives area 2, index 0x810. On failure
        // `area` and `index` are left unset.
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
    if (!is_x(*model_))
        return read8(static_cast<uint16_t>(address));
    // global_index knows nothing of the registers, so they must be picked out first.
    if (address < model_->register_size)
        return read_register(static_cast<uint16_t>(address));
    int area;
    long index;
    if (!global_index(address, area, index))
        return 0xFF;
    switch (area) {
    case 1: return ram_[index];
    case 2: return eeprom_cells_[index];
    default: return flash_[index];
    }
}

void SimChip::write_global(uint32_t address, uint8_t value)
{
    if (!is_x(*model_)) {
        write8(static_cast<uint16_t>(address), value);
        return;
    }
    if (address < model_->register_size) {
        write_register(static_cast<uint16_t>(address), value);
        return;
    }
    int area;
    long index;
    if (!global_index(address, area, index))
        return;
    // EEPROM goes through array_write, which latches the data for a command and leaves the cells
    // as they are; RAM is stored at once.
    if (area == 1)
        ram_[index] = value;
    else if (area == 2)
        eeprom_->array_write(static_cast<uint32_t>(index), value);
    // flash ignores writes
}
