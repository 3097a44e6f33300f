// DWARF 2.0 abbreviation tables, compilation units and attribute values, and
// the two-pass walk over the entries.
#include <algorithm>

#include "bdmpod/core/strings.h"
#include "bdmpod/loaders/elf_loader.h"
#include "bdmpod/loaders/elf_state.h"
#include "bdmpod/loaders/loader_common.h"

namespace bdmpod::loaders::elf {

namespace {

// These are the form numbers of DWARF 2.0 as they stand in the file, so they cannot be renumbered.
// IsReferenceForm and TypeReference also compare ranges and count on 16 to 21 being the reference
// forms without a gap.
constexpr uint16_t kFormAddr = 1, kFormBlock2 = 3, kFormBlock4 = 4, kFormData2 = 5, kFormData4 = 6, kFormData8 = 7,
                   kFormString = 8, kFormBlock = 9, kFormBlock1 = 10, kFormData1 = 11, kFormFlag = 12,
                   kFormSdata = 13, kFormStrp = 14, kFormUdata = 15, kFormRefAddr = 16, kFormRef1 = 17,
                   kFormRef2 = 18, kFormRef4 = 19, kFormRef8 = 20, kFormRefUdata = 21, kFormIndirect = 22;

void warn_not_compliant(const char* what)
{
    PrintMessageLine("Warning - DWARF information not compliant with version 2.0");
    PrintMessageLine(what);
    PrintMessageLine("Attempting to continue loading DWARF information");
}

// Stores the low `bytes` bytes of the value, least significant first, the order ValueNumber works
// with. For LEB128 values read_value passes the encoded length, which is room enough because an
// encoded byte carries seven bits: 300 is encoded in two bytes and stored as 2C 01, and -2 is
// encoded in one byte and stored as FE.
void little_endian(std::vector<uint8_t>& v, uint64_t value, size_t bytes)
{
    v.resize(bytes);
    for (size_t i = 0; i < bytes && i < 8; ++i)
        v[i] = static_cast<uint8_t>(value >> (8 * i));
}

// `count` bytes of the file, big-endian, stored least significant first.
void reversed(std::vector<uint8_t>& v, size_t count)
{
    v.assign(count, 0);
    // The file has the most significant byte first, so the vector is filled from its last element
    // down: 00 00 01 2C in the file is stored as 2C 01 00 00.
    for (size_t i = count; i > 0; --i)
        v[i - 1] = ReadU8();
}

// Cuts the stated length at `end`, the end of the unit, so a damaged length can neither ask for a
// huge buffer nor run into the next unit. With 10 bytes left, a length of 500 yields 10 bytes; at
// or past the end the value is empty.
void block(std::vector<uint8_t>& v, uint64_t length, int64_t end)
{
    int64_t available = std::max<int64_t>(0, end - state.file.Position());
    size_t n = static_cast<size_t>(std::min<uint64_t>(length, static_cast<uint64_t>(available)));
    v.resize(n);
    state.file.Read(v.data(), n);
}

// One attribute value in `form`; the form read is kept with it.
void read_value(const Unit& u, uint16_t form, std::vector<uint8_t>& v, uint16_t& form_read, int64_t end, int depth = 0)
{
    // For kFormIndirect the nested call overwrites this with the form found in the data, so the
    // caller sees the real form. TypeReference chooses its arithmetic by it.
    form_read = form;
    v.clear();
    switch (form) {
    case kFormAddr:
    case kFormRefAddr:
        reversed(v, u.address_size);
        break;
    case kFormBlock2:
        block(v, ReadU16(), end);
        break;
    case kFormBlock4:
        block(v, ReadU32(), end);
        break;
    case kFormBlock:
        block(v, ReadULEB128(), end);
        break;
    case kFormBlock1:
        block(v, ReadU8(), end);
        break;
    case kFormData2:
    case kFormRef2:
        reversed(v, 2);
        break;
    case kFormData4:
    case kFormRef4:
        reversed(v, 4);
        break;
    case kFormData8:
    case kFormRef8:
        reversed(v, 8);
        break;
    case kFormString: {
        // ReadText consumes the string through its terminator even when it is longer than the part
        // kept, which leaves the file at the next attribute.
        std::string text = ReadText(end, kShortStringMax);
        v.assign(text.begin(), text.end());
        break;
    }
    case kFormData1:
    case kFormFlag:
    case kFormRef1:
        v.assign(1, ReadU8());
        break;
    case kFormSdata: {
        size_t n = 0;
        int64_t value = ReadSLEB128(&n);
        little_endian(v, static_cast<uint64_t>(value), std::min<size_t>(n, 8));
        break;
    }
    case kFormUdata:
    case kFormRefUdata: {
        size_t n = 0;
        uint64_t value = ReadULEB128(&n);
        little_endian(v, value, std::min<size_t>(n, 8));
        break;
    }
    case kFormStrp: {
        // The offset is read before the test for a string section, so its four bytes are consumed
        // either way and the next attribute starts at the right place. A missing section or an
        // offset out of range gives an empty value.
        uint32_t offset = ReadU32();
        if (state.str_start == 0 && state.str_end == 0) {
            PrintMessageLine("Warning - illegal string in debug_string section");
            break;
        }
        // Any offset within the section, 0 included, is the string there.
        if (offset < state.str_end - state.str_start) {
            // The string lies outside the unit, so the position is saved and restored; otherwise
            // the next attribute would be read from the string section.
            int64_t back = state.file.Position();
            state.file.Seek(int64_t{state.str_start} + offset);
            std::string text = ReadText(state.str_end, kShortStringMax);
            v.assign(text.begin(), text.end());
            state.file.Seek(back);
        }
        break;
    }
    // The real form stands as a ULEB128 ahead of the value. One level is followed: a second
    // kFormIndirect arrives with depth 1 and yields an empty value, which bounds the recursion.
    case kFormIndirect:
        if (depth == 0)
            read_value(u, static_cast<uint16_t>(ReadULEB128()), v, form_read, end, 1);
        break;
    default:
        break;
    }
}

// Sees to it that the unit's offset equals the start of a table, as table_of requires. After an
// exact match fails, the offset is tried as a file offset, then as an address, and last as a point
// inside some table. It may change the unit's offset or those of all the tables; when it returns
// false, kBadAbbreviations is set.
bool choose_table(Unit& u)
{
    auto with_offset = [](int64_t offset) -> int {
        for (size_t i = 0; i < state.abbreviation_tables.size(); ++i)
            if (state.abbreviation_tables[i].offset == offset)
                return static_cast<int>(i);
        return -1;
    };
    if (with_offset(u.abbreviation_offset) >= 0)
        return true;
    warn_not_compliant("Invalid location specified for debug abbreviation information");
    std::vector<AbbreviationTable>& tables = state.abbreviation_tables;
    for (uint32_t base : {state.abbrev_offset, state.abbrev_address}) {
        // With the section at file offset 0x300, a unit naming 0x340 matches the table at 0x40.
        // That table then becomes 0x340, and later units that count the same way match at the
        // first test. The 64-bit subtraction lets an offset below the base go negative instead of
        // wrapping.
        int i = with_offset(int64_t{u.abbreviation_offset} - base);
        if (i >= 0 && base != 0) {
            // The unit gave a file offset or an address: rebase every table.
            for (AbbreviationTable& t : tables)
                t.offset += static_cast<int32_t>(base);
            return true;
        }
    }
    // Tables were read in file order, so their offsets ascend and the one wanted is the last that
    // starts at or before the offset. With tables at 0, 0x40 and 0x90, an offset of 0x55 picks the
    // one at 0x40, and 0x95 picks the last if the section reaches that far.
    int64_t wanted = u.abbreviation_offset;
    int chosen = -1;
    if (tables.size() == 1 && wanted < state.abbrev_size) {
        chosen = 0;
    } else if (!tables.empty() && wanted > tables.back().offset && wanted < state.abbrev_size) {
        chosen = static_cast<int>(tables.size() - 1);
    } else {
        for (size_t i = 0; i + 1 < tables.size(); ++i)
            if (tables[i].offset <= wanted && tables[i + 1].offset > wanted)
                chosen = static_cast<int>(i);
    }
    if (chosen < 0) {
        SetLoadError(kBadAbbreviations);
        return false;
    }
    // The offset is moved back to the start of the table because table_of compares for equality.
    u.abbreviation_offset = static_cast<uint32_t>(tables[static_cast<size_t>(chosen)].offset);
    return true;
}

const AbbreviationTable* table_of(const Unit& u)
{
    for (const AbbreviationTable& t : state.abbreviation_tables)
        if (t.offset == static_cast<int32_t>(u.abbreviation_offset))
            return &t;
    return nullptr;
}

}  // namespace

// Appends one table for each run of declarations closed by a code of 0, with offsets counted from
// `start`. It must run before ReadCompilationUnits, whose entries keep pointers into these lists;
// adding declarations afterwards could leave the pointers dangling.
void ReadAbbreviationTables(uint32_t start, uint32_t end)
{
    LoaderFile& f = state.file;
    int64_t stop = std::min<int64_t>(end, f.Size());
    f.Seek(start);
    while (f.Position() < stop) {
        AbbreviationTable& t = state.abbreviation_tables.emplace_back();
        t.offset = static_cast<int32_t>(f.Position() - start);
        while (f.Position() < stop) {
            int32_t code = static_cast<int32_t>(ReadULEB128());
            if (code == 0)
                break;
            Abbreviation a;
            a.code = code;
            a.tag = static_cast<uint16_t>(ReadULEB128());
            a.children = ReadU8();
            while (f.Position() < stop) {
                uint16_t name = static_cast<uint16_t>(ReadULEB128());
                uint16_t form = static_cast<uint16_t>(ReadULEB128());
                // Both halves of the closing pair have been read by now, so the file already
                // stands at the next declaration.
                if (name == 0 || form == 0)
                    break;
                a.names.push_back(name);
                a.forms.push_back(form);
            }
            t.list.push_back(std::move(a));
        }
        for (size_t i = 0; i < t.list.size(); ++i)
            t.by_code.emplace(t.list[i].code, i);
    }
}

// Reads the units in file order and keeps the entries of a unit as a flat list, with the nesting
// recorded as a depth number. The first bad unit ends the reading with the load error set, and
// open_file then closes the file.
void ReadCompilationUnits(uint32_t start, uint32_t end)
{
    LoaderFile& f = state.file;
    int64_t stop = std::min<int64_t>(end, f.Size());
    f.Seek(start);
    int64_t expected = start;
    while (f.Position() < stop) {
        // The entry loop stops at or past the end of its unit, so a mismatch means that the last
        // entry ran over. Reading resumes where the unit's length says the next one starts.
        if (f.Position() != expected) {
            warn_not_compliant("DWARF compilation unit header begins or ends unexpectedly");
            f.Seek(expected);
            if (f.Position() >= stop)
                break;
        }
        Unit& u = state.units.emplace_back();
        u.offset = static_cast<int32_t>(f.Position() - start);
        u.unit_length = ReadU32();
        // The length does not count its own four bytes: for a unit at offset 0, a length of 0x2B
        // puts the end at 0x2F. The minimum of 7 tested below is the rest of the header, 2 + 4 + 1
        // bytes.
        int64_t unit_end = f.Position() + int64_t{u.unit_length};
        expected = unit_end;
        u.version = ReadU16();
        // A unit shorter than its header, or running past the section.
        if (u.unit_length < 7 || unit_end > stop) {
            SetLoadError(kBadDebugInfo);
            ElfMakeErrorText();
            return;
        }
        if (u.version != 2) {
            SetLoadError(kUnitVersion);
            return;
        }
        u.abbreviation_offset = ReadU32();
        if (!choose_table(u))
            return;
        u.address_size = ReadU8();
        if (u.address_size != 1 && u.address_size != 2 && u.address_size != 4) {
            SetLoadError(kBadDebugInfo);
            ElfMakeErrorText();
            return;
        }
        // Looked up after choose_table, which may have changed the offsets that table_of compares.
        const AbbreviationTable* table = table_of(u);
        int32_t depth = 0;
        while (f.Position() < unit_end) {
            int32_t offset = static_cast<int32_t>(f.Position() - start);
            int32_t code = static_cast<int32_t>(ReadULEB128());
            // A code of 0 closes a list of children and is not stored as an entry. The lower bound
            // keeps surplus closing codes from making the depth negative.
            if (code == 0) {
                depth = std::max(0, depth - 1);
                continue;
            }
            auto found = table != nullptr ? table->by_code.find(code) : decltype(table->by_code.end()){};
            if (table == nullptr || found == table->by_code.end()) {
                SetLoadError(kBadAbbreviations);
                return;
            }
            Entry& e = u.entries.emplace_back();
            e.offset = offset;
            e.code = code;
            e.abbreviation = &table->list[found->second];
            e.depth = depth;
            size_t n = e.abbreviation->forms.size();
            // Values and forms run parallel to the names in the abbreviation; AttributeValue uses
            // one index for all three.
            e.values.resize(n);
            e.forms.resize(n);
            for (size_t i = 0; i < n; ++i)
                read_value(u, e.abbreviation->forms[i], e.values[i], e.forms[i], unit_end);
            if (e.abbreviation->children != 0)
                ++depth;
        }
        for (size_t i = 0; i < u.entries.size(); ++i)
            u.by_offset.emplace(u.entries[i].offset, i);
    }
}

// Looks no further than the first entry of the first unit. Whatever is missing gives an empty
// text, which matches none of the producers open_file compares with.
std::string ReadProducerName()
{
    if (state.units.empty() || state.units.front().entries.empty())
        return "";
    const Entry& e = state.units.front().entries.front();
    if (e.abbreviation->tag != 17)
        return "";
    const std::vector<uint8_t>* v = AttributeValue(e, 37);
    return v != nullptr ? std::string(v->begin(), v->end()) : "";
}

// Returns a pointer into the entry, valid as long as the entry stays in place. Null means that the
// entry lacks the attribute, while an empty vector means that it is there without a usable value.
// `form` is left unchanged when nothing is found.
const std::vector<uint8_t>* AttributeValue(const Entry& e, uint16_t name, uint16_t* form)
{
    for (size_t i = 0; i < e.abbreviation->names.size(); ++i)
        if (e.abbreviation->names[i] == name) {
            if (form != nullptr)
                *form = e.forms[i];
            return &e.values[i];
        }
    return nullptr;
}

// Works for values of any width because the low byte comes first: 2C 01 gives 1, then 1 * 256 + 44
// = 300. Longer values lose what lies above 32 bits, an empty one gives 0, and there is no sign
// extension, so a lone FE gives 254.
uint32_t ValueNumber(const std::vector<uint8_t>& v)
{
    uint32_t n = 0;
    for (size_t i = std::min<size_t>(v.size(), 4); i > 0; --i)
        n = n << 8 | v[i - 1];
    return n;
}

bool IsConstantForm(uint16_t form)
{
    return form == kFormData2 || form == kFormData4 || form == kFormData8 || form == kFormData1 ||
           form == kFormSdata || form == kFormUdata;
}

bool IsBlockForm(uint16_t form)
{
    return form == kFormBlock2 || form == kFormBlock4 || form == kFormBlock || form == kFormBlock1;
}

bool IsReferenceForm(uint16_t form) { return form >= kFormRefAddr && form <= kFormRefUdata; }

// An entry without the attribute is named by its offset in the section, which differs from entry
// to entry.
std::string EntryName(const Entry& e)
{
    const std::vector<uint8_t>* v = AttributeValue(e, 3);
    if (v == nullptr)
        return LongToStr(e.offset);
    return ShortString(std::string(v->begin(), v->end()));
}

// Turns a reference into an offset from the start of the section, the numbering FindEntryByOffset
// uses. A result of 0 can stand for "no reference" because offset 0 is the first unit's header and
// not an entry.
uint32_t TypeReference(const Unit& u, const Entry& e, uint16_t name)
{
    uint16_t form = 0;
    const std::vector<uint8_t>* v = AttributeValue(e, name, &form);
    if (v == nullptr)
        return 0;
    // These forms count from the start of their own unit: 0x52 in a unit at 0x100 refers to the
    // entry at 0x152.
    if (form >= kFormRef1 && form <= kFormRefUdata)
        return ValueNumber(*v) + static_cast<uint32_t>(u.offset);
    // This form counts from the start of the section, but for compiler kind 1 the value is taken
    // as a file offset, so the section's place in the file is subtracted.
    if (form == kFormRefAddr)
        return ValueNumber(*v) - (GetCompilerKind() == 1 ? state.info_offset : 0);
    return 0;
}

// Units lie in ascending order, so the first whose last entry is at or beyond the offset is the
// sole candidate. The offset must be the exact start of an entry; one that falls inside an entry
// gives an empty result.
Found FindEntryByOffset(uint32_t offset)
{
    for (Unit& u : state.units) {
        if (u.entries.empty() || static_cast<uint32_t>(u.entries.back().offset) < offset)
            continue;
        auto it = u.by_offset.find(static_cast<int32_t>(offset));
        if (it == u.by_offset.end())
            return {};
        return {&u, &u.entries[it->second], it->second};
    }
    return {};
}

// Steps over an entry and its descendants, which follow it directly with greater depths. From the
// first of the depths 1, 2, 3, 2, 1 it moves to the last. `position` must be a valid index on
// entry and may equal the number of entries on return.
void SkipDebugEntry(const Unit& u, size_t& position)
{
    const Entry& e = u.entries[position];
    ++position;
    if (e.abbreviation->children == 0)
        return;
    while (position < u.entries.size() && u.entries[position].depth > e.depth)
        ++position;
}

// The first pass handles symbols and lets InterpretSymbolEntry move the position over what it has
// consumed. The second starts after the first has covered all units without an error, and
// second_pass tells the interpreters which one is running.
void WalkDebugEntries()
{
    state.stack.clear();
    state.second_pass = false;
    for (Unit& u : state.units) {
        size_t position = 0;
        while (position < u.entries.size()) {
            size_t before = position;
            InterpretSymbolEntry(u, position);
            if (GetLoadError() != 0)
                return;
            // Guarantees progress when the interpreter leaves the position where it was; without
            // it the loop would not end.
            if (position == before)
                ++position;
        }
    }
    state.second_pass = true;
    for (Unit& u : state.units)
        for (size_t position = 0; position < u.entries.size(); ++position) {
            // The interpreter gets a copy, so however far it moves, the loop still visits the
            // entries one by one, nested ones included.
            size_t copy = position;
            InterpretTypeEntry(u, copy);
        }
}

}  // namespace bdmpod::loaders::elf
