/*
 * Evaluates a C expression, given as text, against the program being debugged. The entry points
 * run xexpr, which resets the shared state `st` and descends through expression, climb, unary,
 * primary and postfix, drawing tokens from next_token with one token of pushback. Each level fills
 * in a ValueBlock holding a type, a place (storage class and address) and a value; apply and
 * assign combine two blocks using the target's 16-bit int rules. Names are resolved through the
 * debugger's lookup tables, and their values are read only while `st.reading` is set. The first
 * error stays in `st.error`, after which the lexer reads no further text, so the recursion unwinds
 * by itself.
 */
#include "debugger/kernel/expression.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/float_parse.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/locations.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/type_table.h"
#include "debugger/kernel/typed_values.h"
#include "debugger/kernel/variable_lookup.h"

namespace {

// End is also what the lexer returns for a character that cannot continue an expression, and for
// any text after an error.
enum class Tok {
    End, Member, Arrow, Open, Close, LBracket, RBracket, Count, Name, Integer, Real,
    Mul, Div, Mod, Plus, Minus, Shl, Shr, Lt, Le, Gt, Ge, Eq, Ne, BitAnd, BitXor, BitOr, And, Or, Assign, Not,
    Compl,
};

struct Token {
    Tok kind = Tok::End;
    // Where the token begins in the text, after the blanks. xexpr moves the cursor back here for a
    // token that was read but not used, and primary parses again from here when a "." opens a file
    // part.
    const char* start = nullptr;
    uint32_t integer = 0;
    bool decimal = true;  // an integer constant written in decimal
    bool longSuffix = false;  // an integer constant written with "l" or "L"
    double real = 0;
    LocationSpec location;  // a name's location
    bool goodName = false;  // the location has a plain or a function name
};

// Evaluator state: one evaluation at a time.
struct State {
    const char* cursor = "";
    // The single token of lookahead. While it is set, the cursor already stands behind it, so code
    // that rewinds the cursor must clear this as well.
    std::optional<Token> pushed;
    int error = 0;
    // False for an evaluation that needs types and places only. Variables, members and elements
    // then keep their type and address, but their value is not fetched.
    bool reading = true;
    // Makes a single "=" end the expression instead of assigning. xexpr does not reset it, so it
    // holds from one evaluation to the next until SetStopAtAssignment changes it.
    bool stopAtAssignment = false;
    int depth = 0;
} st;

// These codes reach the caller through xexpr's error and the result of Expression. A code from
// LookupError can travel the same way.
constexpr int E_ZERO_DIVIDE = 12;
constexpr int E_SYNTAX = 13;
constexpr int E_INTERNAL = 51;
constexpr int E_VARIABLE = 52;
constexpr int E_NOT_ADDRESSABLE = 53;
constexpr int E_NO_ACCESS = 54;
constexpr int E_TYPE = 55;
constexpr int E_FIELD = 56;
constexpr int E_OPERATOR = 57;
constexpr int E_EXTENSION = 58;
constexpr int E_NOT_UPDATABLE = 61;
constexpr int E_NOT_AVAILABLE = 48;
constexpr int E_UNKNOWN_TYPE = 47;

void fail(int code)
{
    // The first error wins, because those that follow are mostly consequences of it. Callers may
    // therefore go on after a failure without hiding its cause.
    if (st.error == 0)
        st.error = code;
}

// ---------------------------------------------------------------- lexer

Token next_token()
{
    // A pushed token comes back before any new text, even after an error. The slot is emptied
    // first, so that the caller can push again.
    if (st.pushed) {
        Token t = std::move(*st.pushed);
        st.pushed.reset();
        return t;
    }
    Token t;
    while (*st.cursor == ' ' || *st.cursor == '\t')
        ++st.cursor;
    t.start = st.cursor;
    // After an error the token keeps its default kind, End, which has no precedence. That stops
    // the loops in climb and postfix.
    if (st.error != 0)
        return t;
    const char* p = st.cursor;
    auto one = [&](Tok k) {
        t.kind = k;
        st.cursor = p + 1;
        return t;
    };
    // Picks between a two-character operator and its one-character form: for "->" the second
    // character matches and the cursor moves by two, for "-5" it moves by one and gives Minus.
    auto two = [&](char second, Tok k2, Tok k1) {
        if (p[1] == second) {
            t.kind = k2;
            st.cursor = p + 2;
        } else {
            t.kind = k1;
            st.cursor = p + 1;
        }
        return t;
    };
    switch (*p) {
    // The cursor stays on these characters, so a caller of xexpr finds the "," or ";" at the
    // returned position and can go on from there.
    case '\0': case '"': case ',': case ';': case '?': case '{':
        return t;
    case '.': return one(Tok::Member);
    case '-': return two('>', Tok::Arrow, Tok::Minus);
    case '(': return one(Tok::Open);
    case ')': return one(Tok::Close);
    case '[': return one(Tok::LBracket);
    case ']': return one(Tok::RBracket);
    case '#': return one(Tok::Count);
    case '*': return one(Tok::Mul);
    case '/': return one(Tok::Div);
    case '%': return one(Tok::Mod);
    case '+': return one(Tok::Plus);
    case '^': return one(Tok::BitXor);
    case '~': return one(Tok::Compl);
    case '<':
        // The doubled form needs a test of its own, since two() knows one second character only:
        // "<<" gives Shl, "<=" gives Le and a lone "<" gives Lt.
        if (p[1] == '<')
            return two('<', Tok::Shl, Tok::Lt);
        return two('=', Tok::Le, Tok::Lt);
    case '>':
        if (p[1] == '>')
            return two('>', Tok::Shr, Tok::Gt);
        return two('=', Tok::Ge, Tok::Gt);
    case '=':
        // The cursor is left on the "=", where the caller can pick it up. "==" is still read as a
        // comparison.
        if (p[1] != '=' && st.stopAtAssignment)
            return t;  // the end of the assignment's target
        return two('=', Tok::Eq, Tok::Assign);
    case '!': return two('=', Tok::Ne, Tok::Not);
    case '&': return two('&', Tok::And, Tok::BitAnd);
    case '|': return two('|', Tok::Or, Tok::BitOr);
    case '\'': {
        uint32_t value = 0;
        const char* q = p + 1;
        while (*q != '\'') {
            if (*q == '\0') {
                fail(E_SYNTAX);
                st.cursor = q;
                t.kind = Tok::End;
                return t;
            }
            // Packs the characters with the first one highest: 'ab' is 0x61 * 256 + 0x62 = 0x6162.
            // A character with its top bit set is sign-extended before it is added, more than four
            // characters leave only the last four in the 32 bits, and backslashes are not treated
            // specially.
            value = value * 256 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*q)));
            ++q;
        }
        t.kind = Tok::Integer;
        t.integer = value;
        st.cursor = q + 1;
        return t;
    }
    default:
        break;
    }
    if (*p >= '0' && *p <= '9') {
        uint32_t value = 0;
        size_t n = ParseUnsignedNumber(p, strnlen(p, 20), value, 1);
        // The integer parse stopped at a "." or an exponent, so the number is parsed again from
        // its first digit as a real: for "12.5" the first parse ends after "12" and finds the ".".
        if (p[n] == '.' || p[n] == 'e' || p[n] == 'E') {
            double d = 0;
            n = ParseDouble(p, strnlen(p, 24), d);
            t.kind = Tok::Real;
            t.real = d;
        } else {
            t.kind = Tok::Integer;
            t.integer = value;
            // A leading 0 marks another radix only when more characters follow: "0" alone is
            // decimal, "017" and "0x1F" are not. constant_type needs this to choose between
            // unsigned int and long.
            t.decimal = p[0] != '0' || n <= 1;
            t.longSuffix = n > 1 && (p[n - 1] == 'l' || p[n - 1] == 'L');
        }
        // Moves on by one character at least, so that a number the parser does not accept cannot
        // hold the lexer at the same place.
        st.cursor = p + (n != 0 ? n : 1);
        return t;
    }
    // Anything else starts a name.
    t.kind = Tok::Name;
    st.cursor = ParseLocation(p, t.location);
    t.goodName = t.location.present && (t.location.name || t.location.functionName);
    return t;
}

