// The line parser: turns one text line into a line record.
#include <cctype>
#include <cstdlib>

#include "tools/optim/asmline.h"
#include "tools/optim/mnemonics.h"
#include "tools/optim/operands.h"

namespace {

// Set by an "OFST:\tset\t" line in parse_line and kept until the next one; reach.cpp puts this
// value in for OFST when it sizes operands.
long stack_offset = 0;
// parse_line only ever raises this flag and the next one; read_block clears both before it reads a
// block.
bool bit_test_branch = false;
bool frame_address = false;

bool is_ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string trim_right(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && is_blank(s[n - 1])) --n;
    return std::string(s.substr(0, n));
}

// Reads a signed decimal number without overflowing.
long read_decimal(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && is_blank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long value = 0;
    // Digits are still consumed once the value has nine of them but no longer counted, so
    // 123456789012 gives 123456789 and the result fits a 32-bit long.
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
        if (value < 100000000) value = value * 10 + (s[i] - '0');
    return negative ? -value : value;
}

// Calls of known run-time routines get the routine's own register sets.
void lookup_runtime_routine(AsmLine* line) {
    const RuntimeRoutine* r = find_runtime_routine(line->text());
    if (!r) return;
    // Replaces the sets found from the operand; the call bit and the condition codes are added
    // whatever the routine's table entry says.
    line->reads = r->reads | kCall;
    line->writes = r->changes | kCCR;
}

}  // namespace

long stack_offset_value() { return stack_offset; }
void set_stack_offset_value(long value) { stack_offset = value; }
bool& bit_test_branch_seen() { return bit_test_branch; }
bool& frame_address_seen() { return frame_address; }

std::string_view skip_blanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    return text.substr(i);
}

// Returns a new record that the caller must link into a list or delete. Text that is neither a
// label nor a known mnemonic is kept as an other line, so nothing is rejected here.
AsmLine* parse_line(std::string_view text) {
    auto* line = new AsmLine;
    std::string_view p = skip_blanks(text);
    auto other = [&](uint16_t extra = 0) {
        line->kind = kOtherLine | extra;
        // Keeps the leading blanks, unlike the label and instruction paths, so the line can be
        // written back as it stood.
        line->text() = trim_right(text);
        return line;
    };
    // Must come before the identifier scan: '.' is an identifier character, so a directive
    // followed by a colon would otherwise pass for a label.
    if (!p.empty() && (p[0] == ';' || p[0] == '/' || p[0] == '.')) return other();
    size_t ident = 0;
    while (ident < p.size() && is_ident_char(p[ident])) ++ident;
    std::string_view after = skip_blanks(p.substr(ident));
    if (!after.empty() && after[0] == ':') {
        if (p.substr(0, 10) == "OFST:\tset\t") {
            stack_offset = read_decimal(p.substr(10));
            return other();
        }
        std::string_view rest = skip_blanks(after.substr(1));
        // Something other than a comment follows the colon, as in "L1: nop". The line stays whole
        // with kNamesLabel set, and split_label_line decides later whether it can be divided.
        if (!rest.empty() && rest[0] != ';' && rest[0] != '/') return other(kNamesLabel);
        line->kind = kLabelLine;
        // Drops a comment behind the label: "L1: ; x" is stored as "L1:".
        line->text() = trim_right(p.substr(0, p.size() - rest.size()));
        return line;
    }
    int index = lookup_mnemonic(p.substr(0, ident));
    if (index < 0) return other();
    const MnemonicInfo& info = mnemonic_info(unsigned(index));
    line->kind = uint16_t(kInstrLine | index);
    if ((info.writes & kBranch) && info.reads == kPC) bit_test_branch = true;
    std::string operands(skip_blanks(p.substr(ident)));
    OperandUse use = analyse_operands(operands, info);
    line->reads = use.reads;
    line->writes = use.writes;
    // Cuts the text where the operand analysis stopped, so a trailing comment is not part of the
    // operand.
    line->text() = trim_right(std::string_view(operands).substr(0, use.stop));
    std::string_view name = info.name;
    // The stack pointer's value (an address in the frame) copied into a
    // register or stored: a lea or transfer from SP, or sts. Pulls and
    // returns read the stack, not its address.
    if ((line->reads & kSP) && !(line->writes & (kLoad | kExit)) && name.substr(0, 3) != "pul" &&
        ((line->writes & kRegs) || name == "sts"))
        frame_address = true;
    // A loose filter that also lets bit instructions through; the "c_" prefix of the operand
    // narrows it to run-time routine names.
    bool branch_like = name[0] == 'j' || name[0] == 'b' || (name.size() > 1 && name[1] == 'b');
    if (branch_like && line->text().compare(0, 2, "c_") == 0) lookup_runtime_routine(line);
    return line;
}

// Takes a line that parse_line marked kNamesLabel. If a mnemonic follows the colon, the record
// becomes the label and the instruction text is returned for parsing: "L1: nop" leaves "L1:" and
// returns " nop". Otherwise the mark is removed and the line stays an other line.
std::optional<std::string> split_label_line(AsmLine* line) {
    size_t colon = line->text().find(':');
    if (colon == std::string::npos) {
        line->kind &= uint16_t(~kNamesLabel);
        return std::nullopt;
    }
    std::string_view rest = std::string_view(line->text()).substr(colon + 1);
    std::string_view word = skip_blanks(rest);
    size_t n = 0;
    while (n < word.size() && is_ident_char(word[n])) ++n;
    if (lookup_mnemonic(word.substr(0, n)) < 0) {
        line->kind &= uint16_t(~kNamesLabel);
        return std::nullopt;
    }
    // Copied before the resize below, because rest is a view into the text being cut.
    std::string instruction(rest);
    line->text().resize(colon + 1);
    line->text() = std::string(skip_blanks(line->text()));
    line->kind = kLabelLine | kUntouchable;
    return instruction;
}
