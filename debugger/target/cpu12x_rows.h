// The CPU12X-only page-2 opcodes as the assembler's instruction tables give
// them (one source of truth for opcodes): mnemonic and addressing form.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class XForm : uint8_t { Inherent, Direct, Extended, Indexed, Imm8, Imm16, MaskDirect, MaskExtended, MaskIndexed };

struct XRow {
    std::string_view mnemonic;
    XForm form;
    bool xe_only;  // the HCS12XE rows (sys)
};

// The CPU12X row of page-2 opcode `opcode`; null when it has none.
const XRow* cpu12x_row(uint8_t opcode);

// Register numbers of the instruction tables' register-pair rows.
enum XRegister : uint8_t {
    XREG_A = 1, XREG_B, XREG_CCR, XREG_D, XREG_X, XREG_Y, XREG_SP, XREG_PC, XREG_PCR,
    XREG_CCRH, XREG_CCRL, XREG_CCRW, XREG_XH, XREG_XL, XREG_YH, XREG_YL, XREG_SPH, XREG_SPL,
};

// The registers of a CPU12X transfer (exchange when `exchange`) postbyte;
// false when the tables list no such pair.
bool cpu12x_transfer_pair(uint8_t postbyte, bool exchange, uint8_t& source, uint8_t& destination);

// The rows of the assembler's tables for every variant (not the CPU12X-only
// ones), in a plain form for cross-checks against the opcode table.
struct IsaRowView {
    std::string_view mnemonic;
    uint8_t opcode;
    uint8_t prefix;  // 0, 0x18 or the first byte of a translated inherent
    uint8_t form;    // the tables' addressing form byte
};
std::vector<IsaRowView> isa_cpu12_rows();