void push_back(Token t)
{
    // There is one slot only. A second push without a next_token in between would lose a token, so
    // it is reported as an internal error.
    if (st.pushed) {
        fail(E_INTERNAL);
        return;
    }
    st.pushed = std::move(t);
}

// ---------------------------------------------------------------- values

bool is_array(uint32_t type) { return DerivationLevel(type, 0) == LEVEL_ARRAY; }
bool is_pointer(uint32_t type) { return DerivationLevel(type, 0) == LEVEL_POINTER; }
// Compares the complete type word, so a pointer to a structure or an array of structures is not an
// aggregate here.
bool is_aggregate(uint32_t type) { return type == TYPE_STRUCT || type == TYPE_UNION; }
bool is_enum(uint32_t type) { return type >= TYPE_ENUM && type <= TYPE_LONG_ENUM; }
bool is_integer(uint32_t type) { return (type >= 1 && type <= 33) || is_enum(type); }
// Enumerations count as int in the operators' type checks.
uint32_t checked_type(uint32_t type) { return is_enum(type) ? static_cast<uint32_t>(TYPE_INT) : type; }

// The integer types of C on the target after the integer promotions: int
// is 16 bits, long 32; char, short, the bit-fields of a char or short unit
// and enumerations narrower than long promote to int, unsigned short and a
// bit-field of an int unit to unsigned int, as the compiler promotes them
// (an int unit of more than 8 bits of fields; one of at most 8 bits is kept
// in a byte and described as a char unit).
enum class IntKind { Int, UInt, Long, ULong };

IntKind promoted_kind(const ValueBlock& v)
{
    if (v.storageClass == SC_SYMBOL)
        return IntKind::ULong;  // a debugger symbol's value is an address
    switch (v.type) {
    case TYPE_ULONG: return IntKind::ULong;
    case TYPE_LONG: case TYPE_LONG_BITFIELD: case TYPE_LONG_ENUM: return IntKind::Long;
    case TYPE_UINT: case TYPE_USHORT: case TYPE_BITFIELD: return IntKind::UInt;
    default: return IntKind::Int;
    }
}

// The usual arithmetic conversions of two promoted operands (a long holds
// every unsigned int).
IntKind common_kind(IntKind a, IntKind b)
{
    // The order of the tests is the ranking. An int and an unsigned int meet as unsigned int,
    // while an unsigned int and a long meet as long.
    if (a == IntKind::ULong || b == IntKind::ULong)
        return IntKind::ULong;
    if (a == IntKind::Long || b == IntKind::Long)
        return IntKind::Long;
    if (a == IntKind::UInt || b == IntKind::UInt)
        return IntKind::UInt;
    return IntKind::Int;
}

uint32_t kind_type(IntKind k)
{
    switch (k) {
    case IntKind::Int: return TYPE_INT;
    case IntKind::UInt: return TYPE_UINT;
    case IntKind::Long: return TYPE_LONG;
    default: return TYPE_ULONG;
    }
}

// A value converted to the kind, as a wide integer.
int64_t as_kind(int32_t value, IntKind k)
{
    // The slot has 32 bits whatever the type, so it is cut to the kind here: 0xFFFF becomes -1 as
    // int but 65535 as unsigned int. With 64 bits for the result, a negative long and a large
    // unsigned long can both be held exactly.
    switch (k) {
    case IntKind::Int: return static_cast<int16_t>(value);
    case IntKind::UInt: return static_cast<uint16_t>(value);
    case IntKind::Long: return value;
    default: return static_cast<uint32_t>(value);
    }
}

bool is_unsigned_kind(IntKind k) { return k == IntKind::UInt || k == IntKind::ULong; }

