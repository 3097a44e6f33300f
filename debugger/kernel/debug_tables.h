// The symbol and debug tables of the loaded program: the debug nodes and
// their three lists, the source files, functions, variable and structure
// records, the loaded sections and the modules of a linked file.
//
// One program is loaded at a time. A load builds the tables once; records
// are never moved afterwards (other code and extensions keep pointers to
// them) until the next load or a failed or cancelled one frees them all
// together. Records live in the pools of this module; the `next` links
// give the lists their order.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tools/asm/object_format.h"  // DebugRecordKind

#include "debugger/target/stack_depths.h"

struct FunctionRecord;
struct SourceFileRecord;
struct StructTypeRecord;

// One node per debug record of the loaded file.
struct DebugNode {
    DebugNode* next = nullptr;
    FunctionRecord* function = nullptr;  // set for every node of the main list after a load
    // Start nodes: the name after "~"; entry, table, quit, end-of-function,
    // store and call nodes: the text between "~" and the next ":"; line
    // nodes after a load: the name of their enclosing start node.
    std::string functionName;
    uint32_t entryValue = 0;  // the fourth number of an entry record
    uint8_t kind = 0;         // DebugRecordKind
    uint8_t flags = 0;        // 0x40: "+" after the last ":" (line, start, opt)
    uint8_t entryFlags = 0;   // bit 0: "+" in front of an entry's end line
    uint16_t line = 0, column = 0, endLine = 0, endColumn = 0;
    uint32_t address = 0;     // paged address; a .debug offset for file, string and opt nodes
    std::string text;         // file name (line, start), option name, or the record text cut at "~"
};
constexpr uint8_t NODE_PLUS_FLAG = 0x40;

// A type descriptor: the words of a symbol's description and, for
// structures, unions and enumerations, the record of the tagged type.
// Words: a bit-field word for the bit-field types, the bit number for type 1,
// then one word per derivation level from the outermost (array: the element
// count; pointer: its attribute bits, 0x40 far).
struct TypeDescriptor {
    std::vector<uint32_t> words;
    StructTypeRecord* tag = nullptr;
    bool empty() const { return words.empty() && tag == nullptr; }
};
// Index of the first derivation level's word in a descriptor of the type.
size_t LevelWordIndex(uint32_t type);

// A symbol of a function's table, a file-scope symbol, a label or a member.
struct VariableRecord {
    FunctionRecord* owner = nullptr;
    uint8_t storageClass = 0;
    uint8_t core = 0;
    uint16_t pointerInfo = 0;  // attribute bits; bit 15 marks bits mapped through the option table
    uint32_t size = 0;
    uint32_t type = 0;         // DebugTypeCode
    uint32_t value = 0;        // address, frame offset, register, enum value or member offset
    uint32_t secondValue = 0;  // classes 5, 21, 22: the second location
    // A local of an inner block: the block's code, [blockStart, blockEnd)
    // (both 0: visible in the whole function).
    uint32_t blockStart = 0, blockEnd = 0;
    std::string name;
    TypeDescriptor descriptor;
};

// A structure, union or enumeration description, shared by every symbol
// that uses it.
struct StructTypeRecord {
    StructTypeRecord* next = nullptr;
    uint32_t memberCount = 0;
    uint32_t descriptorOffset = 0;  // in the .debug section; the key it is shared under
    uint32_t size = 0;
    uint8_t code = 0;  // the basic type code it was first read under (72-78)
    std::string tag;
    std::vector<VariableRecord> members;  // memberCount members and an unnamed end record
};

struct SourceFileRecord {
    SourceFileRecord* next = nullptr;      // by name, byte order; equal names keep their order
    FunctionRecord* functions = nullptr;   // the last record is the file scope
    std::vector<DebugNode*> defineNodes;   // the string nodes of the file's #define names
    DebugNode* optionNode = nullptr;
    uint32_t flags = 0;
    uint32_t firstLine = 0, lastLine = 0;
    std::vector<std::string> defineValues;  // parallel to defineNodes
    std::string name;
    uint32_t debugOffset = 0;              // of its file record in the debug section
    std::shared_ptr<void> sourceIndex;     // what the source views attach; freed with the record
    uint8_t processor = 0;
    uint8_t core = 0;

    size_t defineCount() const { return defineNodes.size(); }
};
// SourceFileRecord flags.
constexpr uint32_t FILE_DUPLICATE = 0x01;
constexpr uint32_t FILE_STARTED = 0x02;
constexpr uint32_t FILE_ENTERED = 0x04;
constexpr uint32_t FILE_HAS_FUNCTIONS = 0x08;
constexpr uint32_t FILE_PLACEHOLDER = 0x10;

