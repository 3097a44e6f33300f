/*
 * Translates one line of HC12 assembly text into instruction bytes in a single left-to-right pass,
 * with a wrapper that also writes them to target memory. A cursor moves over the text while the
 * code peels off labels, looks up the mnemonic, parses operands into an addressing kind plus
 * ready-made bytes, and picks the opcode row for that kind. Bytes are appended strictly in
 * instruction order, because branch offsets are computed from how many have been emitted so far.
 * Errors do not unwind: the first one is recorded, parsing may run on, and the collected bytes are
 * dropped at the end. Labels are collected during the pass and become debugger symbols once the
 * whole line has assembled.
 */
#include "debugger/target/line_assembler.h"

#include <cctype>
#include <optional>
#include <string>

#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/evaluator.h"
#include "debugger/kernel/messages.h"
#include "debugger/target/target_host.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/target/opcode_table.h"

namespace {

// Register codes of the transfer postbyte and of the loop primitives.
constexpr int REG_CODE_A = 0, REG_CODE_B = 1, REG_CODE_CCR = 2, REG_CODE_D = 4, REG_CODE_X = 5, REG_CODE_Y = 6,
              REG_CODE_SP = 7, REG_CODE_PC = 8;

// Pairs a lower-case spelling with its register code; take_register() lowers the text before
// comparing, so upper-case entries here would never match.
struct RegisterName {
    const char* name;
    int code;
};
// "s" and "sp" share one code. Whole words are compared, so the order of the entries does not
// matter.
constexpr RegisterName registers[] = {{"a", REG_CODE_A},  {"b", REG_CODE_B},   {"ccr", REG_CODE_CCR},
                                      {"d", REG_CODE_D},  {"x", REG_CODE_X},   {"y", REG_CODE_Y},
                                      {"sp", REG_CODE_SP}, {"s", REG_CODE_SP}, {"pc", REG_CODE_PC}};

// Index register field of the indexed postbyte.
std::optional<int> index_field(int code)
{
    // The result is the two-bit field the callers shift into the postbyte, by 6 for short and
    // auto-step forms and by 3 for the rest. Registers without such a field (a, b, ccr, d) give
    // nullopt, which callers report as a wrong index register.
    switch (code) {
    case REG_CODE_X: return 0;
    case REG_CODE_Y: return 1;
    case REG_CODE_SP: return 2;
    case REG_CODE_PC: return 3;
    default: return std::nullopt;
    }
}

// An indexed operand: its postbyte and the bytes after it, and which of
// the table's forms it is (0 short, 1 9-bit, 2 16-bit, 3 [d,r], 4 [n,r]).
struct Indexed {
    // Postbyte first, then any offset, high byte before low. Stays empty if parsing failed before
    // a form was chosen.
    std::vector<uint8_t> bytes;
    // Accumulator offsets and auto-steps keep 0 too, since they need no byte beyond the postbyte.
    int variant = 0;
};

// Result of operand(). For an indexed operand the finished bytes are in indexed, and value is not
// used when emitting.
struct Operand {
    int kind = KIND_NONE;  // KIND_IMMEDIATE, KIND_DIRECT, KIND_EXTENDED, KIND_INDEXED
    int32_t value = 0;
    Indexed indexed;
};

// Holds the state of one assembly. An instance serves for one run(), which moves the labels and
// bytes out of it.
class Assembler {
public:
    Assembler(uint32_t address, std::string_view text) : address_(address), text_(text) {}

    // Assembles the line, then checks that nothing but blanks or a ";" comment follows an
    // instruction. Expression lines skip that check.
    AssembledInstruction run()
    {
        AssembledInstruction result;
        instruction();
        if (error_ == 0 && !expression_) {
            skip();
            if (pos_ < text_.size() && text_[pos_] != ';')
                fail(ASM_SYNTAX_ERROR);
        }
        result.error = error_;
        result.expression = expression_;
        // Labels are handed over even after an error, but bytes are not, so a half-emitted
        // instruction never reaches the caller.
        result.labels = std::move(labels_);
        if (error_ == 0)
            result.bytes = std::move(out_);
        return result;
    }

private:
    // ------------------------------------------------------------ reading