// The slot's image of a result of the kind: cut to its width and, for int,
// sign-extended.
int32_t slot_of(int64_t value, IntKind k)
{
    // The arithmetic runs in 64 bits and wraps only here: 32767 + 1 gives 32768, which an int
    // stores as -32768, and 65535 + 1 as unsigned int gives 0.
    switch (k) {
    case IntKind::Int: return static_cast<int16_t>(static_cast<uint16_t>(value));
    case IntKind::UInt: return static_cast<uint16_t>(value);
    default: return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
}

// The type of an integer constant: int when it fits; then, for a decimal
// constant, long and unsigned long; for one in another radix unsigned int,
// long and unsigned long. The suffix "l" makes it a long at least.
uint32_t constant_type(uint32_t value, bool decimal, bool longSuffix)
{
    // For example, 40000 is a long in decimal, but written as 0x9C40 it is an unsigned int. 1 is
    // an int and 1L a long, and values from 0x80000000 up are unsigned long.
    if (value <= 0x7FFF && !longSuffix)
        return TYPE_INT;
    if (!decimal && value <= 0xFFFF && !longSuffix)
        return TYPE_UINT;
    return value <= 0x7FFFFFFF ? TYPE_LONG : TYPE_ULONG;
}

double as_double(const ValueBlock& v) { return v.floating() ? v.value.real : IntegerSlotAsDouble(v.type, v.value.integer); }

int32_t as_integer(const ValueBlock& v) { return v.integerValue(); }

void set_integer(ValueBlock& v, int32_t value)
{
    // The slot is replaced first, so that no part of an earlier real value stays in it beside the
    // integer.
    v.value = ValueSlot{};
    v.value.integer = value;
}

void set_real(ValueBlock& v, double value)
{
    v.value = ValueSlot{};
    v.value.real = value;
}

// Reads the value at the block's place (arrays, functions, labels and
// aggregates have their address as value).
void read_value(ValueBlock& v)
{
    // Only the outermost level decides. An array of pointers yields its address, while a pointer
    // to an array is read from memory like any other pointer.
    const uint32_t outer = DerivationLevel(v.type, 0);
    if (outer == LEVEL_ARRAY || outer == LEVEL_FUNCTION || v.storageClass == SC_TLABEL ||
        v.storageClass == SC_TGLABEL || is_aggregate(v.type)) {
        set_integer(v, static_cast<int32_t>(v.address));
        return;
    }
    ReadTypedValue(v.value, v.address, v.descriptor, v.storageClass, AccessTypeOf(v.type), v.levelWord());
}

// Removes the outermost pointer or array level: a pointer's value becomes
// the address; the descriptor moves on past the level's word.
void step_into(ValueBlock& v)
{
    // A pointer's target lies where its value says, so that value must have been read before. An
    // array needs no new address, since its first element starts where the array does.
    if (is_pointer(v.type)) {
        v.address = static_cast<uint32_t>(v.value.integer);
        // With the 0x8000 flag set, the low 16 bits of the level's word become the attributes of
        // the target. They have to be taken before dropLevelWord removes that word; address_of
        // does the reverse.
        v.pointerInfo = (v.pointerInfo & 0x8000) != 0 ? static_cast<uint16_t>(v.levelWord() & 0xFFFF) : 0;
    }
    v.dropLevelWord();
    v.type = RemoveOuterLevel(v.type);
}

void dereference(ValueBlock& v)
{
    if (!IsPointerLike(v.type)) {
        fail(E_TYPE);
        return;
    }
    step_into(v);
    // Whatever held the pointer, perhaps a register, its target lies in memory. The new class also
    // makes *p something that can be assigned to.
    v.storageClass = SC_FIX;
    read_value(v);
}

void address_of(ValueBlock& v)
{
    switch (v.storageClass) {
    // Class 0 marks a computed value, such as a constant or a sum, which has no place to point at.
    // The other classes listed are refused in the same way.
    case 0: case 4: case 5: case 7: case 12: case 13: case 15: case 22: case 23: case 24: case 25:
        fail(E_NOT_ADDRESSABLE);
        return;
    default:
        break;
    }
    // The new level's word: near, unless the object needs a far pointer;
    // with mapped attributes, the object's own (which carry the far flag).
    // A @gpage object's address is a near global pointer.
    uint32_t word = (v.pointerInfo & 0x8000) != 0 ? v.pointerInfo : 0;
    if (v.address > 0xFFFF && !IsNearGlobalPointer(word))
        word |= POINTER_FAR_FLAG;
    // A level is added only while the last of the MAX_DERIVATION_LEVELS is still free.
    if (DerivationLevel(v.type, MAX_DERIVATION_LEVELS - 1) == LEVEL_NONE) {
        size_t at = LevelWordIndex(v.type);
        auto& words = v.descriptor.words;
        // The new word goes where LevelWordIndex puts the outermost level. The position is limited
        // to the number of words, because a descriptor may hold fewer and inserting past its end
        // is undefined.
        words.insert(words.begin() + static_cast<long>(std::min(at, words.size())), word);
        v.type = AddDerivationLevel(v.type, LEVEL_POINTER);
    }
    // The attributes have moved into the pointer's level word above and no longer describe the
    // block itself.
    if ((v.pointerInfo & 0x8000) != 0)
        v.pointerInfo = 0;
    set_integer(v, static_cast<int32_t>(v.address));
    v.storageClass = 0;
}

// ---------------------------------------------------------------- names

void register_value(ValueBlock& v, const std::string& name)
{
    // Names of more than eight characters are not looked up, and code 0 stands for an unknown
    // register.
    int code = name.size() <= 8 ? LookupRegisterCode(name.c_str()) : 0;
    if (code == 0) {
        fail(E_NO_ACCESS);
        v.type = TYPE_INT;
        set_integer(v, 0);
        return;
    }
    // The register's code serves as its address. assign hands it to SetRegisterChecked when the
    // register is the target of an assignment.
    v.address = static_cast<uint32_t>(code);
    set_integer(v, static_cast<int32_t>(GetCachedRegister(code)));
    v.type = TYPE_ULONG;
    v.storageClass = SC_PROCREG;
}

// A function's name yields a pointer to the function, with its start address as the value, or 0
// when it has no start node. Class 0 keeps it from being assigned to.
void function_value(ValueBlock& v, const FunctionRecord& f)
{
    // The record's type is the function's, or (from the compiler) its result's.
    const uint32_t type = DerivationLevel(f.type, 0) == LEVEL_FUNCTION ? f.type : AddDerivationLevel(f.type, LEVEL_FUNCTION);
    v.type = AddDerivationLevel(type, LEVEL_POINTER);
    const bool far = f.startNode != nullptr && (f.startNode->flags & NODE_PLUS_FLAG) != 0;
    v.descriptor = TypeDescriptor{};
    // Fills the inner levels with zero words, so that the word pushed next lands at the index of
    // the pointer level and tells near from far.
    v.descriptor.words.assign(LevelWordIndex(v.type), 0);
    v.descriptor.words.push_back(far ? POINTER_FAR_FLAG : 0);
    v.address = f.startNode != nullptr ? f.startNode->address : 0;
    set_integer(v, static_cast<int32_t>(v.address));
    v.coreIndex = f.core;
    v.storageClass = 0;
}

void variable_value(ValueBlock& v, const VariableRecord& var, FunctionFrame* frame)
{
    if (var.storageClass == SC_NOHOME) {
        // No code keeps it anywhere: nothing to read, write or point at.
        v.type = var.type;
        fail(E_NOT_AVAILABLE);
        return;
    }
    // The record stays linked to the block, which does not own it.
    v.link = &var;
    v.coreIndex = var.core;
    v.pointerInfo = var.pointerInfo;
    v.type = var.type;
    v.descriptor = var.descriptor;
    v.storageClass = var.storageClass;
    // Without a frame from the lookup, the innermost one supplies the addresses of locals.
    FunctionFrame* from = frame != nullptr ? frame : InnermostFrame(0);
    switch (var.storageClass) {
    case SC_TLABEL:
    case SC_TGLABEL:
        // A label counts as an unsigned long with its own address as the value; read_value takes
        // that address instead of reading memory there.
        v.type = TYPE_ULONG;
        v.address = var.value;
        break;
    case SC_REG:
    case SC_ENUMMEM:
        v.address = var.value;
        break;
    case SC_REGARG:
        // Such an argument has two homes. While FrameReadyFlag is set it is taken from the
        // register in secondValue, otherwise from its address in the frame.
        if (FrameReadyFlag()) {
            v.storageClass = SC_REG;
            v.address = var.secondValue;
        } else {
            v.address = GetVariableAddress(var, from);
            v.storageClass = SC_FIX;
        }
        break;
    case SC_FIRSTARG:
        v.address = GetVariableAddress(var, from);
        if (FrameReadyFlag())
            v.storageClass = SC_FIX;
        break;
    case SC_STATFARG:
        v.address = GetVariableAddress(var, from);
        v.storageClass = SC_FIX;
        break;
    default:
        v.address = GetVariableAddress(var, from);
        // The type is asked for again for this frame and replaces the record's type set above.
        v.type = VariableTypeInFrame(var, from);
        break;
    }
    // Type and place are complete by now, which is enough for an evaluation that does not read.
    if (st.reading) {
        // Optimised code: where its home is out of date, no value is shown.
        if (!VariableAvailable(var, from)) {
            fail(E_NOT_AVAILABLE);
            return;
        }
        read_value(v);
    }
}

// Declared ahead because the calls form a circle: a name may be sizeof, whose operand is an
// expression, which contains names again.
void sizeof_operand(ValueBlock& v);
void expression(ValueBlock& v, int min);

// The variable is kept as a debugger symbol under two leading dots, apart from the plain and "_"
// names that resolve_name looks up. The first mention creates it with the value 0, even if it is
// only read.
void debugger_variable(ValueBlock& v, const std::string& name)
{
    const std::string symbol = ".." + name;
    DebuggerSymbol* s = rensym(symbol);
    if (s == nullptr)
        s = DefineSymbol(symbol, 0);
    v.type = TYPE_ULONG;
    v.storageClass = SC_KIVVAR;
    set_integer(v, static_cast<int32_t>(s->value));
    v.address = 0;
    // assign finds the symbol again by this name and stores into it, as there is no address to
    // write to.
    v.symbolName = symbol;
}

// The order of the steps decides which meaning wins: register, function, sizeof, variable,
// enumerator, symbol, then symbol with a leading "_". A function thus hides a variable of the same
// name. Names qualified with a file or function skip the register, sizeof and enumerator steps.
void resolve_name(ValueBlock& v, const Token& t)
{
    const LocationSpec& loc = t.location;
    if (!t.goodName || !loc.name) {
        fail(E_VARIABLE);
        v.type = TYPE_INT;
        return;
    }
    const std::string& name = *loc.name;
    const bool qualified = loc.fileName || loc.functionName;
    if (!qualified && !name.empty() && name[0] == '$') {
        register_value(v, name.substr(1));
        return;
    }
    if (!loc.functionName)
        if (FunctionRecord* f = FindFunctionByName(name, loc.fileName ? &*loc.fileName : nullptr)) {
            function_value(v, *f);
            return;
        }
    if (!qualified && name == "sizeof") {
        sizeof_operand(v);
        return;
    }
    // LookupError is examined after the search, so an error left by an earlier lookup has to go
    // first or it would be taken for this one's.
    ClearLookupError();
    FunctionFrame* frame = nullptr;
    VariableRecord* var = st.reading ? FindVariable(loc, &frame) : FindScopeVariable(loc, &frame);
    if (var != nullptr) {
        variable_value(v, *var, frame);
        return;
    }
    // An error from the lookup ends the search. A name that was merely not found goes on to the
    // enumerators and symbols.
    if (LookupError() != 0) {
        fail(LookupError());
        v.type = TYPE_INT;
        set_integer(v, 0);
        return;
    }
    if (const VariableRecord* e = qualified ? nullptr : FindEnumerator(name)) {
        v.type = TYPE_INT;
        set_integer(v, static_cast<int32_t>(e->value));
        v.storageClass = 0;
        return;
    }
    if (DebuggerSymbol* s = rensym(name)) {
        // The type says int, but SC_SYMBOL makes promoted_kind treat the value as unsigned long.
        // Thus 0x12345 + 1 gives 0x12346 and is not cut to 16 bits.
        v.type = TYPE_INT;
        v.address = s->value;
        set_integer(v, static_cast<int32_t>(s->value));
        v.storageClass = SC_SYMBOL;
        return;
    }
    if (DebuggerSymbol* s = rensym("_" + name)) {
        // A program symbol without debug information: the byte there.
        v.address = s->value;
        v.storageClass = SC_FIXEXT;
        v.type = TYPE_UCHAR;
        if (st.reading)
            read_value(v);
        return;
    }
    fail(E_NO_ACCESS);
    v.type = TYPE_INT;
    set_integer(v, 0);
}

// ---------------------------------------------------------------- type words

struct TypeWords {
    // One bit for each keyword read, or exactly CAST_TYPEDEF after a typedef name.
    uint32_t flags = 0;
    VariableRecord entry;  // the typedef's or the tag's entry
    bool hasEntry = false;
    int stars = 0;
    bool any = false;  // type words were read
};

uint32_t keyword_flag(const std::string& word)
{
    static const struct {
        const char* word;
        uint32_t flag;
    } words[] = {
        {"char", CAST_CHAR},     {"short", CAST_SHORT},   {"int", CAST_INT},     {"long", CAST_LONG},
        {"float", CAST_FLOAT},   {"double", CAST_DOUBLE}, {"signed", CAST_SIGNED}, {"unsigned", CAST_UNSIGNED},
        {"const", CAST_CONST},   {"volatile", CAST_VOLATILE}, {"void", CAST_VOID}, {"struct", CAST_STRUCT},
        {"union", CAST_UNION},   {"enum", CAST_ENUM},
    };
    for (const auto& w : words)
        if (word == w.word)
            return w.flag;
    return 0;
}

// Searches the file scopes in table order and returns the first match, so a typedef local to a
// function is not found. The pointer refers into the tables.
const VariableRecord* find_typedef(const std::string& name)
{
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next) {
        FunctionRecord* scope = FileScopeRecord(*file);
        if (scope == nullptr)
            continue;
        for (VariableRecord& v : scope->variableSpan())
            if (v.storageClass == SC_TTYPE && v.name == name)
                return &v;
    }
    return nullptr;
}