struct FunctionRecord {
    FunctionRecord* next = nullptr;  // by the address of startNode; records without one last
    SourceFileRecord* file = nullptr;
    FunctionRecord* nextNameless = nullptr;
    DebugNode* startNode = nullptr;
    DebugNode* entryNode = nullptr;
    DebugNode* endNode = nullptr;
    VariableRecord* variables = nullptr;     // arguments first, then the other symbols
    VariableRecord* locals = nullptr;        // first of class 1, 3, 4 or 16, else variablesEnd
    VariableRecord* variablesEnd = nullptr;  // one past the last (an unnamed end record)
    VariableRecord* labels = nullptr;        // the label table after the end record, or null
    uint8_t active = 0;        // 0 inactive, 1 active, 2 activated while stepping
    uint8_t linesPlanted = 0;
    uint32_t variableCount = 0;  // labels not counted
    uint32_t argumentCount = 0;
    uint8_t hasRegisterSymbols = 0;
    uint8_t core = 0;
    uint32_t labelCount = 0;
    uint16_t returnAttributes = 0;
    uint32_t firstLine = 0, lastLine = 0;
    uint32_t xrefWidth = 0;
    uint32_t reserved0 = 0, reserved1 = 0xFFFFFFFF;
    uint32_t xrefCountA = 0, xrefCountB = 0;
    uint32_t type = 0;
    const std::string* argumentText = nullptr;  // SharedEmptyText() without arguments; null for the file scope
    const std::string* returnText = nullptr;    // null for the file scope
    std::string name;          // "" for the file scope, "." for a start without a descriptor
    std::vector<std::string> xrefListA, xrefListB;
    std::vector<VariableRecord> table;  // the block behind variables and labels
    // What its code pushes at each instruction (stack_depths.h), followed
    // when a frame first needs it.
    StackDepths stackDepths;

    std::span<VariableRecord> variableSpan() const
    {
        return variables == nullptr ? std::span<VariableRecord>() : std::span<VariableRecord>(variables, variablesEnd);
    }
    std::span<VariableRecord> labelSpan() const
    {
        return labels == nullptr ? std::span<VariableRecord>() : std::span<VariableRecord>(labels, labelCount);
    }
};

// From a function descriptor's offset in the .debug section to its record.
struct FunctionOffsetEntry {
    FunctionOffsetEntry* next = nullptr;
    uint32_t offset = 0;
    FunctionRecord* function = nullptr;
};

// One section of the loaded object file that has contents.
struct LoadedSection {
    LoadedSection* next = nullptr;
    uint8_t attributes = 0;
    uint8_t index = 0;  // 0-based position in the section table
    std::string name;   // at most 14 characters
    uint32_t physical = 0, logical = 0;
    uint32_t fileOffset = 0, size = 0;
    uint32_t lastPhysical = 0;
};

struct ModuleEntry {
    ModuleEntry* next = nullptr;
    SourceFileRecord* sourceFile = nullptr;
    uint32_t sectionRecordsOffset = 0;
    uint8_t sectionCount = 0;
    std::string path;
};

struct ModuleSectionMarker {
    ModuleSectionMarker* next = nullptr;
    ModuleEntry* module = nullptr;
    std::string name;
    uint32_t physical = 0;
};

// The storage classes of symbols.
enum StorageClassCode : uint8_t {
    SC_FIX = 1, SC_ARG = 2, SC_AUT = 3, SC_REG = 4, SC_REGARG = 5, SC_FIXEXT = 6, SC_FIRSTARG = 7,
    SC_ABSOLU = 8, SC_MOS = 9, SC_CCONST = 10, SC_CONST = 11, SC_ENUMMEM = 12, SC_PROCREG = 13,
    SC_STATARG = 14, SC_STATFARG = 15, SC_STATAUT = 16, SC_TTYPE = 17, SC_TLABEL = 18,
    SC_TGLABEL = 19, SC_RMARG = 20, SC_RRARG = 21, SC_RFARG = 22, SC_FIRSTREG = 23,
    SC_INTRARG = 24, SC_KIVREG = 25, SC_KIVVAR = 26, SC_SYMBOL = 27, SC_RBASED = 28, SC_ARBASED = 29,
    // A file-level tag that the table describes for its own sake (no object).
    SC_TAG = 30,
    // The start of an inner block's locals, with the block's code range.
    SC_BLOCK = 31,
    // A local the compiler keeps no place for (no code refers to it): it
    // has no value to show anywhere.
    SC_NOHOME = 32,
};
struct StorageClassRow {
    uint8_t code;
    const char* name;
    const char* word;  // the declaration word; null when the class has none
    uint8_t handling;  // StorageClassHandling bits
};
enum StorageClassHandling : uint8_t {
    SCH_STARTS_LOCALS = 0x01,
    SCH_ARGUMENT = 0x02,
    SCH_REGISTER = 0x04,
    SCH_SECOND_LOCATION = 0x08,
    SCH_NOT_COUNTED = 0x10,  // an argument left out of argumentCount
    SCH_LABEL = 0x20,
    SCH_EXCHANGED = 0x40,    // value and second location change places when the table is copied
};
// The 29 classes in code order.
std::span<const StorageClassRow> StorageClassTable();
const StorageClassRow* FindStorageClass(uint8_t code);
bool IsArgumentClass(uint8_t code);
// The declaration word of a class ("" for a class without one).
const char* StorageClassWord(uint8_t code);

