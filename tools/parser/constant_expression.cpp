// A small evaluator of integer constant expressions for #if and #elif, with
// the target's integer types: int and unsigned int of 16 bits, long and
// unsigned long of 32 bits.
#include "tools/parser/constant_expression.h"

#include "tools/parser/diagnostics.h"
#include "tools/parser/scanner.h"
#include "tools/parser/settings.h"

namespace {

enum class Kind { Int, UInt, Long, ULong };

struct Value {
    int64_t v = 0;
    Kind kind = Kind::Int;
};

bool is_unsigned(Kind k) { return k == Kind::UInt || k == Kind::ULong; }

Value fit(int64_t v, Kind kind) {
    switch (kind) {
    case Kind::Int: v = int16_t(uint16_t(v)); break;
    case Kind::UInt: v = uint16_t(v); break;
    case Kind::Long: v = int32_t(uint32_t(v)); break;
    case Kind::ULong: v = uint32_t(v); break;
    }
    return Value{v, kind};
}

Kind common_kind(Kind a, Kind b) {
    if (a == Kind::ULong || b == Kind::ULong) return Kind::ULong;
    if (a == Kind::Long || b == Kind::Long) return Kind::Long;
    if (a == Kind::UInt || b == Kind::UInt) return Kind::UInt;
    return Kind::Int;
}

// Nesting bound of parentheses, unary operators and conditionals.
constexpr int kMaxDepth = 256;

struct Evaluator {
    bool failed = false;
    int depth = 0;

    // Counts one level of nesting while alive.
    struct Nest {
        Evaluator& e;
        explicit Nest(Evaluator& owner) : e(owner) { ++e.depth; }
        ~Nest() { --e.depth; }
    };

    Value fail() {
        failed = true;
        return Value{};
    }

    int64_t type_size() {
        // sizeof ( type-name ) of the basic types.
        int64_t size = -1;
        bool any = false, is_long = false, is_short = false, is_char = false;
        bool is_float = false, is_double = false, pointer = false;
        while (true) {
            const Token& t = next_token();
            switch (t.code) {
            case T_CHAR: is_char = true; any = true; continue;
            case T_SHORT: is_short = true; any = true; continue;
            case T_INT: case T_SIGNED: case T_UNSIGNED: case T_CONST: case T_VOLATILE:
                any = true; continue;
            case T_LONG: is_long = true; any = true; continue;
            case T_FLOAT: is_float = true; any = true; continue;
            case T_DOUBLE: is_double = true; any = true; continue;
            case T_VOID: any = true; continue;
            case T_STAR: pointer = true; continue;
            default: break;
            }
            unget_token();
            break;
        }
        if (!any) return -1;
        if (pointer) size = 2;
        else if (is_char) size = 1;
        else if (is_short) size = 2;
        else if (is_double) size = (is_long || !parser_settings.f) ? 8 : 4;
        else if (is_float) size = 4;
        else if (is_long) size = 4;
        else size = 2;
        return size;
    }

    Value primary(bool live) {
        const Token& t = next_token();
        switch (t.code) {
        case T_INT_CONST: return fit(int64_t(t.value), Kind::Int);
        case T_UINT_CONST: return fit(int64_t(t.value), Kind::UInt);
        case T_LONG_CONST: return fit(int64_t(t.value), Kind::Long);
        case T_ULONG_CONST: return fit(int64_t(t.value), Kind::ULong);
        case T_LPAREN: {
            Value v = conditional(live);
            if (next_token().code != T_RPAREN) {
                unget_token();
                return fail();
            }
            return v;
        }
        case T_SIZEOF: {
            if (next_token().code == T_LPAREN) {
                int64_t size = type_size();
                if (size >= 0 && next_token().code == T_RPAREN) return Value{size, Kind::UInt};
            }
            return fail();
        }
        default:
            unget_token();
            return fail();
        }
    }

    Value unary(bool live) {
        Nest nest(*this);
        if (depth > kMaxDepth) return fail();
        const Token& t = next_token();
        switch (t.code) {
        case T_PLUS: return unary(live);
        case T_MINUS: { Value v = unary(live); return fit(-v.v, v.kind); }
        case T_TILDE: { Value v = unary(live); return fit(~v.v, v.kind); }
        case T_NOT: { Value v = unary(live); return Value{v.v == 0 ? 1 : 0, Kind::Int}; }
        default:
            unget_token();
            return primary(live);
        }
    }

