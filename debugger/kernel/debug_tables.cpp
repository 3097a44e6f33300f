/*
 * Owns every record of the loaded program's symbol and debug tables and answers lookups over them.
 * A loader takes blank records from the New functions, which draw on file-local pools, and links
 * them into the lists of the single DebugTables that Tables() hands out. The lookups walk those
 * lists by their next links and return pointers into the pools or, for tags, a reduced copy. Such
 * pointers hold only until FreeSymbolTables(true) or FreeLoadTables empties the pools behind them,
 * so whatever keeps them must be reset at the same time.
 */
#include "debugger/kernel/debug_tables.h"

#include <algorithm>

#include "debugger/kernel/call_graph.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/type_table.h"
#include "tools/asm/object_format.h"

namespace {

// Short names for the handling bits, so that a row can combine them: SC_RFARG has ARG, REG, SECOND
// and SCH_EXCHANGED, which is 0x02 + 0x04 + 0x08 + 0x40 = 0x4E.
constexpr uint8_t LOCALS = SCH_STARTS_LOCALS;
constexpr uint8_t ARG = SCH_ARGUMENT;
constexpr uint8_t REG = SCH_REGISTER;
constexpr uint8_t SECOND = SCH_SECOND_LOCATION;

// Row n must describe class code n + 1, because FindStorageClass indexes by code and does not
// compare the code field. A new class goes at the end with the next code; a row inserted or left
// out shifts every later class.
constexpr StorageClassRow classes[] = {
    {SC_FIX, "_SC_FIX", "static ", LOCALS},
    {SC_ARG, "_SC_ARG", "argument ", ARG},
    {SC_AUT, "_SC_AUT", "auto ", LOCALS},
    {SC_REG, "_SC_REG", "register ", LOCALS | REG},
    {SC_REGARG, "_SC_REGARG", "register ", ARG | REG | SECOND},
    {SC_FIXEXT, "_SC_FIXEXT", "extern ", 0},
    {SC_FIRSTARG, "_SC_FIRSTARG", "argument ", ARG},
    {SC_ABSOLU, "_SC_ABSOLU", "absolute ", 0},
    {SC_MOS, "_SC_MOS", "", 0},
    {SC_CCONST, "_SC_CCONST", "", 0},
    {SC_CONST, "_SC_CONST", "", 0},
    {SC_ENUMMEM, "_SC_ENUMMEM", "enum member ", 0},
    {SC_PROCREG, "_SC_PROCREG", "", 0},
    {SC_STATARG, "_SC_STATARG", "static argument ", ARG},
    {SC_STATFARG, "_SC_STATFARG", "static argument ", ARG},
    {SC_STATAUT, "_SC_STATAUT", "static auto ", LOCALS},
    {SC_TTYPE, "_SC_TTYPE", "typedef ", 0},
    {SC_TLABEL, "_SC_TLABEL", "local ", SCH_LABEL},
    {SC_TGLABEL, "_SC_TGLABEL", "global ", 0},
    {SC_RMARG, "_SC_RMARG", "argument ", ARG | REG},
    {SC_RRARG, "_SC_RRARG", "argument ", ARG | REG | SECOND},
    {SC_RFARG, "_SC_RFARG", "argument ", ARG | REG | SECOND | SCH_EXCHANGED},
    {SC_FIRSTREG, "_SC_FIRSTREG", "argument ", ARG},
    {SC_INTRARG, "_SC_INTRARG", "argument ", ARG | SCH_NOT_COUNTED},
    {SC_KIVREG, "_SC_KIVREG", " ", 0},
    {SC_KIVVAR, "_SC_KIVVAR", " ", 0},
    {SC_SYMBOL, "_SC_SYMBOL", " ", 0},
    {SC_RBASED, "_SC_RBASED", nullptr, 0},
    {SC_ARBASED, "_SC_ARBASED", nullptr, 0},
    {SC_TAG, "_SC_TAG", "", 0},
    {SC_BLOCK, "_SC_BLOCK", "", 0},
    {SC_NOHOME, "_SC_NOHOME", "auto ", LOCALS},
};

DebugTables tables;
// Kept outside DebugTables, so FreeSymbolTables does not reset it; it keeps its value until one of
// the setters below changes it.
uint32_t two_core_flags = 0;

// The pools that own every record of the tables.
struct Pools {
    // Deques, because adding at the end leaves existing elements where they are. The lists and
    // other code hold raw pointers to the records, which a growing vector would invalidate.
    std::deque<DebugNode> nodes;
    std::deque<SourceFileRecord> files;
    std::deque<FunctionRecord> functions;
    std::deque<StructTypeRecord> structs;
    std::deque<FunctionOffsetEntry> offsets;
    std::deque<std::string> texts;
    std::deque<LoadedSection> sections;
    std::deque<ModuleEntry> modules;
    std::deque<ModuleSectionMarker> markers;
} pools;

// Lives outside the text pool, so a pointer to it stays valid when the pool is cleared.
const std::string shared_empty_text;

}  // namespace