// A name without a file or function part; only such a name can be a type word, a tag or a typedef.
bool plain_name(const Token& t) { return t.kind == Tok::Name && t.goodName && t.location.name && !t.location.fileName && !t.location.functionName; }

// Reads type words and "*"s; returns the token after them.
Token read_type_words(TypeWords& w)
{
    Token t = next_token();
    bool first = true;
    while (plain_name(t)) {
        const std::string& word = *t.location.name;
        uint32_t flag = keyword_flag(word);
        if (flag != 0) {
            // For "long long" the second "long" is returned as the token after the type words. It
            // is no ")", so the caller does not see a cast.
            if ((w.flags & flag) != 0)
                break;  // a repeated keyword ends the type words
            w.flags |= flag;
            w.any = true;
            first = false;
            if ((flag & (CAST_STRUCT | CAST_UNION | CAST_ENUM)) != 0) {
                // A tag must follow at once and be known for this keyword. FindTagType leaves its
                // description in w.entry, which the cast and sizeof use.
                Token tag = next_token();
                if (!plain_name(tag) ||
                    !FindTagType(flag == CAST_STRUCT ? TAG_STRUCT : flag == CAST_UNION ? TAG_UNION : TAG_ENUM,
                                 *tag.location.name, w.entry)) {
                    t = next_token();
                    break;
                }
                w.hasEntry = true;
            }
            t = next_token();
            continue;
        }
        // A typedef name counts only as the first word. Later in the list an ordinary name ends
        // the type words.
        if (first) {
            if (const VariableRecord* td = find_typedef(word)) {
                w.flags = CAST_TYPEDEF;
                w.entry = *td;
                w.hasEntry = true;
                w.any = true;
                first = false;
                t = next_token();
                continue;
            }
        }
        break;
    }
    // Stars belong to a type only after type words. In "(*p)" the star is an operator and has to
    // stay for the expression.
    if (w.any)
        while (t.kind == Tok::Mul) {
            ++w.stars;
            t = next_token();
        }
    return t;
}

bool forms_type(uint32_t flags)
{
    // The set of flags must equal one of these forms exactly. It is tested before normalised is
    // applied, so the spellings with a redundant "int" or "signed" have to be listed too.
    static const uint32_t forms[] = {
        0x01, 0x41, 0x81, 0x02, 0x42, 0x82, 0x06, 0x46, 0x86, 0x04, 0x44, 0x84, 0x40, 0x80, 0x08, 0x48, 0x88,
        0x0C, 0x4C, 0x8C, 0x10, 0x20, 0x28, CAST_VOID, CAST_STRUCT, CAST_UNION, CAST_ENUM, CAST_TYPEDEF,
    };
    for (uint32_t f : forms)
        if (flags == f)
            return true;
    return false;
}

uint32_t normalised(uint32_t flags)
{
    // The order matters: "signed" alone gains int here and then loses signed below, which leaves
    // plain int. "unsigned long int" loses its int and becomes unsigned long, while "signed char"
    // keeps signed.
    if (flags == CAST_SIGNED || flags == CAST_UNSIGNED)
        flags |= CAST_INT;
    if ((flags & CAST_SHORT) != 0 || (flags & CAST_LONG) != 0)
        flags &= ~CAST_INT;
    if ((flags & (CAST_INT | CAST_SHORT | CAST_LONG)) != 0)
        flags &= ~CAST_SIGNED;
    return flags;
}

void unary(ValueBlock& v);

// After "(": a cast of the next operand, or a parenthesised expression.
// A plain name that the evaluator knows as nothing: no variable in scope,
// function, enumerator, register or symbol.
bool names_nothing(const Token& t)
{
    if (!plain_name(t))
        return false;
    const std::string& name = *t.location.name;
    // These names have a meaning of their own to the evaluator, so they never count as unknown.
    if (name.empty() || name[0] == '$' || name[0] == '.' || name == "sizeof")
        return false;
    if (FindFunctionByName(name, nullptr) != nullptr || FindEnumerator(name) != nullptr || rensym(name) != nullptr ||
        rensym("_" + name) != nullptr)
        return false;
    FunctionFrame* frame = nullptr;
    const bool known = FindScopeVariable(t.location, &frame) != nullptr;
    // The lookup was only a probe; its error must not remain for whoever asks LookupError next.
    ClearLookupError();
    return !known;
}

