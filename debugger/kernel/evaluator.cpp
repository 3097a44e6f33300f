/*
 * Routes integer expressions through a replaceable function pointer and supplies a small recursive
 * parser as one possible target. In the parser, binary climbs the operator precedences, unary
 * reads a prefix operator, parenthesis, number or register, and apply computes one operation. They
 * share the read position and the error, and the first error stops the climbing. Registers go
 * through the register cache, and the `reading` flag decides whether an assignment writes.
 */
#include "debugger/kernel/evaluator.h"

#include "debugger/kernel/expression.h"

#include <cstring>
#include <string>

#include "debugger/kernel/format.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/registers.h"

namespace {

// Not null at any time, because SetIntegerEvaluator replaces a null pointer with the full
// evaluator. EvaluateInteger therefore calls it without a test.
IntegerEvaluator current = EvaluateIntegerExpression;

// Bounds the recursion of unary, so a long run of "(" or prefix operators ends in error 13 instead
// of using up the stack.
constexpr int MAX_DEPTH = 100;

// Binary operators by precedence (higher binds tighter).
struct Operator {
    const char* text;
    int precedence;
};
// Order matters, since peek_operator takes the first entry that matches the text. The
// two-character operators must stay ahead of their one-character beginnings, or "<=" would be read
// as "<" followed by a stray "=".
constexpr Operator operators[] = {
    {"<<", 12}, {">>", 12}, {"<=", 11}, {">=", 11}, {"==", 10}, {"!=", 10}, {"&&", 6}, {"||", 5},
    {"*", 14},  {"/", 14},  {"%", 14},  {"+", 13},  {"-", 13},  {"<", 11},  {">", 11},  {"&", 9},
    {"^", 8},   {"|", 7},   {"=", 1},
};

// Only a bare `$name` carries a register code. Parentheses, prefix operators and apply pass on the
// value alone, so "($a) = 1" fails with error 61.
struct Operand {
    int32_t value = 0;
    int reg = 0;  // register code when the operand is a register (an lvalue)
};

class Parser {
public:
    Parser(const char* text, bool reading) : at_(text), reading_(reading) {}

    // Text after the expression is no error. The caller finds it at `end` and decides what to do
    // with it; on failure the value is 0.
    IntegerValue run()
    {
        IntegerValue result;
        result.start = SkipWhiteSpace(at_);
        Operand v = binary(1);
        result.error = error_;
        result.value = error_ == 0 ? v.value : 0;
        result.end = at_;
        return result;
    }

private:
    // Keeps the first error, so that failures following from it do not hide the cause.
    void fail(int error)
    {
        if (error_ == 0)
            error_ = error;
    }

    const Operator* peek_operator()
    {
        const char* p = SkipWhiteSpace(at_);
        for (const Operator& op : operators)
            if (std::strncmp(p, op.text, std::strlen(op.text)) == 0)
                return &op;
        return nullptr;
    }

    // For "2+3*4" the right side of "+" is read with minimum 14, which still admits "*", giving
    // 2+12. For "10-4-3" the second "-" has 13, below 14, so 10-4 is done first and the result is
    // 3.
    Operand binary(int min_precedence)
    {
        Operand left = unary();
        while (error_ == 0) {
            const Operator* op = peek_operator();
            if (op == nullptr || op->precedence < min_precedence)
                break;
            at_ = SkipWhiteSpace(at_) + std::strlen(op->text);
            // Left association: the right operand binds only tighter operators.
            Operand right = binary(op->precedence + 1);
            if (error_ != 0)
                break;
            left = apply(*op, left, right);
        }
        return left;
    }

