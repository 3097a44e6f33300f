// DWARF 2.0 type entries into store types. A type is numbered by its entry's
// offset in .debug_info plus 1000; one that cannot be described still gets a
// record, of the untyped code 199.
#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/elf_state.h"
#include "bdmpod/loaders/loader_common.h"

namespace bdmpod::loaders::elf {

namespace {

constexpr uint16_t kTagArray = 1, kTagEnumeration = 4, kTagMember = 13, kTagPointer = 15, kTagStructure = 19,
                   kTagSubroutine = 21, kTagTypedef = 22, kTagUnion = 23, kTagSubrange = 33, kTagBase = 36,
                   kTagConst = 38, kTagEnumerator = 40, kTagVolatile = 53;
constexpr uint16_t kAtByteSize = 11, kAtUpperBound = 47, kAtAddressClass = 51, kAtCount = 55,
                   kAtDataMemberLocation = 56, kAtEncoding = 62, kAtConstValue = 28;
constexpr int32_t kUntyped = 199;
// Type references followed at most this far (a cycle ends there).
constexpr int kMaxReferenceSteps = 1000;

// References add the same 1000 to their target's offset, so a type may name another whose record
// has not been put yet.
int32_t number(const Entry& e) { return e.offset + 1000; }

void put(const Entry& e, int32_t code, const DebugTypeParts& parts)
{
    PutDebugTypeEx(EntryName(e), number(e), code, {}, parts);
}

void untyped(const Entry& e) { put(e, kUntyped, DebugTypeParts()); }

// A constant attribute's value; `present` says whether it was there with a
// constant form.
uint32_t constant(const Entry& e, uint16_t name, bool* present = nullptr, bool* other_form = nullptr)
{
    // The result is 0 for a missing attribute, another form and a real 0 alike. Callers that must
    // tell them apart pass the flags; both false means that the attribute is missing.
    uint16_t form = 0;
    const std::vector<uint8_t>* v = AttributeValue(e, name, &form);
    if (present != nullptr)
        *present = v != nullptr && IsConstantForm(form);
    if (other_form != nullptr)
        *other_form = v != nullptr && !IsConstantForm(form);
    return v != nullptr && IsConstantForm(form) ? ValueNumber(*v) : 0;
}

// The entries one level below `position` up to the end of its subtree.
template <class Visit>
void children(const Unit& u, size_t position, Visit visit)
{
    // Entries are stored flat in tree order, so the subtree ends at the first one that is not
    // deeper. Grandchildren lie inside it and are passed over.
    int32_t depth = u.entries[position].depth;
    for (size_t i = position + 1; i < u.entries.size() && u.entries[i].depth > depth; ++i)
        if (u.entries[i].depth == depth + 1)
            visit(u.entries[i]);
}

void base_type(const Unit& u, const Entry& e)
{
    bool has_encoding = false;
    uint32_t encoding = constant(e, kAtEncoding, &has_encoding);
    // No record is put without the attribute. An encoding in another form reads as 0 and ends in
    // the default case, untyped with size 0.
    if (AttributeValue(e, kAtEncoding) == nullptr)
        return;
    uint32_t size = constant(e, kAtByteSize);
    DebugTypeParts parts;
    parts.byte_size = static_cast<int32_t>(size);
    int32_t code = kUntyped;
    switch (encoding) {
    case 1:
        code = 15;
        // Addresses take the unit's address size, whatever size the entry declares.
        parts.byte_size = u.address_size;
        break;
    case 2:
        code = 150;
        parts.byte_size = 1;
        break;
    case 4:
        // A size between two steps takes the larger code: 8 bytes give 11, 10 give 12 and 16 give
        // 13.
        code = size <= 4 ? 10 : size <= 8 ? 11 : size <= 12 ? 12 : 13;
        break;
    case 5:
        // Odd sizes go up as well, so 3 bytes get the four-byte code 6. The unsigned codes below
        // are each one higher.
        code = size <= 1 ? 2 : size == 2 ? 4 : size <= 4 ? 6 : 8;
        break;
    case 6:
        code = 2;
        // Character types count as one byte even if the entry declares another size.
        parts.byte_size = 1;
        break;
    case 7:
        code = size <= 1 ? 3 : size == 2 ? 5 : size <= 4 ? 7 : 9;
        break;
    case 8:
        code = 3;
        parts.byte_size = 1;
        break;
    // Stays untyped but keeps its declared size, unlike the unknown encodings below.
    case 3:
        break;
    default:
        parts.byte_size = 0;
        break;
    }
    put(e, code, parts);
}

// The address class makes a pointer or a procedure type undescribable.
bool has_address_class(const Entry& e)
{
    // True for a class that is not zero or not a constant; a missing class or 0 gives false.
    bool other_form = false;
    return constant(e, kAtAddressClass, nullptr, &other_form) != 0 || other_form;
}

void pointer_type(const Unit& u, const Entry& e)
{
    uint32_t target = TypeReference(u, e);
    bool present = false, other_form = false;
    uint32_t size_value = constant(e, kAtByteSize, &present, &other_form);
    // A declared size counts first, and a missing one means the unit's address size. A size that
    // is no constant becomes 0 and makes the pointer unusable.
    uint32_t size = present ? size_value : other_form ? 0 : u.address_size;
    bool usable = target != 0 && !other_form && size != 0;
    DebugTypeParts parts;
    parts.byte_size = static_cast<int32_t>(size);
    // Kept when there is no target, or when the size is neither of the two pointer sizes.
    int32_t code = 32;
    if (has_address_class(e)) {
        code = kUntyped;
    } else if (usable && size == GetLargePointerSize()) {
        code = 'P';
        parts.referenced_type = static_cast<int32_t>(target + 1000);
    } else if (usable && size == GetSmallPointerSize()) {
        code = 'O';
        parts.referenced_type = static_cast<int32_t>(target + 1000);
    }
    put(e, code, parts);
}

// Follows an array's element type through arrays, typedefs and qualifiers;
// the element entry and its size, or null when unusable.
const Entry* element_of(const Unit& u, const Entry& array, uint32_t& size)
{
    uint32_t reference = TypeReference(u, array);
    // Looks through to the real element, so an array of arrays of a typedef for int ends at the
    // int entry. Reference 0, or too many steps, gives null.
    for (int step = 0; step < kMaxReferenceSteps && reference != 0; ++step) {
        Found f = FindEntryByOffset(reference);
        if (f.entry == nullptr)
            return nullptr;
        const Entry& e = *f.entry;
        switch (e.abbreviation->tag) {
        case kTagArray:
        case kTagTypedef:
        case kTagConst:
        case kTagVolatile:
            // Resolved in the unit where the entry was found, which need not be the array's own.
            reference = TypeReference(*f.unit, e);
            continue;
        case kTagBase:
            size = constant(e, kAtByteSize);
            return &e;
        case kTagStructure:
        case kTagUnion: {
            bool present = false;
            size = constant(e, kAtByteSize, &present);
            // A structure or union without a constant size above 0 cannot be an element.
            return present && size != 0 ? &e : nullptr;
        }
        case kTagEnumeration:
            size = constant(e, kAtByteSize);
            // The same default of four bytes as in enumeration_type().
            if (size == 0)
                size = 4;
            return &e;
        case kTagPointer: {
            bool present = false, other_form = false;
            size = constant(e, kAtByteSize, &present, &other_form);
            // Without a size attribute, the pointer has the address size of its own unit.
            if (!present && !other_form)
                size = f.unit->address_size;
            return size != 0 && !other_form ? &e : nullptr;
        }
        default:
            return nullptr;
        }
    }
    return nullptr;
}

void array_type(Unit& u, size_t position)
{
    const Entry& e = u.entries[position];
    bool size_given = false;
    uint32_t total = constant(e, kAtByteSize, &size_given);
    // A declared size of 0 counts as not given. The total then starts at 1, to be multiplied by
    // the dimensions.
    size_given = size_given && total != 0;
    if (!size_given)
        total = 1;
    uint32_t element_size = 0;
    const Entry* element = element_of(u, e, element_size);
    bool usable = element != nullptr;
    bool variable = false;
    DebugTypeParts parts;
    // The array's own subranges, then those of the arrays it is made of.
    Unit* unit = &u;
    size_t at = position;
    // Follows arrays made of arrays. Upper bounds 1 and 2 over a four-byte element give dimensions
    // 2 and 3 and a total of 1 * 2 * 3 * 4 = 24.
    for (int step = 0; step < kMaxReferenceSteps && usable; ++step) {
        children(*unit, at, [&](const Entry& c) {
            if (c.abbreviation->tag != kTagSubrange)
                return;
            for (uint16_t name : {kAtUpperBound, kAtCount}) {
                uint16_t form = 0;
                const std::vector<uint8_t>* v = AttributeValue(c, name, &form);
                if (v == nullptr)
                    continue;
                if (IsConstantForm(form)) {
                    // An upper bound is the last index, counted from 0, so a bound of 9 means 10
                    // elements; a count is taken as it is.
                    uint32_t value = name == kAtUpperBound ? ValueNumber(*v) + 1 : ValueNumber(*v);
                    // The three lists run in parallel, one item per dimension, so they have to be
                    // extended together.
                    parts.member_types.push_back(value);
                    parts.dimension_flags.push_back(false);
                    parts.names.emplace_back();
                    if (!size_given && !variable)
                        total *= value;
                } else if (IsReferenceForm(form)) {
                    // The size is held by another entry, so its name is stored. The number is 1
                    // for an upper bound and 0 for a count, in line with the + 1 given to constant
                    // bounds.
                    parts.member_types.push_back(name == kAtUpperBound ? 1 : 0);
                    parts.dimension_flags.push_back(true);
                    uint32_t target = TypeReference(*unit, c, name);
                    Found f = FindEntryByOffset(target);
                    parts.names.push_back(f.entry != nullptr ? EntryName(*f.entry) : LongToStr(target));
                    // One such dimension makes the total unknown: it becomes 0, even over a
                    // declared size, and later dimensions no longer multiply it.
                    variable = true;
                    total = 0;
                } else {
                    usable = false;
                }
            }
        });
        Found next = FindEntryByOffset(TypeReference(*unit, unit->entries[at]));
        if (next.entry == nullptr || next.entry->abbreviation->tag != kTagArray)
            break;
        unit = next.unit;
        at = next.position;
    }
    if (!usable) {
        untyped(e);
        return;
    }
    // The element size comes in last, once the dimensions are multiplied; a declared total
    // includes it already.
    if (!variable && !size_given)
        total *= element_size;
    parts.total_size = static_cast<int32_t>(total);
    parts.byte_size = static_cast<int32_t>(element_size);
    // Not null here, because `usable` started out false without an element.
    parts.element_type = element->offset + 1000;
    put(e, 'Z', parts);
}

void structure_type(Unit& u, size_t position, bool is_struct)
{
    const Entry& e = u.entries[position];
    bool present = false;
    uint32_t size = constant(e, kAtByteSize, &present);
    // Needs a constant size above 0 and children; a bare declaration ends up untyped.
    bool usable = present && size != 0 && e.abbreviation->children != 0;
    size_t members = 0;
    DebugTypeParts parts;
    children(u, position, [&](const Entry& c) {
        if (c.abbreviation->tag != kTagMember)
            return;
        ++members;
        const std::vector<uint8_t>* name = AttributeValue(c, 3);
        // One bad member makes the whole type untyped. The loop runs on, but the partly filled
        // lists are then not used.
        if (name == nullptr || name->empty())
            usable = false;
        else
            parts.names.push_back(ShortString(std::string(name->begin(), name->end())));
        uint32_t target = TypeReference(u, c);
        if (target == 0)
            usable = false;
        else
            parts.member_types.push_back(target + 1000);
        // Structure members must have a location block, whose bytes are stored unevaluated. Union
        // members need none.
        if (is_struct) {
            uint16_t form = 0;
            const std::vector<uint8_t>* where = AttributeValue(c, kAtDataMemberLocation, &form);
            if (where == nullptr || !IsBlockForm(form) || where->empty())
                usable = false;
            else
                parts.member_data.emplace_back(where->begin(), where->end());
        }
    });
    if (!usable || members == 0) {
        untyped(e);
        return;
    }
    parts.byte_size = static_cast<int32_t>(size);
    if (!is_struct)
        parts.member_data.clear();
    put(e, is_struct ? 'S' : 'U', parts);
}

void enumeration_type(Unit& u, size_t position)
{
    const Entry& e = u.entries[position];
    uint32_t size = constant(e, kAtByteSize);
    DebugTypeParts parts;
    parts.byte_size = static_cast<int32_t>(size != 0 ? size : 4);
    // An enumeration without children is reported and stored untyped, and loading continues.
    if (e.abbreviation->children == 0) {
        PrintMessageLine("Error - Enumeration type specifies no enumerators.");
        PrintMessageLine("Ignoring type and continuing to load");
        untyped(e);
        return;
    }
    children(u, position, [&](const Entry& c) {
        if (c.abbreviation->tag != kTagEnumerator)
            return;
        if (const std::vector<uint8_t>* name = AttributeValue(c, 3))
            parts.names.push_back(ShortString(std::string(name->begin(), name->end())));
        if (const std::vector<uint8_t>* value = AttributeValue(c, kAtConstValue))
            parts.enum_values.push_back(ValueNumber(*value));
    });
    put(e, 'N', parts);
}

// Serves typedefs under 'T' and const or volatile under 'n'. With no target, there is nothing to
// refer to and the type is untyped.
void referring_type(const Unit& u, const Entry& e, int32_t code)
{
    uint32_t target = TypeReference(u, e);
    if (target == 0) {
        untyped(e);
        return;
    }
    DebugTypeParts parts;
    parts.referenced_type = static_cast<int32_t>(target + 1000);
    put(e, code, parts);
}

void subroutine_type(const Unit& u, const Entry& e)
{
    if (has_address_class(e)) {
        untyped(e);
        return;
    }
    DebugTypeParts parts;
    uint32_t result = TypeReference(u, e);
    // 0 stands for no result type, so the 1000 must not be added to it.
    parts.procedure_value = result != 0 ? static_cast<int32_t>(result + 1000) : 0;
    parts.byte_size = u.address_size;
    put(e, 'X', parts);
}

}  // namespace

// Leaves `position` alone, unlike InterpretSymbolEntry, so the caller has to move on. Members,
// subranges and enumerators fall to the default case because the type they belong to reads them
// itself.
void InterpretTypeEntry(Unit& u, size_t& position)
{
    const Entry& e = u.entries[position];
    switch (e.abbreviation->tag) {
    case kTagBase:
        base_type(u, e);
        break;
    case kTagPointer:
        pointer_type(u, e);
        break;
    case kTagArray:
        array_type(u, position);
        break;
    case kTagStructure:
        structure_type(u, position, true);
        break;
    case kTagUnion:
        structure_type(u, position, false);
        break;
    case kTagEnumeration:
        enumeration_type(u, position);
        break;
    case kTagTypedef:
        referring_type(u, e, 'T');
        break;
    case kTagConst:
    case kTagVolatile:
        referring_type(u, e, 'n');
        break;
    case kTagSubroutine:
        subroutine_type(u, e);
        break;
    default:
        break;
    }
}

}  // namespace bdmpod::loaders::elf