// "(name)" or "(name *...)" before an operand, where the name is no type:
// a cast to a type the program does not describe.
bool cast_to_unknown_type(const Token& name)
{
    // Called with the name already read, and reads on past it. On false the caller rewinds to the
    // text after the "(", on true it fails, so the tokens used up here do not matter.
    if (!plain_name(name))
        return false;
    int stars = 0;
    Token t = next_token();
    for (; t.kind == Tok::Mul; t = next_token())
        ++stars;
    if (t.kind != Tok::Close)
        return false;
    // Nothing stands between the last "*" and the ")", so the text cannot be a multiplication.
    if (stars > 0)
        return true;
    switch (next_token().kind) {
    // An operand directly after "(name)" cannot continue an expression, so the name must have been
    // meant as a type, as in "(foo)5".
    case Tok::Integer: case Tok::Real: case Tok::Name: case Tok::Not: case Tok::Compl:
        return true;
    // These can be binary operators or a call as well: "(a)-1" is a subtraction if a is known.
    // Only a name that means nothing makes it a cast.
    case Tok::Minus: case Tok::Plus: case Tok::BitAnd: case Tok::Mul: case Tok::Open:
        return names_nothing(name);
    default:
        return false;
    }
}

void cast_or_parenthesis(ValueBlock& v)
{
    // The "(" has just been taken and no token is pushed back, so the cursor alone is enough to
    // return to this point.
    const char* start = st.cursor;
    TypeWords w;
    Token t = read_type_words(w);
    if (!w.any && cast_to_unknown_type(t)) {
        fail(E_UNKNOWN_TYPE);
        return;
    }
    if (w.any && forms_type(w.flags) && t.kind == Tok::Close) {
        // The operand is a unary one, so in "(char)a + b" only a is cast.
        unary(v);
        if (st.error != 0)
            return;
        if (!ApplyCastType(normalised(w.flags), v, w.hasEntry ? &w.entry : nullptr, w.stars))
            fail(E_SYNTAX);
        v.count = 0;
        return;
    }
    if (!w.any) {
        // No type words: the text is an expression from its start.
        st.cursor = start;
        st.pushed.reset();
    } else if (w.stars == 0) {
        push_back(std::move(t));
    }
    expression(v, 0);
    if (next_token().kind != Tok::Close)
        fail(E_SYNTAX);
}

void sizeof_operand(ValueBlock& v)
{
    if (next_token().kind != Tok::Open) {
        fail(E_SYNTAX);
        return;
    }
    // The operand is tried as a type first. If it is none, the text is read again from here as an
    // expression.
    const char* start = st.cursor;
    TypeWords w;
    Token t = read_type_words(w);
    if (w.any && forms_type(w.flags) && t.kind == Tok::Close) {
        SetSizeofResult(v, w.hasEntry ? &w.entry : nullptr, normalised(w.flags), w.stars > 0);
        return;
    }
    st.cursor = start;
    st.pushed.reset();
    expression(v, 0);
    if (next_token().kind != Tok::Close) {
        fail(E_SYNTAX);
        return;
    }
    // The size has to be taken before SetSizeofResult turns the block into the result; afterwards
    // the operand's type is gone.
    uint32_t size = GetTypeSize(v.type, v.descriptor);
    SetSizeofResult(v, nullptr, CAST_INT, false);
    set_integer(v, static_cast<int32_t>(size));
}

// ---------------------------------------------------------------- operands

void primary(ValueBlock& v)
{
    Token t = next_token();
    switch (t.kind) {
    case Tok::Open:
        cast_or_parenthesis(v);
        return;
    case Tok::Integer:
        v.type = constant_type(t.integer, t.decimal, t.longSuffix);
        set_integer(v, static_cast<int32_t>(t.integer));
        v.storageClass = 0;
        return;
    case Tok::Real:
        v.type = TYPE_DOUBLE;
        set_real(v, t.real);
        v.storageClass = 0;
        return;
    case Tok::Member: {
        // Kept because the following name may turn out to contain a file part. Then the text must
        // be parsed once more with its ".".
        const char* dot = t.start;
        Token n = next_token();
        if (n.kind != Tok::Name || !n.goodName || !n.location.name) {
            fail(E_VARIABLE);
            return;
        }
        if (n.location.fileName || n.location.functionName) {
            // A file part: the text from the "." is a name of its own.
            Token again;
            again.kind = Tok::Name;
            again.start = dot;
            st.cursor = ParseLocation(dot, again.location);
            again.goodName = again.location.present && (again.location.name || again.location.functionName);
            resolve_name(v, again);
            return;
        }
        debugger_variable(v, *n.location.name);
        return;
    }
    case Tok::Name:
        resolve_name(v, t);
        return;
    default:
        fail(E_SYNTAX);
        return;
    }
}

void member(ValueBlock& v)
{
    Token n = next_token();
    if (v.type != TYPE_STRUCT && v.type != TYPE_UNION) {
        fail(E_TYPE);
        return;
    }
    if (n.kind != Tok::Name || !n.goodName) {
        fail(E_SYNTAX);
        return;
    }
    // The location parser may have filed the name as a function's, so that part is accepted when
    // there is no plain name.
    const std::string name = n.location.name ? *n.location.name : *n.location.functionName;
    StructTypeRecord* s = v.descriptor.tag;
    if (s != nullptr)
        for (uint32_t i = 0; i < s->memberCount && i < s->members.size(); ++i) {
            // Bounded by both the recorded count and the members actually held, in case the two
            // differ.
            const VariableRecord& m = s->members[i];
            if (m.name != name)
                continue;
            // A member's value is its offset in the structure: offset 6 in a structure at 0x8000
            // gives 0x8006. In a union the members' offsets are applied the same way.
            v.address += m.value;
            v.type = m.type;
            v.link = &m;
            v.descriptor = m.descriptor;
            // The members of a structure in @gpage data are @gpage data.
            const bool global = (v.pointerInfo & 0x8000) != 0 && IsNearGlobalPointer(v.pointerInfo) &&
                                (m.pointerInfo & POINTER_FAR_FLAG) == 0;
            v.pointerInfo = global ? static_cast<uint16_t>(m.pointerInfo | 0x8000 | POINTER_GLOBAL_FLAG) : m.pointerInfo;
            // A member is read from memory at its own address, which also makes it assignable.
            v.storageClass = SC_FIX;
            if (st.reading)
                read_value(v);
            return;
        }
    fail(E_FIELD);
}