// Counts the words that stand before the derivation levels. For a TYPE_BOOL object reached through
// one pointer, word 0 is the bit number and the pointer's attributes are at index 1; for a plain
// type the first level is at index 0.
size_t LevelWordIndex(uint32_t type)
{
    uint8_t code = BasicTypeOf(type);
    return (IsBitFieldType(code) ? 1 : 0) + (code == TYPE_BOOL ? 1 : 0);
}

std::span<const StorageClassRow> StorageClassTable() { return classes; }

const StorageClassRow* FindStorageClass(uint8_t code)
{
    // Code 5 gives classes[4], the SC_REGARG row. Code 0 and codes past the last row give null, so
    // callers have to test the result.
    return code >= 1 && code <= std::size(classes) ? &classes[code - 1] : nullptr;
}

bool IsArgumentClass(uint8_t code)
{
    const StorageClassRow* row = FindStorageClass(code);
    return row != nullptr && (row->handling & SCH_ARGUMENT) != 0;
}

const char* StorageClassWord(uint8_t code)
{
    const StorageClassRow* row = FindStorageClass(code);
    // Some rows have a null word, and an unknown code has no row; both become "", so the result
    // can be used as a string without a test.
    return row != nullptr && row->word != nullptr ? row->word : "";
}

DebugTables& Tables() { return tables; }

DebugNode* NewDebugNode() { return &pools.nodes.emplace_back(); }
SourceFileRecord* NewSourceFile() { return &pools.files.emplace_back(); }
FunctionRecord* NewFunctionRecord() { return &pools.functions.emplace_back(); }
StructTypeRecord* NewStructType() { return &pools.structs.emplace_back(); }
FunctionOffsetEntry* NewFunctionOffsetEntry() { return &pools.offsets.emplace_back(); }
LoadedSection* NewLoadedSection() { return &pools.sections.emplace_back(); }
ModuleEntry* NewModuleEntry() { return &pools.modules.emplace_back(); }
ModuleSectionMarker* NewSectionMarker() { return &pools.markers.emplace_back(); }
const std::string* NewTableText(std::string text) { return &pools.texts.emplace_back(std::move(text)); }
const std::string* SharedEmptyText() { return &shared_empty_text; }

bool StatementListEmpty() { return tables.mainList == nullptr; }

// Without `all` only the frame stacks go and the tables stay usable. With it, every list head is
// set to null and the pools are emptied, which ends the life of all symbol records at once.
// Sections, modules and markers are left to FreeLoadTables.
void FreeSymbolTables(bool all)
{
    FreeFrameStacks();
    if (!all)
        return;
    // Everything that points into the records goes with them.
    ClearPositionState();
    SetLocalNames({});
    ForgetCallGraph();
    ForgetForeignStackDepths();
    tables.functionOffsets = nullptr;
    tables.mainList = tables.optionList = tables.stringList = tables.storeList = nullptr;
    tables.namelessFunctions = nullptr;
    tables.files = nullptr;
    tables.structTypes = nullptr;
    tables.fileNodes = tables.startNodes = 0;
    tables.entryQuitLineStartNodes = 0;
    tables.stringRecordsPresent = false;
    tables.debugInfoPresent = false;
    // The pools are emptied last, after the outside state and the list heads have let go of the
    // records. Variable tables and members are vectors inside their function and structure records
    // and are destroyed with them.
    pools.offsets.clear();
    pools.functions.clear();
    pools.files.clear();
    pools.structs.clear();
    pools.texts.clear();
    pools.nodes.clear();
}

// Clears the heads and the marker pointers before the pools that own the targets. The symbol
// tables are not touched.
void FreeLoadTables()
{
    tables.sections = nullptr;
    tables.modules = nullptr;
    tables.sectionMarkers.clear();
    tables.sectionNames.clear();
    pools.sections.clear();
    pools.markers.clear();
    pools.modules.clear();
}

// Walks to the end of the function list, since the file scope is kept as its last record. Gives
// null for a file without any records, which callers must allow for.
FunctionRecord* FileScopeRecord(const SourceFileRecord& file)
{
    FunctionRecord* f = file.functions;
    while (f != nullptr && f->next != nullptr)
        f = f->next;
    return f;
}

