// The first pass of the DWARF walk: unit ranges, functions (a procedure type
// and a function symbol each) and variables with their locations.
#include "bdmpod/loaders/elf_state.h"
#include "bdmpod/loaders/loader_common.h"

namespace bdmpod::loaders::elf {

namespace {

constexpr uint16_t kTagFormalParameter = 5, kTagLabel = 10, kTagLexicalBlock = 11, kTagCompileUnit = 17,
                   kTagInlinedSubroutine = 29, kTagConstant = 39, kTagSubprogram = 46, kTagVariable = 52;
constexpr uint16_t kAtLocation = 2, kAtLowPc = 17, kAtHighPc = 18, kAtStartScope = 44, kAtAddressClass = 51,
                   kAtExternal = 63;

// A missing attribute and a value of 0 look the same to the callers, which treat 0 as not given.
uint32_t number_of(const Entry& e, uint16_t name)
{
    const std::vector<uint8_t>* v = AttributeValue(e, name);
    return v != nullptr ? ValueNumber(*v) : 0;
}

// The attribute is the first address behind the code, so 0x2000 becomes 0x1FFF. A missing end
// stays 0 and does not wrap.
uint32_t high_of(const Entry& e)
{
    uint32_t high = number_of(e, kAtHighPc);
    return high != 0 ? high - 1 : 0;
}

// The address range an entry at `position` is visible in.
void enclosing_scope(const Unit& u, size_t position, uint32_t& start, uint32_t& end)
{
    // Tries the parent's range first, then the unit's, then the whole span of addresses in the
    // loader state. At depth 1 the unit is the parent; at depth 0 the whole span is used directly.
    const Entry& e = u.entries[position];
    start = end = 0;
    if (e.depth == 1) {
        start = u.low;
        end = u.high;
    } else if (e.depth > 1) {
        size_t parent = 0;
        // Entries stand in tree order, so the nearest earlier one that is a level higher is the
        // parent.
        for (size_t i = position; i > 0; --i)
            if (u.entries[i - 1].depth == e.depth - 1) {
                parent = i - 1;
                break;
            }
        start = number_of(u.entries[parent], kAtLowPc);
        end = high_of(u.entries[parent]);
        // A parent without addresses, such as a block that gives none, falls back to the unit.
        if (start == 0 && end == 0) {
            start = u.low;
            end = u.high;
        }
    }
    if (start == 0 && end == 0) {
        start = state.lowest_address;
        end = state.highest_address;
    }
    // The attribute is an offset into the scope: 0x20 in a scope from 0x1000 makes it start at
    // 0x1020.
    start += number_of(e, kAtStartScope);
}

// Has to run before the unit's other entries, since scopes and location lists are based on this
// range.
void compile_unit(Unit& u, const Entry& e)
{
    u.low = number_of(e, kAtLowPc);
    u.high = high_of(e);
}

void function(Unit& u, size_t& position)
{
    const Entry& e = u.entries[position];
    uint16_t form = 0;
    const std::vector<uint8_t>* address_class = AttributeValue(e, kAtAddressClass, &form);
    // With an address class that is not zero, or not a constant, the function gets neither a type
    // nor a symbol.
    if (address_class != nullptr && (ValueNumber(*address_class) != 0 || !IsConstantForm(form))) {
        SkipDebugEntry(u, position);
        return;
    }
    std::string name = EntryName(e);
    uint32_t start = number_of(e, kAtLowPc);
    uint32_t end = high_of(e);
    uint32_t scope_start = 0, scope_end = 0;
    enclosing_scope(u, position, scope_start, scope_end);
    uint32_t result = TypeReference(u, e);
    DebugTypeParts parts;
    parts.procedure_value = result != 0 ? static_cast<int32_t>(result + 1000) : 0;
    // `end` is inclusive, hence the + 1: 0x1000 to 0x10FF is 0x100 bytes. Without a proper range
    // the address size is used.
    parts.byte_size = static_cast<int32_t>(start < end ? end - start + 1 : u.address_size);
    // The function's own offset numbers its procedure type, and the symbol below refers to it by
    // the same number.
    int32_t number = e.offset + 1000;
    PutDebugTypeEx(name, number, 'X', {}, parts);
    PutDebugSymbol(4, 1, number, nullptr, static_cast<int32_t>(scope_start), static_cast<int32_t>(scope_end),
                   static_cast<int32_t>(start), {}, name, nullptr);
    // GetLastSymbol is asked straight after the symbol is put; no other symbol may be stored in
    // between.
    PutDebugAddress(static_cast<int32_t>(start), GetLastSymbol());
    // One entry on and not past the subtree, so that parameters and local variables are visited
    // next.
    ++position;
}

// The store's more record of an expression, or the frame-base item.
std::unique_ptr<DebugMoreRecord> expression_more(const Unit& u, const std::vector<uint8_t>& bytes)
{
    auto more = std::make_unique<DebugMoreRecord>();
    // Expressions longer than kMoreBytesMax are cut, and the length below is that of the cut
    // bytes.
    more->bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), kMoreBytesMax)));
    more->length = static_cast<uint16_t>(more->bytes.size());
    more->reserved = u.address_size;
    return more;
}

std::unique_ptr<ExtraInfoItem> frame_base_item(const std::vector<uint8_t>& bytes)
{
    auto item = std::make_unique<ExtraInfoItem>();
    item->bytes = bytes;
    return item;
}

