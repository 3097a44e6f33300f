#include "debugger/target/runtime_calls.h"

#include <string_view>

#include "debugger/target/target_services.h"

namespace {

struct RuntimeCallRow {
    std::string_view name;
    RuntimeCallEffect effect;
};
constexpr RuntimeCallRow runtime_call_rows[] = {
    // A double pushed for the caller.
    {"c_dtos", {8, 0}},
    {"c_dgtos", {8, 0}},
    // The source far pointer above the return address removed.
    {"c_dsmov", {-4, 0}},
    {"c_esmov", {-4, 0}},
    {"c_gsmov", {-4, 0}},
    // The field mask behind the call.
    {"c_bfget", {0, 4}},
    {"c_bfput", {0, 4}},
    {"c_bfgput", {0, 4}},
    {"c_eewbfb", {0, 1}},
    {"c_eewbfd", {0, 2}},
    {"c_eewbfx", {0, 4}},
};

}  // namespace

std::optional<RuntimeCallEffect> RuntimeCallEffectAt(TargetServices& target, uint32_t address)
{
    const std::optional<TargetSymbol> symbol = target.find_symbol_exact(address);
    if (!symbol)
        return std::nullopt;
    for (const RuntimeCallRow& row : runtime_call_rows)
        if (symbol->name == row.name)
            return row.effect;
    return std::nullopt;
}
