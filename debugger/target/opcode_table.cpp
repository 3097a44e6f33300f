// The CPU12 opcode table built from its rows (opcode_rows.h): page-1 rows
// in opcode order, each opcode's page-2 rows behind its page-1 rows, and the
// look-ups of the disassembler and the line assembler.
#include "debugger/target/opcode_table.h"

#include <algorithm>
#include <array>
#include <vector>

#include "debugger/target/opcode_rows.h"

namespace {

using namespace opcode_rows;

// The full table: every page-1 row of an opcode, then the page-2 rows of the
// same opcode byte.
struct Table {
    std::vector<OpcodeEntry> rows;
    const OpcodeEntry* page1[256] = {};
    const OpcodeEntry* page2[256] = {};
    Table()
    {
        size_t j = 0;
        for (size_t i = 0; i < std::size(kRows); ++i) {
            rows.push_back(kRows[i]);
            bool last_of_opcode = i + 1 == std::size(kRows) || kRows[i + 1].opcode != kRows[i].opcode;
            if (!last_of_opcode)
                continue;
            while (j < std::size(kPage2Rows) && kPage2Rows[j].opcode == kRows[i].opcode)
                rows.push_back(kPage2Rows[j++]);
        }
        for (const OpcodeEntry& row : rows) {
            const OpcodeEntry** slot = row.reserved == P2 ? &page2[row.opcode] : &page1[row.opcode];
            if (*slot == nullptr && row.mnemonic != 0)
                *slot = &row;
        }
    }
};

const Table& table()
{
    static const Table instance;
    return instance;
}

}  // namespace

std::span<const OpcodeEntry> opcode_table() { return table().rows; }

std::string_view mnemonic_name(int number)
{
    if (number == MNEMONIC_WAV_RESUME)
        return "[wav]";
    if (number < 1 || number > MNEMONIC_COUNT)
        return {};
    return kMnemonics[number - 1];
}

int LookupMnemonic(std::string_view text)
{
    auto it = std::lower_bound(kMnemonics.begin(), kMnemonics.end(), text);
    if (it == kMnemonics.end() || *it != text)
        return 0;
    return static_cast<int>(it - kMnemonics.begin()) + 1;
}

const OpcodeEntry* FindOpcodeEntry(int prefix, int opcode)
{
    if (opcode < 0 || opcode > 0xFF)
        return nullptr;
    return prefix == 0x18 ? table().page2[opcode] : table().page1[opcode];
}

const OpcodeEntry* FindOpcodeEntryByMnemonic(int mnemonic, int kind, int& count)
{
    count = 0;
    for (const OpcodeEntry& row : table().rows) {
        if (row.mnemonic != mnemonic || (kind != 0 && row.kind() != kind))
            continue;
        count = is_page2_entry(row) ? 1 : 0;
        return &row;
    }
    return nullptr;
}

int IsOutsideSignedByte(long value) { return value < -128 || value >= 128 ? 1 : 0; }

bool is_page2_entry(const OpcodeEntry& entry) { return entry.reserved == P2; }

const char* cycle_pattern(const OpcodeEntry& entry, bool hcs12)
{
    return hcs12 && entry.cycles_hcs12 != nullptr ? entry.cycles_hcs12 : entry.cycles_hc12;
}

const OpcodeEntry* select_postbyte_entry(const OpcodeEntry* first, uint8_t postbyte)
{
    if (first == nullptr || first->kind() != KIND_REGISTER || is_page2_entry(*first))
        return first;
    if (first->opcode == 0x04) {
        // dbeq dbne tbeq tbne ibeq ibne: bits 7-6 the operation, bit 5 "ne".
        int operation = postbyte >> 6;
        if (operation == 3)
            return nullptr;
        return first + operation * 2 + ((postbyte >> 5) & 1);
    }
    // tfr sex exg: bit 7 exchange; a transfer from a, b or ccr to a 16-bit
    // register is a sign extension.
    if (postbyte & 0x80)
        return first + 2;
    int source = (postbyte >> 4) & 7, destination = postbyte & 7;
    return source <= 2 && destination >= 3 ? first + 1 : first;
}
