// The disassembler: decodes one instruction through the opcode table and
// writes it as text with symbols and source-line tags.
#include "debugger/target/disassembler.h"

#include <cstdio>

#include "debugger/target/cpu12_sim.h"
#include "debugger/target/cpu12x_rows.h"
#include "debugger/target/indexed.h"
#include "debugger/target/opcode_table.h"
#include "debugger/target/target_services.h"

namespace {

// Register names by transfer-postbyte code.
constexpr const char* kTransferNames[8] = {"a", "b", "ccr", "d", "d", "x", "y", "s"};
constexpr const char* kIndexNames[4] = {"x", "y", "s", "pc"};
constexpr const char* kAccumulatorNames[3] = {"a", "b", "d"};
// The CPU12X's transfer registers by their XRegister number.
constexpr const char* kXRegisterNames[] = {"",     "a",    "b",  "ccr", "d",  "x",  "y",   "s",   "pc",  "pcr",
                                           "ccrh", "ccrl", "ccrw", "xh", "xl", "yh", "yl", "sph", "spl"};

// A CPU12X transfer or exchange whose postbyte has bit 3 set, as its text;
// empty when the core is no CPU12X or the postbyte names no such pair.
std::string cpu12x_transfer(TargetServices& services, std::string_view name, uint8_t postbyte)
{
    if (!services.cpu12x_core() || (postbyte & 0x08) == 0)
        return {};
    const bool exchange = name == "exg";
    if (!exchange && (postbyte == 0x4D || postbyte == 0x4E))
        return std::string("sex   d,") + (postbyte == 0x4D ? "x" : "y");
    uint8_t source = 0, destination = 0;
    if (!cpu12x_transfer_pair(postbyte, exchange, source, destination) || source >= std::size(kXRegisterNames) ||
        destination >= std::size(kXRegisterNames))
        return {};
    return std::string(exchange ? "exg   " : "tfr   ") + kXRegisterNames[source] + "," + kXRegisterNames[destination];
}

std::string hex(uint32_t value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*x", digits, value);
    return buffer;
}

struct Decoder {
    TargetServices& services;
    uint32_t position;  // paged address of the next byte
    std::string out;
    InstructionFacts* facts = nullptr;  // what the operands are, when asked for (no symbols looked up then)
    bool symbols = true;                // operands name the symbols and lines at their addresses

    uint8_t byte() { return services.read_byte(position++); }
    uint16_t word()
    {
        uint16_t high = byte();
        return static_cast<uint16_t>(high << 8 | byte());
    }

    void append_source_tag(uint32_t address)
    {
        if (facts != nullptr || !symbols)
            return;
        auto node = services.find_exact_line_node(address);
        if (!node)
            return;
        std::string letter = services.message_text(39);
        if (letter.empty())
            letter = "L";
        out += " [" + letter + std::to_string(node->line);
        if (node->column != 0)
            out += "(" + std::to_string(node->column) + ")";
        out += "]";
    }

    // A symbol that lies less than 100 bytes below the address, as name or name+n.
    bool append_symbol(uint32_t address)
    {
        if (facts != nullptr || !symbols)
            return false;
        auto symbol = services.find_symbol_by_address(address);
        if (!symbol || symbol->value > address || address - symbol->value >= 100)
            return false;
        out += symbol->name;
        if (address != symbol->value)
            out += "+" + std::to_string(address - symbol->value);
        return true;
    }

    void direct()
    {
        uint32_t address = services.map_to_global(byte());
        out += "<";
        if (!append_symbol(address))
            out += hex(address & 0xFF, 2);
    }

    // A CPU address of the program window as the code reaches it: in the
    // page of a call's page byte, else in the page of the code itself when
    // that lies in the window (PPAGE holds it while the code runs), else by
    // the page registers.
    uint32_t window_address(uint16_t cpu_address, std::optional<uint8_t> page)
    {
        const bool window = cpu_address >= 0x8000 && cpu_address < 0xC000;
        if (window && page)
            return static_cast<uint32_t>(*page) << 16 | cpu_address;
        const uint32_t here = position & 0xFFFF;
        if (window && position > 0xFFFF && here >= 0x8000 && here < 0xC000)
            return (position & 0xFF0000) | cpu_address;
        return services.map_to_global(cpu_address);
    }

    void extended(std::optional<uint8_t> page = std::nullopt)
    {
        uint16_t cpu_address = word();
        if (facts != nullptr)
            facts->extended = cpu_address;
        uint32_t address = window_address(cpu_address, page);
        if (!append_symbol(address)) {
            out += hex(cpu_address, 4);
            append_source_tag(address);
        }
    }

