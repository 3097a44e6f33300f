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

namespace {

using opcode_rows::kPage2Rows;
using opcode_rows::kRows;

constexpr int kMaxVariants = 5;

constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The alternative of a pattern that a variant selects: the last one for a
// variant past it.
constexpr int chosen_alternative(const char* pattern, int variant)
{
    int alternatives = 1, depth = 0;
    for (const char* p = pattern; p != nullptr && *p != 0; ++p) {
        depth += *p == '(' ? 1 : *p == ')' ? -1 : 0;
        alternatives += *p == '/' && depth == 0 ? 1 : 0;
    }
    return variant < alternatives ? variant : alternatives - 1;
}

// Bus cycles of the alternative of a pattern a variant selects; letters in
// parentheses (the loops of the fuzzy-logic instructions) are not counted.
constexpr int alternative_cycles(const char* pattern, int variant)
{
    if (pattern == nullptr)
        return 0;
    int wanted = chosen_alternative(pattern, variant);
    int alternative = 0, count = 0, depth = 0;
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
    variant = chosen_alternative(pattern, variant);
    int waits = 0, alternative = 0, depth = 0, next = 0;
    auto data_address = [&](uint16_t fallback) {
        return next < c.access_count ? static_cast<uint16_t>(c.accesses[next++]) : fallback;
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

// What of a row's cycle count is known before it runs: whether the two
// cores count the same, whether the variant can be other than 0 (indexed
// operands, branches and loop primitives taken or not) and whether the
// routine adds cycles of its own (the fuzzy-logic loops, stop).
struct CycleRule {
    RowCycles cycles;
    bool same_cores;
    bool variable_variant;
    bool extra;
};

constexpr CycleRule cycle_rule(const OpcodeEntry& row)
{
    using opcode_rows::M;
    CycleRule rule{cycles_of(row), true, false, false};
    for (int v = 0; v < kMaxVariants; ++v)
        rule.same_cores = rule.same_cores && rule.cycles.count[0][v] == rule.cycles.count[1][v];
    rule.variable_variant = row.kind() == KIND_INDEXED || row.kind() == KIND_REGISTER || row.relative();
    rule.extra = row.mnemonic == M("rev") || row.mnemonic == M("revw") || row.mnemonic == M("wav") ||
                 row.mnemonic == M("stop");
    return rule;
}

template <CycleRule Rule>
void count_cycles(SimContext& c, const OpcodeEntry& entry)
{
    int variant = Rule.variable_variant ? c.variant : 0;
    int core = Rule.same_cores ? 0 : c.hcs12 ? 1 : 0;
    c.cycles += Rule.cycles.count[core][variant];
    if constexpr (Rule.extra)
        c.cycles += c.extra_cycles;
    if (c.record_accesses) [[unlikely]]
        c.cycles += pattern_waits(c, cycle_pattern(entry, c.hcs12), c.variant);
}

// The bytes of an instruction after its opcode, read in order: straight
// from host memory when the whole instruction lies in one block of it,
// else one by one through the bus.
struct InstructionBytes {
    Cpu12Bus& bus;
    const uint8_t* host;  // null: through the bus
    uint16_t pc;          // address of the next byte

    uint8_t next()
    {
        uint8_t byte = host != nullptr ? *host++ : bus.fetch8(pc);
        ++pc;
        return byte;
    }
    uint16_t next16()
    {
        uint16_t high = next();
        return static_cast<uint16_t>(high << 8 | next());
    }
};

// An unimplemented opcode: the trap routine stacks the address after it.
[[gnu::noinline]] int take_trap(SimContext& c, uint16_t pc)
{
    c.r.pc = pc;
    semantics::sim_trap(c, kRows[0], 0);
    c.cycles += kTrapCycles[c.hcs12 ? 1 : 0];
    return static_cast<uint16_t>(pc - c.start);
}

// A page-2 opcode without a row: a CPU12X instruction, or the trap.
int step_missing(SimContext& c, const uint8_t*, uint16_t pc)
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
int step_loop(SimContext& c, InstructionBytes& bytes)
{
    constexpr const OpcodeEntry& row = kRows[First];
    static_assert(same_routine_and_cycles(row, kRows[First + 5]) && kRows[First + 5].opcode == 0x04);
    int operation = c.postbyte >> 6;
    if (operation == 3)
        return take_trap(c, bytes.pc);
    const OpcodeEntry& chosen = kRows[First + operation * 2 + ((c.postbyte >> 5) & 1)];
    int offset = bytes.next();
    if (c.postbyte & 0x10)
        offset -= 256;
    uint16_t pc = bytes.pc;
    c.target = static_cast<uint16_t>(pc + offset);
    c.r.pc = pc;
    row.simulate(c, chosen, 0);
    count_cycles<cycle_rule(row)>(c, row);
    return static_cast<uint16_t>(pc - c.start);
}

// tfr, sex and exg of opcode 0xB7: bit 7 of the postbyte selects exg; a
// transfer from a, b or ccr to a 16-bit register is a sign extension.
template <int First>
int step_transfer(SimContext& c, InstructionBytes& bytes)
{
    constexpr const OpcodeEntry& transfer = kRows[First];
    constexpr const OpcodeEntry& exchange = kRows[First + 2];
    static_assert(same_routine_and_cycles(transfer, kRows[First + 1]) && same_text(transfer.cycles_hc12, exchange.cycles_hc12));
    c.r.pc = bytes.pc;
    if (c.postbyte & 0x80)
        exchange.simulate(c, exchange, 0);
    else
        transfer.simulate(c, *select_postbyte_entry(&transfer, c.postbyte), 0);
    count_cycles<cycle_rule(transfer)>(c, transfer);
    return static_cast<uint16_t>(bytes.pc - c.start);
}

// A handler gets the address after the opcode and the host bytes there
// (null when they have to be fetched through the bus).
using StepHandler = int (*)(SimContext& c, const uint8_t* host, uint16_t pc);

// The handler of an opcode that has a row; `bytes` start after the opcode.
// Everything it calls is inlined into it (flatten) but the slow paths: wait
// states, traps, the bus's own slow accesses.
template <int Page, int Opcode>
[[gnu::flatten]] int step_opcode(SimContext& c, const uint8_t* host, uint16_t next_pc)
{
    InstructionBytes bytes{*c.bus, host, next_pc};
    constexpr int first = first_row<Page>(Opcode);
    constexpr const OpcodeEntry& row = page_rows<Page>()[first];
    constexpr int kind = row.kind();
    constexpr bool move = row.mnemonic == opcode_rows::M("movb") || row.mnemonic == opcode_rows::M("movw");
    constexpr bool call = row.mnemonic == opcode_rows::M("call");
    if constexpr (move) {
        // The move routines read their own operands from r.pc.
        c.r.pc = bytes.pc;
        row.simulate(c, row, 0);
        count_cycles<cycle_rule(row)>(c, row);
        return static_cast<uint16_t>(c.r.pc - c.start);
    } else if constexpr (kind == KIND_REGISTER) {
        c.postbyte = bytes.next();
        if constexpr (Opcode == 0x04)
            return step_loop<first>(c, bytes);
        else
            return step_transfer<first>(c, bytes);
    } else {
        uint32_t operand = 0;
        [[maybe_unused]] IndexedOperand indexed;
        if constexpr (kind == KIND_DIRECT) {
            c.ea = static_cast<uint16_t>(c.bus->direct_page << 8 | bytes.next());
            operand = c.ea;
        } else if constexpr (kind == KIND_EXTENDED) {
            c.ea = bytes.next16();
            operand = c.ea;
        } else if constexpr (kind == KIND_IMMEDIATE && row.mode >= 0x40) {
            operand = bytes.next16();
            c.ea = static_cast<uint16_t>(bytes.pc - 1);
        } else if constexpr (kind == KIND_IMMEDIATE) {
            operand = bytes.next();
            c.ea = static_cast<uint16_t>(bytes.pc - 1);
        } else if constexpr (kind == KIND_INDEXED) {
            indexed = decode_indexed_from(bytes.next(), [&]() { return bytes.next(); });
            c.indirect = indexed.indirect();
            c.variant = indexed.variant();
        }
        if constexpr (call) {
            if (!c.indirect)
                c.page = bytes.next();
        }
        if constexpr (row.reg() == 0xF)
            c.mask = bytes.next();
        if constexpr (row.relative() && Page == 0) {
            int offset = static_cast<int8_t>(bytes.next());
            c.target = static_cast<uint16_t>(bytes.pc + offset);
        } else if constexpr (row.relative()) {
            int offset = static_cast<int16_t>(bytes.next16());
            c.target = static_cast<uint16_t>(bytes.pc + offset);
        }
        uint16_t pc = bytes.pc;
        if constexpr (kind == KIND_INDEXED) {
            // PC-relative from the end of the instruction.
            c.ea = simhelp::indexed_address(c, indexed, pc);
            operand = c.ea;
            if constexpr (call) {
                if (c.indirect)
                    c.page = c.bus->read8(static_cast<uint16_t>(c.pointer + 2));
            }
        }
        c.r.pc = pc;
        int length = static_cast<uint16_t>(pc - c.start);
        row.simulate(c, row, operand);
        count_cycles<cycle_rule(row)>(c, row);
        return length;
    }
}

int step_page2(SimContext& c, const uint8_t* host, uint16_t pc);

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

int step_page2(SimContext& c, const uint8_t* host, uint16_t pc)
{
    InstructionBytes bytes{*c.bus, host, pc};
    uint8_t opcode = bytes.next();
    return kPage2Handlers[opcode](c, bytes.host, bytes.pc);
}

// The longest instruction has 6 bytes: when they all lie in the block of
// host memory that holds the opcode, the handler reads them from there.
constexpr unsigned kLastFastOffset = 0x3FF - 5;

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

namespace {

// One step: the state of the instruction reset, its handler by opcode.
// `record_accesses` tells whether a memory map with wait states is set.
inline int step(SimContext& c, bool record_accesses)
{
    uint16_t pc = c.r.pc;
    c.start = pc;
    c.variant = 0;
    c.extra_cycles = 0;
    c.indirect = false;
    c.access_count = 0;
    c.record_accesses = record_accesses;
    Cpu12Bus& bus = *c.bus;
    const uint8_t* block = bus.read_blocks[pc >> 10];
    unsigned offset = pc & 0x3FF;
    if (block != nullptr && offset <= kLastFastOffset) [[likely]]
        return kPage1Handlers[block[offset]](c, block + offset + 1, static_cast<uint16_t>(pc + 1));
    return kPage1Handlers[bus.fetch8(pc)](c, nullptr, static_cast<uint16_t>(pc + 1));
}

}  // namespace

int sim_step(SimContext& c) { return step(c, !c.memory_map.empty()); }

uint64_t sim_run(SimContext& c, uint64_t cycle_limit)
{
    bool record_accesses = !c.memory_map.empty();
    uint64_t count = 0;
    while (c.stop == SimStop::None && c.cycles < cycle_limit) {
        step(c, record_accesses);
        ++count;
    }
    return count;
}