    void fail(int number)
    {
        // The first error wins. Several callers carry on after a failure, and the follow-on errors
        // must not hide the original cause.
        if (error_ == 0)
            error_ = number;
    }
    void skip()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }
    // Skips blanks as a side effect, so after a peek() pos_ stands on the returned character and
    // text_[pos_++] consumes exactly that one. At the end of the text it returns '\0', which
    // spares callers a bounds check.
    char peek()
    {
        skip();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }
    bool accept(char c)
    {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }
    // Records the error but does not stop the caller; code that must not continue has to test
    // error_ itself.
    void expect(char c)
    {
        if (!accept(c))
            fail(ASM_SYNTAX_ERROR);
    }
    // The cast matters: std::isalnum has undefined behaviour for a negative char, as non-ASCII
    // text can give.
    static bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

    // A register name standing alone (followed by neither a name character
    // nor an expression); consumed when found.
    std::optional<int> take_register()
    {
        // Takes the longest run of name characters before comparing, so "ab" is not read as
        // register a followed by b. Without a match the cursor has moved past blanks only, and the
        // word can be read again as a symbol.
        skip();
        size_t end = pos_;
        while (end < text_.size() && name_char(text_[end]))
            ++end;
        std::string word(text_.substr(pos_, end - pos_));
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const RegisterName& r : registers) {
            if (word == r.name) {
                pos_ = end;
                return r.code;
            }
        }
        return std::nullopt;
    }

    int32_t expression()
    {
        skip();
        // The view need not end in a null character, so the evaluator gets a copy. v.end points
        // into that copy, and its distance from the start says how far to advance pos_.
        std::string rest(text_.substr(pos_));
        IntegerValue v = EvaluateInteger(rest.c_str(), true);
        // An evaluation that consumed nothing counts as a syntax error, so a missing operand is
        // not taken as 0.
        if (v.error != 0 || v.end == v.start) {
            fail(ASM_SYNTAX_ERROR);
            return 0;
        }
        pos_ += static_cast<size_t>(v.end - rest.c_str());
        return v.value;
    }

    // ------------------------------------------------------------ operands

    // n,r and its automatic increments and decrements, after the ",".
    void indexed_after_comma(int32_t n, bool has_offset, Indexed& ix)
    {
        // A sign before the register means the step is applied before the access, one after it
        // means afterwards. A second sign is looked for only when the first was absent.
        char sign = 0;
        if (peek() == '+' || peek() == '-')
            sign = text_[pos_++];
        std::optional<int> reg = take_register();
        if (!reg) {
            fail(ASM_SYNTAX_ERROR);
            return;
        }
        std::optional<int> field = index_field(*reg);
        if (!field) {
            fail(ASM_INCORRECT_INDEX_REGISTER);
            return;
        }
        bool post = false;
        if (sign == 0 && (peek() == '+' || peek() == '-')) {
            sign = text_[pos_++];
            post = true;
        }
        if (sign != 0) {
            // Auto-step has no pc form: field 3 shifted by 6 with 0x20 gives 0xE0 and up, the
            // range decode_postbyte() reads as the longer forms.
            if (*field == 3) {
                fail(ASM_INCORRECT_INDEX_REGISTER);
                return;
            }
            // The step must be written out and lie in 1 to 8, so ",x+" is rejected rather than
            // taken as a step of 1.
            if (!has_offset || n < 1 || n > 8) {
                fail(ASM_VALUE_TOO_LARGE);
                return;
            }
            // Four-bit step: +1 to +8 become 0 to 7, and -1 to -8 become 15 down to 8. For example
            // "2,x+" gives 0x20 | 0x10 | 1 = 0x31, and "1,-sp" gives 0x80 | 0x20 | 15 = 0xAF.
            const int step = sign == '+' ? n - 1 : 16 - n;
            ix.bytes = {static_cast<uint8_t>(*field << 6 | 0x20 | (post ? 0x10 : 0) | step)};
            return;
        }
        // The ranges are tried from shortest to longest, so the smallest encoding is chosen. Here
        // "-1,y" becomes 0x40 | 0x1F = 0x5F.
        if (n >= -16 && n <= 15) {
            ix.bytes = {static_cast<uint8_t>(*field << 6 | (n & 0x1F))};
        } else if (n >= -256 && n <= 255) {
            // The ninth bit, the sign, sits in bit 0 of the postbyte: "-20,x" gives E1 EC, which
            // decodes as 0xEC - 256 = -20.
            ix.bytes = {static_cast<uint8_t>(0xE0 | *field << 3 | (n < 0 ? 1 : 0)), static_cast<uint8_t>(n)};
            ix.variant = 1;
        } else if (n >= -32768 && n <= 65535) {
            // Both signed and unsigned 16-bit values are accepted. "300,y" gives EA 01 2C.
            ix.bytes = {static_cast<uint8_t>(0xE2 | *field << 3), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
            ix.variant = 2;
        } else {
            fail(ASM_VALUE_TOO_LARGE);
        }
    }

    // "[d,r]" and "[n,r]", after the "[".
    void indirect(Indexed& ix)
    {
        // "d" may also begin an expression, so the register reading counts only when "d" is
        // followed by a comma; otherwise the cursor returns here and the text is read as an
        // offset.
        const size_t at = pos_;
        std::optional<int> reg = take_register();
        if (reg && *reg == REG_CODE_D && accept(',')) {
            std::optional<int> base = take_register();
            std::optional<int> field = base ? index_field(*base) : std::nullopt;
            if (!field)
                fail(base ? ASM_INCORRECT_INDEX_REGISTER : ASM_SYNTAX_ERROR);
            else
                ix.bytes = {static_cast<uint8_t>(0xE7 | *field << 3)};
            ix.variant = 3;
            expect(']');
            return;
        }
        pos_ = at;
        // A missing offset, as in "[,x]", means 0.
        const int32_t n = peek() == ',' ? 0 : expression();
        expect(',');
        std::optional<int> base = take_register();
        std::optional<int> field = base ? index_field(*base) : std::nullopt;
        if (!field) {
            fail(base ? ASM_INCORRECT_INDEX_REGISTER : ASM_SYNTAX_ERROR);
            return;
        }
        if (n < -32768 || n > 65535)
            fail(ASM_VALUE_TOO_LARGE);
        // This form has no shorter offsets, so even "[4,x]" takes two bytes: E3 00 04.
        ix.bytes = {static_cast<uint8_t>(0xE3 | *field << 3), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
        ix.variant = 4;
        expect(']');
    }

    // Parses one operand and stops before a comma that belongs to the next one. The tests run from
    // unmistakable prefixes to a plain expression, whose meaning depends on what follows it. When
    // an error is set, kind and bytes may be incomplete, so callers check error_ before using
    // them.
    Operand operand()
    {
        Operand op;
        if (accept('#')) {
            op.kind = KIND_IMMEDIATE;
            op.value = expression();
            return op;
        }
        if (accept('<')) {
            op.kind = KIND_DIRECT;
            op.value = expression();
            // The range is checked here, so value_operand() can emit a direct operand as one byte
            // without testing it again.
            if (op.value < 0 || op.value > 255)
                fail(ASM_VALUE_TOO_LARGE);
            return op;
        }
        if (accept('[')) {
            op.kind = KIND_INDEXED;
            indirect(op.indexed);
            return op;
        }
        // Accumulator offsets: "a,r", "b,r", "d,r".
        const size_t at = pos_;
        if (std::optional<int> acc = take_register(); acc && accept(',')) {
            // Gives the accumulator field of the postbyte, or -1 for a register that cannot be an
            // offset. "d,x" becomes 0xE4 | 2 = 0xE6 and "b,y" becomes 0xE4 | 8 | 1 = 0xED.
            const int code = *acc == REG_CODE_A ? 0 : *acc == REG_CODE_B ? 1 : *acc == REG_CODE_D ? 2 : -1;
            std::optional<int> base = take_register();
            std::optional<int> field = base ? index_field(*base) : std::nullopt;
            op.kind = KIND_INDEXED;
            if (code < 0 || !field)
                fail(code < 0 || base ? ASM_INCORRECT_INDEX_REGISTER : ASM_SYNTAX_ERROR);
            else
                op.indexed.bytes = {static_cast<uint8_t>(0xE4 | *field << 3 | code)};
            return op;
        }
        // Either no register stood here or no comma followed it, so the same text is read again as
        // an expression.
        pos_ = at;
        if (peek() == ',') {
            ++pos_;
            op.kind = KIND_INDEXED;
            indexed_after_comma(0, false, op.indexed);
            return op;
        }
        op.value = expression();
        if (error_ != 0)
            return op;
        // "n,r" (an index register after the comma, perhaps with "+" or "-"),
        // but not the "," of a mask, a page or a target that follows.
        const size_t comma = pos_;
        // Looks past the comma to decide whose it is. An index register makes this "n,r"; a, b or
        // d with another comma starts the next operand, as in "movb 5,a,x"; another register is an
        // error; anything else leaves the comma for the caller.
        if (accept(',')) {
            if (peek() == '+' || peek() == '-')
                ++pos_;
            std::optional<int> reg = take_register();
            const bool comma_follows = reg && peek() == ',';
            pos_ = comma + 1;
            if (reg && index_field(*reg)) {
                op.kind = KIND_INDEXED;
                indexed_after_comma(op.value, true, op.indexed);
                return op;
            }
            // An accumulator and a "," begin the next operand ("a,x").
            const bool next_operand = reg && (*reg == REG_CODE_A || *reg == REG_CODE_B || *reg == REG_CODE_D) &&
                                      comma_follows;
            if (reg && !next_operand) {
                fail(ASM_INCORRECT_INDEX_REGISTER);
                return op;
            }
            pos_ = comma;
        }
        // A plain value stays extended even if it would fit in a byte; the direct form has to be
        // requested with "<".
        op.kind = KIND_EXTENDED;
        return op;
    }

    // ------------------------------------------------------------ output

    void emit(uint8_t b) { out_.push_back(b); }
    // Writes the low 16 bits, high byte first; larger values are cut, so range checks belong
    // before the call.
    void emit16(int32_t v)
    {
        emit(static_cast<uint8_t>(v >> 8));
        emit(static_cast<uint8_t>(v));
    }
    void emit_opcode(const OpcodeEntry& e)
    {
        if (is_page2_entry(e))
            emit(0x18);
        emit(e.opcode);
    }
    // The CPU address of the byte after the instruction, once `more` bytes follow.
    uint32_t end_after(size_t more) const { return (address_ + static_cast<uint32_t>(out_.size() + more)) & 0xFFFF; }
    // Subtracts modulo 64K and reads the result as signed, so branches wrap around the address
    // space. With address 0x1000, one byte emitted and one to follow, the end is 0x1002 and target
    // 0x1010 gives 14; from an end of 0xFFFE, target 0x0002 gives +4.
    int32_t relative(int32_t target, size_t more) const
    {
        return static_cast<int16_t>(static_cast<uint16_t>((static_cast<uint32_t>(target) & 0xFFFF) - end_after(more)));
    }

    const OpcodeEntry* entry(int mnemonic, int kind)
    {
        int count = 0;
        return FindOpcodeEntryByMnemonic(mnemonic, kind, count);
    }

    // The forms of an indexed entry: short only, up to 16-bit offsets, or all.
    static int indexed_variants(const OpcodeEntry& e)
    {
        // Counts the alternatives separated by "/" in the cycle string. One alternative admits
        // variant 0 alone, three admit offsets up to 16 bits, and five admit the indirect forms
        // too. A null string counts as one.
        int n = 1;
        for (const char* c = e.cycles_hc12; c != nullptr && *c != '\0'; ++c)
            n += *c == '/';
        return n;
    }

    // Emits the operand bytes that follow the opcode, so emit_opcode() must already have run.
    void value_operand(const OpcodeEntry& e, const Operand& op)
    {
        switch (op.kind) {
        case KIND_IMMEDIATE: {
            // Entries with reg() 4 to 7 take a two-byte immediate. The limits accept signed and
            // unsigned spellings alike: for a byte, -1 and 255 both give FF.
            const bool wide = e.reg() >= 4 && e.reg() <= 7;
            if (wide ? (op.value < -32768 || op.value > 65535) : (op.value < -128 || op.value > 255)) {
                fail(ASM_VALUE_TOO_LARGE);
                return;
            }
            if (wide)
                emit16(op.value);
            else
                emit(static_cast<uint8_t>(op.value));
            break;
        }
        case KIND_DIRECT: emit(static_cast<uint8_t>(op.value)); break;
        case KIND_EXTENDED:
            // Paged addresses of up to 24 bits are accepted, but just the low 16 bits are emitted:
            // 0x308000 gives 80 00.
            if (op.value < -32768 || op.value > 0xFFFFFF) {
                fail(ASM_VALUE_TOO_LARGE);
                return;
            }
            emit16(op.value);
            break;
        case KIND_INDEXED:
            // Variants are numbered from 0, so one equal to the count is already outside what this
            // instruction supports.
            if (op.indexed.variant >= indexed_variants(e)) {
                fail(ASM_UNCOMPATIBLE_ADDRESSING_MODE);
                return;
            }
            for (uint8_t b : op.indexed.bytes)
                emit(b);
            break;
        default: break;
        }
    }

    // A byte value after ",": a mask or a page (an optional "#").
    uint8_t byte_after_comma()
    {
        expect(',');
        accept('#');
        const int32_t v = expression();
        if (v < -128 || v > 255)
            fail(ASM_VALUE_TOO_LARGE);
        return static_cast<uint8_t>(v);
    }

    // Must come last in the instruction: the offset is relative to the byte after itself, and
    // relative() counts the bytes already emitted.
    void branch_offset(const OpcodeEntry& e, int32_t target)
    {
        // A 16-bit offset reaches the whole 64K space by wrapping, so it needs no range check,
        // unlike the one-byte offset below.
        if (is_page2_entry(e)) {
            emit16(relative(target, 2));
            return;
        }
        const int32_t offset = relative(target, 1);
        if (offset < -128 || offset > 127)
            fail(ASM_OFFSET_TOO_LARGE);
        emit(static_cast<uint8_t>(offset));
    }

    // ------------------------------------------------------------ instructions

    void instruction()
    {
        skip();
        for (;;) {
            char c = peek();
            // Text that does not begin with a letter or "_" is evaluated as an expression and its
            // value discarded. A line beginning with a name is a label or a mnemonic, so a symbol
            // cannot start an expression here.
            if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_')) {
                expression_ = true;
                expression();
                return;
            }
            size_t end = pos_;
            while (end < text_.size() && name_char(text_[end]))
                ++end;
            std::string name(text_.substr(pos_, end - pos_));
            pos_ = end;
            if (accept(':')) {
                // Stored with its case as typed, before the lower-casing that applies to
                // mnemonics. The loop then goes on, so several labels may precede one instruction.
                labels_.push_back(name);
                continue;
            }
            for (char& ch : name)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            const int mnemonic = LookupMnemonic(name);
            const OpcodeEntry* first = mnemonic != 0 ? entry(mnemonic, 0) : nullptr;
            if (first == nullptr) {
                fail(ASM_ILLEGAL_INSTRUCTION);
                return;
            }
            encode(mnemonic, name, *first);
            return;
        }
    }

    // Chooses the operand syntax from the mnemonic's first table row. Moves come first because
    // their rows are found from two operands together; register, inherent and branch instructions
    // follow, and the rest parse an operand and look up the row for its kind.
    void encode(int mnemonic, const std::string& name, const OpcodeEntry& first)
    {
        if (name == "movb" || name == "movw") {
            move(mnemonic, name == "movw");
            return;
        }
        if (first.kind() == KIND_REGISTER) {
            // Opcode 0x04 is shared by the loop primitives, which differ only in their postbyte;
            // the other register instructions take a register pair.
            if (first.opcode == 0x04)
                loop(name, first);
            else
                transfer(name, first);
            return;
        }
        if (first.kind() == KIND_NONE && !first.relative()) {
            skip();
            if (pos_ < text_.size() && text_[pos_] != ';') {
                fail(ASM_INCORRECT_ADDRESSING_MODE);
                return;
            }
            emit_opcode(first);
            return;
        }
        if (first.relative() && first.kind() == KIND_NONE) {
            // The target is parsed before the opcode is emitted, but its offset is computed
            // afterwards, since it depends on the bytes already out.
            const int32_t target = expression();
            emit_opcode(first);
            branch_offset(first, target);
            return;
        }
        Operand op = operand();
        if (error_ != 0)
            return;
        const OpcodeEntry* e = entry(mnemonic, op.kind);
        if (e == nullptr) {
            fail(ASM_INCORRECT_ADDRESSING_MODE);
            return;
        }
        emit_opcode(*e);
        const bool indirect = op.kind == KIND_INDEXED && op.indexed.variant >= 3;
        // Entries with reg() 0xF carry a mask byte and do not accept "[d,r]" or "[n,r]".
        if (e->reg() == 0xF && indirect) {
            fail(ASM_UNCOMPATIBLE_ADDRESSING_MODE);
            return;
        }
        value_operand(*e, op);
        // An indirect call takes no page operand, so the comma and page are required for the other
        // forms only.
        if (name == "call" && !indirect)
            emit(byte_after_comma());
        if (e->reg() == 0xF)
            emit(byte_after_comma());
        // The order is operand, mask, then offset. The mask must already be in out_, or the offset
        // would be one too large.
        if (e->reg() == 0xF && e->relative()) {
            expect(',');
            branch_offset(*e, expression());
        }
    }

    void transfer(const std::string& name, const OpcodeEntry& first)
    {
        std::optional<int> source = take_register();
        expect(',');
        std::optional<int> destination = take_register();
        if (error_ != 0)
            return;
        // The pc code, 8, is not a valid transfer register. Two registers that do not fit together
        // get a different message from a missing one.
        if (!source || !destination || *source == REG_CODE_PC || *destination == REG_CODE_PC) {
            fail(source && destination ? ASM_INCOMPATIBLE_REGISTERS : ASM_SYNTAX_ERROR);
            return;
        }
        // Sign extension goes from a, b or ccr (codes 0 to 2) to d, x, y or sp (codes 4 to 7).
        if (name == "sex" && !(*source <= REG_CODE_CCR && *destination >= REG_CODE_D)) {
            fail(ASM_INCOMPATIBLE_REGISTERS);
            return;
        }
        emit_opcode(first);
        // Source in the high nibble, destination in the low one, bit 7 set for an exchange: "tfr
        // a,b" gives 01 and "exg x,y" gives 0x80 | 0x50 | 6 = D6.
        emit(static_cast<uint8_t>((name == "exg" ? 0x80 : 0) | *source << 4 | *destination));
    }

    void loop(const std::string& name, const OpcodeEntry& first)
    {
        std::optional<int> reg = take_register();
        if (!reg) {
            fail(ASM_SYNTAX_ERROR);
            return;
        }
        if (*reg == REG_CODE_CCR || *reg == REG_CODE_PC) {
            fail(ASM_INCORRECT_INDEX_REGISTER);
            return;
        }
        expect(',');
        const int32_t target = expression();
        if (error_ != 0)
            return;
        // The name supplies the operation: its first letter selects 0 for "d", 1 for "t" and
        // otherwise 2, and the letters from the third on tell "ne" from "eq".
        const int operation = name[0] == 'd' ? 0 : name[0] == 't' ? 1 : 2;
        const bool ne = name.substr(2) == "ne";
        emit_opcode(first);
        // The opcode is already out, and the postbyte and offset byte are the 2 still to come.
        const int32_t offset = relative(target, 2);
        if (offset < -256 || offset > 255) {
            fail(ASM_OFFSET_TOO_LARGE);
            return;
        }
        // The offset has nine bits, its sign in bit 4 of the postbyte. "dbne x" with an offset of
        // -10 gives 0x20 | 0x10 | 5 = 35, then F6.
        emit(static_cast<uint8_t>(operation << 6 | (ne ? 0x20 : 0) | (offset < 0 ? 0x10 : 0) | *reg));
        emit(static_cast<uint8_t>(offset));
    }

    // Both operands are parsed before anything is emitted, because the opcode depends on the pair
    // and the byte order may differ from the order in the text.
    void move(int mnemonic, bool word)
    {
        Operand source = operand();
        expect(',');
        Operand destination = operand();
        if (error_ != 0)
            return;
        if (source.kind == KIND_DIRECT)
            source.kind = KIND_EXTENDED;  // moves have no direct form
        if (destination.kind == KIND_DIRECT)
            destination.kind = KIND_EXTENDED;
        for (const Operand* op : {&source, &destination}) {
            // Moves accept just the indexed forms held in the postbyte alone: 5-bit offsets,
            // auto-steps and accumulator offsets.
            if (op->kind == KIND_INDEXED && op->indexed.variant != 0) {
                fail(ASM_UNCOMPATIBLE_ADDRESSING_MODE);
                return;
            }
        }
        if (destination.kind == KIND_IMMEDIATE) {
            fail(ASM_INCORRECT_ADDRESSING_MODE);
            return;
        }
        // Joins the destination (0x50 indexed, 0x40 extended) with the source kind to form the
        // table's mode value. The table is scanned directly because entry() looks up a single
        // kind.
        const int mode = (destination.kind == KIND_INDEXED ? 0x50 : 0x40) | source.kind;
        const OpcodeEntry* e = nullptr;
        for (const OpcodeEntry& row : opcode_table())
            if (row.mnemonic == mnemonic && row.mode == mode)
                e = &row;
        if (e == nullptr) {
            fail(ASM_INCORRECT_ADDRESSING_MODE);
            return;
        }
        if (source.kind == KIND_IMMEDIATE && (word ? (source.value < -32768 || source.value > 65535)
                                                  : (source.value < -128 || source.value > 255))) {
            fail(ASM_VALUE_TOO_LARGE);
            return;
        }
        emit_opcode(*e);
        // An immediate takes one byte for movb and two for movw; extended addresses take two for
        // both.
        auto put = [&](const Operand& op) {
            if (op.kind == KIND_INDEXED) {
                for (uint8_t b : op.indexed.bytes)
                    emit(b);
            } else if (op.kind == KIND_IMMEDIATE && !word) {
                emit(static_cast<uint8_t>(op.value));
            } else {
                emit16(op.value);
            }
        };
        // An indexed destination's postbyte comes first for an immediate or
        // extended source.
        if (destination.kind == KIND_INDEXED && source.kind != KIND_INDEXED) {
            put(destination);
            put(source);
        } else {
            put(source);
            put(destination);
        }
    }

    // May include a page, but end_after() keeps the low 16 bits for branch arithmetic.
    uint32_t address_;
    // A view that is not owned; the caller's text must stay alive until run() returns.
    std::string_view text_;
    size_t pos_ = 0;
    int error_ = 0;
    bool expression_ = false;
    // Its size is also the current position within the instruction, so emitting out of order would
    // shift branch offsets.
    std::vector<uint8_t> out_;
    std::vector<std::string> labels_;
};

}  // namespace

AssembledInstruction AssembleText(uint32_t address, std::string_view text)
{
    return Assembler(address, text).run();
}

// Assembles completely before changing anything, so a failed line defines no symbol and writes no
// byte.
int AssembleInstruction(uint32_t address, std::string_view text)
{
    AssembledInstruction a = AssembleText(address, text);
    if (a.error != 0) {
        ReportTargetError({GetMessageText(a.error)});
        return 0;
    }
    // Operands were evaluated before this point, so a label used on its own line takes whatever
    // value it had earlier. Labels before an expression are defined as well.
    for (const std::string& label : a.labels)
        DefineSymbol(label, address);
    for (size_t i = 0; i < a.bytes.size(); ++i)
        WriteTargetByte(address + static_cast<uint32_t>(i), a.bytes[i]);
    return static_cast<int>(a.bytes.size());
}