// Handles three forms: "[i]" for one element, "[i#n]" for n elements from i on, and "[#]" for the
// complete array. The block describes the first element, and count tells how many there are.
void index(ValueBlock& v)
{
    Token t = next_token();
    if (t.kind == Tok::Count) {
        if (next_token().kind != Tok::RBracket) {
            fail(E_SYNTAX);
            return;
        }
        if (!is_array(v.type)) {
            fail(E_TYPE);
            return;
        }
        // An array's level word is its dimension. step_into drops that word, so it is saved first.
        uint32_t dimension = v.levelWord();
        step_into(v);
        v.storageClass = SC_FIX;
        if (st.reading)
            read_value(v);
        v.count = dimension;
        return;
    }
    push_back(std::move(t));
    ValueBlock i, n;
    // Stops at "#" or "]": "#" has precedence 0, which is not above the minimum of 0 given here.
    expression(i, 0);
    Token close = next_token();
    bool counted = false;
    if (close.kind == Tok::Count) {
        expression(n, 0);
        counted = true;
        close = next_token();
    }
    if (close.kind != Tok::RBracket) {
        fail(E_SYNTAX);
        return;
    }
    if (st.error != 0)
        return;
    if (!IsPointerLike(v.type) || !is_integer(checked_type(i.type)) || (counted && !is_integer(checked_type(n.type)))) {
        fail(E_TYPE);
        return;
    }
    // A slice of an array ends with the array.
    const uint32_t dimension = is_array(v.type) ? v.levelWord() : 0;
    const uint32_t first = static_cast<uint32_t>(i.value.integer);
    step_into(v);
    // Scaled after step_into, when the type is the element's. Unsigned arithmetic makes negative
    // indexes work: p[-1] with elements of 2 bytes adds 0xFFFFFFFE, which is -2 modulo 2^32.
    v.address += first * GetTypeSize(v.type, v.descriptor);
    v.storageClass = SC_FIX;
    if (st.reading)
        read_value(v);
    uint32_t count = counted ? static_cast<uint32_t>(n.value.integer) : 0;
    // For an array of 10, [8#5] is shortened to min(5, 10 - 8) = 2 elements, and [12#5], which
    // starts past the end, to 1. A pointer has no dimension, so its count stands.
    if (count > 1 && dimension != 0)
        count = first < dimension ? std::min(count, dimension - first) : 1;
    v.count = count;
}

void postfix(ValueBlock& v)
{
    while (st.error == 0) {
        Token t = next_token();
        switch (t.kind) {
        case Tok::LBracket:
            index(v);
            break;
        case Tok::Arrow:
            // "p->m" is treated as "(*p).m". If the dereference fails, member still takes its
            // name, and the first error is kept.
            dereference(v);
            member(v);
            break;
        case Tok::Member:
            member(v);
            break;
        default:
            push_back(std::move(t));
            return;
        }
    }
}

// Limits the nesting of unary, expression and climb, and with it the use of the native stack. Each
// pair of parentheses costs two levels, one for the expression and one for the unary inside it.
struct DepthGuard {
    bool ok;
    DepthGuard() : ok(++st.depth <= MAX_EXPRESSION_DEPTH)
    {
        if (!ok)
            fail(E_SYNTAX);
    }
    // Lowers the depth even when the limit was exceeded, since the constructor has counted in that
    // case as well.
    ~DepthGuard() { --st.depth; }
};

void unary(ValueBlock& v)
{
    DepthGuard guard;
    if (!guard.ok)
        return;
    Token t = next_token();
    switch (t.kind) {
    // Returns without passing the end of the function, so the result keeps the place that
    // dereference gave it and "*p = 1" works.
    case Tok::Mul:
        unary(v);
        if (st.error == 0)
            dereference(v);
        v.count = 0;
        return;
    case Tok::BitAnd:
        unary(v);
        if (st.error == 0)
            address_of(v);
        v.count = 0;
        return;
    case Tok::Minus:
        unary(v);
        if (v.type <= 34 || is_enum(v.type)) {
            const IntKind k = promoted_kind(v);
            // The operand is promoted before it is negated: minus an unsigned int 1 gives 65535,
            // still unsigned. The constant -32768 is a long, because 32768 does not fit an int.
            set_integer(v, slot_of(-as_kind(v.value.integer, k), k));
            v.type = kind_type(k);
        } else if (v.type <= 42)
            set_real(v, -as_double(v));
        else
            fail(E_TYPE);
        break;
    case Tok::Plus:
        unary(v);
        if (v.type > 42 && !is_enum(v.type)) {
            fail(E_TYPE);
        } else if (!v.floating()) {
            // Plus leaves the value alone but promotes the type, so a char becomes an int.
            const IntKind k = promoted_kind(v);
            set_integer(v, slot_of(as_kind(v.value.integer, k), k));
            v.type = kind_type(k);
        }
        break;
    case Tok::Not:
        unary(v);
        if (v.type > 33 && v.type != 34 && !is_enum(v.type)) {
            fail(E_TYPE);
        } else {
            set_integer(v, v.value.integer == 0 ? 1 : 0);
            v.type = TYPE_INT;
        }
        break;
    case Tok::Compl:
        unary(v);
        if (v.type > 33 && v.type != 34 && !is_enum(v.type)) {
            fail(E_TYPE);
        } else {
            const IntKind k = promoted_kind(v);
            // The complement is formed in 64 bits and cut afterwards: ~0 is -1 as an int and 65535
            // as an unsigned int.
            set_integer(v, slot_of(~as_kind(v.value.integer, k), k));
            v.type = kind_type(k);
        }
        break;
    case Tok::Div: case Tok::Mod: case Tok::Shl: case Tok::Shr: case Tok::Lt: case Tok::Le: case Tok::Gt:
    case Tok::Ge: case Tok::Eq: case Tok::Ne: case Tok::BitXor: case Tok::BitOr: case Tok::And: case Tok::Or:
    case Tok::Assign: case Tok::Count:
        unary(v);  // no effect
        break;
    default:
        // No prefix operator: the token belongs to the operand, which postfix then extends with
        // its indexes and members.
        push_back(std::move(t));
        primary(v);
        postfix(v);
        return;
    }
    // The result of a prefix operator has no place, so it can be neither assigned to nor pointed
    // at.
    v.storageClass = 0;
    v.count = 0;
}

// ---------------------------------------------------------------- binary operators

int precedence(Tok k)
{
    switch (k) {
    // These are no binary operators. The rank makes climb take them, so that "a ! b" reaches apply
    // and is refused there instead of ending the expression unnoticed.
    case Tok::Not: case Tok::Compl: return 15;
    case Tok::Mul: case Tok::Div: case Tok::Mod: return 14;
    case Tok::Plus: case Tok::Minus: return 13;
    case Tok::Shl: case Tok::Shr: return 12;
    case Tok::Lt: case Tok::Le: case Tok::Gt: case Tok::Ge: return 11;
    case Tok::Eq: case Tok::Ne: return 10;
    case Tok::BitAnd: return 9;
    case Tok::BitXor: return 8;
    case Tok::BitOr: return 7;
    case Tok::And: return 6;
    case Tok::Or: return 5;
    case Tok::Assign: return 1;
    case Tok::Count: return 0;
    // Below any minimum in use, so closing brackets, names, constants and End all finish an
    // expression.
    default: return -1;
    }
}

bool is_comparison(Tok k)
{
    return k == Tok::Lt || k == Tok::Le || k == Tok::Gt || k == Tok::Ge || k == Tok::Eq || k == Tok::Ne;
}

template <typename T>
int32_t compare(Tok k, T a, T b)
{
    switch (k) {
    case Tok::Lt: return a < b;
    case Tok::Le: return a <= b;
    case Tok::Gt: return a > b;
    case Tok::Ge: return a >= b;
    case Tok::Eq: return a == b;
    default: return a != b;
    }
}

// Tells the refresh whether the write moved the program counter, which is why the caller must read
// it before writing the register.
void refresh_after_register_write(uint32_t pc_before) { RefreshAfterRegisterWrite(ReadPagedPC() != pc_before ? 1 : 0); }

