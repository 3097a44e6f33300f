// DWARF 2.0 location expressions, location lists and frame bases into the
// ranges a variable is stored with: a static address (kind 100), a register
// (2), an expression computed while the target runs (99) or one relative to
// the function's frame base (98).
#include <algorithm>

#include "bdmpod/loaders/elf_state.h"
#include "bdmpod/loaders/loader_common.h"

namespace bdmpod::loaders::elf {

namespace {

// The later pass in dwarf_symbols.cpp tests 2, 98 and 99 as plain numbers, so a change here must
// be made there too.
constexpr int kStatic = 100, kRegister = 2, kComputed = 99, kFrameRelative = 98;
// Operations one expression may run (its backward branches included).
constexpr int kMaxSteps = 10000;
constexpr uint16_t kTagInlinedSubroutine = 29, kTagSubprogram = 46;
constexpr uint16_t kAtLowPc = 17, kAtHighPc = 18, kAtFrameBase = 64;

// Reads of an expression's operands, bounded by its bytes.
struct Expression {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    // Set by the first read past the end and not reset. Reads then return 0 without moving `at`,
    // so a caller has to test it before using what it got.
    bool short_read = false;

    uint8_t u8()
    {
        if (at >= bytes.size()) {
            short_read = true;
            return 0;
        }
        return bytes[at++];
    }
    // Most significant byte first: 0x12 0x34 gives 0x1234. With n above 4 the leading bytes are
    // shifted out and the low 32 bits remain.
    uint32_t big_endian(size_t n)
    {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | u8();
        return v;
    }
    // Seven bits per byte, lowest group first, with the top bit meaning that more follow: 0x80
    // 0x01 gives 0 + (1 << 7) = 128.
    uint64_t uleb()
    {
        uint64_t v = 0;
        unsigned shift = 0;
        uint8_t b;
        do {
            b = u8();
            // A shift of 64 or more is undefined, so the bits of overlong numbers are dropped
            // while their bytes are still consumed.
            if (shift < 64)
                v |= uint64_t{b & 0x7Fu} << shift;
            shift += 7;
        } while ((b & 0x80) && !short_read);
        return v;
    }
    int64_t sleb()
    {
        uint64_t v = 0;
        unsigned shift = 0;
        uint8_t b;
        do {
            b = u8();
            if (shift < 64)
                v |= uint64_t{b & 0x7Fu} << shift;
            shift += 7;
        } while ((b & 0x80) && !short_read);
        // Bit 6 of the last byte is the sign and is copied into the bits above: the single byte
        // 0x7F leaves shift at 7 and becomes -1.
        if (shift < 64 && (b & 0x40))
            v |= ~uint64_t{0} << shift;
        return static_cast<int64_t>(v);
    }
};

// To be asked before an append, since nothing else limits the table. The warning is printed at
// each call that finds the table full.
bool tables_full(std::vector<LocationRange>& table)
{
    if (table.size() < kLocationTableSize)
        return false;
    PrintMessageLine("Warning - More than 1001 location ranges, the rest is ignored.");
    return true;
}

// Sets the kind and the inclusive bounds; the other fields keep what they had in the new range.
void whole_scope(LocationRange& l, int kind, uint32_t start, uint32_t end)
{
    l.kind = kind;
    l.low = start;
    l.high = end;
}

// The ranges of the frame base that overlap [start, end], each made a
// frame-relative range of `expression`.
void frame_relative(std::vector<LocationRange>& out, const std::vector<uint8_t>& expression, uint32_t start,
                    uint32_t end, size_t address_size)
{
    for (const LocationRange& f : state.frame_base) {
        // Both ends are inclusive, so sharing a single address counts as overlap. A frame base of
        // 0x100 to 0x1FF and a scope of 0x180 to 0x27F give 0x180 to 0x1FF.
        if (f.low > end || f.high < start)
            continue;
        if (tables_full(out))
            return;
        LocationRange& l = out.emplace_back();
        l.low = std::max(f.low, start);
        l.high = std::min(f.high, end);
        l.kind = kFrameRelative;
        l.address_size = static_cast<int32_t>(address_size);
        // The variable's expression and the frame base's own are kept side by side, because
        // neither gives an address without the other.
        l.expression = expression;
        l.frame_base = f.expression;
    }
}

// How a run ended. Value leaves the address in `value` and Register the number in `reg`; Computed
// and FrameBase need the whole expression kept for later. Static0 is stored as a static range
// without a computed value, and NoAddress stores nothing.
enum class Outcome { Value, Register, Computed, FrameBase, Static0, NoAddress };

// Runs an expression. Every pop, pick and branch is checked: an expression
// that breaks a rule, runs too long or leaves nothing has no address.
Outcome run(const Unit& u, const std::vector<uint8_t>& bytes, int32_t& value, int32_t& reg)
{
    // The stack belongs to the shared loader state, so a run first drops what the previous one
    // left, and one run must not start inside another.
    std::vector<int32_t>& s = state.stack;
    s.clear();
    Expression x{bytes};
    auto pop = [&](int32_t& v) {
        if (s.empty())
            return false;
        v = s.back();
        s.pop_back();
        return true;
    };
    // The offset counts from the byte after the operand, which has been read by then. With the
    // operation at byte 4 and its operand in 5 and 6, -7 leads to byte 0. Landing exactly on the
    // end is allowed and finishes the run.
    auto jump = [&](int16_t offset) {
        int64_t target = static_cast<int64_t>(x.at) + offset;
        if (target < 0 || target > static_cast<int64_t>(bytes.size()))
            return false;
        x.at = static_cast<size_t>(target);
        return true;
    };
    // The step count is what ends an expression that keeps branching backwards.
    for (int steps = 0; x.at < bytes.size(); ++steps) {
        if (steps >= kMaxSteps)
            return Outcome::NoAddress;
        uint8_t op = x.u8();
        int32_t a = 0, b = 0;
        switch (op) {
        case 0x03:
            // The stack holds 32-bit cells, so an address of eight bytes keeps its low half and a
            // shorter one is extended with zeros.
            s.push_back(static_cast<int32_t>(x.big_endian(u.address_size)));
            break;
        case 0x08:
            s.push_back(x.u8());
            break;
        case 0x09:
            // The cast extends the sign: 0xFF is pushed as -1 here and as 255 by the unsigned form
            // above.
            s.push_back(static_cast<int8_t>(x.u8()));
            break;
        case 0x0A:
            s.push_back(static_cast<int32_t>(x.big_endian(2)));
            break;
        case 0x0B:
            s.push_back(static_cast<int16_t>(x.big_endian(2)));
            break;
        case 0x0C:
        case 0x0D:
            s.push_back(static_cast<int32_t>(x.big_endian(4)));
            break;
        case 0x0E:
        case 0x0F:
            // Eight-byte constants have their high half first; it is read to get past it and
            // dropped.
            x.big_endian(4);
            s.push_back(static_cast<int32_t>(x.big_endian(4)));
            break;
        case 0x10:
            s.push_back(static_cast<int32_t>(x.uleb()));
            break;
        case 0x11:
            s.push_back(static_cast<int32_t>(x.sleb()));
            break;
        case 0x12:
            if (s.empty())
                return Outcome::NoAddress;
            s.push_back(s.back());
            break;
        case 0x13:
            if (!pop(a))
                return Outcome::NoAddress;
            break;
        case 0x14:
            if (s.size() < 2)
                return Outcome::NoAddress;
            s.push_back(s[s.size() - 2]);
            break;
        case 0x15: {
            // Index 0 is the top of the stack. The test against the size has to come before the
            // subtraction, which would wrap around.
            uint8_t index = x.u8();
            if (index >= s.size())
                return Outcome::NoAddress;
            s.push_back(s[s.size() - 1 - index]);
            break;
        }
        case 0x16:
            if (s.size() < 2)
                return Outcome::NoAddress;
            std::swap(s[s.size() - 1], s[s.size() - 2]);
            break;
        case 0x17:
            if (s.size() < 3)
                return Outcome::NoAddress;
            // The top moves below the next two: 1 2 3, with 3 on top, becomes 3 1 2.
            std::rotate(s.end() - 3, s.end() - 1, s.end());
            break;
        case 0x19:
            if (s.empty())
                return Outcome::NoAddress;
            // Absolute value. Negating as unsigned avoids signed overflow, so INT32_MIN stays as
            // it is.
            if (s.back() <= 0)
                s.back() = static_cast<int32_t>(0u - static_cast<uint32_t>(s.back()));
            break;
        case 0x1F:
            if (s.empty())
                return Outcome::NoAddress;
            s.back() = static_cast<int32_t>(0u - static_cast<uint32_t>(s.back()));
            break;
        case 0x20:
            if (s.empty())
                return Outcome::NoAddress;
            s.back() = ~s.back();
            break;
        case 0x23:
            if (s.empty())
                return Outcome::NoAddress;
            // Added as unsigned so that a sum beyond 32 bits wraps, which signed addition may not
            // do.
            s.back() = static_cast<int32_t>(static_cast<uint32_t>(s.back()) + static_cast<uint32_t>(x.uleb()));
            break;
        case 0x1A:
        case 0x1B:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x21:
        case 0x22:
        case 0x24:
        case 0x25:
        case 0x26:
        case 0x27: {
            // The top is popped into `b` and the one below into `a`, so with 10 below 3 the
            // subtraction gives 7. Swapping the pops would turn round the subtraction, division,
            // remainder and shifts.
            if (!pop(b) || !pop(a))
                return Outcome::NoAddress;
            uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
            int32_t r = 0;
            switch (op) {
            case 0x1A: r = static_cast<int32_t>(ua & ub); break;
            // A zero divisor, or INT32_MIN by -1, would be undefined in C++; both give 0 here, and
            // likewise for the remainder.
            case 0x1B: r = b == 0 || (a == INT32_MIN && b == -1) ? 0 : a / b; break;
            case 0x1C: r = static_cast<int32_t>(ua - ub); break;
            case 0x1D: r = b == 0 || (a == INT32_MIN && b == -1) ? 0 : a % b; break;
            case 0x1E: r = static_cast<int32_t>(ua * ub); break;
            case 0x21: r = static_cast<int32_t>(ua | ub); break;
            case 0x22: r = static_cast<int32_t>(ua + ub); break;
            // C++ leaves shifts by 32 or more undefined, so these counts are handled apart: 0 for
            // the logical shifts, and all sign bits for the arithmetic one, so that -8 gives -1.
            case 0x24: r = static_cast<int32_t>(ub >= 32 ? 0 : ua << ub); break;
            case 0x25: r = static_cast<int32_t>(ub >= 32 ? 0 : ua >> ub); break;
            case 0x26: r = ub >= 32 ? (a < 0 ? -1 : 0) : a >> ub; break;
            default: r = static_cast<int32_t>(ua ^ ub); break;
            }
            s.push_back(r);
            break;
        }
        case 0x29:
        case 0x2A:
        case 0x2B:
        case 0x2C:
        case 0x2D:
        case 0x2E: {
            // Compared as (top OP second).
            int32_t top = 0, second = 0;
            if (!pop(top) || !pop(second))
                return Outcome::NoAddress;
            bool r = op == 0x29 ? top == second
                   : op == 0x2A ? top >= second
                   : op == 0x2B ? top > second
                   : op == 0x2C ? top <= second
                   : op == 0x2D ? top < second
                                : top != second;
            s.push_back(r ? 1 : 0);
            break;
        }
        case 0x2F:
            if (!jump(static_cast<int16_t>(x.big_endian(2))) || x.short_read)
                return Outcome::NoAddress;
            break;
        case 0x28: {
            // Read before the condition is looked at, so that a branch not taken still continues
            // behind its operand.
            int16_t offset = static_cast<int16_t>(x.big_endian(2));
            if (!pop(a) || x.short_read)
                return Outcome::NoAddress;
            if (a != 0 && !jump(offset))
                return Outcome::NoAddress;
            break;
        }
        case 0x96:
            break;
        case 0x90:
            // A register ends the run at once, and anything behind it is not read.
            reg = static_cast<int32_t>(x.uleb());
            return Outcome::Register;
        case 0x06:
        case 0x94:
        case 0x92:
            // These need the target's memory or registers, so evaluate() keeps the whole
            // expression to be run later.
            return Outcome::Computed;
        case 0x91:
            // The offset operand stays unread; it is part of the expression that is kept with the
            // frame base.
            return Outcome::FrameBase;
        case 0x95:
            return Outcome::Static0;
        default:
            if (op >= 0x30 && op <= 0x4F) {
                // The literal is part of the operation's code: 0x35 pushes 5. The registers below
                // work the same way, 0x53 being register 3.
                s.push_back(op - 0x30);
                break;
            }
            if (op >= 0x50 && op <= 0x6F) {
                reg = op - 0x50;
                return Outcome::Register;
            }
            if (op >= 0x70 && op <= 0x8F)
                return Outcome::Computed;
            // An operation not handled above drops the stack and ends as a static range without a
            // computed value.
            return Outcome::Static0;
        }
        // An operand cut off by the end was filled with zeros, so whatever was pushed from it must
        // not become an address.
        if (x.short_read)
            return Outcome::NoAddress;
    }
    // Reached by an expression without bytes, or by one that popped everything it pushed.
    if (s.empty())
        return Outcome::NoAddress;
    value = s.back();
    return Outcome::Value;
}

// One range of a location: the expression evaluated over [start, end] into
// `out`; false when it has no address there.
void evaluate(const Unit& u, const std::vector<uint8_t>& expression, uint32_t start, uint32_t end, bool in_list,
              std::vector<LocationRange>& out)
{
    // A run without an address appends nothing, so a caller can tell it only by `out` not having
    // grown.
    int32_t value = 0, reg = 0;
    Outcome o = run(u, expression, value, reg);
    if (o == Outcome::NoAddress)
        return;
    if (o == Outcome::FrameBase) {
        // In a list, one frame base covers the whole range.
        if (in_list && state.frame_base.size() == 1) {
            if (tables_full(out))
                return;
            // The single frame base is used without comparing its own bounds with this range.
            LocationRange& l = out.emplace_back();
            whole_scope(l, kFrameRelative, start, end);
            l.expression = expression;
            l.frame_base = state.frame_base[0].expression;
            return;
        }
        size_t before = out.size();
        // Address size 0 is passed because variable() puts in the unit's size when it builds the
        // symbol's records.
        frame_relative(out, expression, start, end, 0);
        // When no frame base overlaps the scope, a static range stands in, so the variable still
        // has an entry.
        if (out.size() == before && !tables_full(out))
            whole_scope(out.emplace_back(), kStatic, start, end);
        return;
    }
    if (tables_full(out))
        return;
    LocationRange& l = out.emplace_back();
    // NoAddress and FrameBase have returned above, which leaves Value for the default case.
    switch (o) {
    case Outcome::Register:
        whole_scope(l, kRegister, start, end);
        l.register_number = reg;
        break;
    case Outcome::Computed:
        whole_scope(l, kComputed, start, end);
        l.expression = expression;
        break;
    case Outcome::Static0:
        whole_scope(l, kStatic, start, end);
        break;
    default:
        whole_scope(l, kStatic, start, end);
        l.value = value;
        break;
    }
}

}  // namespace

// Replaces state.locations. A frame-relative expression reads state.frame_base, so FindFrameBase
// has to run first, or the table be cleared, for each variable.
void EvaluateLocation(const Unit& u, const std::vector<uint8_t>& expression, uint32_t scope_start, uint32_t scope_end)
{
    state.locations.clear();
    evaluate(u, expression, scope_start, scope_end, false, state.locations);
}

namespace {

// Walks entries of begin, end, a two-byte length and an expression, up to a pair of zeros or an
// entry that runs past the section. Ranges are cut to the scope and end up sorted by low address.
// On return `out` holds at least one range.
void location_list(const Unit& u, uint32_t offset, uint32_t scope_start, uint32_t scope_end,
                   std::vector<LocationRange>& out, bool raw)
{
    const std::vector<uint8_t>& bytes = state.location_bytes;
    size_t size = u.address_size;
    // The highest address of this size: two bytes give (1 << 16) - 1 = 0xFFFF. Four bytes are
    // taken apart because a 32-bit shift would be undefined.
    uint32_t largest = size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
    // Does no bounds check of its own; the loop tests the section's size before the calls.
    auto read = [&](size_t at, size_t n) {
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | bytes[at + i];
        return v;
    };
    size_t at = offset;
    // Every entry must lie within the section.
    while (at + 2 * size <= bytes.size()) {
        uint32_t begin = read(at, size);
        uint32_t end = read(at + size, size);
        at += 2 * size;
        if (begin == 0 && end == 0)
            break;
        if (at + 2 > bytes.size())
            break;
        size_t length = read(at, 2);
        at += 2;
        if (at + length > bytes.size())
            break;
        std::vector<uint8_t> expression(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        // Moved on before the scope test, so that skipping an entry continues at the next one.
        at += length;
        // Entries count from the unit's low address when the unit has a range. Failing that,
        // compiler kind 2 takes the base found for the scope's start, and other kinds add nothing.
        // An end with all bits set is used without a base.
        uint32_t base = 0;
        if (u.low != 0 || u.high != 0)
            base = end == largest ? 0 : u.low;
        else if (GetCompilerKind() == 2)
            base = end == 0xFFFFFFFFu ? 0 : FindSectionBase(scope_start);
        // An entry's end is exclusive while stored ranges include theirs: begin 0x10 and end 0x20
        // on base 0x1000 give 0x1010 to 0x101F.
        uint32_t low = begin + base, high = end + base - 1;
        if (low > scope_end || high < scope_start)
            continue;
        if (tables_full(out))
            break;
        // One entry may add no range, one or several, so the old size marks where its own begin.
        // With `raw` they get the expression back, which evaluate() does not keep for registers
        // and static values.
        size_t before = out.size();
        evaluate(u, expression, std::max(low, scope_start), std::min(high, scope_end), true, out);
        // A frame base keeps each range's own expression.
        if (raw)
            for (size_t i = before; i < out.size(); ++i)
                out[i].expression = expression;
    }
    // Nothing usable in the list: one static range covers the whole scope.
    if (out.empty()) {
        whole_scope(out.emplace_back(), kStatic, scope_start, scope_end);
        return;
    }
    // Stable, so ranges with the same low address keep the order of the list.
    std::stable_sort(out.begin(), out.end(),
                     [](const LocationRange& a, const LocationRange& b) { return a.low < b.low; });
}

}  // namespace

// Like EvaluateLocation, replaces state.locations and relies on state.frame_base being set for
// this variable.
void EvaluateLocationList(const Unit& u, uint32_t offset, uint32_t scope_start, uint32_t scope_end)
{
    state.locations.clear();
    location_list(u, offset, scope_start, scope_end, state.locations, false);
}

// Fills state.frame_base from the nearest function around the entry. It stays empty when there is
// no such function, or when the function has no frame base in a form handled here.
void FindFrameBase(Unit& u, size_t position)
{
    state.frame_base.clear();
    int32_t depth = u.entries[position].depth;
    const Entry* function = nullptr;
    // Going backwards, an entry less deep than the current limit is an ancestor and becomes the
    // new limit. From a variable at depth 3, its siblings are passed over, a block at depth 2
    // lowers the limit, and the function at depth 1 is taken.
    for (size_t i = position; i > 0; --i) {
        const Entry& e = u.entries[i - 1];
        if (e.depth >= depth)
            continue;
        if (e.abbreviation->tag == kTagInlinedSubroutine || e.abbreviation->tag == kTagSubprogram) {
            function = &e;
            break;
        }
        depth = e.depth;
    }
    if (function == nullptr)
        return;
    const std::vector<uint8_t>* low_value = AttributeValue(*function, kAtLowPc);
    const std::vector<uint8_t>* high_value = AttributeValue(*function, kAtHighPc);
    uint32_t low = low_value != nullptr ? ValueNumber(*low_value) : 0;
    uint32_t high = high_value != nullptr ? ValueNumber(*high_value) : 0;
    // Turns the exclusive end into an inclusive one; 0 is left alone, as it would wrap to the
    // highest address.
    if (high != 0)
        --high;
    uint16_t form = 0;
    const std::vector<uint8_t>* base = AttributeValue(*function, kAtFrameBase, &form);
    if (base == nullptr)
        return;
    if (IsBlockForm(form)) {
        LocationRange& l = state.frame_base.emplace_back();
        l.low = low;
        l.high = high;
        l.expression = *base;
    } else if (IsConstantForm(form) || IsReferenceForm(form)) {
        // Collected apart, because evaluating the list may read state.frame_base, which has to
        // stay empty until the ranges are known.
        std::vector<LocationRange> ranges;
        location_list(u, ValueNumber(*base), low, high, ranges, true);
        for (LocationRange& r : ranges) {
            // The kind is not carried over: the readers of this table use the bounds and the
            // expression.
            LocationRange& l = state.frame_base.emplace_back();
            l.low = r.low;
            l.high = r.high;
            l.expression = std::move(r.expression);
        }
    }
}

}  // namespace bdmpod::loaders::elf