    Operand apply(const Operator& op, Operand l, Operand r)
    {
        const int64_t a = l.value, b = r.value;
        const uint32_t ua = static_cast<uint32_t>(l.value);
        // Only the low five bits of the count are used, so 1<<33 shifts by 1 and gives 2.
        const int shift = r.value & 31;
        Operand out;
        const std::string name = op.text;
        if (name == "=") {
            if (l.reg == 0) {
                fail(61);
                return out;
            }
            if (reading_)
                SetRegisterChecked(l.reg, static_cast<uint32_t>(r.value));
            // The result is read back from the cache, not taken from the right operand.
            out.value = static_cast<int32_t>(GetCachedRegister(l.reg));
            return out;
        }
        // Tested before the arithmetic, as dividing by zero is undefined. Both operands are
        // already evaluated by then, so "0 && 1/0" fails with error 12 too.
        if ((name == "/" || name == "%") && b == 0) {
            fail(12);
            return out;
        }
        int64_t v = 0;
        if (name == "*") v = a * b;
        else if (name == "/") v = a / b;  // truncating, in 64 bits: no overflow
        else if (name == "%") v = a % b;  // the dividend's sign
        else if (name == "+") v = a + b;
        else if (name == "-") v = a - b;
        else if (name == "<<") v = static_cast<int64_t>(ua << shift);
        else if (name == ">>") v = l.value >> shift;  // arithmetic
        else if (name == "<") v = a < b;
        else if (name == "<=") v = a <= b;
        else if (name == ">") v = a > b;
        else if (name == ">=") v = a >= b;
        else if (name == "==") v = a == b;
        else if (name == "!=") v = a != b;
        else if (name == "&") v = a & b;
        else if (name == "^") v = a ^ b;
        else if (name == "|") v = a | b;
        else if (name == "&&") v = a != 0 && b != 0;
        else if (name == "||") v = a != 0 || b != 0;
        // Keeps the low 32 bits of the 64-bit result: 2147483647+1 becomes -2147483648.
        out.value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
        return out;
    }

    Operand unary()
    {
        Operand out;
        if (++depth_ > MAX_DEPTH) {
            fail(13);
            return out;
        }
        at_ = SkipWhiteSpace(at_);
        const char c = *at_;
        if (c == '-' || c == '~' || c == '!' || c == '+') {
            ++at_;
            Operand v = unary();
            // Negating in unsigned arithmetic makes -2147483648 wrap to itself instead of
            // overflowing.
            uint32_t u = static_cast<uint32_t>(v.value);
            out.value = c == '-' ? static_cast<int32_t>(0u - u) : c == '~' ? static_cast<int32_t>(~u)
                      : c == '!' ? (v.value == 0) : v.value;
        } else if (c == '(') {
            ++at_;
            out.value = binary(1).value;
            at_ = SkipWhiteSpace(at_);
            if (*at_ == ')')
                ++at_;
            else
                fail(13);
        } else if (c >= '0' && c <= '9') {
            uint32_t v = 0;
            at_ += ParseUnsignedNumber(at_, std::strlen(at_), v, 1);
            out.value = static_cast<int32_t>(v);
        } else if (c == '$') {
            const char* name = ++at_;
            // A "$" ends the name even if IsIdentifierChar accepts it.
            while (IsIdentifierChar(*at_) && *at_ != '$')
                ++at_;
            const std::string word(name, at_);
            // Words longer than 8 characters are not looked up and end in error 52 like an unknown
            // name.
            int code = word.size() <= 8 ? LookupRegisterCode(word.c_str()) : 0;
            if (code == 0) {
                fail(52);
            } else {
                out.reg = code;
                out.value = reading_ ? static_cast<int32_t>(GetCachedRegister(code)) : 0;
            }
        } else {
            fail(13);
        }
        --depth_;
        return out;
    }

    const char* at_;
    bool reading_;
    int error_ = 0;
    int depth_ = 0;
};

}  // namespace

IntegerValue MinimalIntegerEvaluate(const char* text, bool reading) { return Parser(text, reading).run(); }

IntegerValue EvaluateInteger(const char* text, bool reading) { return current(text, reading); }

void SetIntegerEvaluator(IntegerEvaluator evaluator)
{
    current = evaluator != nullptr ? evaluator : EvaluateIntegerExpression;
}
