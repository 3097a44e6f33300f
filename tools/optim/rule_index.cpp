// The rule index: every rule id, the group bits it tests and its function.
// A rule family that is not built in yet leaves its function empty; the
// engine then treats the rule as one that never changes anything.
#include <array>
#include <cctype>

#include "tools/optim/rules.h"

namespace {

// Holds one writable row per rule and a separate byte table of switched-off rules, and answers
// lookups on both. The row table and the disable table never consult each other: switching a rule
// off leaves its function in place, and find_rule() still returns it. Lookups hand out pointers
// into the one static table, so a function set later by install_rule() shows through spans and
// pointers taken earlier.
RuleEntry kRules[] = {
    {"A0", 0, rule_A0},
    {"A1", 0, rule_A1},
    {"A2", 0x2, rule_A2},
    {"A3", 0, rule_A3},
    {"A4", 0x10, rule_A4},
    {"A5", 0, rule_A5},
    {"A6", 0, rule_A6},
    {"A7", 0, rule_A7},
    {"B0", 0, rule_B0},
    {"B1", 0x10, rule_B1},
    {"B2", 0, rule_B2},
    {"B3", 0, rule_B3},
    {"B4", 0, rule_B4},
    {"B5", 0, rule_B5},
    {"B6", 0, rule_B6},
    {"C0", 0x1, rule_C0},
    {"C1", 0, rule_C1},
    {"C2", 0, rule_C2},
    {"C3", 0, rule_C3},
    {"C4", 0x10, rule_C4},
    {"C5", 0, rule_C5},
    {"C6", 0x80, rule_C6},
    {"C7", 0, rule_C7},
    {"D0", 0x1, rule_D0},
    {"D1", 0, rule_D1},
    {"D2", 0, rule_D2},
    {"D3", 0x1, rule_D3},
    {"D4", 0, rule_D4},
    {"D5", 0x80, rule_D5},
    {"D6", 0x2, rule_D6},
    {"E0", 0, rule_E0},
    {"E1", 0, rule_E1},
    {"E2", 0x2, rule_E2},
    {"E3", 0x2, rule_E3},
    {"E4", 0, rule_E4},
    {"E5", 0, rule_E5},
    {"F0", 0x8, rule_F0},
    {"F1", 0, rule_F1},
    {"F2", 0x8, rule_F2},
    {"I0", 0, rule_I0},
    {"J0", 0, rule_J0},
    {"L0", 0x1, rule_L0},
    {"L1", 0x1 | 0x20, rule_L1},
    {"L2", 0x10 | 0x20 | 0x100, rule_L2},
    {"L3", 0x80, rule_L3},
    {"L4", 0, rule_L4},
    {"L5", 0x1, rule_L5},
    {"L6", 0x10 | 0x100, rule_L6},
    {"L7", 0x20, rule_L7},
    {"M0", 0, rule_M0},
    {"M1", 0, rule_M1},
    {"M2", 0x80, rule_M2},
    {"M3", 0x10, rule_M3},
    {"M4", 0x8, rule_M4},
    {"M5", 0, rule_M5},
    {"M6", 0, rule_M6},
    {"N0", 0, rule_N0},
    {"N1", 0, rule_N1},
    {"O0", 0, rule_O0},
    {"P0", 0, rule_P0},
    {"P1", 0, rule_P1},
    {"P2", 0, rule_P2},
    {"P3", 0, rule_P3},
    {"P4", 0, rule_P4},
    {"P5", 0, rule_P5},
    {"P6", 0x10, rule_P6},
    {"R0", 0x100, rule_R0},
    {"R1", 0x2, rule_R1},
    {"R2", 0, rule_R2},
    {"S0", 0, rule_S0},
    {"S1", 0, rule_S1},
    {"S2", 0x10, rule_S2},
    {"S3", 0, rule_S3},
    {"S4", 0x8, rule_S4},
    {"S5", 0, rule_S5},
    {"S6", 0, rule_S6},
    {"S7", 0x20, rule_S7},
    {"T0", 0x2 | 0x20, rule_T0},
    {"T1", 0, rule_T1},
    {"T2", 0, rule_T2},
    {"T3", 0, rule_T3},
    {"T4", 0, rule_T4},
    {"T5", 0x20, rule_T5},
    {"T6", 0x1, rule_T6},
    {"T7", 0x2, rule_T7},
    {"U0", 0x1, rule_U0},
    {"W0", 0x80, rule_W0},
    {"W1", 0x1, rule_W1},
    {"X0", 0, rule_X0},
    {"Z0", 0, nullptr},
};

// Filled at start-up by find_rule(), so kRules must stand above it in this file. The order is the
// order of trial, not the sorted one, and a mistyped id would leave a null pointer here.
const RuleEntry* const kLabelRules[] = {
    find_rule("B4"), find_rule("F0"), find_rule("M4"),
    find_rule("M3"), find_rule("F2"), find_rule("S4"),
};

std::array<uint8_t, 26> disabled{};

}  // namespace

std::span<const RuleEntry> rule_index() { return kRules; }

// Matches exactly and with case, so "b4" finds nothing although the disable table accepts it.
const RuleEntry* find_rule(std::string_view id) {
    for (const auto& r : kRules)
        if (id == r.id) return &r;
    return nullptr;
}

// Null comes back for an unknown id and also for a row that was empty, such as Z0; find_rule()
// tells the two apart.
RuleFn install_rule(std::string_view id, RuleFn fn) {
    for (auto& r : kRules)
        if (id == r.id) {
            RuleFn old = r.fn;
            r.fn = fn;
            return old;
        }
    return nullptr;
}

std::span<const RuleEntry* const> label_rules() { return kLabelRules; }

// Adds to what earlier calls switched off. Other characters are skipped, so "m3,F0" sets bit 3 of
// byte 12 and bit 0 of byte 5.
void parse_disable_option(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        int c = std::toupper(static_cast<unsigned char>(text[i]));
        if (c < 'A' || c > 'Z') continue;
        // Each letter takes one digit: in "B12" only B1 is switched off. A letter without a digit
        // is dropped, and in "AB3" the B is still read next.
        if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7') {
            disabled[size_t(c - 'A')] |= uint8_t(1u << (text[i + 1] - '0'));
            ++i;
        }
    }
}

void clear_disable_table() { disabled.fill(0); }

// Anything outside A-Z or 0-7 counts as not switched off, which also keeps the index inside the 26
// bytes.
bool rule_switched_off(char letter, int digit) {
    const int c = letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter;
    if (c < 'A' || c > 'Z' || digit < 0 || digit > 7) return false;
    return disabled[size_t(c - 'A')] & (1u << digit);
}