void assign(ValueBlock& l, const ValueBlock& r)
{
    if (st.error != 0)
        return;
    // Computed values have no place to store into, and arrays and structures are not assigned as a
    // whole.
    if (l.storageClass == 0 || is_array(l.type) || is_aggregate(l.type)) {
        fail(E_NOT_UPDATABLE);
        return;
    }
    // Starts as a copy of the target, so that the right side is converted according to the
    // target's type.
    ValueBlock value = l;
    if (value.floating())
        set_real(value, as_double(r));
    else
        set_integer(value, r.integerValueFor(value.type));
    switch (l.storageClass) {
    case SC_KIVREG:
        return;
    case SC_KIVVAR:
        if (DebuggerSymbol* s = rensym(l.symbolName))
            s->value = static_cast<uint32_t>(as_integer(r));
        break;
    case SC_PROCREG: {
        uint32_t pc = ReadPagedPC();
        SetRegisterChecked(static_cast<int>(l.address), static_cast<uint32_t>(as_integer(r)));
        refresh_after_register_write(pc);
        break;
    }
    default:
        WriteTypedValue(value.value, l.address, l.type, l.storageClass, l.descriptor);
        break;
    }
    // The result is the right side's value, not cut to the left type; it
    // stays the object, so that a = b = c assigns c to a as well.
    l.value = value.value;
}

// The element of a pointer-like side: its type without the outer level.
uint32_t element_size(const ValueBlock& p)
{
    ValueBlock e = p;
    e.dropLevelWord();
    e.type = RemoveOuterLevel(e.type);
    uint32_t size = GetTypeSize(e.type, e.descriptor);
    // A type without a size counts as one byte, so that pointers to it step by 1 and the pointer
    // difference never divides by 0.
    return size != 0 ? size : 1;
}

// Changes the outermost level from array to pointer in the top two bits and keeps the rest, so
// that an array and a pointer to the same element type compare as equal.
uint32_t as_pointer_type(uint32_t type) { return is_array(type) ? (type & ~0xC0000000u) | 0x40000000u : type; }

// An array used as a value: a pointer to its first element.
void decay(ValueBlock& v)
{
    if (!is_array(v.type))
        return;
    const size_t at = LevelWordIndex(v.type);
    // The word held the array's dimension. For a pointer the same word carries the near or far
    // flag, so it has to be replaced together with the type.
    if (at < v.descriptor.words.size())
        v.descriptor.words[at] = v.address > 0xFFFF ? POINTER_FAR_FLAG : 0;
    v.type = as_pointer_type(v.type);
    set_integer(v, static_cast<int32_t>(v.address));
    v.storageClass = 0;
}

void pointer_arithmetic(Tok op, ValueBlock& l, ValueBlock& r)
{
    // The target of an assignment must stay an array here, so that the Assign case below can
    // refuse it.
    if (op != Tok::Assign)
        decay(l);
    decay(r);
    const bool lp = IsPointerLike(l.type), rp = IsPointerLike(r.type);
    if (lp && rp && as_pointer_type(l.type) != as_pointer_type(r.type)) {
        fail(E_TYPE);
        return;
    }
    if (is_comparison(op)) {
        int32_t result = compare(op, l.value.integer, r.value.integer);
        l.type = TYPE_INT;
        l.descriptor = TypeDescriptor{};
        set_integer(l, result);
        l.storageClass = 0;
        return;
    }
    switch (op) {
    case Tok::Plus:
        if (lp && !rp) {
            if (!is_integer(checked_type(r.type))) {
                fail(E_TYPE);
                return;
            }
            // The integer counts elements: 0x8000 + 3 for elements of 2 bytes gives 0x8006. The
            // sum is unsigned and wraps modulo 2^32, which lets negative offsets work too.
            set_integer(l, static_cast<int32_t>(static_cast<uint32_t>(l.value.integer) +
                                                static_cast<uint32_t>(r.value.integer) * element_size(l)));
        } else if (!lp) {
            if (!is_integer(checked_type(l.type))) {
                fail(E_TYPE);
                return;
            }
            int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(l.value.integer) * element_size(r) +
                                               static_cast<uint32_t>(r.value.integer));
            // In "3 + p" the result is a pointer, so the left block takes over the type,
            // descriptor and attributes of the right one.
            l.type = r.type;
            l.descriptor = r.descriptor;
            l.pointerInfo = r.pointerInfo;
            set_integer(l, sum);
        } else {
            fail(E_TYPE);
            return;
        }
        break;
    case Tok::Minus:
        if (!lp) {
            fail(E_TYPE);
            return;
        }
        if (rp) {
            int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(l.value.integer) -
                                                      static_cast<uint32_t>(r.value.integer));
            // The size is taken while l still has its pointer type. For elements of 2 bytes,
            // 0x8008 - 0x8002 is 6 bytes and gives 3.
            int32_t size = static_cast<int32_t>(element_size(l));
            l.type = TYPE_INT;
            l.descriptor = TypeDescriptor{};
            set_integer(l, difference / size);
        } else if (is_integer(checked_type(r.type))) {
            set_integer(l, static_cast<int32_t>(static_cast<uint32_t>(l.value.integer) -
                                                static_cast<uint32_t>(r.value.integer) * element_size(l)));
        } else {
            fail(E_TYPE);
            return;
        }
        break;
    case Tok::Assign:
        // The target must be a pointer or a processor register, and the value a pointer or an
        // integer equal to 0. Any other number needs a cast first.
        if (is_array(l.type) || !(lp || l.storageClass == SC_PROCREG) ||
            !(rp || (is_integer(checked_type(r.type)) && r.value.integer == 0))) {
            fail(E_TYPE);
            return;
        }
        assign(l, r);
        return;
    default:
        fail(E_OPERATOR);
        return;
    }
    l.storageClass = 0;
}

