/*
 * Decodes the object file's debug section into the tables of source files, functions, variables
 * and structure types. BuildSourceFile follows one file's chain of function descriptors, joins
 * each to its nodes in the main list, and has its return type, variable table and cross references
 * built before linking it. Reads go through bounds-checked readers that share one failure flag,
 * which stays set until the next SetDebugSection. That call comes first, then the attribute map if
 * there is one, then the files; BuildDefineLists needs the files already linked.
 */
#include "debugger/kernel/debug_section.h"


#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "debugger/kernel/calling_convention.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/global_addresses.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/number_text.h"
#include "debugger/kernel/object_loader.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/type_table.h"

namespace {

// Entries whose value is this word are skipped.
constexpr uint32_t SKIP_ENTRY = 0xABCDABCD;
// An entry is four words: the offset of its name, its value, its type word and the offset of its
// type descriptor. A zero name offset ends a list of entries.
constexpr uint32_t SYMBOL_ENTRY_SIZE = 16;
// Strings are read in one block of 512 bytes: the name, its zero byte and
// the byte that follows.
constexpr uint32_t STRING_BLOCK = 512;
constexpr size_t ARGUMENT_TEXT_SPACE = 504;
// Structures nested deeper than this are taken for a broken section.
constexpr int MAX_STRUCT_DEPTH = 64;

// A view, not a copy: the bytes handed to SetDebugSection must stay alive as long as anything here
// reads them.
std::span<const uint8_t> section;
bool failed = false;
// Carries the second location of a register argument from CopyDebugSectionString to
// build_variable_table, which clears it before each entry.
uint32_t pending_second = 0;
// Element k belongs to bit 15 - k of an attribute word; the values have meaning only while
// option_table is true.
uint16_t attribute_map[16] = {};
// While true, a type descriptor starts with an additional attribute word, so every reader of
// descriptors must step over it.
bool option_table = false;
// The first start node of each file and function name, in list order.
std::unordered_map<std::string, DebugNode*> start_index;
bool start_index_built = false;

// Reports the first failure only; later ones are silent. The readers return 0 or an empty string
// after it, so loops must test the flag as well as the value.
bool fail()
{
    if (!failed) {
        failed = true;
        PrintError({GetMessageText(8), " debug section\n"});
    }
    return false;
}

// Subtracts instead of adding, so a huge offset cannot wrap around. In a section of 100 bytes,
// offset 98 leaves 2 bytes and a word of 4 is refused.
bool inside(uint32_t offset, uint32_t size) { return offset <= section.size() && section.size() - offset >= size; }

// The zero byte keeps the two names apart: without it file "ab" with function "c" and file "a"
// with function "bc" would give the same key.
std::string start_key(const std::string& file, const std::string& function) { return file + '\0' + function; }

void build_start_index()
{
    start_index.clear();
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next)
        if (n->kind == DK_START)
            start_index.emplace(start_key(n->text, n->functionName), n);
    start_index_built = true;
}

DebugNode* first_from(DebugNode* node, uint8_t kind)
{
    for (DebugNode* n = node; n != nullptr; n = n->next)
        if (n->kind == kind)
            return n;
    return nullptr;
}

bool struct_type(uint8_t code) { return IsTaggedType(code); }

StructTypeRecord* find_struct(uint32_t offset)
{
    for (StructTypeRecord* s = Tables().structTypes; s != nullptr; s = s->next)
        if (s->descriptorOffset == offset)
            return s;
    return nullptr;
}

void read_type_descriptor(VariableRecord& variable, uint32_t entry, int depth);

