// Instruction sizes and branch reach. An instruction is sized by the
// assembler's own encoder, on every processor variant, with every symbol
// taken as a relocatable address (the widest form: extended addresses,
// 16-bit offsets and immediates); only the stack offset symbol has a value.
#include "tools/optim/reach.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>

#include "tools/asm/encoder.h"
#include "tools/asm/isa_tables.h"
#include "tools/optim/flow.h"
#include "tools/optim/mnemonics.h"

namespace {

// The longest form of a branch the assembler sizes itself: lb<cc>, lbra,
// or a jsr for bsr.
constexpr int kLongBranchBytes = 4;

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }
bool ident_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$';
}

// An expression of the assembly text: numbers (decimal, $hex, 0x hex,
// %binary), names, parentheses, unary and binary operators. A name other
// than the stack offset symbol makes the value relocatable; an expression
// that cannot be computed is relocatable as well.
class ExpressionScanner {
public:
    explicit ExpressionScanner(std::string_view text) : text_(text) {}

    bool parse(EncValue& out, size_t& consumed) {
        long value = 0;
        if (!expression(value, 0)) return false;
        consumed = pos_;
        out = EncValue{};
        if (byte_function_ && !plain_symbol_ && !failed_) {
            // A byte the linker fills in: it fits every 8-bit field.
            out.flags = kValRelocatable | kValPage;
            out.section = 1;
        } else if (symbolic_ || failed_) {
            out.flags = kValRelocatable;
            out.section = 1;
        } else {
            out.value = static_cast<int32_t>(value);
        }
        return true;
    }

private:
    static int precedence(std::string_view op) {
        if (op == "|" || op == "^") return 1;
        if (op == "&") return 2;
        if (op == "<<" || op == ">>") return 3;
        if (op == "+" || op == "-") return 4;
        if (op == "*" || op == "/" || op == "%") return 5;
        return 0;
    }

    std::string_view peek_operator() const {
        if (pos_ >= text_.size()) return {};
        const char c = text_[pos_];
        if ((c == '<' || c == '>') && pos_ + 1 < text_.size() && text_[pos_ + 1] == c) return text_.substr(pos_, 2);
        if (c == '+' || c == '-' || c == '*' || c == '/' || c == '%' || c == '&' || c == '|' || c == '^')
            return text_.substr(pos_, 1);
        return {};
    }

    bool expression(long& value, int min_precedence) {
        if (!unary(value)) return false;
        for (;;) {
            const std::string_view op = peek_operator();
            const int p = precedence(op);
            if (op.empty() || p <= min_precedence) return true;
            const size_t at = pos_;
            pos_ += op.size();
            long right = 0;
            if (!expression(right, p)) {
                pos_ = at;  // the operator belongs to what follows ("2,x+" is no sum)
                return true;
            }
            apply(op, value, right);
        }
    }

    void apply(std::string_view op, long& left, long right) {
        if (op == "+") left += right;
        else if (op == "-") left -= right;
        else if (op == "*") left *= right;
        else if (op == "&") left &= right;
        else if (op == "|") left |= right;
        else if (op == "^") left ^= right;
        else if (op == "<<" || op == ">>") {
            if (right < 0 || right > 31) failed_ = true;
            else left = op == "<<" ? left << right : left >> right;
        } else if (right == 0) {
            failed_ = true;
        } else {
            left = op == "/" ? left / right : left % right;
        }
        left = static_cast<int32_t>(static_cast<uint32_t>(left));
    }

    bool unary(long& value) {
        if (pos_ >= text_.size()) return false;
        const char c = text_[pos_];
        if (c == '-' || c == '+' || c == '~') {
            ++pos_;
            if (!unary(value)) return false;
            if (c == '-') value = -value;
            else if (c == '~') value = ~value;
            return true;
        }
        if (c == '(') {
            ++pos_;
            if (!expression(value, 0) || pos_ >= text_.size() || text_[pos_] != ')') return false;
            ++pos_;
            return true;
        }
        return primary(value);
    }