    static int precedence(uint16_t code) {
        switch (code) {
        case T_STAR: case T_SLASH: case T_PERCENT: return 10;
        case T_PLUS: case T_MINUS: return 9;
        case T_SHL: case T_SHR: return 8;
        case T_LT: case T_GT: case T_LE: case T_GE: return 7;
        case T_EQ: case T_NE: return 6;
        case T_AMP: return 5;
        case T_CARET: return 4;
        case T_BAR: return 3;
        case T_ANDAND: return 2;
        case T_OROR: return 1;
        default: return 0;
        }
    }

    Value apply(uint16_t op, Value a, Value b, bool live) {
        if (op == T_SHL || op == T_SHR) {
            int64_t count = b.v & 63;
            Value r = a;
            if (op == T_SHL) return fit(int64_t(uint64_t(a.v) << count), a.kind);
            if (is_unsigned(a.kind)) r.v = int64_t(uint64_t(a.v) >> count);
            else r.v = a.v >> count;
            return fit(r.v, a.kind);
        }
        Kind k = common_kind(a.kind, b.kind);
        Value x = fit(a.v, k), y = fit(b.v, k);
        switch (op) {
        case T_STAR: return fit(int64_t(uint64_t(x.v) * uint64_t(y.v)), k);  // wraps
        case T_SLASH:
        case T_PERCENT:
            if (y.v == 0) {
                if (live) report_diagnostic(op == T_SLASH ? "zero divide" : "zero modulus");
                return Value{0, k};
            }
            return fit(op == T_SLASH ? x.v / y.v : x.v % y.v, k);
        case T_PLUS: return fit(int64_t(uint64_t(x.v) + uint64_t(y.v)), k);
        case T_MINUS: return fit(int64_t(uint64_t(x.v) - uint64_t(y.v)), k);
        case T_LT: return Value{x.v < y.v, Kind::Int};
        case T_GT: return Value{x.v > y.v, Kind::Int};
        case T_LE: return Value{x.v <= y.v, Kind::Int};
        case T_GE: return Value{x.v >= y.v, Kind::Int};
        case T_EQ: return Value{x.v == y.v, Kind::Int};
        case T_NE: return Value{x.v != y.v, Kind::Int};
        case T_AMP: return fit(x.v & y.v, k);
        case T_CARET: return fit(x.v ^ y.v, k);
        case T_BAR: return fit(x.v | y.v, k);
        default: return Value{};
        }
    }

    Value binary(int min_precedence, bool live) {
        Value left = unary(live);
        while (!failed) {
            const Token& t = next_token();
            uint16_t op = t.code;
            int p = precedence(op);
            if (p == 0 || p < min_precedence) {
                unget_token();
                break;
            }
            if (op == T_ANDAND || op == T_OROR) {
                bool decided = (op == T_ANDAND) ? left.v == 0 : left.v != 0;
                Value right = binary(p + 1, live && !decided);
                bool result = op == T_ANDAND ? (left.v != 0 && right.v != 0)
                                             : (left.v != 0 || right.v != 0);
                left = Value{result ? 1 : 0, Kind::Int};
                continue;
            }
            Value right = binary(p + 1, live);
            left = apply(op, left, right, live);
        }
        return left;
    }

    Value conditional(bool live) {
        Nest nest(*this);
        if (depth > kMaxDepth) return fail();
        Value c = binary(1, live);
        if (failed) return c;
        if (next_token().code != T_QUESTION) {
            unget_token();
            return c;
        }
        Value a = conditional(live && c.v != 0);
        if (next_token().code != T_COLON) {
            unget_token();
            return fail();
        }
        Value b = conditional(live && c.v == 0);
        Kind k = common_kind(a.kind, b.kind);
        return fit(c.v != 0 ? a.v : b.v, k);
    }
};

}  // namespace

bool parse_constant_expression(int32_t& result, int mode) {
    result = 0;
    const Token& first = next_token();
    uint16_t code = first.code;
    unget_token();
    if (code == T_END || code == T_SEMICOLON || code == T_RPAREN) {
        if (mode != 0) report_diagnostic("missing expression");
        return false;
    }
    Evaluator e;
    Value v = e.conditional(true);
    if (e.failed) return false;
    result = int32_t(v.v);
    return true;
}
