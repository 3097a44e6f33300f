// The CPU12X-only page-2 opcodes as the assembler's instruction tables give
// them (one source of truth for opcodes): mnemonic and addressing form.
#pragma once

#include <cstdint>
#include <string_view>

enum class XForm : uint8_t { Inherent, Direct, Extended, Indexed, Imm8, Imm16, MaskDirect, MaskExtended, MaskIndexed };

struct XRow {
    std::string_view mnemonic;
    XForm form;
    bool xe_only;  // the HCS12XE rows (sys)
};

// The CPU12X row of page-2 opcode `opcode`; null when it has none.
const XRow* cpu12x_row(uint8_t opcode);
