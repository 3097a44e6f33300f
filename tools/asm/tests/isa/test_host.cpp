/*
 * Turns source lines into bytes and relocation entries by running the encoder over them pass after
 * pass. `assemble` clears the output of the previous pass and gives each line to `run_line`, which
 * records a label and then passes the operation to an encoder function. The encoder works through
 * the host interface: it reads operands with `evaluate` and delivers results through the emit
 * functions and `error`. `symbols_` is kept between passes, so a forward reference sees the
 * address found in the pass before. A label whose address changed sets `another_`, which keeps the
 * loop going.
 */
#include "tools/asm/tests/isa/test_host.h"

#include <cctype>

#include "tools/asm/isa_tables.h"

namespace {

// Digits and '$' are left out because they start numbers in `parse_primary`. The cast matters:
// `isalpha` is undefined for negative `char` values.
bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }
bool ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$';
}
size_t skip_blanks(std::string_view t, size_t p) {
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
    return p;
}

}  // namespace

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

TestHost::TestHost(std::string_view processor_name) {
    IsaVariant v = isa_variant_from_name(processor_name);
    variant_ = v.variant;
    movable_ = v.movable_direct_page;
}

void TestHost::define(const std::string& name, int32_t value) {
    TestSymbol& s = symbols_[name];
    s.value = EncValue{value};
    s.defined = true;
}

void TestHost::define_direct_page(const std::string& name, int32_t value) {
    TestSymbol& s = symbols_[name];
    s.value = EncValue{value};
    s.value.flags = kValDirectPage;
    s.value.section = 1;
    // The pointer stays good while more symbols are added, because `std::map` does not move its
    // elements.
    s.value.symbol = &s;
    s.defined = true;
}

void TestHost::declare_external(const std::string& name, uint8_t xref_bits) {
    TestSymbol& s = symbols_[name];
    s.value = EncValue{0};
    s.value.flags = kValRelocatable;
    s.value.symbol = &s;
    s.value.external = true;
    s.value.xref_bits = xref_bits;
    // Left undefined so that a label line met later counts as a change in `run_line` and brings
    // another pass.
    s.defined = false;
}

bool TestHost::parse_primary(std::string_view t, size_t& p, EncValue& out) {
    p = skip_blanks(t, p);
    if (p >= t.size()) return false;
    char c = t[p];
    if (c == '-' || c == '+') {
        ++p;
        if (!parse_primary(t, p, out)) return false;
        if (c == '-') {
            if (!out.absolute()) error(encmsg::kBadRelocatable);
            // The subtraction is done unsigned so that negating the smallest 32-bit value wraps
            // instead of overflowing. A relocatable operand has its error recorded, and evaluation
            // goes on with a plain number.
            out = EncValue{static_cast<int32_t>(0u - static_cast<uint32_t>(out.value))};
        }
        return true;
    }
    if (c == '(') {
        ++p;
        size_t used = 0;
        if (!evaluate(t.substr(p), out, used)) return false;
        // `used` counts from the character after '(', since the nested call saw only that part of
        // the text.
        p = skip_blanks(t, p + used);
        if (p < t.size() && t[p] == ')') ++p;
        return true;
    }
    if (c == '*') {
        ++p;
        out = EncValue{location()};
        if (!abs_section) {
            out.flags = kValRelocatable;
            // Section 1 is what `current_section` returns, so '*' and labels can be subtracted
            // from each other.
            out.section = 1;
        }
        return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '$') {
        int base = 10;
        if (c == '$') {
            base = 16;
            ++p;
        } else if (c == '0' && p + 1 < t.size() && (t[p + 1] == 'x' || t[p + 1] == 'X')) {
            base = 16;
            p += 2;
        }
        uint32_t v = 0;  // wraps like the assembler's 32-bit values
        size_t start = p;
        while (p < t.size() && std::isxdigit(static_cast<unsigned char>(t[p]))) {
            int d = std::isdigit(static_cast<unsigned char>(t[p])) ? t[p] - '0'
                                                                    : std::tolower(t[p]) - 'a' + 10;
            // A hex letter ends a decimal number: "12A" gives 12 and leaves `p` at the 'A'.
            if (d >= base) break;
            v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
            ++p;
        }
        // A prefix without digits, such as "$" or "0x", is no number.
        if (p == start) return false;
        out = EncValue{static_cast<int32_t>(v)};
        return true;
    }
    if (ident_start(c)) {
        size_t end = p;
        while (end < t.size() && ident_char(t[end])) ++end;
        std::string name(t.substr(p, end - p));
        p = end;
        auto it = symbols_.find(name);
        if (it == symbols_.end()) {
            // A name not seen yet counts as external with value 0. If it is a label further down,
            // `run_line` replaces the whole value there and the next pass reads the real address.
            declare_external(name);
            it = symbols_.find(name);
        }
        out = it->second.value;
        return true;
    }
    return false;
}