    void immediate(bool wide)
    {
        out += "#";
        if (!wide) {
            out += hex(byte(), 2);
            return;
        }
        uint16_t value = word();
        if (!append_symbol(value))
            out += hex(value, 4);
    }

    // Returns true for the indirect forms.
    bool indexed()
    {
        uint8_t xb = byte();
        uint8_t next0 = services.read_byte(position);
        uint8_t next1 = services.read_byte(position + 1);
        IndexedOperand op = decode_indexed(xb, next0, next1);
        position += op.extra_bytes;
        if (facts != nullptr && facts->indexedCount < 2)
            facts->indexed[facts->indexedCount++] = op;
        const char* reg = kIndexNames[op.reg];
        int distance = op.offset < 0 ? -op.offset : op.offset;
        const char* sign = op.offset < 0 ? "-" : "+";
        switch (op.form) {
        case IndexedForm::Offset5:
        case IndexedForm::Offset9:
        case IndexedForm::Offset16:
            out += std::to_string(op.offset) + "," + reg;
            break;
        case IndexedForm::AutoPre:
            out += std::to_string(distance) + "," + sign + reg;
            break;
        case IndexedForm::AutoPost:
            out += std::to_string(distance) + "," + reg + sign;
            break;
        case IndexedForm::Indirect16:
            out += "[" + std::to_string(op.offset) + "," + reg + "]";
            break;
        case IndexedForm::IndirectD:
            out += std::string("[d,") + reg + "]";
            break;
        case IndexedForm::Accumulator:
            out += std::string(kAccumulatorNames[op.accumulator]) + "," + reg;
            break;
        }
        return op.indirect();
    }

    void operand(int kind, bool wide)
    {
        switch (kind) {
        case KIND_DIRECT: direct(); break;
        case KIND_EXTENDED: extended(); break;
        case KIND_INDEXED: indexed(); break;
        case KIND_IMMEDIATE: immediate(wide); break;
        default: break;
        }
    }

    // A CPU12X page-2 instruction by its row (`position` after the opcode).
    // The global loads and stores name a GPAGE address: their operand is
    // shown as a number, never as a symbol of the local map.
    void cpu12x(const XRow& row)
    {
        symbols = !row.mnemonic.starts_with("g");
        switch (row.form) {
        case XForm::Inherent: break;
        case XForm::Direct: direct(); break;
        case XForm::Extended: extended(); break;
        case XForm::Imm8: immediate(false); break;
        case XForm::Imm16: immediate(true); break;
        case XForm::Indexed: indexed(); break;
        case XForm::MaskDirect: direct(); break;
        case XForm::MaskExtended: extended(); break;
        case XForm::MaskIndexed: indexed(); break;
        }
        if (row.form == XForm::MaskDirect || row.form == XForm::MaskExtended || row.form == XForm::MaskIndexed)
            out += "," + hex(byte(), 2);
        symbols = true;
    }

    void branch(int offset, bool after_operand)
    {
        bool window = (services.get_register(REG_WINDEF) & WINDEF_PROGRAM_WINDOW) != 0;
        uint32_t target = branch_target(position, offset, window);
        if (facts != nullptr)
            facts->branchTarget = target;
        if (after_operand)
            out += ",";
        if (auto symbol = services.find_symbol_exact(target)) {
            out += symbol->name;
            return;
        }
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "0x%05x", target);
        out += buffer;
        append_source_tag(target);
    }
};

std::string padded(std::string_view name)
{
    std::string text(name);
    if (text.size() < 6)
        text.resize(6, ' ');
    return text;
}

}  // namespace

uint32_t branch_target(uint32_t next, int offset, bool window_enabled)
{
    if (window_enabled && (next > 0xFFFF || ((next & 0xFFFF) >= 0x8000 && (next & 0xFFFF) < 0xC000))) {
        uint32_t t = ((next & 0x3FFF) + offset + 0x8000) & 0xFFFF;
        // Within the window the target keeps the page of the branch, all
        // eight bits of it (the HCS12X's pages run up to 0xFF).
        if (t >= 0x8000 && t < 0xC000)
            t = ((next + offset) & 0x3FFF) | (next & 0xFFC000);
        return t;
    }
    return (next + offset) & 0xFFFF;
}

