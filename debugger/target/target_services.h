// The services the decoder, the disassembler and the instruction simulator
// need of whoever owns the target: the register cache, target memory, the
// symbol table and the statement nodes of the debug information.
//
// The debugger kernel implements this interface over a real target; the
// simulated chip (sim/) implements it over its own memory and registers.
// One implementation is current at a time (set_target_services).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Register codes of the register cache.
enum RegisterCode : int {
    REG_A = 16,
    REG_B = 32,
    REG_CCR = 48,
    REG_D = 64,
    REG_X = 80,
    REG_Y = 96,
    REG_S = 112,
    REG_PC = 128,
    REG_PPAGE = 144,
    REG_DPAGE = 160,
    REG_EPAGE = 176,
    REG_WINDEF = 192,
    REG_PPC = 208,
    REG_RPAGE = 224,  // the HCS12X's RAM and global page registers
    REG_GPAGE = 240,
};

// WINDEF bit: the program page window at 0x8000-0xBFFF is enabled.
constexpr uint32_t WINDEF_PROGRAM_WINDOW = 0x40;

// A debugger symbol: its paged address and name.
struct TargetSymbol {
    std::string name;
    uint32_t value = 0;
};

// A statement node of the debug information (kind: line 8, start 32).
struct LineNode {
    int kind = 8;
    int line = 0;
    int column = 0;  // 0: the node has no column
    uint32_t address = 0;
};

class TargetServices {
public:
    virtual ~TargetServices() = default;

    // Register cache by RegisterCode; d is a:b, ppc is PC with PPAGE in bits 16-23
    // when the PC lies in the program window.
    virtual uint32_t get_register(int code) = 0;
    virtual void set_register(int code, uint32_t value) = 0;
    // A register write that the target takes as well as the cache (the
    // calling convention's result and pointer writes). Default: set_register.
    virtual void set_register_checked(int code, uint32_t value) { set_register(code, value); }

    // Target memory at a paged address (bits 16-23: page of the program window).
    virtual uint8_t read_byte(uint32_t address) = 0;
    virtual void write_byte(uint32_t address, uint8_t value) = 0;
    virtual uint16_t read_word(uint32_t address);  // big-endian, from read_byte
    virtual void write_word(uint32_t address, uint16_t value);

    // Accesses made by the simulator; an implementation with data events
    // notifies its memory hooks here. Default: plain accesses.
    virtual uint8_t read_byte_with_events(uint32_t address) { return read_byte(address); }
    virtual void write_byte_with_events(uint32_t address, uint8_t value) { write_byte(address, value); }

    // A 16-bit CPU address as a paged address, by WINDEF and the page registers.
    virtual uint32_t map_to_global(uint16_t address);

    // The nearest symbol at or below the address; none when there is none.
    virtual std::optional<TargetSymbol> find_symbol_by_address(uint32_t address);
    // A symbol whose value is exactly the address.
    virtual std::optional<TargetSymbol> find_symbol_exact(uint32_t address);
    // The statement nodes of the debug information, sorted by address.
    virtual std::span<const LineNode> statement_nodes() { return {}; }
    // The first line or start node whose address equals the address
    // (default: FindExactLineNode over statement_nodes()).
    virtual std::optional<LineNode> find_exact_line_node(uint32_t address);
    // Text of a numbered message (empty when it has none).
    virtual std::string message_text(int number);
    // The code runs on a CPU12X core, whose transfers read the postbyte's
    // bit 3 (the extended register pairs, d sign-extended into x or y).
    virtual bool cpu12x_core() { return false; }
};

// The services in use; null before any is set.
TargetServices* target_services();
void set_target_services(TargetServices* services);

// The mapping every implementation without its own rule uses: addresses of
// the program window get PPAGE in bits 16-23 when WINDEF enables the window.
uint32_t map_to_global_default(TargetServices& services, uint16_t address);

// Debug record kinds of statement nodes.
constexpr int NODE_KIND_LINE = 8;
constexpr int NODE_KIND_START = 32;

// The first node of kind line or start whose address equals `address`; the
// walk over the sorted list stops at the first node above it.
std::optional<LineNode> FindExactLineNode(std::span<const LineNode> nodes, uint32_t address);