// ---------------------------------------------------------------- the tables

struct DebugTables {
    DebugNode* mainList = nullptr;    // ascending addresses
    DebugNode* optionList = nullptr;  // newest first
    DebugNode* stringList = nullptr;  // ascending addresses
    DebugNode* storeList = nullptr;   // location records (kind store), ascending addresses
    uint16_t fileNodes = 0, startNodes = 0;
    uint32_t entryQuitLineStartNodes = 0;
    bool stringRecordsPresent = false;
    bool debugInfoPresent = false;
    bool globalAddresses = false;  // an HCS12X program: its data may lie at global addresses
    bool programCoreNamed = false;  // the program's file names its core (HCS12 or HCS12X object)
    bool plainCharUnsigned = false;  // the program's C parts were compiled with unsigned plain char
    bool floatArgumentsWidened = false;  // a float argument of its C functions is pushed as a double
    int globalDataPage = -1;  // the 64 KB page of an HCS12X program's @gpage data (its objects' page), -1 unknown

    SourceFileRecord* files = nullptr;
    FunctionRecord* namelessFunctions = nullptr;
    FunctionOffsetEntry* functionOffsets = nullptr;  // newest first
    StructTypeRecord* structTypes = nullptr;         // newest first
    LoadedSection* sections = nullptr;               // ascending physical addresses
    ModuleEntry* modules = nullptr;                  // newest first
    std::vector<ModuleSectionMarker*> sectionMarkers;  // per output section
    std::vector<std::string> sectionNames;             // per section of the table
};
DebugTables& Tables();

// New records, owned by the tables until they are freed.
DebugNode* NewDebugNode();
SourceFileRecord* NewSourceFile();
FunctionRecord* NewFunctionRecord();
StructTypeRecord* NewStructType();
FunctionOffsetEntry* NewFunctionOffsetEntry();
LoadedSection* NewLoadedSection();
ModuleEntry* NewModuleEntry();
ModuleSectionMarker* NewSectionMarker();
// A text that lives as long as the tables.
const std::string* NewTableText(std::string text);
// The shared empty text of functions without arguments.
const std::string* SharedEmptyText();

// True when the statement list is empty (no program with debug information).
bool StatementListEmpty();

// Frees the frame stacks; with `all` also every debug node, file, function,
// variable and structure record of the last load.
void FreeSymbolTables(bool all);
// Frees the loaded sections, the modules and their markers.
void FreeLoadTables();

// ---------------------------------------------------------------- lookups

// The file-scope symbol of that name and class in the first file of that name.
VariableRecord* FindFileScopeVariable(const std::string& name, const std::string& fileName, uint8_t storageClass);
// Tag kinds of FindTagType.
constexpr uint32_t TAG_STRUCT = 0x800;
constexpr uint32_t TAG_UNION = 0x1000;
constexpr uint32_t TAG_ENUM = 0x2000;
// A copy of the file-scope variable through which the tagged type of that
// kind and tag is reached, its descriptor reduced to the tag and its type to
// the bare basic type; false when no file scope holds one.
bool FindTagType(uint32_t tagKind, const std::string& tagName, VariableRecord& result);
// The enumerator of that name in any enumeration of the program, or null.
const VariableRecord* FindEnumerator(const std::string& name);
// The two-core flag word (0 when one core).
uint32_t TwoCoreFlags();
void SetTwoCoreFlags(uint32_t flags);
void NoteSecondCoreFile(uint8_t processor);
// Sets the owner unless set, through the members of structures recursively.
void SetVariableOwner(VariableRecord& variable, FunctionRecord* function);
// The file-scope record of a file: the last of its function list.
FunctionRecord* FileScopeRecord(const SourceFileRecord& file);
// The file-level records to search for a name seen from `own` (a function's
// file, or null): `own`, then the other files of its module (the headers it
// included: a header has a record in each module that includes it), then
// every other file, each in the order of the file list.
std::vector<SourceFileRecord*> FilesInScopeOrder(const SourceFileRecord* own);