namespace {

// The debug section's module markers, by ascending offset (null when the
// program names no modules).
const ModuleSectionMarker* debug_section_markers()
{
    // The two vectors are parallel by section index; the loop stops at the shorter one, so a name
    // without a marker entry is not looked up.
    for (size_t i = 0; i < tables.sectionNames.size() && i < tables.sectionMarkers.size(); ++i)
        if (tables.sectionNames[i] == kDebugSectionName)
            return tables.sectionMarkers[i];
    return nullptr;
}

// The module whose debug records hold the file's: the last that starts at
// or before its record. A header included by several modules has a record
// in each, and only the module tells them apart.
const ModuleEntry* module_of(const ModuleSectionMarker* markers, const SourceFileRecord& file)
{
    const ModuleEntry* module = nullptr;
    // Relies on ascending offsets to stop early. With markers at 0 and 0x400, a file record at
    // 0x3F0 belongs to the first module and one at 0x400 to the second. A record before the first
    // marker gives null.
    for (const ModuleSectionMarker* m = markers; m != nullptr && m->physical <= file.debugOffset; m = m->next)
        module = m->module;
    return module;
}

}  // namespace

// Builds the order in one pass with two lists. If the files are A, B, C, `own` is B, and A shares
// its module, the result is B, A, C. With a null `own`, or no module found for it, no file counts
// as a module mate and the others keep plain list order.
std::vector<SourceFileRecord*> FilesInScopeOrder(const SourceFileRecord* own)
{
    std::vector<SourceFileRecord*> order, others;
    const ModuleSectionMarker* markers = own != nullptr ? debug_section_markers() : nullptr;
    const ModuleEntry* module = markers != nullptr ? module_of(markers, *own) : nullptr;
    for (SourceFileRecord* f = tables.files; f != nullptr; f = f->next) {
        // Inserted at the front because files of the same module may already have been added
        // before `own` is met.
        if (f == own)
            order.insert(order.begin(), f);
        else if (module != nullptr && module_of(markers, *f) == module)
            order.push_back(f);
        else
            others.push_back(f);
    }
    order.insert(order.end(), others.begin(), others.end());
    return order;
}

VariableRecord* FindFileScopeVariable(const std::string& name, const std::string& fileName, uint8_t storageClass)
{
    for (SourceFileRecord* file = tables.files; file != nullptr; file = file->next) {
        if (!SourceFileNameMatches(file->name, fileName))
            continue;
        FunctionRecord* scope = FileScopeRecord(*file);
        if (scope == nullptr)
            return nullptr;
        for (VariableRecord& v : scope->variableSpan())
            if (v.name == name && v.storageClass == storageClass)
                return &v;
        // The search ends at the first file whose name matches, even if the symbol is not in it;
        // later files of the same name are not tried.
        return nullptr;
    }
    return nullptr;
}

namespace {

// The tag kind of a type code, 0 for an untagged one.
uint32_t tag_kind_of(uint8_t code)
{
    // Enumerations cover a range of type codes, and all of them map to the one tag kind.
    return code == TYPE_STRUCT ? TAG_STRUCT
         : code == TYPE_UNION  ? TAG_UNION
         : code >= TYPE_ENUM && code <= TYPE_LONG_ENUM ? TAG_ENUM
                                                      : 0;
}

// A symbol of the tag's type (at any derivation level) names the tag's kind.
bool tag_from_symbols(std::span<VariableRecord> symbols, uint32_t tagKind, const std::string& tagName,
                      VariableRecord& result)
{
    for (VariableRecord& v : symbols) {
        const uint8_t code = BasicTypeOf(v.type);
        StructTypeRecord* tag = v.descriptor.tag;
        if (tag == nullptr || tag_kind_of(code) != tagKind || tag->tag != tagName)
            continue;
        // The copy keeps the symbol's name, class and value, but loses its derivation levels: a
        // pointer to a structure comes back as the structure itself.
        result = v;
        result.descriptor = TypeDescriptor{{}, tag};
        result.type = code;
        return true;
    }
    return false;
}

}  // namespace

