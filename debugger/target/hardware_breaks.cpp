#include "debugger/target/hardware_breaks.h"

#include <cstdio>
#include <string>

#include "debugger/target/chip_models.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/target_host.h"
#include "debugger/target/target_options.h"

namespace {

HardBreakSettings tk144_record, kd128_record, db128_record, other_record;

bool kd128_model(int model) { return model == 3 || model == 5; }

uint32_t read_hex(std::string_view key)
{
    std::string text = Host().ReadSetting("HDBKPT", key, "");
    if (text.size() > 12)
        text.resize(12);
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

void write_hex(std::string_view key, uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    Host().WriteSetting("HDBKPT", key, text);
}

// The KD128 models reach the module through the paged road, the others
// directly.
void write_module(int model, uint16_t offset, std::span<const uint8_t> bytes)
{
    const uint32_t at = (Options().regBase + offset) & 0xFFFF;
    if (kd128_model(model))
        WriteTargetMemory(bytes, at);
    else
        WriteTargetBlockDirect(bytes, at);
}

}  // namespace

HardBreakSettings& HardBreakRecord(int model)
{
    switch (model) {
    case 1: case 2: case 6: return tk144_record;
    case 3: case 5: return kd128_record;
    case 8: case 10: case 11: case 14: return db128_record;
    default: return other_record;
    }
}

void ReadHardBreakSettings(HardBreakSettings& s)
{
    s.control0 = static_cast<uint8_t>(read_hex("BrkCt0"));
    s.control1 = static_cast<uint8_t>(read_hex("BrkCt1"));
    s.address0 = static_cast<uint16_t>(read_hex("BrkAval"));
    s.value1 = static_cast<uint16_t>(read_hex("BrkDval"));
    s.page0 = static_cast<uint8_t>(read_hex("BrkAvalPage"));
    s.page1 = static_cast<uint8_t>(read_hex("BrkDvalPage"));
}

void SaveHardBreakSettings(const HardBreakSettings& s, HardBreakLayout layout)
{
    write_hex("BrkCt0", s.control0);
    write_hex("BrkCt1", s.control1);
    write_hex("BrkAval", s.address0);
    write_hex("BrkDval", s.value1);
    if (layout == HardBreakLayout::KD128) {
        write_hex("BrkAvalPage", s.page0);
        write_hex("BrkDvalPage", s.page1);
    }
}

uint8_t HardBreakPageOf(uint32_t address, int model)
{
    const uint16_t cpu = static_cast<uint16_t>(address);
    const bool own_page = (address >> 16) != 0;
    if (!own_page && cpu >= 0x4000 && cpu <= 0x7FFF)
        return kd128_model(model) ? 6 : 0x3E;
    if (!own_page && cpu >= 0xC000)
        return kd128_model(model) ? 7 : 0x3F;
    return static_cast<uint8_t>(address >> 16);
}

namespace {

// BDM dual mode, program addresses only, both comparators 16 bits; a
// second breakpoint enables comparator 1.
void set_tk144(int, uint32_t address, int first)
{
    const uint8_t a[] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    if (first) {
        const uint8_t bytes[] = {0xEC};
        WriteTargetBlockDirect(bytes, (Options().regBase + 0x20) & 0xFFFF);
        WriteTargetBlockDirect(a, (Options().regBase + 0x22) & 0xFFFF);
    } else {
        const uint8_t bytes[] = {0x40};
        WriteTargetBlockDirect(bytes, (Options().regBase + 0x21) & 0xFFFF);
        WriteTargetBlockDirect(a, (Options().regBase + 0x24) & 0xFFFF);
    }
}

void clear_tk144(int)
{
    const uint8_t zero[2] = {0, 0};
    WriteTargetBlockDirect(zero, (Options().regBase + 0x20) & 0xFFFF);
}

// Enabled, enter background, tagged; the first breakpoint fills both
// comparators, a second one replaces comparator 1.
void set_kd128(int model, uint32_t address, int first)
{
    const uint8_t high = static_cast<uint8_t>(address >> 8), low = static_cast<uint8_t>(address);
    const uint8_t page = HardBreakPageOf(address, model);
    if (first) {
        const uint8_t bytes[] = {0xB0, 0x00, page, high, low};
        write_module(model, 0x28, bytes);
    }
    const uint8_t second[] = {page, high, low};
    write_module(model, 0x2D, second);
}

void clear_kd128(int model)
{
    const uint8_t zero[1] = {0};
    write_module(model, 0x28, zero);
}

// The registers that make a two-comparator module compare data addresses:
// a row per layout. Both comparators compare whole 16-bit addresses in a
// background mode that stops after the instruction that made the access.
struct DataWatchRow {
    HardBreakLayout layout;
    uint16_t offset;            // first register from REGBASE
    uint8_t size;               // registers written
    uint8_t control0;           // the mode
    uint8_t control1;           // without the access kinds
    uint8_t accessShift[2];     // where comparator 0 / 1 takes its access kind in control 1
    uint8_t addressAt[2];       // the offset of each comparator's address (high byte first)
};

// TK144 layout: BDM dual address (0xC0), 16-bit compares (0x0C), not on
// program addresses only; control 1 enables comparator 1 (0x40).
// KD128 layout: enabled (0x80), background (0x20), forced (not tagged) and
// dual address; control 1 compares all bits; the pages are 0 (data
// accesses are compared without a page).
constexpr DataWatchRow data_watch_rows[] = {
    {HardBreakLayout::TK144, 0x20, 6, 0xCC, 0x40, {0, 2}, {2, 4}},
    {HardBreakLayout::KD128, 0x28, 8, 0xA0, 0x00, {2, 0}, {3, 6}},
};

// The access field of a data compare: 3 reads, 2 writes, 0 both.
uint8_t access_code(uint8_t access) { return access == 1 ? 3 : access == 2 ? 2 : 0; }

template <HardBreakLayout L>
bool set_data_watch(int model, std::span<const DataComparator> comparators, std::span<const uint32_t> code)
{
    const DataWatchRow* row = nullptr;
    for (const DataWatchRow& r : data_watch_rows)
        if (r.layout == L)
            row = &r;
    if (row == nullptr || comparators.empty() || comparators.size() > 2 || !code.empty())
        return false;
    uint8_t bytes[8] = {};
    bytes[0] = row->control0;
    bytes[1] = row->control1;
    for (int i = 0; i < 2; ++i) {
        const DataComparator& c = comparators[comparators.size() == 1 ? 0 : static_cast<size_t>(i)];
        bytes[1] = static_cast<uint8_t>(bytes[1] | access_code(c.access) << row->accessShift[i]);
        bytes[row->addressAt[i]] = static_cast<uint8_t>(c.address >> 8);
        bytes[row->addressAt[i] + 1] = static_cast<uint8_t>(c.address);
    }
    write_module(model, row->offset, {bytes, row->size});
    return true;
}

// The user's settings in the two-comparator layouts: the register bytes as
// the dialog composed them, a page 0 replaced by the page of its address.
void write_user_tk144(const HardBreakSettings& s, int)
{
    const uint8_t bytes[6] = {s.control0, s.control1, static_cast<uint8_t>(s.address0 >> 8),
                              static_cast<uint8_t>(s.address0), static_cast<uint8_t>(s.value1 >> 8),
                              static_cast<uint8_t>(s.value1)};
    for (int i = 0; i < 6; ++i)
        WriteTargetBlockDirect({&bytes[i], 1}, (Options().regBase + 0x20 + static_cast<uint32_t>(i)) & 0xFFFF);
}

void write_user_kd128(const HardBreakSettings& s, int model)
{
    const uint8_t page0 = s.page0 != 0 ? s.page0 : HardBreakPageOf(s.address0, model);
    const uint8_t page1 = s.page1 != 0 ? s.page1 : HardBreakPageOf(s.value1, model);
    const uint8_t bytes[8] = {s.control0, s.control1, page0, static_cast<uint8_t>(s.address0 >> 8),
                              static_cast<uint8_t>(s.address0), page1, static_cast<uint8_t>(s.value1 >> 8),
                              static_cast<uint8_t>(s.value1)};
    write_module(model, 0x28, bytes);
}

// Which of the user's breakpoints the stop address is (compared with the
// zero-extended 16-bit addresses); breakpoint 1 compares data in full mode.
int hit_tk144(const HardBreakSettings& s, uint32_t pc)
{
    if (pc == s.address0)
        return 1;
    const bool enabled1 = (s.control1 & 0x40) != 0;
    const bool full = (s.control0 & 0xC0) == 0x80;
    return enabled1 && (full || pc == s.value1) ? 2 : 0;
}

int hit_kd128(const HardBreakSettings& s, uint32_t pc)
{
    if (pc == s.address0)
        return 1;
    const bool full = (s.control0 & 0x40) != 0;
    return !full && pc == s.value1 ? 2 : 0;
}

// The modules: a row per register layout. A row that names a part family
// serves the chips whose part identification is of that family or above,
// in place of the layout their model's family gives.
struct BreakModuleRow {
    HardBreakLayout layout;
    int comparators;
    bool codeWithData;  // code and data in one run (else a mode for all comparators: tagged or forced)
    HardBreakLayout replaces;
    int partFamilyFrom;  // -1: the model's family alone chooses the layout
    void (*set)(int model, uint32_t address, int first);
    void (*clear)(int model);
    bool (*setData)(int model, std::span<const DataComparator> comparators, std::span<const uint32_t> code);
    void (*arm)(int model);  // null: the module stays armed across its breaks
    std::optional<uint8_t> (*matches)(int model);  // null: the module records no matches
    void (*writeUser)(const HardBreakSettings& settings, int model);
    int (*userHit)(const HardBreakSettings& settings, uint32_t pc);
};

const BreakModuleRow module_rows[] = {
    {HardBreakLayout::TK144, 2, false, HardBreakLayout::TK144, -1, set_tk144, clear_tk144,
     set_data_watch<HardBreakLayout::TK144>, nullptr, nullptr, write_user_tk144, hit_tk144},
    {HardBreakLayout::KD128, 2, false, HardBreakLayout::KD128, -1, set_kd128, clear_kd128,
     set_data_watch<HardBreakLayout::KD128>, nullptr, nullptr, write_user_kd128, hit_kd128},
    {HardBreakLayout::S12X, 4, true, HardBreakLayout::KD128, 0xC0, SetS12xHardwareBreakpoint, ClearS12xHardwareBreakpoints,
     SetS12xDataBreakpoints, ArmS12xHardwareBreakpoints, S12xHardwareBreakMatches, WriteS12xUserHardBreaks,
     S12xUserHardwareBreakHit},
};

const BreakModuleRow& module_row(HardBreakLayout layout)
{
    for (const BreakModuleRow& r : module_rows)
        if (r.layout == layout)
            return r;
    return module_rows[0];
}

// The high byte of the chip's PARTID: -1 for a model whose chips have
// none, -2 until read.
int part_family = -2;

int chip_part_family()
{
    if (part_family != -2)
        return part_family;
    const ChipModelRow* model = FindChipModel(Options().chipModel);
    uint8_t id = 0xFF;
    if (model == nullptr || model->partFamily < 0)
        return -1;
    if (ReadTargetMemory({&id, 1}, (Options().regBase + 0x1A) & 0xFFFF) == 0)
        return -1;  // nothing read: asked again next time
    part_family = id == 0xFF ? -1 : id;
    return part_family;
}

}  // namespace

HardBreakLayout ChipBreakLayout(HardBreakLayout family)
{
    for (const BreakModuleRow& r : module_rows) {
        if (r.partFamilyFrom < 0 || r.replaces != family)
            continue;
        const int id = chip_part_family();
        if (id >= r.partFamilyFrom)
            return r.layout;
    }
    return family;
}

void ForgetChipBreakModule()
{
    part_family = -2;
    ForgetS12xComparators();
}

int LayoutComparators(HardBreakLayout layout) { return module_row(layout).comparators; }
bool LayoutComparesCodeWithData(HardBreakLayout layout) { return module_row(layout).codeWithData; }

void SetLayoutHardwareBreakpoint(HardBreakLayout layout, int model, uint32_t address, int first)
{
    module_row(layout).set(model, address, first);
}

void ClearLayoutHardwareBreakpoints(HardBreakLayout layout, int model) { module_row(layout).clear(model); }

bool SetLayoutDataBreakpoints(HardBreakLayout layout, int model, std::span<const DataComparator> comparators,
                              std::span<const uint32_t> code)
{
    if (comparators.empty() || static_cast<int>(comparators.size() + code.size()) > module_row(layout).comparators)
        return false;
    return module_row(layout).setData(model, comparators, code);
}

std::optional<uint8_t> LayoutHardwareBreakMatches(HardBreakLayout layout, int model)
{
    if (module_row(layout).matches == nullptr)
        return std::nullopt;
    return module_row(layout).matches(model);
}

void ArmLayoutHardwareBreakpoints(HardBreakLayout layout, int model)
{
    if (module_row(layout).arm != nullptr)
        module_row(layout).arm(model);
}

int LayoutHardwareBreakHit(HardBreakLayout layout, const HardBreakSettings& s, uint32_t pc)
{
    if (!HardwareBreaksAllocatedToUser())
        return 0;
    return module_row(layout).userHit(s, pc);
}

void WriteUserHardBreaks(const HardBreakSettings& s, HardBreakLayout layout, int model)
{
    module_row(layout).writeUser(s, model);
}

namespace {

bool released = false;

std::string stored_text(std::string_view key)
{
    std::string text = Host().ReadSetting("HDBKPT", key, "");
    if (text.size() > 12)
        text.resize(12);
    return "0x" + text;
}

// An edit's number (at most 12 characters, automatic radix; empty is 0).
uint32_t edit_value(std::string text)
{
    if (text.size() > 12)
        text.resize(12);
    return static_cast<uint32_t>(ParseSettingNumber(text));
}

void take_owner(bool user)
{
    if (!user)
        released = true;
    SetHardwareBreaksAllocatedToUser(user);
}

}  // namespace

bool TakeHardwareBreaksReleased()
{
    const bool was = released;
    released = false;
    return was;
}

Tk144BreakDialog OpenTk144BreakDialog()
{
    HardBreakSettings& s = HardBreakRecord(Options().chipModel);
    ReadHardBreakSettings(s);
    Tk144BreakDialog d;
    d.user = HardwareBreaksAllocatedToUser();
    d.mode = s.control0 & 0xC0;
    d.programOnly = (s.control0 & 0x20) != 0;
    d.full0 = (s.control0 & 0x04) != 0;
    d.full1 = (s.control0 & 0x08) != 0;
    d.enable1 = (s.control1 & 0x40) != 0;
    d.bytes = s.control1 & 0x30;
    d.access1 = s.control1 & 0x0C;
    d.access0 = s.control1 & 0x03;
    d.value0 = stored_text("BrkAval");
    d.value1 = stored_text("BrkDval");
    return d;
}

bool Tk144BreakDialogOk(const Tk144BreakDialog& d)
{
    // The values first: a missing one leaves everything as it was.
    if (d.value0.empty()) {
        ReportTargetError({" Missing Value for BreakPoint 0"});
        return false;
    }
    if (d.enable1 && d.value1.empty()) {
        ReportTargetError({" Missing Value for BreakPoint 1"});
        return false;
    }
    take_owner(d.user);
    HardBreakSettings& s = HardBreakRecord(Options().chipModel);
    uint8_t c0 = d.mode;
    if (d.mode == 0xC0 && d.full1)
        c0 |= 0x08;
    if (d.full0)
        c0 |= 0x04;
    if (d.programOnly)
        c0 |= 0x20;
    uint8_t c1 = 0;
    if (d.enable1)
        c1 |= 0x40;
    c1 |= static_cast<uint8_t>((d.access0 & 0x03) | (d.access1 & 0x0C));
    if (d.mode == 0x80 && d.enable1)
        c1 |= d.bytes & 0x30;
    s.control0 = c0;
    s.control1 = c1;
    s.address0 = static_cast<uint16_t>(edit_value(d.value0));
    if (d.enable1)
        s.value1 = static_cast<uint16_t>(edit_value(d.value1));
    SaveHardBreakSettings(s, HardBreakLayout::TK144);
    if (d.user)
        WriteUserHardBreaks(s, ChipBreakLayout(HardBreakLayout::TK144), Options().chipModel);
    return true;
}

Kd128BreakDialog OpenKd128BreakDialog()
{
    HardBreakSettings& s = HardBreakRecord(Options().chipModel);
    ReadHardBreakSettings(s);
    Kd128BreakDialog d;
    d.user = HardwareBreaksAllocatedToUser();
    d.enabled = (s.control0 & 0x80) != 0;
    d.fullMode = (s.control0 & 0x40) != 0;
    d.enterBdm = (s.control0 & 0x20) != 0;
    d.tagged = (s.control0 & 0x10) != 0;
    d.range0 = s.control1 & 0xC0;
    if (d.fullMode)
        d.compare = s.control1 & 0x30;
    else
        d.range1 = s.control1 & 0x30;
    d.access0 = s.control1 & 0x0C;
    d.access1 = s.control1 & 0x03;
    d.address0 = stored_text("BrkAval");
    d.page0 = stored_text("BrkAvalPage");
    d.value1 = stored_text("BrkDval");
    d.page1 = stored_text("BrkDvalPage");
    return d;
}

bool Kd128BreakDialogOk(const Kd128BreakDialog& d)
{
    take_owner(d.user);
    HardBreakSettings& s = HardBreakRecord(Options().chipModel);
    uint8_t c0 = 0, c1 = 0;
    if (d.enabled)
        c0 |= 0x80;
    c1 |= d.range0 & 0xC0;
    if (d.fullMode) {
        c0 |= 0x40;
        c1 |= d.compare & 0x30;
    } else {
        c1 |= d.range1 & 0x30;
    }
    if (d.enterBdm)
        c0 |= 0x20;
    if (d.tagged)
        c0 |= 0x10;
    else
        c1 |= static_cast<uint8_t>((d.access0 & 0x0C) | (d.access1 & 0x03));
    s.control0 = c0;
    s.control1 = c1;
    s.address0 = static_cast<uint16_t>(edit_value(d.address0));
    s.page0 = static_cast<uint8_t>(edit_value(d.page0));
    s.value1 = static_cast<uint16_t>(edit_value(d.value1));
    s.page1 = static_cast<uint8_t>(edit_value(d.page1));
    SaveHardBreakSettings(s, HardBreakLayout::KD128);
    if (d.user)
        WriteUserHardBreaks(s, ChipBreakLayout(HardBreakLayout::KD128), Options().chipModel);
    return true;
}