// A structure, union or enumeration description at offset t, read once
// and shared.
StructTypeRecord* read_struct(uint32_t t, uint8_t code, int depth)
{
    if (StructTypeRecord* known = find_struct(t))
        return known;
    uint32_t tag_offset = ReadDebugSectionWord(t);
    if (tag_offset == 0 || failed)
        return nullptr;
    if (depth >= MAX_STRUCT_DEPTH) {
        fail();
        return nullptr;
    }
    uint32_t count = 0;
    uint32_t e = t + 4;
    // Counts the members first and leaves e on the closing zero word. With t = 100 and two
    // members, the entries lie at 104 and 120, the zero word at 136 and the size at 140.
    while (!failed && ReadDebugSectionWord(e) != 0) {
        ++count;
        e += SYMBOL_ENTRY_SIZE;
    }
    if (failed)
        return nullptr;
    StructTypeRecord* s = NewStructType();
    s->descriptorOffset = t;
    s->code = code;
    s->memberCount = count;
    // The members get their final number of places, plus one blank record at the end, before any
    // is filled: the reference m below must survive the nested reads.
    s->members.resize(count + 1);
    s->next = Tables().structTypes;
    // The record joins the list before its members are read. A member that points back to this
    // structure then finds it through find_struct instead of reading it again without end.
    Tables().structTypes = s;
    s->tag = ReadDebugSectionString(tag_offset);
    for (uint32_t i = 0; i < count && !failed; ++i) {
        uint32_t entry = t + 4 + i * SYMBOL_ENTRY_SIZE;
        VariableRecord& m = s->members[i];
        m.name = CopyDebugSectionString(ReadDebugSectionWord(entry), &m.storageClass);
        m.value = ReadDebugSectionWord(entry + 4);
        m.type = ReadDebugSectionTypeWord(entry + 8);
        read_type_descriptor(m, entry, depth + 1);
        m.size = GetTypeSize(m);
    }
    // An enumeration ends without a size word: nothing need follow it.
    if (code == TYPE_STRUCT || code == TYPE_UNION)
        s->size = ReadDebugSectionWord(e + 4);
    else if (inside(e + 4, 4))
        s->size = ReadDebugSectionWord(e + 4);
    return s;
}

// The words at the descriptor come in a fixed order: attributes (with an option table), a bit
// field word, a bit word, one word for each derivation level, then the offset of the structure.
// Each step must move l on exactly when its word is present, or all later words are misread.
void read_type_descriptor(VariableRecord& variable, uint32_t entry, int depth)
{
    uint32_t l = ReadDebugSectionWord(entry + 12);
    variable.pointerInfo = 0;
    if (option_table && l != 0) {
        variable.pointerInfo = MapAttributeIn(static_cast<uint16_t>(ReadDebugSectionWord(l)));
        l += 4;
    }
    TypeDescriptor d;
    uint8_t code = BasicTypeOf(variable.type);
    if (IsBitFieldType(code)) {
        d.words.push_back(ReadDebugSectionWord(l));
        l += 4;
    }
    if (code == TYPE_BOOL) {
        d.words.push_back(ReadDebugSectionWord(l));
        l += 4;
    }
    for (int i = 0; i < MAX_DERIVATION_LEVELS; ++i) {
        uint32_t level = DerivationLevel(variable.type, i);
        if (level == LEVEL_NONE)
            break;
        uint32_t w = ReadDebugSectionWord(l);
        if (level == LEVEL_ARRAY)
            d.words.push_back(w);
        else if (level == LEVEL_POINTER)
            d.words.push_back(option_table ? MapAttributeIn(static_cast<uint16_t>(w)) : w);
        // A function level stores nothing but still takes up a word, so the offset advances for
        // every level.
        l += 4;
    }
    if (struct_type(code))
        d.tag = read_struct(ReadDebugSectionWord(l), code, depth);
    variable.descriptor = std::move(d);
}

// "register int  x": the class word, the type name, the tag, the declarator.
std::string type_name(uint8_t code)
{
    const BasicTypeRow* row = FindBasicType(code);
    return row != nullptr ? row->name : "";
}

// The tag of a structure descriptor at offset t, or "".
std::string tag_at(uint32_t t)
{
    uint32_t tag_offset = ReadDebugSectionWord(t);
    return tag_offset != 0 ? ReadDebugSectionString(tag_offset) : std::string();
}

