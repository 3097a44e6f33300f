// The kernel as a whole: its start-up state and the bridge that lets the
// processor layer (disassembler, instruction simulator) see the kernel's
// register cache and target memory.
#pragma once

#include "debugger/target/target_services.h"

// Puts every module of the kernel back to its start-up state: dispatcher,
// command files (record and redirection closed), register cache, memory
// read window, stop flag, the loaded program's tables and every debugger
// symbol.
void ResetKernel();

// The processor layer's view of the kernel: registers from the register
// cache, memory through the kernel's readers and writers (and so through
// the memory read window and the target layer).
class KernelTargetServices : public TargetServices {
public:
    uint32_t get_register(int code) override;
    void set_register(int code, uint32_t value) override;
    // SetRegisterChecked: the target takes it as well as the cache.
    void set_register_checked(int code, uint32_t value) override;
    uint8_t read_byte(uint32_t address) override;
    void write_byte(uint32_t address, uint8_t value) override;
    // A word in one access (a refused write is refused once).
    uint16_t read_word(uint32_t address) override;
    void write_word(uint32_t address, uint16_t value) override;
    uint32_t map_to_global(uint16_t address) override;
    std::string message_text(int number) override;
    // The debugger symbols and the statement nodes of the loaded program.
    std::optional<TargetSymbol> find_symbol_by_address(uint32_t address) override;
    std::optional<LineNode> find_exact_line_node(uint32_t address) override;
    // An HCS12X program is loaded (its debug section holds global addresses).
    bool cpu12x_core() override;
};

// The kernel's own instance: what the calling convention of the processor
// layer reads and writes the target through.
KernelTargetServices& KernelTarget();