namespace {

// Decodes the instruction at the address into the decoder's text (or,
// with facts, what its operands are); its length, or -1.
int decode(Decoder& d, std::string& text)
{
    const uint32_t address = d.position;
    TargetServices* services = &d.services;
    int prefix = 0;
    uint8_t opcode = d.byte();
    if (opcode == 0x18) {
        prefix = 0x18;
        opcode = d.byte();
    }
    const OpcodeEntry* entry = FindOpcodeEntry(prefix, opcode);
    uint8_t postbyte = 0;
    if (entry != nullptr && entry->kind() == KIND_REGISTER) {
        postbyte = services->read_byte(d.position);
        entry = select_postbyte_entry(entry, postbyte);
    }
    if (entry == nullptr && prefix != 0) {
        // The CPU12X's own page-2 rows, on that core.
        const XRow* row = services->cpu12x_core() ? cpu12x_row(opcode) : nullptr;
        if (row != nullptr) {
            d.out = padded(row->mnemonic);
            if (d.facts != nullptr)
                d.facts->name = row->mnemonic;
            d.cpu12x(*row);
        } else {
            // Any other page-2 opcode is the trap of an unimplemented
            // opcode: two bytes, the second its number.
            d.out = padded("trap") + "#" + hex(opcode, 2);
            if (d.facts != nullptr)
                d.facts->name = "trap";
        }
        text = std::move(d.out);
        return static_cast<int>(d.position - address);
    }
    if (entry == nullptr) {
        text = "???   (" + hex(prefix ? prefix : opcode, 2) + ")";
        return -1;
    }
    d.out = padded(mnemonic_name(entry->mnemonic));
    std::string_view name = mnemonic_name(entry->mnemonic);
    if (d.facts != nullptr) {
        d.facts->name = name;
        d.facts->postbyte = postbyte;
        d.facts->registerForm = entry->kind() == KIND_REGISTER;
    }
    int kind = entry->kind();
    bool wide = entry->mode >= 0x40;

    if (name == "movb" || name == "movw") {
        int source = entry->mode & 7, destination = (entry->mode >> 4) & 7;
        bool wide_immediate = name == "movw";
        // An indexed destination's postbyte comes first for an immediate or
        // extended source; the text always shows the source first.
        if (destination == KIND_INDEXED && source != KIND_INDEXED) {
            std::string saved = std::move(d.out);
            d.out.clear();
            d.indexed();
            std::string target_text = std::move(d.out);
            d.out.clear();
            d.operand(source, wide_immediate);
            d.out = saved + d.out + "," + target_text;
        } else {
            d.operand(source, wide_immediate);
            d.out += ",";
            d.operand(destination, wide_immediate);
        }
    } else if (kind == KIND_REGISTER && entry->opcode == 0x04) {
        d.position++;
        d.out += kTransferNames[postbyte & 7];
        int offset = d.byte();
        if (postbyte & 0x10)
            offset -= 256;
        d.branch(offset, true);
    } else if (kind == KIND_REGISTER) {
        d.position++;
        if (std::string x = cpu12x_transfer(*services, name, postbyte); !x.empty())
            d.out = std::move(x);
        else
            d.out += std::string(kTransferNames[(postbyte >> 4) & 7]) + "," + kTransferNames[postbyte & 7];
    } else {
        bool indirect = false;
        if (name == "call" && kind == KIND_EXTENDED)
            d.extended(d.services.read_byte(d.position + 2));  // the page byte follows the address
        else if (kind == KIND_INDEXED)
            indirect = d.indexed();
        else
            d.operand(kind, wide);
        if (name == "call" && !indirect)
            d.out += "," + std::to_string(d.byte());
        if (entry->reg() == 0xF)
            d.out += "," + hex(d.byte(), 2);
        if (entry->relative()) {
            int offset;
            if (is_page2_entry(*entry))
                offset = static_cast<int16_t>(d.word());
            else
                offset = static_cast<int8_t>(d.byte());
            d.branch(offset, kind != KIND_NONE);
        }
    }
    text = std::move(d.out);
    if (text.size() >= DISASM_TEXT_CAPACITY)
        text.resize(DISASM_TEXT_CAPACITY - 1);
    return static_cast<int>(d.position - address);
}

}  // namespace

int DisassembleInstruction(uint32_t address, int flags, std::string& text)
{
    text.clear();
    TargetServices* services = target_services();
    if (services == nullptr)
        return -1;
    if (flags & DISASM_SIMULATE)
        return simulate_target_instruction(*services);
    Decoder d{*services, address, {}};
    return decode(d, text);
}

int DecodeInstruction(TargetServices& services, uint32_t address, InstructionFacts& facts)
{
    facts = InstructionFacts{};
    Decoder d{services, address, {}, &facts};
    std::string text;
    int length = decode(d, text);
    facts.length = length;
    return length;
}