    bool digits(int radix, long& value) {
        const size_t start = pos_;
        value = 0;
        while (pos_ < text_.size()) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
            if (d >= radix) break;
            value = (value * radix + d) & 0xFFFFFFFFL;
            ++pos_;
        }
        return pos_ > start;
    }

    bool primary(long& value) {
        const char c = text_[pos_];
        if (c == '$') {
            ++pos_;
            return digits(16, value);
        }
        if (c == '%') {
            ++pos_;
            return digits(2, value);
        }
        if (c == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
            pos_ += 2;
            return digits(16, value);
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits(10, value);
            // A radix letter or other name characters after the digits:
            // a number this scanner does not read.
            if (pos_ < text_.size() && ident_char(text_[pos_])) {
                while (pos_ < text_.size() && ident_char(text_[pos_])) ++pos_;
                failed_ = true;
            }
            return true;
        }
        if (!ident_start(c)) return false;
        const size_t start = pos_;
        while (pos_ < text_.size() && ident_char(text_[pos_])) ++pos_;
        const std::string_view name = text_.substr(start, pos_ - start);
        if (pos_ < text_.size() && text_[pos_] == '(') {
            // A function of the assembler: page, high, low and phigh give a
            // byte, plow an address.
            std::string fn(name);
            for (char& ch : fn) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            ++pos_;
            long inner = 0;
            ++depth_;
            const bool ok = expression(inner, 0);
            --depth_;
            if (!ok || pos_ >= text_.size() || text_[pos_] != ')') return false;
            ++pos_;
            if (fn == "page" || fn == "high" || fn == "low" || fn == "phigh") byte_function_ = true;
            else if (fn != "plow") failed_ = true;
            symbolic_ = true;
            value = 0;
            return true;
        }
        if (name == "OFST") {
            value = stack_offset_value();
        } else {
            symbolic_ = true;
            if (depth_ == 0) plain_symbol_ = true;
            value = 0;
        }
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int depth_ = 0;               // inside a function's parentheses
    bool symbolic_ = false;       // the value depends on a symbol
    bool plain_symbol_ = false;   // a symbol outside every function
    bool byte_function_ = false;  // page, high, low or phigh of a symbol
    bool failed_ = false;
};

// Counts the bytes the encoder emits; any diagnostic makes the size unknown.
class SizingHost : public EncoderHost {
public:
    bool evaluate(std::string_view text, EncValue& out, size_t& consumed) override {
        consumed = 0;
        return ExpressionScanner(text).parse(out, consumed);
    }
    // Far from every symbol (all of them stand at 0): a pc-relative operand
    // takes its widest offset.
    int32_t location() override { return 0x4000; }
    int current_section() override { return 1; }
    bool section_is_abs() override { return false; }
    int pass() override { return 1; }
    void emit_byte(uint8_t) override { ++bytes; }
    void emit_short_value(const EncValue&, bool one_byte) override { bytes += one_byte ? 1 : 2; }
    void emit_relocation(int, int, const EncValue*) override {}
    bool optimising() override { return false; }
    void request_another_pass() override {}
    bool another_pass_requested() override { return false; }
    void set_deferred_branch_error() override { failed = true; }
    void error(std::string_view) override { failed = true; }

    int bytes = 0;
    bool failed = false;
};

// The processor variants of the assembler and whether their direct page moves.
constexpr IsaVariant kVariants[] = {{0, false}, {1, false}, {2, true}, {3, true}};

bool is_hint(std::string_view name) {
    return name == "noa" || name == "nod" || name == "nof" || name == "nox" || name == "nxa" || name == "nxd";
}

int encode_bound(int mnemonic, std::string_view operand) {
    int most = -1;
    for (const IsaVariant& v : kVariants) {
        encoder_configure(v.variant, v.movable_direct_page);
        SizingHost host;
        const size_t used = encode_instruction(host, mnemonic, operand);
        // What the statement holds after the operand must be a comment.
        std::string_view rest = operand.substr(std::min(used, operand.size()));
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (host.failed || (!rest.empty() && rest.front() != ';')) continue;
        most = std::max(most, host.bytes);
    }
    return most;
}

// Sizes by mnemonic and operand; the stack offset value is part of the key.
std::unordered_map<std::string, int>& size_memo() {
    static std::unordered_map<std::string, int> memo;
    return memo;
}