// Adds and subtracts strictly from left to right. `consumed` ends after the last complete operand,
// so for "5 + " it is 1 and the caller still sees the blank and the operator.
bool TestHost::evaluate(std::string_view t, EncValue& out, size_t& consumed) {
    size_t p = 0;
    consumed = 0;
    if (!parse_primary(t, p, out)) return false;
    for (;;) {
        size_t q = skip_blanks(t, p);
        if (q >= t.size() || (t[q] != '+' && t[q] != '-')) break;
        char op = t[q++];
        EncValue rhs;
        if (!parse_primary(t, q, rhs)) break;  // e.g. "1,x+": the operator is no operator
        p = q;
        // A plain number on the right moves the value and leaves its flags, section and symbol
        // alone.
        if (rhs.absolute()) {
            uint32_t a = static_cast<uint32_t>(out.value), b = static_cast<uint32_t>(rhs.value);
            out.value = static_cast<int32_t>(op == '+' ? a + b : a - b);
        } else if (op == '+' && out.absolute()) {
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(out.value) + static_cast<uint32_t>(rhs.value));
            // For number plus label the result takes over everything from the label except the
            // value, which is the sum.
            out = rhs;
            out.value = v;
        } else if (op == '-' && !out.absolute() && out.section == rhs.section && !out.external &&
                   !rhs.external) {
            // The distance between two places in one section is a plain number: labels at 0x10 and
            // 0x04 give 12.
            out = EncValue{static_cast<int32_t>(static_cast<uint32_t>(out.value) - static_cast<uint32_t>(rhs.value))};
        } else {
            error(encmsg::kBadRelocatable);
        }
    }
    consumed = p;
    return true;
}

void TestHost::emit_byte(uint8_t byte) {
    bytes.push_back(byte);
    if (!line_bytes.empty()) line_bytes.back().push_back(byte);
    // `location` and relocation offsets are taken from this counter, so it must advance with each
    // byte.
    ++counter_;
}

void TestHost::emit_short_value(const EncValue& value, bool one_byte) {
    // The relocation comes before the bytes, so its offset names the first byte of the value. The
    // bytes follow high byte first: 0x1234 gives 12 34.
    if (!value.absolute()) emit_relocation(one_byte ? 0 : 1, 0, &value);
    if (!one_byte) emit_byte(static_cast<uint8_t>(value.value >> 8));
    emit_byte(static_cast<uint8_t>(value.value));
}

void TestHost::emit_relocation(int kind, int subcode, const EncValue* value) {
    relocations.push_back({kind, subcode, counter_, value != nullptr, value ? value->value : 0,
                           value ? value->flags : uint8_t{0}});
}

void TestHost::error(std::string_view message) {
    // The first error of a line wins; later ones are dropped.
    if (line_error_.empty()) line_error_ = std::string(message);
}

void TestHost::run_line(const std::string& line) {
    std::string_view t = line;
    size_t p = skip_blanks(t, 0);
    size_t end = p;
    while (end < t.size() && ident_char(t[end])) ++end;
    if (end < t.size() && t[end] == ':') {
        std::string name(t.substr(p, end - p));
        TestSymbol& s = symbols_[name];
        EncValue v{location()};
        if (!abs_section) {
            v.flags = kValRelocatable;
            v.section = 1;
            v.symbol = &s;
        }
        // Pass 0 needs no comparison because `assemble` goes on to pass 1 in any case.
        if (pass_ > 0 && (!s.defined || s.value.value != v.value)) another_ = true;
        s.value = v;
        s.defined = true;
        p = skip_blanks(t, end + 1);
        end = p;
        while (end < t.size() && ident_char(t[end])) ++end;
    }
    if (p == end) return;
    std::string op(t.substr(p, end - p));
    std::string_view rest = t.substr(end);
    // Starting with the whole rest means the operations that do not set `used` skip the check for
    // trailing text below.
    size_t used = rest.size();
    if (op == "setdp")
        used = encoder_setdp(*this, rest);
    else if (op == "pic")
        used = encoder_pic(*this, rest);
    else if (op == ".nobank")
        encoder_nobank(*this);
    else if (op == "ds")
        for (int n = std::stoi(std::string(rest)); n > 0; --n) emit_byte(0);
    else if (int m = isa_find_mnemonic(op))
        used = encode_instruction(*this, m, rest);
    else
        error("unknown instruction");
    // After the operands only blanks or a ';' comment may follow.
    size_t q = skip_blanks(rest, used);
    if (q < rest.size() && rest[q] != ';') error("bad comment delimiter");
}

std::vector<std::string> TestHost::assemble(const std::vector<std::string>& lines) {
    encoder_configure(variant_, movable_);
    std::vector<std::string> errors;
    for (pass_ = 0;; ++pass_) {
        encoder_begin_pass();
        another_ = false;
        counter_ = 0;
        bytes.clear();
        line_bytes.clear();
        relocations.clear();
        errors.clear();
        bool had_deferred = deferred_branch_error;
        deferred_branch_error = false;
        (void)had_deferred;
        bool any_error = false;
        for (const std::string& line : lines) {
            line_error_.clear();
            // Added before the line runs, so that `emit_byte` appends to this line's entry; a line
            // without code keeps an empty one.
            line_bytes.emplace_back();
            run_line(line);
            errors.push_back(line_error_);
            any_error |= !line_error_.empty();
        }
        passes_run = pass_ + 1;
        if (pass_ >= 30) break;
        if (pass_ == 0) continue;
        // Labels are stable, but a branch error was put off while optimising. The extra pass
        // cannot repeat this step, since `optimise` is now false, and it stays false for later
        // calls on this host.
        if (!another_ && deferred_branch_error && !any_error && optimise) {
            optimise = false;  // report the branch errors in a pass where nothing moves
            continue;
        }
        if (!another_) break;
    }
    return errors;
}

std::string TestHost::assemble_one(const std::string& line) {
    return assemble({line}).front();
}
