#include "debugger/target/stack_depths.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "debugger/target/disassembler.h"
#include "debugger/target/runtime_calls.h"
#include "debugger/target/switch_tables.h"

namespace {

constexpr uint8_t kStackIndexRegister = 2;    // the index register number of s
constexpr uint8_t kStackTransferCode = 7;    // s in a transfer or exchange postbyte

bool depth_mnemonic_in(std::string_view name, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The bytes an instruction pushes (negative: releases); none when it sets
// SP in a way that cannot be counted.
std::optional<int> depth_change(const InstructionFacts& f)
{
    const std::string_view n = f.name;
    if (depth_mnemonic_in(n, {"pshd", "pshx", "pshy", "pshcw"}))
        return 2;
    if (depth_mnemonic_in(n, {"psha", "pshb", "pshc"}))
        return 1;
    if (depth_mnemonic_in(n, {"puld", "pulx", "puly", "pulcw"}))
        return -2;
    if (depth_mnemonic_in(n, {"pula", "pulb", "pulc"}))
        return -1;
    if (n == "des")
        return 1;
    if (n == "ins")
        return -1;
    if (n == "lds" || n == "txs")
        return std::nullopt;
    if (f.registerForm && (n == "tfr" || n == "exg")) {
        const bool into_sp = (f.postbyte & 7) == kStackTransferCode;
        const bool from_sp = ((f.postbyte >> 4) & 7) == kStackTransferCode;
        if (into_sp || (n == "exg" && from_sp))
            return std::nullopt;
        return 0;
    }
    if (n == "leas") {
        if (f.indexedCount != 1 || f.indexed[0].reg != kStackIndexRegister || !f.indexed[0].plain_offset())
            return std::nullopt;
        return -static_cast<int16_t>(f.indexed[0].offset);
    }
    // Auto increments and decrements of SP in an operand.
    int change = 0;
    for (int i = 0; i < f.indexedCount; ++i) {
        const IndexedOperand& op = f.indexed[i];
        if (op.reg == kStackIndexRegister && (op.form == IndexedForm::AutoPre || op.form == IndexedForm::AutoPost))
            change -= op.offset;
    }
    return change;
}

// A CPU address named by a jump or call from the code at `start`: in the
// program window, on the page of that code.
uint32_t in_start_page(uint32_t cpu, uint32_t start) { return (cpu >= 0x8000 && cpu < 0xC000 ? start & ~0xFFFFu : 0) | cpu; }

}  // namespace

StackDepths FollowStackDepths(TargetServices& target, uint32_t start, uint32_t end)
{
    std::map<uint32_t, int> depth;
    std::vector<std::pair<uint32_t, int>> pending{{start, 0}};
    auto give_up = [] { return StackDepths{{}, true}; };
    while (!pending.empty()) {
        auto [address, d] = pending.back();
        pending.pop_back();
        // A way out of the function (a jump to code elsewhere) ends there.
        if (address < start || address >= end)
            continue;
        auto [seen, added] = depth.emplace(address, d);
        if (!added) {
            if (seen->second != d)
                return give_up();
            continue;
        }
        InstructionFacts f;
        if (DecodeInstruction(target, address, f) <= 0)
            return give_up();
        const std::optional<int> change = depth_change(f);
        if (!change || d + *change < 0)
            return give_up();
        const int after = d + *change;
        const uint32_t next = address + static_cast<uint32_t>(f.length);
        const std::string_view n = f.name;
        // A switch dispatched in place goes on at its cases, with what was
        // pushed before it (a call of the dispatch routine does not return).
        if (const std::optional<SwitchTable> table = SwitchTableAt(target, address, f, start, end)) {
            for (uint32_t k = 0; k < table->count; ++k)
                pending.emplace_back(SwitchCase(target, *table, k), after);
            continue;
        }
        if (depth_mnemonic_in(n, {"rts", "rtc", "rti", "bgnd"}))
            continue;
        if (n == "bra" || n == "lbra") {
            if (f.branchTarget)
                pending.emplace_back(*f.branchTarget, after);
            continue;
        }
        if (n == "jmp") {
            // A jump through a table or a pointer: its targets are not known.
            if (f.extended)
                pending.emplace_back(in_start_page(*f.extended, start), after);
            continue;
        }
        if (f.branchTarget && n != "bsr")
            pending.emplace_back(*f.branchTarget, after);
        // A run-time routine that leaves bytes on the stack, removes the
        // caller's or returns behind data that follows its call.
        if (n == "jsr" && f.extended) {
            if (const std::optional<RuntimeCallEffect> effect =
                    RuntimeCallEffectAt(target, in_start_page(*f.extended, start))) {
                if (after + effect->stackLeft < 0)
                    return give_up();
                pending.emplace_back(next + effect->inlineBytes, after + effect->stackLeft);
                continue;
            }
        }
        pending.emplace_back(next, after);
    }
    StackDepths result;
    result.followed = true;
    result.at.reserve(depth.size());
    for (const auto& [address, d] : depth)
        result.at.emplace_back(address, static_cast<uint16_t>(d));
    return result;
}

std::optional<uint32_t> StackDepthAt(const StackDepths& depths, uint32_t address)
{
    auto it = std::lower_bound(depths.at.begin(), depths.at.end(), address,
                               [](const std::pair<uint32_t, uint16_t>& e, uint32_t a) { return e.first < a; });
    if (it == depths.at.end() || it->first != address)
        return std::nullopt;
    return it->second;
}