// Argument list text: the arguments' descriptions in front of each other.
const std::string* describe_arguments(uint32_t s, FunctionRecord& function)
{
    std::string text;
    size_t space = ARGUMENT_TEXT_SPACE;
    bool cut = false;
    for (uint32_t e = s; !failed && ReadDebugSectionWord(e) != 0; e += SYMBOL_ENTRY_SIZE) {
        uint8_t cls = 0;
        CopyDebugSectionString(ReadDebugSectionWord(e), &cls);
        if (!IsArgumentClass(cls))
            continue;
        // Counting goes on after the text has been cut off with dots, so the count does not depend
        // on the text's length.
        ++function.argumentCount;
        if (cut)
            continue;
        std::string t = DescribeSymbolEntry(e);
        size_t needed = t.size() + (text.empty() ? 0 : 2);
        if (needed + 2 <= space) {
            // Each argument is put in front of the text so far: entries x and then y come out with
            // y first. Two characters for the separator are charged from the second argument on.
            text = text.empty() ? t : t + ", " + text;
            space -= needed;
        } else {
            text.append(std::min<size_t>(3, space), '.');
            cut = true;
        }
    }
    return text.empty() ? SharedEmptyText() : NewTableText(std::move(text));
}

// The type of a function: its return text and attributes, its type word and
// its argument list. False when the basic type is unknown.
bool describe_function_type(uint32_t f, FunctionRecord& function)
{
    function.returnText = nullptr;
    uint32_t n = ReadDebugSectionWord(f);
    uint32_t a = ReadDebugSectionWord(f + 28);
    uint32_t l = ReadDebugSectionWord(f + 24);
    if (option_table && l != 0) {
        function.returnAttributes = MapAttributeIn(static_cast<uint16_t>(ReadDebugSectionWord(l)));
        l += 4;
    }
    // The word at f is the link to the next descriptor, so the last one of the chain gets its
    // attributes here but no type and no texts.
    if (n == 0)
        return true;
    uint8_t cls = 0;
    CopyDebugSectionString(ReadDebugSectionWord(f + 8), &cls);
    function.type = ReadDebugSectionTypeWord(f + 20);
    int pointers = 0;
    for (int i = 0; i < MAX_DERIVATION_LEVELS && DerivationLevel(function.type, i) != LEVEL_NONE; ++i) {
        if (DerivationLevel(function.type, i) == LEVEL_POINTER)
            ++pointers;
        // One word is passed for each level, so that l ends on the word with the structure's
        // offset, which the tag is read from below.
        l += 4;
    }
    uint8_t code = BasicTypeOf(function.type);
    // An unknown type gives up the whole load, but does not set the failure flag of the section;
    // the caller learns of it from the result alone.
    if (FindBasicType(code) == nullptr) {
        Frame().ShowMessageLines("Error", "INCONSISTENT DEBUG INFO\n\nPROBABLE TARGET MISMATCH\n");
        Frame().ExitDebugger(1);
        FailLoad();
        return false;
    }
    std::string text = std::string(StorageClassWord(cls)) + type_name(code) + " ";
    if (code == TYPE_STRUCT) {
        std::string tag = tag_at(ReadDebugSectionWord(l));
        if (!tag.empty())
            text += tag + " ";
    }
    text.append(static_cast<size_t>(pointers), '*');
    function.returnText = NewTableText(std::move(text));
    function.argumentText = a != 0 ? describe_arguments(a, function) : SharedEmptyText();
    return true;
}

// Classes whose value is the object's address in the program.
bool holds_address(uint8_t storageClass)
{
    switch (storageClass) {
    case SC_FIX:
    case SC_FIXEXT:
    case SC_ABSOLU:
    case SC_STATARG:
    case SC_STATFARG:
    case SC_STATAUT:
    case SC_TLABEL:
    case SC_TGLABEL:
        return true;
    default:
        return false;
    }
}