// Bytes of a data directive's operand list: `unit` bytes per item, the
// characters of a quoted string each one byte.
int data_bytes(std::string_view list, int unit) {
    int count = 0;
    size_t i = 0;
    while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
    if (i == list.size()) return -1;
    for (;;) {
        if (i < list.size() && (list[i] == '"' || list[i] == '\'')) {
            if (unit != 1) return -1;
            const char quote = list[i++];
            for (;;) {
                if (i >= list.size()) return -1;
                if (list[i] == quote) {
                    if (i + 1 < list.size() && list[i + 1] == quote) {
                        ++count;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++count;
                ++i;
            }
        } else {
            while (i < list.size() && list[i] != ',' && list[i] != ';' && list[i] != '"' && list[i] != '\'') ++i;
            count += unit;
        }
        while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
        if (i >= list.size() || list[i] == ';') return count;
        if (list[i] != ',') return -1;
        ++i;
    }
}

// Bytes of the text of an other line: a label prefix, then an instruction,
// a data directive, or a directive that makes no code.
int text_size_bound(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && ident_start(text[0])) {
        while (i < text.size() && ident_char(text[i])) ++i;
        if (i < text.size() && text[i] == ':') ++i;
        else i = 0;  // a statement at the start of the line
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i == text.size() || text[i] == ';' || (i == 0 && text[0] == '*')) return 0;
    size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    std::string word(text.substr(i, end - i));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view rest = text.substr(end);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    // Debug and information directives make no code; neither does set.
    if (word[0] == '.' || word == "set" || word == "xdef" || word == "xref") return 0;
    if (word == "dc.b" || word == "fcb") return data_bytes(rest, 1);
    if (word == "dc.w" || word == "dc" || word == "fdb") return data_bytes(rest, 2);
    if (word == "dc.l") return data_bytes(rest, 4);
    if (word == "ds.b" || word == "ds.w" || word == "ds.l") {
        long n = 0;
        size_t k = 0;
        while (k < rest.size() && k < 6 && rest[k] >= '0' && rest[k] <= '9') n = n * 10 + (rest[k++] - '0');
        if (k == 0 || (k < rest.size() && rest[k] != ' ' && rest[k] != '\t' && rest[k] != ';')) return -1;
        return static_cast<int>(n * (word == "ds.l" ? 4 : word == "ds.b" ? 1 : 2));
    }
    if (word == "even") return 1;
    return instruction_size_bound(word, rest);
}

constexpr std::string_view kLoopBranches[] = {"dbeq", "dbne", "ibeq", "ibne", "tbeq", "tbne"};
// The loop branch of the opposite condition, by index in kLoopBranches.
constexpr int kLoopOpposite[] = {1, 0, 3, 2, 5, 4};

int loop_branch_index(std::string_view name) {
    for (size_t i = 0; i < std::size(kLoopBranches); ++i)
        if (kLoopBranches[i] == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

int instruction_size_bound(std::string_view mnemonic, std::string_view operand) {
    if (mnemonic.substr(0, 2) == "jb") return kLongBranchBytes;
    if (is_hint(mnemonic)) return 0;
    const int number = isa_find_mnemonic(mnemonic);
    if (number == 0) return -1;
    const std::span<const OpcodeEntry> rows = isa_rows(number);
    if (rows.empty()) return -1;
    if (rows.front().form == kFormBranch) return kLongBranchBytes;
    if (rows.front().form == kFormLoop) return 3;
    if (mnemonic == "brset" || mnemonic == "brclr") {
        // The bit set or clear on the same operand and mask, and the offset byte.
        const size_t last = operand.rfind(',');
        if (last == std::string_view::npos) return -1;
        const int n = instruction_size_bound(mnemonic == "brset" ? "bset" : "bclr", operand.substr(0, last));
        return n < 0 ? -1 : n + 1;
    }
    std::string key(mnemonic);
    key += '\t';
    key += operand;
    key += '\t';
    key += std::to_string(stack_offset_value());
    auto& memo = size_memo();
    if (auto it = memo.find(key); it != memo.end()) return it->second;
    const int size = encode_bound(number, operand);
    if (memo.size() > 100000) memo.clear();
    memo.emplace(std::move(key), size);
    return size;
}

int line_size_bound(const AsmLine* line) {
    if (line->is_label()) return 0;
    if (line->is_instruction()) return instruction_size_bound(mnemonic_name(line), line->text());
    return text_size_bound(line->text());
}

bool branch_reaches(const AsmLine* after, int size, const AsmLine* label, BranchRange range) {
    if (!after || !label || size < 0) return false;
    long bytes = 0;
    if (label->position > after->position) {
        for (const AsmLine* l = after->next; l != label; l = l->next) {
            if (!l) return false;
            const int n = line_size_bound(l);
            if (n < 0) return false;
            bytes += n;
            if (bytes > range.high) return false;
        }
        return true;
    }
    bytes = size;
    for (const AsmLine* l = after;; l = l->prev) {
        if (!l) return false;
        const int n = line_size_bound(l);
        if (n < 0) return false;
        bytes += n;
        if (-bytes < range.low) return false;
        if (l == label) return true;
    }
}

BranchRange fixed_branch_range(const AsmLine* line) {
    if (!line->is_instruction()) return {0, 0};
    const std::string_view name = mnemonic_name(line);
    if (loop_branch_index(name) >= 0) return kLoopReach;
    if (name == "brset" || name == "brclr") return kShortReach;
    return {0, 0};
}

namespace {

// Inserts after `after` the branch `text` (naming `label`), referenced by it.
AsmLine* insert_branch(AsmLine* after, const std::string& text, AsmLine* label, const AsmLine* source) {
    AsmLine* branch = insert_text_after(after, text + std::string(label_name(label)), source);
    attach_reference(label, branch);
    branch->kind |= kNamesLabel;
    return branch;
}

// Whether the mask of a bit branch's operand (up to its target) is one bit.
bool single_bit_mask(std::string_view operand) {
    const size_t comma = operand.rfind(',');
    if (comma == std::string_view::npos) return false;
    const std::optional<long> m = immediate_value(operand.substr(comma + 1));
    return m && *m > 0 && *m < 256 && (*m & (*m - 1)) == 0;
}

}  // namespace

int lengthen_far_branches() {
    int count = 0;
    const bool keep = run_state().keep_comments;
    run_state().keep_comments = false;
    run_state().rule_id = {};
    // A jump put in may take another branch out of reach: again until none is.
    for (bool changed = true; changed;) {
        changed = false;
        for (AsmLine* line = block_list().head; line; line = line->next) {
            const BranchRange range = fixed_branch_range(line);
            if (range.high == 0 || !line->target || line->untouchable()) continue;
            if (branch_reaches(line, 0, line->target, range)) continue;
            const std::string_view name = mnemonic_name(line);
            const std::string_view op = line->text();
            const size_t last = op.rfind(',');
            if (last == std::string_view::npos) continue;
            std::string opposite;
            if (const int i = loop_branch_index(name); i >= 0) opposite = kLoopBranches[kLoopOpposite[i]];
            else if (single_bit_mask(op.substr(0, last))) opposite = name == "brset" ? "brclr" : "brset";
            const std::string test = std::string(op.substr(0, last + 1));
            if (opposite.empty()) {
                // Of a mask of several bits, "not all set" is not "all clear":
                // the bit branch keeps its test and reaches a jump to its
                // target, which a jump past it leaves on the way through.
                AsmLine* far = insert_branch(line, "jbr ", line->target, line);
                AsmLine* over = new_label(far->next, 1);
                AsmLine* near = new_label(far, 1);
                insert_branch(line, "jbr ", over, line);
                insert_branch(line, std::string(name) + " " + test, near, line);
                delete_line(line);
                line = over;
            } else {
                AsmLine* jump = insert_branch(line, "jbr ", line->target, line);
                AsmLine* over = new_label(jump->next, 1);
                insert_branch(line, opposite + " " + test, over, line);
                delete_line(line);
                line = over;
            }
            ++count;
            changed = true;
        }
    }
    run_state().keep_comments = keep;
    return count;
}
