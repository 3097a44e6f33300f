// The simulator engine: decode, operand, semantic routine, cycle count.
#include "debugger/target/cpu12_sim.h"

#include <array>

#include "debugger/target/indexed.h"
#include "debugger/target/sim_routines.h"
#include "debugger/target/target_services.h"

namespace {

constexpr int kMaxVariants = 5;

// Bus cycles of a pattern without alternatives.
constexpr int letter_count(const char* pattern)
{
    int n = 0;
    for (; *pattern != 0; ++pattern)
        n += (*pattern >= 'a' && *pattern <= 'z') || (*pattern >= 'A' && *pattern <= 'Z') ? 1 : 0;
    return n;
}

// The trap an unimplemented opcode takes, by core (HC12, HCS12).
constexpr int kTrapCycles[2] = {letter_count("OfVSPSSPSsP"), letter_count("OVSPSSPSsP")};

// Per entry and core: the cycles of each pattern alternative.
struct CycleCounts {
    std::vector<std::array<uint8_t, kMaxVariants>> counts[2];
    std::vector<uint8_t> alternatives[2];
    CycleCounts()
    {
        auto rows = opcode_table();
        for (int core = 0; core < 2; ++core) {
            counts[core].resize(rows.size());
            alternatives[core].resize(rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                const char* pattern = cycle_pattern(rows[i], core == 1);
                std::array<uint8_t, kMaxVariants>& out = counts[core][i];
                out.fill(0);
                int variant = 0, depth = 0;
                for (const char* p = pattern; p != nullptr && *p != 0; ++p) {
                    char c = *p;
                    if (c == '(')
                        ++depth;
                    else if (c == ')')
                        --depth;
                    else if (c == '/' && depth == 0)
                        variant = variant + 1 < kMaxVariants ? variant + 1 : variant;
                    else if (depth == 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                        ++out[variant];
                }
                alternatives[core][i] = static_cast<uint8_t>(variant + 1);
            }
        }
    }
};

const CycleCounts& cycle_counts()
{
    static const CycleCounts instance;
    return instance;
}

size_t entry_index(const OpcodeEntry& entry) { return static_cast<size_t>(&entry - opcode_table().data()); }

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
// map is set).
// Wait states of one instruction by its pattern letters (only when a memory
// map is set): program fetches at the instruction, data accesses (r w R W I
// s u S U V) at the recorded addresses in their order.
int pattern_waits(const SimContext& c, const char* pattern, int variant)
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

struct FastTable {
    const OpcodeEntry* page1[256];
    const OpcodeEntry* page2[256];
    uint8_t movb, movw, call;
    const OpcodeEntry* base;
    // Cycles by core, entry and variant (variants past the last alternative
    // repeat it).
    std::vector<std::array<uint8_t, kMaxVariants>> cycles[2];
    FastTable()
    {
        base = opcode_table().data();
        for (int core = 0; core < 2; ++core) {
            for (size_t i = 0; i < opcode_table().size(); ++i) {
                std::array<uint8_t, kMaxVariants> row{};
                for (int v = 0; v < kMaxVariants; ++v)
                    row[v] = static_cast<uint8_t>(pattern_cycles(opcode_table()[i], core == 1, v));
                cycles[core].push_back(row);
            }
        }
        for (int i = 0; i < 256; ++i) {
            page1[i] = FindOpcodeEntry(0, i);
            page2[i] = FindOpcodeEntry(0x18, i);
        }
        movb = static_cast<uint8_t>(LookupMnemonic("movb"));
        movw = static_cast<uint8_t>(LookupMnemonic("movw"));
        call = static_cast<uint8_t>(LookupMnemonic("call"));
    }
};

const FastTable* fast_table_instance = nullptr;

const FastTable& fast_table()
{
    if (fast_table_instance == nullptr) {
        static const FastTable instance;
        fast_table_instance = &instance;
    }
    return *fast_table_instance;
}

uint16_t index_base(SimContext& c, int reg, uint16_t pc_value)
{
    switch (reg) {
    case 0: return c.r.x;
    case 1: return c.r.y;
    case 2: return c.r.sp;
    default: return pc_value;
    }
}

void set_index(SimContext& c, int reg, uint16_t value)
{
    switch (reg) {
    case 0: c.r.x = value; break;
    case 1: c.r.y = value; break;
    case 2: c.r.sp = value; break;
    default: break;
    }
}

}  // namespace

// Decodes an indexed operand at `pc` (the postbyte); returns the address of
// the byte after it. The effective address is computed by finish_indexed
// once the end of the instruction is known (the PC-relative base).
static uint16_t read_indexed(SimContext& c, uint16_t pc, IndexedOperand& op)
{
    Cpu12Bus& bus = *c.bus;
    uint8_t xb = bus.read8(pc);
    uint8_t n0 = bus.read8(static_cast<uint16_t>(pc + 1));
    uint8_t n1 = bus.read8(static_cast<uint16_t>(pc + 2));
    op = decode_indexed(xb, n0, n1);
    return static_cast<uint16_t>(pc + 1 + op.extra_bytes);
}

static uint16_t finish_indexed(SimContext& c, const IndexedOperand& op, uint16_t end)
{
    uint16_t base = index_base(c, op.reg, end);
    uint16_t ea = 0;
    switch (op.form) {
    case IndexedForm::Offset5:
    case IndexedForm::Offset9:
    case IndexedForm::Offset16:
        ea = static_cast<uint16_t>(base + op.offset);
        break;
    case IndexedForm::AutoPre:
        ea = static_cast<uint16_t>(base + op.offset);
        set_index(c, op.reg, ea);
        break;
    case IndexedForm::AutoPost:
        ea = base;
        set_index(c, op.reg, static_cast<uint16_t>(base + op.offset));
        break;
    case IndexedForm::Accumulator: {
        uint16_t offset = op.accumulator == 0 ? c.r.a : op.accumulator == 1 ? c.r.b : c.r.d();
        ea = static_cast<uint16_t>(base + offset);
        break;
    }
    case IndexedForm::Indirect16:
        c.pointer = static_cast<uint16_t>(base + op.offset);
        c.record(c.pointer);
        ea = c.bus->read16(c.pointer);
        break;
    case IndexedForm::IndirectD:
        c.pointer = static_cast<uint16_t>(base + c.r.d());
        c.record(c.pointer);
        ea = c.bus->read16(c.pointer);
        break;
    }
    return ea;
}

uint16_t sim_decode_indexed(SimContext& c, uint16_t& pc, int trailing)
{
    IndexedOperand op;
    pc = read_indexed(c, pc, op);
    c.indirect = op.indirect();
    c.variant = op.variant();
    return finish_indexed(c, op, static_cast<uint16_t>(pc + trailing));
}

int pattern_cycles(const OpcodeEntry& entry, bool hcs12, int variant)
{
    const CycleCounts& counts = cycle_counts();
    size_t index = entry_index(entry);
    int core = hcs12 ? 1 : 0;
    int last = counts.alternatives[core][index] - 1;
    return counts.counts[core][index][variant > last ? last : variant];
}

int sim_step(SimContext& c)
{
    const FastTable& fast = fast_table();
    Cpu12Bus& bus = *c.bus;
    uint16_t pc = c.r.pc;
    c.start = pc;
    c.variant = 0;
    c.extra_cycles = 0;
    c.indirect = false;
    c.access_count = 0;
    c.record_accesses = !c.memory_map.empty();
    uint8_t opcode = bus.read8(pc++);
    bool page2 = opcode == 0x18;
    if (page2)
        opcode = bus.read8(pc++);
    const OpcodeEntry* entry = page2 ? fast.page2[opcode] : fast.page1[opcode];
    if (entry != nullptr && entry->kind() == KIND_REGISTER) {
        c.postbyte = bus.read8(pc++);
        entry = select_postbyte_entry(entry, c.postbyte);
    }
    if (entry == nullptr && page2 && c.cpu12x) {
        int length = sim_step_x(c, pc, opcode);
        if (length > 0)
            return length;
    }
    if (entry == nullptr) {
        // Unimplemented opcode: the trap routine stacks the address after it.
        c.r.pc = pc;
        sim_trap(c, *fast.page1[0x3C], 0);
        c.cycles += kTrapCycles[c.hcs12 ? 1 : 0];
        return pc - c.start;
    }

    uint32_t operand = 0;
    int kind = entry->kind();
    bool move = entry->mnemonic == fast.movb || entry->mnemonic == fast.movw;
    if (move) {
        // The move routines read their two operands themselves from r.pc.
        c.r.pc = pc;
    } else {
        IndexedOperand op;
        bool has_index = false;
        switch (kind) {
        case KIND_DIRECT:
            c.ea = static_cast<uint16_t>(bus.direct_page << 8 | bus.read8(pc));
            pc += 1;
            operand = c.ea;
            break;
        case KIND_EXTENDED: c.ea = bus.read16(pc); pc += 2; operand = c.ea; break;
        case KIND_IMMEDIATE:
            if (entry->mode >= 0x40) {
                operand = bus.read16(pc);
                pc += 2;
            } else {
                operand = bus.read8(pc);
                pc += 1;
            }
            c.ea = static_cast<uint16_t>(pc - 1);
            break;
        case KIND_INDEXED:
            pc = read_indexed(c, pc, op);
            has_index = true;
            c.indirect = op.indirect();
            c.variant = op.variant();
            break;
        default: break;
        }
        if (entry->mnemonic == fast.call && !c.indirect)
            c.page = bus.read8(pc++);
        if (entry->reg() == 0xF)
            c.mask = bus.read8(pc++);
        int offset = 0;
        if (kind == KIND_REGISTER && entry->opcode == 0x04 && !page2) {
            offset = bus.read8(pc++);
            if (c.postbyte & 0x10)
                offset -= 256;
        } else if (entry->relative()) {
            if (page2) {
                offset = static_cast<int16_t>(bus.read16(pc));
                pc += 2;
            } else {
                offset = static_cast<int8_t>(bus.read8(pc));
                pc += 1;
            }
        }
        c.target = static_cast<uint16_t>(pc + offset);
        if (has_index) {
            c.ea = finish_indexed(c, op, pc);
            operand = c.ea;
            if (entry->mnemonic == fast.call && c.indirect)
                c.page = bus.read8(static_cast<uint16_t>(c.pointer + 2));
        }
        c.r.pc = pc;
    }
    int length = static_cast<uint16_t>(c.r.pc - c.start);
    entry->simulate(c, *entry, operand);
    if (move)
        length = static_cast<uint16_t>(c.r.pc - c.start);
    c.cycles += fast.cycles[c.hcs12 ? 1 : 0][entry - fast.base][c.variant] + c.extra_cycles;
    if (!c.memory_map.empty())
        c.cycles += pattern_waits(c, cycle_pattern(*entry, c.hcs12), c.variant);
    return length;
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