void build_variable_table(uint32_t s, FunctionRecord& function, uint32_t count, uint8_t core)
{
    // An HCS12X program's debug section holds global addresses (the linker
    // relocates it physically).
    const LoadedObjectFile* object = OpenObjectFile();
    const bool global_addresses = object != nullptr && object->model.header.processor_type == kTypeHCS12X;
    Tables().globalAddresses = global_addresses;
    std::vector<VariableRecord> collected;
    // describe_arguments has already counted over the same entries. The count starts afresh here,
    // this time without the classes marked SCH_NOT_COUNTED.
    function.argumentCount = 0;
    uint32_t labels = 0;
    uint32_t taken = 0;
    uint32_t block_start = 0, block_end = 0;
    // An HC12/HCS12 table gives a block's code by its CPU address alone: in
    // the program window (a paged function's block) it takes the page of
    // the function's start, as the line nodes take their section's page, so
    // that it compares with the paged PC.
    const uint32_t function_page =
        function.startNode != nullptr ? function.startNode->address & 0xFF0000 : 0;
    // (an end is paged by its last byte, as an end of function is).
    auto code_address = [&](uint32_t value, bool end) {
        if (global_addresses)
            return ProgramGlobalAddress(value);
        const uint32_t cpu = value & 0xFFFF;
        const uint32_t paged_by = end ? cpu - 1 : cpu;
        if (value == cpu && paged_by >= 0x8000 && paged_by < 0xC000)
            return cpu | function_page;
        return ProgramAddress(value);
    };
    // The loop ends by count, not at the zero name. The caller counted with the same skip rule, so
    // both walks end on the same entry; a change of the rule must be made in both.
    for (uint32_t e = s; taken < count && !failed; e += SYMBOL_ENTRY_SIZE) {
        uint32_t value = ReadDebugSectionWord(e + 4);
        if (value == SKIP_ENTRY)
            continue;
        ++taken;
        VariableRecord v;
        v.value = value;
        // Cleared for each entry, since only three classes set it; otherwise a value from an
        // earlier argument would stay behind.
        pending_second = 0;
        v.name = CopyDebugSectionString(ReadDebugSectionWord(e), &v.storageClass);
        if (v.storageClass == SC_BLOCK) {
            // The entries after it, up to the next one, are an inner block's.
            block_start = code_address(value, false);
            // In a block entry the fourth word is the end address, not a type descriptor. The
            // entry counts as taken but gets no record of its own.
            block_end = code_address(ReadDebugSectionWord(e + 12), true);
            continue;
        }
        v.blockStart = block_start;
        v.blockEnd = block_end;
        if (v.storageClass == SC_TAG) {
            // A tag described for its own sake: its record joins the
            // structure records, the table keeps no entry of it.
            v.type = ReadDebugSectionTypeWord(e + 8);
            read_type_descriptor(v, e, 0);
            continue;
        }
        const StorageClassRow* cls = FindStorageClass(v.storageClass);
        // An entry of an unknown class has no handling bits and is still kept as an ordinary
        // variable.
        uint8_t handling = cls != nullptr ? cls->handling : 0;
        if ((handling & SCH_REGISTER) != 0)
            function.hasRegisterSymbols = 1;
        if ((handling & SCH_LABEL) != 0)
            ++labels;
        if ((handling & SCH_ARGUMENT) != 0 && (handling & SCH_NOT_COUNTED) == 0)
            ++function.argumentCount;
        v.type = ReadDebugSectionTypeWord(e + 8);
        v.core = core;
        read_type_descriptor(v, e, 0);
        if (BasicTypeOf(v.type) == TYPE_BOOL && !v.descriptor.words.empty()) {
            // A bit: the value is the bit address until the byte and the bit
            // number are split.
            uint32_t& bit = v.descriptor.words[0];
            // A zero word means that the value is a bit address: 0x803 splits into byte 0x100 and
            // bit 3. Otherwise the high part of the word is the bit number, 0x500 giving bit 5,
            // and the value is a byte address already. This must come before the address
            // conversion below.
            if (bit == 0) {
                bit = v.value & 7;
                v.value >>= 3;
            } else {
                bit >>= 8;
            }
        }
        if (holds_address(v.storageClass)) {
            // A @gpage object's page is the page the program's near
            // pointers to such data are offsets in.
            if (global_addresses && (v.pointerInfo & (POINTER_GLOBAL_FLAG | POINTER_FAR_FLAG)) == POINTER_GLOBAL_FLAG &&
                Tables().globalDataPage < 0)
                Tables().globalDataPage = static_cast<int>(v.value >> 16 & 0xFF);
            v.value = global_addresses ? ProgramGlobalAddress(v.value) : ProgramAddress(v.value);
        }
        if ((handling & SCH_ARGUMENT) != 0)
            v.value += GetArgumentOffsetBias(function.type);
        if ((handling & SCH_SECOND_LOCATION) != 0) {
            // The two locations change places here: the entry's own value becomes the second one,
            // and the word behind the class byte the first.
            v.secondValue = v.value;
            v.value = pending_second;
        }
        if (v.storageClass == SC_ARG && function.startNode != nullptr && (function.startNode->flags & NODE_PLUS_FLAG) != 0)
            v.value += 1;
        v.size = GetTypeSize(v);
        collected.push_back(std::move(v));
    }
    if (failed)
        return;
    // Arguments first, in ascending offset order; the others keep theirs.
    std::stable_sort(collected.begin(), collected.end(), [](const VariableRecord& a, const VariableRecord& b) {
        bool aa = IsArgumentClass(a.storageClass), ba = IsArgumentClass(b.storageClass);
        if (aa != ba)
            return aa;
        // Two entries that are not arguments compare as equal, and the stable sort then leaves
        // them in the order of the section.
        return aa && a.value < b.value;
    });
    // The block: the variables, an unnamed end record, the labels.
    function.table.resize(collected.size() + 1);
    function.labelCount = labels;
    function.variableCount = static_cast<uint32_t>(collected.size()) - labels;
    VariableRecord* table = function.table.data();
    function.variables = table;
    function.variablesEnd = table + function.variableCount;
    function.labels = labels != 0 ? function.variablesEnd + 1 : nullptr;
    function.locals = nullptr;
    size_t next_variable = 0, next_label = 0;
    for (VariableRecord& v : collected) {
        // This test has to pick the same entries as SCH_LABEL did above, because that count fixed
        // where the label places begin and how many there are.
        if (v.storageClass == SC_TLABEL) {
            VariableRecord& slot = function.labels[next_label++];
            slot = std::move(v);
            slot.owner = &function;
            continue;
        }
        VariableRecord& slot = table[next_variable++];
        slot = std::move(v);
        // For this class the locations are exchanged only after the sort, which has compared the
        // values as they stood before.
        if (slot.storageClass == SC_RFARG)
            std::swap(slot.value, slot.secondValue);
        SetVariableOwner(slot, &function);
        const StorageClassRow* cls = FindStorageClass(slot.storageClass);
        if (function.locals == nullptr && cls != nullptr && (cls->handling & SCH_STARTS_LOCALS) != 0)
            function.locals = &slot;
    }
    // Without a local the mark stands at the end record, so the stretch from variables to locals
    // covers the whole table.
    if (function.locals == nullptr)
        function.locals = function.variablesEnd;
    AdjustFirstArgOffset(function);
}

