// Builds the page-2 decode table of the CPU12X rows from the assembler's
// instruction tables.
#include "debugger/target/cpu12x_rows.h"

#include <array>
#include <optional>

#include "tools/asm/isa_tables.h"

namespace {

// Yields nothing for a form outside this list, including a mask combined with any other operand
// form; the table builder then skips the row.
std::optional<XForm> form_of(uint8_t form)
{
    switch (form) {
    case kFormInherent: return XForm::Inherent;
    case kFormDirect: return XForm::Direct;
    case kFormExtended: return XForm::Extended;
    case kFormIndexed: return XForm::Indexed;
    case kFormImm8: return XForm::Imm8;
    case kFormImm16: return XForm::Imm16;
    case kFormMask | kFormDirect: return XForm::MaskDirect;
    case kFormMask | kFormExtended: return XForm::MaskExtended;
    case kFormMask | kFormIndexed: return XForm::MaskIndexed;
    default: return std::nullopt;
    }
}

// Indexed directly by opcode; `present` tells a filled row from a default one.
struct XTable {
    std::array<XRow, 256> rows{};
    std::array<bool, 256> present{};
    XTable()
    {
        for (const OpcodeEntry& row : isa_opcode_table()) {
            // The first usable row of an opcode wins, so the order of the assembler's table
            // decides between rows that share one.
            if (row.processor == kProcAll || row.prefix != 0x18 || present[row.opcode])
                continue;
            auto form = form_of(row.form);
            // The opcode stays unmarked here, so a later row with a form that converts can still
            // fill it.
            if (!form)
                continue;
            rows[row.opcode] = XRow{isa_mnemonic_name(static_cast<int>(row.mnemonic)), *form, row.processor == kProcXE};
            present[row.opcode] = true;
        }
    }
};

}  // namespace

const XRow* cpu12x_row(uint8_t opcode)
{
    // Built once, on the first call; the returned pointers stay valid until program exit.
    static const XTable table;
    return table.present[opcode] ? &table.rows[opcode] : nullptr;
}

bool cpu12x_transfer_pair(uint8_t postbyte, bool exchange, uint8_t& source, uint8_t& destination)
{
    // The pair tables' register numbers are handed out unconverted, so both enumerations must
    // agree; three values are compared.
    static_assert(int(XREG_SPL) == int(kRegSpl) && int(XREG_CCRW) == int(kRegCcrw) && int(XREG_A) == int(kRegA),
                  "register numbers");
    for (const RegisterPair& pair : exchange ? isa_exg_pairs() : isa_tfr_pairs()) {
        if (pair.postbyte == postbyte) {
            source = pair.source;
            destination = pair.dest;
            return true;
        }
    }
    // Without a match, `source` and `destination` keep the caller's values.
    return false;
}

std::vector<IsaRowView> isa_cpu12_rows()
{
    std::vector<IsaRowView> rows;
    for (const OpcodeEntry& row : isa_opcode_table())
        if (row.processor == kProcAll)
            rows.push_back({isa_mnemonic_name(static_cast<int>(row.mnemonic)), row.opcode, row.prefix, row.form});
    return rows;
}
