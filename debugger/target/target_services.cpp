// Default behaviour of the target services and the current implementation.
#include "debugger/target/target_services.h"

static TargetServices* current_services = nullptr;

TargetServices* target_services() { return current_services; }

void set_target_services(TargetServices* services) { current_services = services; }

// Goes through the virtual read_byte, high byte first, so an implementation that supplies only
// byte access gets words as well: bytes 0x12, 0x34 give 0x1234.
uint16_t TargetServices::read_word(uint32_t address)
{
    uint16_t high = read_byte(address);
    return static_cast<uint16_t>(high << 8 | read_byte(address + 1));
}

void TargetServices::write_word(uint32_t address, uint16_t value)
{
    write_byte(address, static_cast<uint8_t>(value >> 8));
    write_byte(address + 1, static_cast<uint8_t>(value));
}

uint32_t map_to_global_default(TargetServices& services, uint16_t address)
{
    // The window ends are 0x8000 and 0xBFFF. With PPAGE 0x30 and the window enabled, 0x8123
    // becomes 0x308123, while 0xC000 comes back unchanged with zero page bits.
    if (address >= 0x8000 && address < 0xC000 &&
        (services.get_register(REG_WINDEF) & WINDEF_PROGRAM_WINDOW) != 0)
        return (services.get_register(REG_PPAGE) & 0xFF) << 16 | address;
    return address;
}

uint32_t TargetServices::map_to_global(uint16_t address) { return map_to_global_default(*this, address); }

std::optional<TargetSymbol> TargetServices::find_symbol_by_address(uint32_t) { return std::nullopt; }

std::optional<TargetSymbol> TargetServices::find_symbol_exact(uint32_t address)
{
    auto symbol = find_symbol_by_address(address);
    // The lookup may return a symbol below the address, so its value has to be compared.
    if (symbol && symbol->value == address)
        return symbol;
    return std::nullopt;
}

std::optional<LineNode> FindExactLineNode(std::span<const LineNode> nodes, uint32_t address)
{
    for (const LineNode& node : nodes) {
        // Relies on the ascending order: an unsorted list could end the walk before the match.
        if (node.address > address)
            break;
        // A node of another kind at this address does not end the search, as a line or start node
        // may follow at the same address.
        if (node.address == address && (node.kind & (NODE_KIND_LINE | NODE_KIND_START)) != 0)
            return node;
    }
    return std::nullopt;
}

std::optional<LineNode> TargetServices::find_exact_line_node(uint32_t address)
{
    return FindExactLineNode(statement_nodes(), address);
}

std::string TargetServices::message_text(int number) { return number == 39 ? "L" : ""; }