void read_cross_references(FunctionRecord& function, uint32_t f)
{
    function.xrefListA.clear();
    function.xrefListB.clear();
    function.reserved0 = 0;
    function.reserved1 = 0xFFFFFFFF;
    function.xrefWidth = 0;
    if (!Tables().stringRecordsPresent || function.name.empty())
        return;
    uint32_t b = ReadDebugSectionWord(f + 32);
    // A string node belongs to a list when its address is that of the list's count word: b for the
    // first list, b + 4 for the second. The first character of its text is dropped, and the string
    // list's address order allows the early stop.
    auto collect = [&](uint32_t address, uint32_t limit, std::vector<std::string>& list, bool widest) {
        for (DebugNode* n = Tables().stringList; n != nullptr && n->address <= address && list.size() < limit;
             n = n->next) {
            if (n->address != address || n->text.empty())
                continue;
            list.push_back(n->text.substr(1));
            if (widest)
                function.xrefWidth = std::max<uint32_t>(function.xrefWidth, static_cast<uint32_t>(n->text.size() - 1));
        }
    };
    function.xrefCountA = ReadDebugSectionWord(b);
    collect(b, function.xrefCountA, function.xrefListA, true);
    function.xrefCountB = ReadDebugSectionWord(b + 4);
    collect(b + 4, function.xrefCountB, function.xrefListB, false);
}