// Tries ever weaker sources and stops at the first hit: file-scope symbols, then all function
// symbols, then structure members, and last the tag records themselves. An empty tag name never
// matches.
bool FindTagType(uint32_t tagKind, const std::string& tagName, VariableRecord& result)
{
    for (SourceFileRecord* file = tables.files; file != nullptr; file = file->next) {
        FunctionRecord* scope = FileScopeRecord(*file);
        if (scope == nullptr)
            continue;
        for (VariableRecord& v : scope->variableSpan()) {
            uint8_t code = BasicTypeOf(v.type);
            if (tag_kind_of(code) == 0)
                continue;
            // The tag record follows the words of the derivation levels.
            size_t levels = static_cast<size_t>(CountDerivationLevels(v.type));
            StructTypeRecord* tag = v.descriptor.tag;
            // A descriptor whose word count does not fit its type is passed over. Without a
            // leading word, a type with two derivation levels must have exactly two words.
            if (tag == nullptr || v.descriptor.words.size() != LevelWordIndex(v.type) + levels || tag->tag.empty())
                continue;
            if (tag_kind_of(code) != tagKind || tag->tag != tagName)
                continue;
            result = v;
            result.descriptor = TypeDescriptor{{}, tag};
            result.type = code;
            return true;
        }
    }
    // A tag that no file-scope object has: the symbols of every function
    // and the members of every structure name it too.
    if (tagName.empty())
        return false;
    for (SourceFileRecord* file = tables.files; file != nullptr; file = file->next)
        for (FunctionRecord* f = file->functions; f != nullptr; f = f->next)
            if (tag_from_symbols(f->variableSpan(), tagKind, tagName, result))
                return true;
    for (StructTypeRecord* s = tables.structTypes; s != nullptr; s = s->next)
        if (tag_from_symbols(s->members, tagKind, tagName, result))
            return true;
    // Else the record alone: enumerations have enumerators as members, a
    // union's members all lie at its start.
    for (StructTypeRecord* s = tables.structTypes; s != nullptr; s = s->next) {
        if (s->tag != tagName)
            continue;
        uint32_t kind = tag_kind_of(s->code);
        if (kind == 0) {
            // The vector also holds an unnamed end record, which must not take part in the guess:
            // 3 members are stored as 4 elements, and count is 3.
            const uint32_t count = std::min<uint32_t>(s->memberCount, static_cast<uint32_t>(s->members.size()));
            // A single member at offset 0 fits a structure as well as a union, so the union guess
            // needs at least two. Members at 0 and 0 give a union, at 0 and 2 a structure; a
            // record without members counts as a structure.
            bool enumerators = count > 0, at_start = count > 1;
            for (uint32_t i = 0; i < count; ++i) {
                enumerators = enumerators && s->members[i].storageClass == SC_ENUMMEM;
                at_start = at_start && s->members[i].value == 0;
            }
            // Enumerators are tested first, because their `value` is the enumeration value and not
            // an offset, so several zeros there say nothing about a union.
            kind = enumerators ? TAG_ENUM : at_start ? TAG_UNION : TAG_STRUCT;
        }
        if (kind != tagKind)
            continue;
        // No symbol carries this tag, so the result is a blank record named after the tag, without
        // owner, address or storage class.
        result = VariableRecord{};
        result.name = tagName;
        const uint8_t guessed = kind == TAG_ENUM ? TYPE_ENUM : kind == TAG_UNION ? TYPE_UNION : TYPE_STRUCT;
        result.type = s->code != 0 ? s->code : guessed;
        result.descriptor = TypeDescriptor{{}, s};
        return true;
    }
    return false;
}

// The first match in list order wins when several enumerations have an enumerator of that name.
// The pointer leads into the shared structure record and ends with the tables.
const VariableRecord* FindEnumerator(const std::string& name)
{
    for (StructTypeRecord* s = tables.structTypes; s != nullptr; s = s->next) {
        const uint32_t count = std::min<uint32_t>(s->memberCount, static_cast<uint32_t>(s->members.size()));
        for (uint32_t i = 0; i < count; ++i)
            if (s->members[i].storageClass == SC_ENUMMEM && s->members[i].name == name)
                return &s->members[i];
    }
    return nullptr;
}

uint32_t TwoCoreFlags() { return two_core_flags; }
void SetTwoCoreFlags(uint32_t flags) { two_core_flags = flags; }

void NoteSecondCoreFile(uint8_t processor)
{
    // Replaces the whole flag word with all bits set except 0x10. Other processor codes leave the
    // word as it is, so one matching file is enough, whatever files follow.
    if (processor == 0x8B || processor == 0x8D)
        two_core_flags = 0xFFFFFFEF;
}

void SetVariableOwner(VariableRecord& variable, FunctionRecord* function)
{
    // A structure that holds itself through a pointer is owned once: the
    // walk stops at a record that already has its owner.
    if (variable.owner != nullptr)
        return;
    // Set before going into the members, so that a structure that leads back to this record finds
    // the owner and stops. This needs a non-null `function`.
    variable.owner = function;
    uint8_t code = BasicTypeOf(variable.type);
    if ((code == TYPE_STRUCT || code == TYPE_UNION) && variable.descriptor.tag != nullptr) {
        StructTypeRecord* tag = variable.descriptor.tag;
        // Members belong to the shared tag record, so they keep the first function that reached
        // them, even when symbols of other functions use the same structure.
        for (uint32_t i = 0; i < tag->memberCount; ++i)
            SetVariableOwner(tag->members[i], function);
    }
}
