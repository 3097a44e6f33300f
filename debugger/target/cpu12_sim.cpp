// The simulator engine: decode, operand, semantic routine, cycle count.
//
// Each opcode has its own step handler, instantiated at compile time from
// its row of the opcode table: the handler reads the operand bytes the row's
// mode has, computes the effective address, runs the row's semantic routine
// (inlined) and adds the cycles of the row's pattern. A step is one table
// look-up by opcode and one call; nothing of the mode is decoded at run time.
#include "debugger/target/cpu12_sim.h"

#include <array>
#include <span>
#include <utility>

#include "debugger/target/indexed.h"
#include "debugger/target/opcode_rows.h"
#include "debugger/target/sim_helpers.h"
#include "debugger/target/sim_semantics.h"
#include "debugger/target/target_services.h"

namespace {

using opcode_rows::kPage2Rows;
using opcode_rows::kRows;

constexpr int kMaxVariants = 5;

constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Bus cycles of one alternative of a pattern (the last one for a variant
// past it); letters in parentheses (the loops of the fuzzy-logic
// instructions) are not counted.
constexpr int alternative_cycles(const char* pattern, int variant)
{
    if (pattern == nullptr)
        return 0;
    int alternatives = 1, depth = 0;
    for (const char* p = pattern; *p != 0; ++p) {
        depth += *p == '(' ? 1 : *p == ')' ? -1 : 0;
        alternatives += *p == '/' && depth == 0 ? 1 : 0;
    }
    int wanted = variant < alternatives ? variant : alternatives - 1;
    int alternative = 0, count = 0;
    depth = 0;
    for (const char* p = pattern; *p != 0; ++p) {
        if (*p == '(' || *p == ')')
            depth += *p == '(' ? 1 : -1;
        else if (*p == '/' && depth == 0)
            ++alternative;
        else if (depth == 0 && alternative == wanted && is_letter(*p))
            ++count;
    }
    return count;
}

// The trap an unimplemented opcode takes, by core (HC12, HCS12).
constexpr int kTrapCycles[2] = {alternative_cycles("OfVSPSSPSsP", 0), alternative_cycles("OVSPSSPSsP", 0)};

// Cycles of a row by core (HC12, HCS12) and variant.
struct RowCycles {
    uint8_t count[2][kMaxVariants];
};

constexpr RowCycles cycles_of(const OpcodeEntry& entry)
{
    RowCycles cycles{};
    for (int core = 0; core < 2; ++core) {
        const char* pattern = core == 1 && entry.cycles_hcs12 != nullptr ? entry.cycles_hcs12 : entry.cycles_hc12;
        for (int v = 0; v < kMaxVariants; ++v)
            cycles.count[core][v] = static_cast<uint8_t>(alternative_cycles(pattern, v));
    }
    return cycles;
}

constexpr bool same_text(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    for (; *a != 0 && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr bool same_routine_and_cycles(const OpcodeEntry& a, const OpcodeEntry& b)
{
    return a.simulate == b.simulate && same_text(a.cycles_hc12, b.cycles_hc12) &&
           same_text(a.cycles_hcs12, b.cycles_hcs12);
}

// Wait states of the range that covers the address.
int waits_at(const SimContext& c, uint16_t address)
{
    for (const WaitRange& range : c.memory_map) {
        if (address < range.start)
            break;
        if (address <= range.end)
            return range.waits;
    }
    return 0;
}

// Wait states of one instruction by its pattern letters (only when a memory
// map is set): program fetches at the instruction, data accesses (r w R W I
// s u S U V) at the recorded addresses in their order.
[[gnu::noinline]] int pattern_waits(const SimContext& c, const char* pattern, int variant)
{
    int waits = 0, alternative = 0, depth = 0, next = 0;
    auto data_address = [&](uint16_t fallback) {
        return next < c.access_count ? c.accesses[next++] : fallback;
    };
    for (const char* p = pattern; p != nullptr && *p != 0; ++p) {
        char letter = *p;
        if (letter == '(' || letter == ')') {
            depth += letter == '(' ? 1 : -1;
            continue;
        }
        if (letter == '/' && depth == 0) {
            ++alternative;
            continue;
        }
        if (alternative != variant || depth != 0)
            continue;
        uint16_t address;
        bool word = false;
        switch (letter) {
        case 'P': address = c.start & 0xFFFE; word = true; break;
        case 'r': case 'w': case 's': case 'u': address = data_address(c.ea); break;
        case 'R': case 'W': case 'S': case 'U': address = data_address(c.ea); word = true; break;
        case 'I': address = data_address(c.pointer); word = true; break;
        case 'V': address = data_address(0xFFF0); word = true; break;
        default: continue;
        }
        int w = waits_at(c, address);
        waits += w;
        if (word && (address & 1) && w < 5)
            waits += 1 + w;
    }
    return waits;
}

void count_cycles(SimContext& c, const RowCycles& cycles, const OpcodeEntry& entry)
{
    c.cycles += cycles.count[c.hcs12 ? 1 : 0][c.variant] + c.extra_cycles;
    if (c.record_accesses) [[unlikely]]
        c.cycles += pattern_waits(c, cycle_pattern(entry, c.hcs12), c.variant);
}

// An unimplemented opcode: the trap routine stacks the address after it.
[[gnu::noinline]] int take_trap(SimContext& c, uint16_t pc)
{
    c.r.pc = pc;
    semantics::sim_trap(c, kRows[0], 0);
    c.cycles += kTrapCycles[c.hcs12 ? 1 : 0];
    return static_cast<uint16_t>(pc - c.start);
}

// A page-2 opcode without a row: a CPU12X instruction, or the trap.
int step_missing(SimContext& c, uint16_t pc)
{
    uint8_t opcode = c.bus->fetch8(static_cast<uint16_t>(pc - 1));
    if (c.cpu12x) {
        int length = sim_step_x(c, pc, opcode);
        if (length > 0)
            return length;
    }
    return take_trap(c, pc);
}

// The rows of a page (0: page 1, 1: behind the prefix 0x18) and the index of
// the first row of an opcode there, -1 when it has none (synonyms follow
// the first name, which decoding yields).
template <int Page>
constexpr std::span<const OpcodeEntry> page_rows()
{
    if constexpr (Page == 0)
        return kRows;
    else
        return kPage2Rows;
}

template <int Page>
constexpr int first_row(int opcode)
{
    auto rows = page_rows<Page>();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].opcode == opcode && rows[i].mnemonic != 0)
            return static_cast<int>(i);
    return -1;
}

// The loop primitives of opcode 0x04: six rows chosen by the postbyte
// (bits 7-6 decrement, test or increment, bit 5 "ne"), one routine.
template <int First>
[[gnu::flatten]] int step_loop(SimContext& c, uint16_t pc)
{
    constexpr const OpcodeEntry& row = kRows[First];
    static_assert(same_routine_and_cycles(row, kRows[First + 5]) && kRows[First + 5].opcode == 0x04);
    static constexpr RowCycles cycles = cycles_of(row);
    int operation = c.postbyte >> 6;
    if (operation == 3)
        return take_trap(c, pc);
    const OpcodeEntry& chosen = kRows[First + operation * 2 + ((c.postbyte >> 5) & 1)];
    int offset = c.bus->fetch8(pc++);
    if (c.postbyte & 0x10)
        offset -= 256;
    c.target = static_cast<uint16_t>(pc + offset);
    c.r.pc = pc;
    row.simulate(c, chosen, 0);
    count_cycles(c, cycles, row);
    return static_cast<uint16_t>(pc - c.start);
}

// tfr, sex and exg of opcode 0xB7: bit 7 of the postbyte selects exg; a
// transfer from a, b or ccr to a 16-bit register is a sign extension.
template <int First>
[[gnu::flatten]] int step_transfer(SimContext& c, uint16_t pc)
{
    constexpr const OpcodeEntry& transfer = kRows[First];
    constexpr const OpcodeEntry& exchange = kRows[First + 2];
    static_assert(same_routine_and_cycles(transfer, kRows[First + 1]) && same_text(transfer.cycles_hc12, exchange.cycles_hc12));
    static constexpr RowCycles cycles = cycles_of(transfer);
    c.r.pc = pc;
    if (c.postbyte & 0x80)
        exchange.simulate(c, exchange, 0);
    else
        transfer.simulate(c, *select_postbyte_entry(&transfer, c.postbyte), 0);
    count_cycles(c, cycles, transfer);
    return static_cast<uint16_t>(pc - c.start);
}

using StepHandler = int (*)(SimContext& c, uint16_t pc);

// The handler of an opcode that has a row; `pc` is the address after the
// opcode byte. Everything it calls is inlined into it (flatten) but the
// slow paths: wait states, traps, the bus's own slow accesses.
template <int Page, int Opcode>
[[gnu::flatten]] int step_opcode(SimContext& c, uint16_t pc)
{
    constexpr int first = first_row<Page>(Opcode);
    constexpr const OpcodeEntry& row = page_rows<Page>()[first];
    static constexpr RowCycles cycles = cycles_of(row);
    constexpr int kind = row.kind();
    constexpr bool move = row.mnemonic == opcode_rows::M("movb") || row.mnemonic == opcode_rows::M("movw");
    constexpr bool call = row.mnemonic == opcode_rows::M("call");
    Cpu12Bus& bus = *c.bus;
    if constexpr (move) {
        // The move routines read their own operands from r.pc.
        c.r.pc = pc;
        row.simulate(c, row, 0);
        count_cycles(c, cycles, row);
        return static_cast<uint16_t>(c.r.pc - c.start);
    } else if constexpr (kind == KIND_REGISTER) {
        c.postbyte = bus.fetch8(pc++);
        if constexpr (Opcode == 0x04)
            return step_loop<first>(c, pc);
        else
            return step_transfer<first>(c, pc);
    } else {
        uint32_t operand = 0;
        [[maybe_unused]] IndexedOperand indexed;
        if constexpr (kind == KIND_DIRECT) {
            c.ea = static_cast<uint16_t>(bus.direct_page << 8 | bus.fetch8(pc));
            pc += 1;
            operand = c.ea;
        } else if constexpr (kind == KIND_EXTENDED) {
            c.ea = bus.fetch16(pc);
            pc += 2;
            operand = c.ea;
        } else if constexpr (kind == KIND_IMMEDIATE && row.mode >= 0x40) {
            operand = bus.fetch16(pc);
            c.ea = static_cast<uint16_t>(pc + 1);
            pc += 2;
        } else if constexpr (kind == KIND_IMMEDIATE) {
            operand = bus.fetch8(pc);
            c.ea = pc;
            pc += 1;
        } else if constexpr (kind == KIND_INDEXED) {
            uint8_t xb = bus.fetch8(pc++);
            indexed = decode_indexed_from(xb, [&]() { return bus.fetch8(pc++); });
            c.indirect = indexed.indirect();
            c.variant = indexed.variant();
        }
        if constexpr (call) {
            if (!c.indirect)
                c.page = bus.fetch8(pc++);
        }
        if constexpr (row.reg() == 0xF)
            c.mask = bus.fetch8(pc++);
        if constexpr (row.relative() && Page == 0) {
            int offset = static_cast<int8_t>(bus.fetch8(pc));
            pc += 1;
            c.target = static_cast<uint16_t>(pc + offset);
        } else if constexpr (row.relative()) {
            int offset = static_cast<int16_t>(bus.fetch16(pc));
            pc += 2;
            c.target = static_cast<uint16_t>(pc + offset);
        }
        if constexpr (kind == KIND_INDEXED) {
            // PC-relative from the end of the instruction.
            c.ea = simhelp::indexed_address(c, indexed, pc);
            operand = c.ea;
            if constexpr (call) {
                if (c.indirect)
                    c.page = bus.read8(static_cast<uint16_t>(c.pointer + 2));
            }
        }
        c.r.pc = pc;
        int length = static_cast<uint16_t>(pc - c.start);
        row.simulate(c, row, operand);
        count_cycles(c, cycles, row);
        return length;
    }
}

int step_page2(SimContext& c, uint16_t pc);

template <int Page, int Opcode>
constexpr StepHandler handler_of()
{
    if constexpr (Page == 0 && Opcode == 0x18)
        return &step_page2;
    else if constexpr (first_row<Page>(Opcode) < 0)
        return &step_missing;
    else
        return &step_opcode<Page, Opcode>;
}

template <int Page, size_t... Opcode>
constexpr std::array<StepHandler, 256> make_handlers(std::index_sequence<Opcode...>)
{
    return {{handler_of<Page, static_cast<int>(Opcode)>()...}};
}

constexpr std::array<StepHandler, 256> kPage2Handlers = make_handlers<1>(std::make_index_sequence<256>{});
constexpr std::array<StepHandler, 256> kPage1Handlers = make_handlers<0>(std::make_index_sequence<256>{});

int step_page2(SimContext& c, uint16_t pc)
{
    return kPage2Handlers[c.bus->fetch8(pc)](c, static_cast<uint16_t>(pc + 1));
}

}  // namespace

uint16_t sim_decode_indexed(SimContext& c, uint16_t& pc, int trailing)
{
    Cpu12Bus& bus = *c.bus;
    uint8_t xb = bus.fetch8(pc++);
    IndexedOperand op = decode_indexed_from(xb, [&]() { return bus.fetch8(pc++); });
    c.indirect = op.indirect();
    c.variant = op.variant();
    return simhelp::indexed_address(c, op, static_cast<uint16_t>(pc + trailing));
}

int pattern_cycles(const OpcodeEntry& entry, bool hcs12, int variant)
{
    return alternative_cycles(cycle_pattern(entry, hcs12), variant);
}

int sim_step(SimContext& c)
{
    uint16_t pc = c.r.pc;
    c.start = pc;
    c.variant = 0;
    c.extra_cycles = 0;
    c.indirect = false;
    c.access_count = 0;
    c.record_accesses = !c.memory_map.empty();
    return kPage1Handlers[c.bus->fetch8(pc)](c, static_cast<uint16_t>(pc + 1));
}

// Simulation through the target services.

namespace {

bool star12_cycles = false;
uint64_t services_cycles = 0;
std::vector<WaitRange> services_memory_map;

class ServicesBus : public Cpu12Bus {
public:
    explicit ServicesBus(TargetServices& services) : services_(services) {}
    uint8_t read_slow(uint16_t address) override
    {
        return services_.read_byte_with_events(services_.map_to_global(address));
    }
    void write_slow(uint16_t address, uint8_t value) override
    {
        services_.write_byte_with_events(services_.map_to_global(address), value);
    }
    uint8_t fetch_slow(uint16_t address) override { return services_.read_byte(services_.map_to_global(address)); }
    uint8_t ppage() override { return static_cast<uint8_t>(services_.get_register(REG_PPAGE)); }
    void set_ppage(uint8_t page) override { services_.set_register(REG_PPAGE, page); }

private:
    TargetServices& services_;
};

}  // namespace

bool set_simulation_option(std::string_view option)
{
    if (option == ".star12") {
        star12_cycles = true;
        return true;
    }
    return option == ".memory";
}

uint64_t& target_simulation_cycles() { return services_cycles; }

void add_wait_range(uint16_t start, uint16_t end, int waits)
{
    auto it = services_memory_map.begin();
    while (it != services_memory_map.end() && it->start < start)
        ++it;
    services_memory_map.insert(it, WaitRange{start, end, waits});
}

int simulate_target_instruction(TargetServices& services)
{
    ServicesBus bus(services);
    SimContext c;
    c.bus = &bus;
    c.hcs12 = star12_cycles;
    c.memory_map = services_memory_map;
    c.r.a = static_cast<uint8_t>(services.get_register(REG_A));
    c.r.b = static_cast<uint8_t>(services.get_register(REG_B));
    c.r.ccr = static_cast<uint8_t>(services.get_register(REG_CCR));
    c.r.x = static_cast<uint16_t>(services.get_register(REG_X));
    c.r.y = static_cast<uint16_t>(services.get_register(REG_Y));
    c.r.sp = static_cast<uint16_t>(services.get_register(REG_S));
    c.r.pc = static_cast<uint16_t>(services.get_register(REG_PC));
    int length = sim_step(c);
    services.set_register(REG_A, c.r.a);
    services.set_register(REG_B, c.r.b);
    services.set_register(REG_CCR, c.r.ccr);
    services.set_register(REG_X, c.r.x);
    services.set_register(REG_Y, c.r.y);
    services.set_register(REG_S, c.r.sp);
    services.set_register(REG_PC, c.r.pc);
    services_cycles += c.cycles;
    return length;
}