void apply(Tok op, ValueBlock& l, ValueBlock& r)
{
    if (st.error != 0)
        return;
    l.count = 0;
    if (op == Tok::Not || op == Tok::Compl || op == Tok::Count) {
        fail(E_OPERATOR);
        return;
    }
    // Comes before the other checks, because derived types would fail the test for arithmetic
    // types further down.
    if (IsPointerLike(l.type) || IsPointerLike(r.type)) {
        pointer_arithmetic(op, l, r);
        return;
    }
    if (op == Tok::Assign) {
        assign(l, r);
        return;
    }
    if (checked_type(l.type) > 42 || checked_type(r.type) > 42) {
        fail(E_TYPE);
        return;
    }
    if (op == Tok::And || op == Tok::Or) {
        // Reals become 0 or 1 first, so that the integer code below can finish: 0.5 && 1 is 1,
        // although 0.5 cut to an integer would be 0. Both sides have already been evaluated when
        // this runs.
        for (ValueBlock* side : {&l, &r})
            if (side->floating()) {
                int32_t truth = side->value.real != 0 ? 1 : 0;
                side->type = TYPE_INT;
                set_integer(*side, truth);
            }
    }
    if (l.floating() || r.floating()) {
        // C's arithmetic: a float with a float or an integer stays a float
        // (rounded to it, as the chip computes), else it is a double.
        const bool single = (!l.floating() || l.type == TYPE_FLOAT) && (!r.floating() || r.type == TYPE_FLOAT);
        // Both values are taken before l.type changes, because as_double depends on the type.
        const double a = as_double(l), b = as_double(r);
        l.type = single ? TYPE_FLOAT : TYPE_DOUBLE;
        auto result = [&](double x) { set_real(l, single ? static_cast<double>(static_cast<float>(x)) : x); };
        switch (op) {
        case Tok::Mul: result(a * b); break;
        case Tok::Div:
            if (b == 0) {
                fail(E_ZERO_DIVIDE);
                return;
            }
            result(a / b);
            break;
        case Tok::Plus: result(a + b); break;
        case Tok::Minus: result(a - b); break;
        default:
            // The remainder, shifts and bit operators are not defined for reals.
            if (!is_comparison(op)) {
                fail(E_OPERATOR);
                return;
            }
            l.type = TYPE_INT;
            set_integer(l, compare(op, a, b));
            break;
        }
        l.storageClass = 0;
        return;
    }
    // C's arithmetic: both sides promoted, then brought to their common
    // type (a shift takes its left side's); comparisons and logical
    // operators give an int.
    const IntKind lk = promoted_kind(l), rk = promoted_kind(r);
    const bool shift = op == Tok::Shl || op == Tok::Shr;
    const IntKind k = shift ? lk : common_kind(lk, rk);
    // The common type decides the outcome: an int -1 < unsigned int 1 compares 65535 with 1 and
    // gives 0, whereas -1 < 1L compares as long and gives 1.
    const int64_t a = as_kind(l.value.integer, k);
    // A shift count is promoted by itself and does not influence the type of the result.
    const int64_t b = shift ? as_kind(r.value.integer, rk) : as_kind(r.value.integer, k);
    const bool is_unsigned = is_unsigned_kind(k);
    const uint32_t width = k == IntKind::Int || k == IntKind::UInt ? 16 : 32;
    int64_t result = 0;
    IntKind result_kind = k;
    switch (op) {
    // Two unsigned longs overflow a signed 64-bit product: multiply modulo
    // 2^64; slot_of cuts the result to its width.
    case Tok::Mul: result = static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); break;
    case Tok::Div:
    case Tok::Mod:
        if (b == 0) {
            fail(E_ZERO_DIVIDE);
            return;
        }
        // 64 bits leave room for the quotient of the smallest long and -1, which is 2147483648;
        // slot_of then wraps it.
        result = op == Tok::Div ? a / b : a % b;
        break;
    case Tok::Plus: result = a + b; break;
    case Tok::Minus: result = a - b; break;
    // Shifted as unsigned because the operand may be negative. For a 16-bit kind, slot_of drops
    // what moves out at the top: 1 << 15 is -32768 as an int, and 1 << 16 is 0.
    case Tok::Shl: result = static_cast<int64_t>(static_cast<uint64_t>(a) << (static_cast<uint64_t>(b) & 31)); break;
    case Tok::Shr: {
        // A count beyond the width is the count modulo 32, as before.
        const uint64_t n = static_cast<uint64_t>(b) & 31;
        // Shifting a 16-bit value by 16 or more leaves only its sign: an int -8 >> 20 is -1, and
        // an unsigned value gives 0.
        result = n >= width ? (is_unsigned || a >= 0 ? 0 : -1) : a >> n;
        break;
    }
    case Tok::BitAnd: result = a & b; break;
    case Tok::BitXor: result = a ^ b; break;
    case Tok::BitOr: result = a | b; break;
    case Tok::And: result = a != 0 && b != 0; result_kind = IntKind::Int; break;
    case Tok::Or: result = a != 0 || b != 0; result_kind = IntKind::Int; break;
    default:
        result = compare(op, a, b);
        result_kind = IntKind::Int;
        break;
    }
    set_integer(l, slot_of(result, result_kind));
    l.type = kind_type(result_kind);
    // The result is a plain arithmetic type, so nothing of the left operand's descriptor may
    // remain.
    l.descriptor = TypeDescriptor{};
    l.storageClass = 0;
}

// Continues the operand `left` with the binary operators above `min`.
void climb(ValueBlock& left, int min)
{
    // For 1 + 2 * 3, the right operand is 2 and the next operator "*" (14) ranks above "+" (13).
    // The inner climb makes 6 of it before apply adds the 1. Operators of equal rank group from
    // the left, so 10 - 4 - 3 is 3.
    Token t = next_token();
    while (st.error == 0 && precedence(t.kind) > min) {
        const Tok op = t.kind;
        ValueBlock right;
        unary(right);
        Token after = next_token();
        while (st.error == 0 && precedence(after.kind) > precedence(op)) {
            push_back(std::move(after));
            DepthGuard guard;
            if (!guard.ok)
                break;
            climb(right, precedence(op));
            after = next_token();
        }
        apply(op, left, right);
        t = std::move(after);
    }
    // The token that ended the loop goes back, so that the caller can check it for ")" or "]", or
    // xexpr can return to its start.
    push_back(std::move(t));
}

void expression(ValueBlock& v, int min)
{
    DepthGuard guard;
    if (!guard.ok)
        return;
    v.count = 0;
    unary(v);
    climb(v, min);
}

// Control characters, blanks and all bytes from 127 up count as droppable at the end of the text.
bool trailing(unsigned char c) { return c <= 32 || c >= 127; }

}  // namespace

void SetStopAtAssignment(bool stop) { st.stopAtAssignment = stop; }
bool StopAtAssignment() { return st.stopAtAssignment; }

// Always returns a block, also after an error, and the caller has to release it with xfree. The
// cursor is moved to the first character not used; a null cursor stands for empty text.
ValueBlock* xexpr(const char** cursor, int* error, int reading)
{
    // The error and reading flags are put back at the end, so that the caller's own settings
    // outlast this evaluation.
    const int caller_error = st.error;
    const bool caller_reading = st.reading;
    const char* begin = cursor != nullptr && *cursor != nullptr ? *cursor : "";
    st.reading = reading != 0;
    st.pushed.reset();
    st.error = 0;
    st.cursor = begin;
    st.depth = 0;
    auto* v = new ValueBlock;
    expression(*v, 0);
    // A token that was read ahead but not used is given back to the caller's text. After an error
    // the cursor stays where the lexer stopped.
    if (st.pushed && st.error == 0)
        st.cursor = st.pushed->start;
    st.pushed.reset();
    // The text: trailing white space dropped, a leading ":" too.
    const char* end = st.cursor;
    while (end > begin && trailing(static_cast<unsigned char>(end[-1])))
        --end;
    const char* from = *begin == ':' && end > begin ? begin + 1 : begin;
    v->text.assign(from, end > from ? end : from);
    // Only a value with a place gets a size here.
    if (v->storageClass != 0)
        v->size = GetTypeSize(v->type, v->descriptor);
    if (cursor != nullptr)
        *cursor = st.cursor;
    if (error != nullptr)
        *error = st.error;
    st.error = caller_error;
    st.reading = caller_reading;
    return v;
}

int xfree(ValueBlock* value)
{
    delete value;
    return 0;
}

int Expression(int reading, const char* text, int* isFloat, int* integer, double* real)
{
    const char* at = text != nullptr ? text : "";
    int error = 0;
    ValueBlock* v = xexpr(&at, &error, reading);
    // The results are stored only when the evaluation succeeded and was asked to read; otherwise
    // the caller's variables keep their contents. They are also stored when text is left over and
    // E_EXTENSION is returned.
    if (error == 0 && reading != 0) {
        if (v->floating()) {
            if (real != nullptr)
                *real = v->value.real;
            if (isFloat != nullptr)
                *isFloat = 1;
        } else {
            if (integer != nullptr)
                *integer = v->value.integer;
            if (isFloat != nullptr)
                *isFloat = 0;
        }
    }
    xfree(v);
    // Text left behind the expression takes priority over an error found inside it.
    if (*SkipWhiteSpace(at) != '\0')
        return E_EXTENSION;
    return error;
}

IntegerValue EvaluateIntegerExpression(const char* text, bool reading)
{
    IntegerValue result;
    const char* at = text;
    result.start = SkipWhiteSpace(text);
    int error = 0;
    ValueBlock* v = xexpr(&at, &error, reading ? 1 : 0);
    result.error = error;
    // Left-over text is no error here, unlike in Expression. The caller sees from `end` how far
    // the expression went.
    result.end = at;
    if (error == 0)
        result.value = v->floating() ? (v->value.real != 0 ? (as_integer(*v) != 0 ? as_integer(*v) : 1) : 0)
                                     : v->value.integer;
    xfree(v);
    return result;
}