// Works out scope, frame base and locations in that order, then puts a single symbol. One range is
// stored in the symbol itself, several as a list under attribute 97. After a load error it returns
// without moving `position`.
void variable(Unit& u, size_t& position)
{
    const Entry& e = u.entries[position];
    std::string name = EntryName(e);
    const std::vector<uint8_t>* external = AttributeValue(e, kAtExternal);
    // At depth 1 the attribute is 8 unless an external flag other than 1 is given; deeper down it
    // is 1 unless the flag is given and not 0. With no flag, a unit-level variable thus gets 8 and
    // a local one 1.
    uint8_t attribute;
    if (e.depth == 1)
        attribute = external != nullptr && (external->empty() || (*external)[0] != 1) ? 1 : 8;
    else
        attribute = external != nullptr && (external->empty() || (*external)[0] != 0) ? 8 : 1;
    uint32_t scope_start = 0, scope_end = 0;
    enclosing_scope(u, position, scope_start, scope_end);
    // Cleared at depth 1 too, where no search follows, so that the previous variable's frame base
    // is not used.
    state.frame_base.clear();
    if (e.depth > 1) {
        FindFrameBase(u, position);
        if (GetLoadError() != 0)
            return;
    }
    uint16_t form = 0;
    const std::vector<uint8_t>* location = AttributeValue(e, kAtLocation, &form);
    // Neither evaluation below runs without a usable location attribute, and old ranges would then
    // pass for this variable's.
    state.locations.clear();
    state.stack.clear();
    if (location != nullptr && IsBlockForm(form))
        EvaluateLocation(u, *location, scope_start, scope_end);
    else if (location != nullptr && (IsConstantForm(form) || IsReferenceForm(form)))
        EvaluateLocationList(u, ValueNumber(*location), scope_start, scope_end);
    if (GetLoadError() != 0)
        return;
    // Moved on before the returns below, so that a variable without a location does not hold up
    // the walk. `e` was bound earlier and still means this entry.
    SkipDebugEntry(u, position);
    // No location, or none the loader can give an address: nothing stored.
    if (state.locations.empty())
        return;
    uint32_t target = TypeReference(u, e);
    int32_t type = target != 0 ? static_cast<int32_t>(target + 1000) : 0;
    uint8_t class_byte = 1;
    size_t n = state.locations.size();
    std::unique_ptr<DebugMoreRecord> more;
    std::unique_ptr<ExtraInfoItem> extra;
    std::vector<LocationRange> list;
    bool mixed = false;
    for (size_t i = 0; i < n; ++i) {
        LocationRange& l = state.locations[i];
        mixed = mixed || l.kind != state.locations[0].kind;
        if (l.kind == 2) {
            // Chosen from the attribute as set above, so this must come before a single register
            // range overwrites it with 2.
            class_byte = attribute == 1 ? 2 : 4;
            if (n == 1) {
                attribute = 2;
                l.value = l.register_number;
            }
        } else if ((l.kind == 98 || l.kind == 99) && n == 1) {
            // A single range of these kinds gives its number to the symbol, and its expression
            // goes into the attached record in place of a value.
            attribute = static_cast<uint8_t>(l.kind);
            l.value = 0;
            more = expression_more(u, l.expression);
            if (l.kind == 98)
                extra = frame_base_item(l.frame_base);
        }
        if (n > 1) {
            LocationRange r;
            r.low = l.low;
            r.high = l.high;
            r.register_number = l.register_number;
            r.address_size = u.address_size;
            if (l.kind == 2) {
                r.value = l.register_number;
                r.kind = 2;
            } else if (l.kind == 98 || l.kind == 99) {
                r.kind = l.kind;
                r.expression = l.expression;
                r.frame_base = l.frame_base;
            } else {
                r.value = l.value;
                // With several ranges the attribute is still 1 or 8 here, and that replaces kind
                // 100 in the stored list.
                r.kind = attribute;
            }
            list.push_back(std::move(r));
        }
    }
    // Kinds can differ only among several ranges, so 97 goes with a list.
    if (mixed || n > 1)
        attribute = 97;
    if (n > 1) {
        // The symbol spans the whole scope and has value 0; bounds and values are in the list's
        // ranges.
        PutDebugSymbol(97, class_byte, type, nullptr, static_cast<int32_t>(scope_start),
                       static_cast<int32_t>(scope_end), 0, list, name, nullptr);
        return;
    }
    const LocationRange& l = state.locations[0];
    // A range of 0 to 0 means that no scope was found, and no symbol is put.
    if (l.low == 0 && l.high == 0)
        return;
    PutDebugSymbol(attribute, class_byte, type, std::move(more), static_cast<int32_t>(l.low),
                   static_cast<int32_t>(l.high), l.value, {}, name, std::move(extra));
    if (attribute != 97 && attribute != 98 && attribute != 99)
        PutDebugAddress(l.value, GetLastSymbol());
}

}  // namespace

// Compile units, described functions, labels and blocks move on by one entry, so their children
// come next; variables and unknown tags are passed with SkipDebugEntry. After a load error in a
// variable `position` has not moved, so the caller must check for the error.
void InterpretSymbolEntry(Unit& u, size_t& position)
{
    const Entry& e = u.entries[position];
    switch (e.abbreviation->tag) {
    case kTagCompileUnit:
        compile_unit(u, e);
        ++position;
        break;
    case kTagInlinedSubroutine:
    case kTagSubprogram:
        function(u, position);
        break;
    case kTagFormalParameter:
    case kTagConstant:
    case kTagVariable:
        variable(u, position);
        break;
    case kTagLabel:
    case kTagLexicalBlock:
        ++position;
        break;
    default:
        SkipDebugEntry(u, position);
        break;
    }
}

}  // namespace bdmpod::loaders::elf