// Links a function into its file's list by the address of its start node;
// records without one go last.
void link_function(SourceFileRecord& file, FunctionRecord* record)
{
    // The walk holds the address of the link, so inserting at the head needs no case of its own. A
    // record with an equal start address goes behind those already there.
    FunctionRecord** at = &file.functions;
    if (record->startNode != nullptr)
        while (*at != nullptr && (*at)->startNode != nullptr && (*at)->startNode->address <= record->startNode->address)
            at = &(*at)->next;
    else
        while (*at != nullptr)
            at = &(*at)->next;
    record->next = *at;
    *at = record;
}

void link_file(SourceFileRecord* file)
{
    SourceFileRecord** at = &Tables().files;
    // Files are sorted by name, and a later file of the same name goes behind the earlier one, so
    // a search from the head meets the earlier one first.
    while (*at != nullptr && (*at)->name <= file->name)
        at = &(*at)->next;
    file->next = *at;
    *at = file;
}

}  // namespace

void SetDebugSection(std::span<const uint8_t> data)
{
    section = data;
    failed = false;
    option_table = false;
    start_index_built = false;
    start_index.clear();
}

bool DebugSectionFailed() { return failed; }
void ResetStartIndex() { start_index_built = false; }

uint32_t ReadDebugSectionWord(uint32_t offset)
{
    if (!inside(offset, 4))
        return fail(), 0;
    const uint8_t* p = section.data() + offset;
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Type words are read with the low byte first, all other words with the high byte first: bytes 12
// 34 56 78 give 0x78563412 here and 0x12345678 from ReadDebugSectionWord.
uint32_t ReadDebugSectionTypeWord(uint32_t offset)
{
    if (!inside(offset, 4))
        return fail(), 0;
    const uint8_t* p = section.data() + offset;
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

uint8_t ReadDebugSectionByte(uint32_t offset)
{
    if (!inside(offset, 1))
        return fail(), 0;
    return section[offset];
}

std::string ReadDebugSectionString(uint32_t offset)
{
    if (!inside(offset, 1))
        return fail(), std::string();
    // The limit of 511 leaves room for the class byte in the block: the longest name has 510
    // characters. A name without a zero byte inside the limit or the section is a failure.
    size_t limit = std::min<size_t>(STRING_BLOCK - 1, section.size() - offset);
    const char* p = reinterpret_cast<const char*>(section.data()) + offset;
    size_t n = 0;
    while (n < limit && p[n] != '\0')
        ++n;
    if (n == limit)
        return fail(), std::string();
    return std::string(p, n);
}

std::string CopyDebugSectionString(uint32_t offset, uint8_t* classByte)
{
    std::string s = ReadDebugSectionString(offset);
    if (failed || classByte == nullptr)
        return s;
    // The class byte follows the name's zero byte directly, and for the three register argument
    // classes a word with the second location follows that. Without a classByte neither is looked
    // at.
    uint32_t after = offset + static_cast<uint32_t>(s.size()) + 1;
    uint8_t cls = ReadDebugSectionByte(after);
    *classByte = cls;
    if (cls == SC_REGARG || cls == SC_RRARG || cls == SC_RFARG)
        pending_second = ReadDebugSectionWord(after + 1);
    return s;
}

void LoadAttributeMap(uint32_t optionTableOffset)
{
    uint32_t table = ReadDebugSectionWord(optionTableOffset);
    for (uint32_t k = 0; k < 16; ++k)
        attribute_map[k] = static_cast<uint16_t>(ReadDebugSectionWord(table + 4 * k));
    // The map comes into use only if all sixteen words could be read.
    option_table = !failed;
}

void ClearAttributeMap() { option_table = false; }

// The two bits of 0x3000 are recoded first: 0x2000 becomes 0, 0x3000 becomes 0x2000, and 0x1000
// stays. Thus 0x3000 gives 0x8000 combined with element 2 of the map. Bit 0x8000 is set in every
// result, so a mapped word is never zero.
uint16_t MapAttributeIn(uint16_t bits)
{
    if ((bits & 0x3000) == 0x2000)
        bits &= ~0x2000;
    else if ((bits & 0x3000) == 0x3000)
        bits &= ~0x1000;
    uint16_t result = 0x8000;
    for (int k = 0; k < 16; ++k)
        if ((bits & (1u << (15 - k))) != 0)
            result |= attribute_map[k];
    return result;
}

uint16_t MapAttributeOut(uint16_t bits)
{
    uint16_t result = 0;
    for (int k = 0; k < 16; ++k)
        if ((bits & attribute_map[k]) != 0)
            result |= static_cast<uint16_t>(1u << (15 - k));
    // A lone 0x2000 goes back to 0x3000, which undoes the recoding in MapAttributeIn.
    return result == 0x2000 ? 0x3000 : result;
}

// Builds the declarator from the name outwards, one level at a time: x with an array level of 10
// becomes x[10]. Without a tag the two separating blanks stand side by side, as in "int  x[10]".
std::string DescribeSymbolEntry(uint32_t e)
{
    std::string declarator = ReadDebugSectionString(ReadDebugSectionWord(e));
    uint32_t type = ReadDebugSectionTypeWord(e + 8);
    uint32_t l = ReadDebugSectionWord(e + 12);
    uint8_t code = BasicTypeOf(type);
    if (option_table && l != 0)
        l += 4;
    // Steps over the words in front of the level words, which read_type_descriptor would store; a
    // plain type keeps the offset unread.
    l += 4 * static_cast<uint32_t>(LevelWordIndex(type));
    for (int i = 0; i < MAX_DERIVATION_LEVELS && !failed; ++i) {
        uint32_t level = DerivationLevel(type, i);
        if (level == LEVEL_NONE)
            break;
        uint32_t w = ReadDebugSectionWord(l);
        if (level == LEVEL_POINTER)
            declarator = PointerQualifier(option_table ? MapAttributeIn(static_cast<uint16_t>(w)) : w) + declarator;
        else if (level == LEVEL_ARRAY)
            declarator += "[" + std::string(FormatDecimal(static_cast<int32_t>(w))) + "]";
        else
            declarator = "(" + declarator + ")()";
        l += 4;
    }
    std::string tag;
    if (struct_type(code))
        tag = tag_at(ReadDebugSectionWord(l));
    return type_name(code) + " " + tag + " " + declarator;
}

bool BuildSourceFile(DebugNode* fileNode, DebugNode* optionNode)
{
    if (!start_index_built)
        build_start_index();
    DebugTables& tables = Tables();
    uint32_t d = fileNode->address;
    SourceFileRecord* file = NewSourceFile();
    file->name = CopyDebugSectionString(ReadDebugSectionWord(d), &file->processor);
    file->debugOffset = d;
    if (failed)
        return false;
    file->core = file->processor == 0x8B || file->processor == 0x8D ? 1 : 0;
    NoteSecondCoreFile(file->processor);

    // The first file of the same name: a placeholder gives way, another
    // file makes this one a duplicate.
    for (SourceFileRecord** at = &tables.files; *at != nullptr; at = &(*at)->next) {
        if ((*at)->name != file->name)
            continue;
        if (((*at)->flags & FILE_PLACEHOLDER) != 0) {
            *at = (*at)->next;
        } else {
            file->flags |= FILE_DUPLICATE;
            if (Frame().settings.noDupFiles)
                return true;
        }
        break;
    }
    file->optionNode = optionNode;
    Frame().SetLoadProgressFile(file->name);
    Frame().AdvanceLoadProgress(1);

    std::unordered_set<uint32_t> seen;
    uint32_t f = ReadDebugSectionWord(d + 4);
    while (f != 0 && !failed) {
        if (LoadAbortRequested())
            return false;
        if (!seen.insert(f).second)
            return fail();  // a descriptor chain that runs in a circle
        FunctionRecord* record = NewFunctionRecord();
        FunctionOffsetEntry* offset = NewFunctionOffsetEntry();
        // Entered for every descriptor, so that an offset leads to its record even if the function
        // is not linked into the file below.
        offset->offset = f;
        offset->function = record;
        offset->next = tables.functionOffsets;
        tables.functionOffsets = offset;
        record->file = file;
        record->core = file->core;
        record->active = 1;
        uint32_t name = ReadDebugSectionWord(f + 8);
        if (name != 0) {
            record->name = CopyDebugSectionString(name, nullptr);
        } else {
            record->nextNameless = tables.namelessFunctions;
            tables.namelessFunctions = record;
        }
        Frame().SetLoadProgressItem(record->name);
        record->firstLine = ReadDebugSectionWord(f + 12);
        record->lastLine = ReadDebugSectionWord(f + 16);
        // Each descriptor overwrites the file's lines, so the file ends up with the range of the
        // last one in the chain.
        file->firstLine = record->firstLine;
        file->lastLine = record->lastLine;
        if (!describe_function_type(f, *record) || failed)
            return false;

        auto start = start_index.find(start_key(file->name, record->name));
        DebugNode* start_node = start != start_index.end() ? start->second : nullptr;
        uint32_t next = ReadDebugSectionWord(f);
        // A named function without a start node in the main list is passed over: it gets no
        // variable table and no place in the file. A nameless one goes on without nodes.
        if (start_node == nullptr && !record->name.empty()) {
            f = next;
            continue;
        }
        Frame().AdvanceLoadProgress(1);
        record->startNode = start_node;
        if (start_node != nullptr) {
            record->entryNode = record->name == "." ? start_node : first_from(start_node, DK_ENTRY);
            record->endNode = first_from(start_node, DK_ENDFN);
        }

        uint32_t s = ReadDebugSectionWord(f + 28);
        if (s == 0) {
            record->locals = nullptr;
        } else {
            uint32_t count = 0;
            for (uint32_t e = s; !failed && ReadDebugSectionWord(e) != 0; e += SYMBOL_ENTRY_SIZE)
                if (ReadDebugSectionWord(e + 4) != SKIP_ENTRY)
                    ++count;
            build_variable_table(s, *record, count, file->core);
        }
        read_cross_references(*record, f);
        if (failed)
            return false;
        link_function(*file, record);
        f = next;
    }
    if (failed)
        return false;
    // The file is linked last, so a failed or cancelled read leaves no half-built file in the
    // list.
    link_file(file);
    return true;
}

bool BuildDefineLists()
{
    DebugTables& tables = Tables();
    DebugNode* previous = nullptr;
    auto assign = [&](DebugNode* upTo) {
        SourceFileRecord* file = nullptr;
        for (SourceFileRecord* s = tables.files; s != nullptr; s = s->next)
            if (s->name == previous->text) {
                file = s;
                break;
            }
        if (file == nullptr)
            return;
        file->defineNodes.clear();
        file->defineValues.clear();
        // A file owns the string nodes above its own address up to and including that of the
        // closing node. Those with # as second character are its defines, and the node's address
        // is the offset of the value's text in the section.
        for (DebugNode* n = tables.stringList; n != nullptr; n = n->next)
            if (n->address > previous->address && n->address <= upTo->address && n->text.size() > 1 && n->text[1] == '#') {
                file->defineNodes.push_back(n);
                file->defineValues.push_back(CopyDebugSectionString(n->address, nullptr));
            }
    };
    for (DebugNode* n = tables.mainList; n != nullptr && !failed; n = n->next) {
        bool file_node = n->kind == DK_FILE;
        // The next file node closes the range of the one before it; the last node of the list
        // closes the range still open.
        if (previous != nullptr && (file_node || n->next == nullptr))
            assign(n);
        if (file_node)
            previous = n;
    }
    return !failed;
}
