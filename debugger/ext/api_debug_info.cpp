// The exported queries over the loaded program's debug information: files,
// functions, variables, lines, sections, enumeration values and a few
// kernel states. Handles are the kernel's own records.
#include <cstdlib>
#include <cstring>
#include <string>

#include "debugger/ext/kernel_calls.h"
#include "debugger/ext/kivext.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/descriptions.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/locations.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/target_memory.h"
#include "debugger/kernel/type_table.h"
#include "debugger/ui/model/display_settings.h"
#include "debugger/ui/model/source_selection.h"

// The section records are filled through fixed byte offsets below, 12 bytes of numbers and flags
// followed by 16 for the name. A change of layout therefore has to stop the build.
static_assert(sizeof(KivSectionInfo) == 28);
static_assert(sizeof(KivVarInformation) == 12);

namespace {

// Turns an opaque handle back into the kernel record it points to. Nothing is checked, so the
// caller must pass a pointer of the matching record type.
template <typename T>
const T* handle(const void* record)
{
    return static_cast<const T*>(record);
}

// A null name stands for every file. Otherwise the whole name must match exactly, including case
// and any directory part.
bool file_matches(const SourceFileRecord& file, const char* fileName)
{
    return fileName == nullptr || file.name == fileName;
}

// The functions of a file without its file-scope record (the last one).
template <typename Visit>
bool for_each_function(const char* fileName, Visit visit)
{
    // The visitor returns true to stop the walk, and the result tells whether it was stopped. A
    // visitor that merely collects returns false throughout.
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next) {
        if (!file_matches(*file, fileName))
            continue;
        // Stopping at the record whose next is null leaves out the last one. A file that has a
        // single record therefore yields no functions.
        for (FunctionRecord* f = file->functions; f != nullptr && f->next != nullptr; f = f->next)
            if (visit(*f))
                return true;
    }
    return false;
}

// Gives the first match in table order. Without a file name, if two files have a function of the
// same name, the one in the earlier file is found.
FunctionRecord* find_function(const char* functionName, const char* fileName)
{
    if (functionName == nullptr)
        return nullptr;
    FunctionRecord* found = nullptr;
    for_each_function(fileName, [&](FunctionRecord& f) {
        if (f.name != functionName)
            return false;
        found = &f;
        return true;
    });
    return found;
}

// The file-scope variables of the chosen files, in table order.
template <typename Visit>
bool for_each_file_variable(const char* fileName, Visit visit)
{
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next) {
        if (!file_matches(*file, fileName) || file->functions == nullptr)
            continue;
        FunctionRecord* scope = FileScopeRecord(*file);
        if (scope == nullptr)
            continue;
        // Entries without a name are passed over, so visitors can rely on a non-empty name.
        for (VariableRecord& v : scope->variableSpan())
            if (!v.name.empty() && visit(v))
                return true;
    }
    return false;
}

bool global_class(uint8_t c) { return c == SC_ABSOLU || c == SC_FIXEXT; }

// The variable GetVarAddress chooses: absolute or external, or file static
// when a file is named.
VariableRecord* find_variable(const char* name, const char* fileName)
{
    if (name == nullptr)
        return nullptr;
    VariableRecord* found = nullptr;
    for_each_file_variable(fileName, [&](VariableRecord& v) {
        // A file static counts only when the caller names a file, since the same static name may
        // exist in several. A static "count" in main.c is found with "main.c" but not with a null
        // file name.
        if (v.name != name || !(global_class(v.storageClass) || (fileName != nullptr && v.storageClass == SC_FIX)))
            return false;
        found = &v;
        return true;
    });
    return found;
}

// Builds the name lists that the exported calls return: names separated by NUL, with one more NUL
// at the end. "ab" and "c" give the six bytes a, b, 0, c, 0, 0.
class NameList {
public:
    void add(const std::string& name)
    {
        block += name;
        block += '\0';
        ++count;
    }
    // Gives null for a list without names and also when malloc fails. The block belongs to the
    // caller, who has to free it. Call it once per list, because it adds the closing NUL to the
    // collected text.
    char* release()
    {
        if (count == 0)
            return nullptr;
        block += '\0';
        char* out = static_cast<char*>(std::malloc(block.size()));
        if (out != nullptr)
            std::memcpy(out, block.data(), block.size());
        return out;
    }

private:
    std::string block;
    int count = 0;
};

// The copy is allocated by strdup and passes to the caller, who has to free it.
char* heap_text(const std::string& text) { return ::strdup(text.c_str()); }

}  // namespace

extern "C" {

// The three name pointers in `location` refer to strings held by the static spec, so they are good
// until the next call. A caller that needs them longer must copy them.
const char* AnalyzeString(const char* text, KivLocation* location)
{
    static LocationSpec spec;
    if (text == nullptr)
        return nullptr;
    // Cleared before parsing, so that no field of an earlier text remains where the new one gives
    // no value.
    spec = LocationSpec{};
    const char* rest = ParseLocation(text, spec);
    if (location != nullptr) {
        location->present = spec.present;
        location->addressGiven = spec.addressGiven;
        location->fileForm = spec.fileForm;
        location->line = spec.line;
        location->column = spec.column;
        location->endLine = spec.endLine;
        location->endColumn = spec.endColumn;
        location->address = spec.address;
        // A part the text did not contain is passed on as null, which keeps it apart from one that
        // is present but empty.
        location->fileName = spec.fileName ? spec.fileName->c_str() : nullptr;
        location->functionName = spec.functionName ? spec.functionName->c_str() : nullptr;
        location->name = spec.name ? spec.name->c_str() : nullptr;
    }
    return rest;
}

const KivDebugNode* CheckDebugSymbol(uint32_t address)
{
    return reinterpret_cast<const KivDebugNode*>(FindNodeAtAddress(address));
}

const KivDebugNode* GetDebugSymbol(uint32_t address)
{
    return reinterpret_cast<const KivDebugNode*>(FindLineNodeAtAddress(address));
}

const KivDebugNode* GetLineDebugSymbol(const KivDebugNode* node)
{
    if (node == nullptr)
        return nullptr;
    // The search takes a modifiable node, so the handle's const is removed for the call; the
    // record is handed back as const again.
    return reinterpret_cast<const KivDebugNode*>(
        FindSiblingNode(const_cast<DebugNode*>(handle<DebugNode>(node)), 8));
}

const KivDebugNode* GetStartDebugSymbol(const KivDebugNode* node)
{
    if (node == nullptr)
        return nullptr;
    return reinterpret_cast<const KivDebugNode*>(
        FindSiblingNode(const_cast<DebugNode*>(handle<DebugNode>(node)), 32));
}

// These two give the heads of the kernel's own chains. They are not copies, and the caller must
// not free or change them.
const KivDebugNode* GetDebugList(void) { return reinterpret_cast<const KivDebugNode*>(Tables().mainList); }
const KivSourceFile* GetFileChain(void) { return reinterpret_cast<const KivSourceFile*>(Tables().files); }

const KivSourceFile* GetFileInfo(const char* fileName)
{
    return fileName == nullptr ? nullptr : reinterpret_cast<const KivSourceFile*>(FindSourceFile(fileName));
}

const KivFunction* GetFunctionInfo(const char* functionName, const char* fileName)
{
    if (functionName == nullptr)
        return nullptr;
    // The lookup takes the file as a pointer to a string, with null for no file. The local string
    // has to outlive the call, hence the named variable.
    const std::string file = fileName != nullptr ? fileName : "";
    return reinterpret_cast<const KivFunction*>(FindFunctionByName(functionName, fileName != nullptr ? &file : nullptr));
}

const KivCallFrame* GetCurrentStack(void) { return reinterpret_cast<const KivCallFrame*>(InnermostFrame(0)); }

const char* GetVariableDescription(const KivVariable* variable)
{
    // One buffer serves all calls, so the returned text is replaced by the next one.
    static std::string text;
    if (variable == nullptr)
        return nullptr;
    text = DescribeVariable(*handle<VariableRecord>(variable));
    return text.c_str();
}

int32_t GetVariableSize(const KivVariable* variable)
{
    return variable == nullptr ? 0 : static_cast<int32_t>(GetTypeSize(*handle<VariableRecord>(variable)));
}

int32_t GetXrefsFlag(void) { return Tables().stringRecordsPresent ? 1 : 0; }
int32_t CheckEvent(void) { return CheckEvents(nullptr, nullptr) != nullptr ? 1 : 0; }
int32_t GetCycleCount(void) { return 0; }

const char* GetTargetFileName(void)
{
    // The pointer refers to the kernel's own string; without a program name the result is null and
    // not an empty text.
    const std::string& name = ProgramFileName();
    return name.empty() ? nullptr : name.c_str();
}

// The texts stay valid until the next click in a source view.
int32_t GetSourceSelection(int32_t, const char** fileName, const char** selectedText)
{
    const SourceSelectionState& selection = TheSourceSelection();
    // Both the file and the word are needed. When either is empty the result is 0 and the caller's
    // pointers are left as they were.
    if (selection.selectedFile.empty() || selection.word.empty())
        return 0;
    if (fileName != nullptr)
        *fileName = selection.selectedFile.c_str();
    if (selectedText != nullptr)
        *selectedText = selection.word.c_str();
    return 1;
}

uint32_t GetKivColor(int32_t index)
{
    // Just the low byte of the index counts, and entries from 19 up fall back to entry 1: 0x105
    // gives entry 5, 25 gives entry 1, and -1 becomes 255 and so also entry 1.
    int entry = index & 0xFF;
    return GetDisplayColor(entry >= 19 ? 1 : entry);
}

// The number of the event the command made; a command that failed or made
// no event gives 0 (not the number of an older event).
int32_t AddEventByCommand(const char* commandText)
{
    if (commandText == nullptr)
        return 0;
    // The command itself reports no event number here, so the last number before and after it is
    // compared.
    const int before = LastEventNumber();
    RunDebuggerCommand(commandText, 1);
    const int after = LastEventNumber();
    return after != before ? after : 0;
}

char* GetFileList(void)
{
    NameList list;
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next)
        list.add(file->name);
    return list.release();
}

int32_t GetFileLineRange(const char* fileName, int32_t* firstLine, int32_t* lastLine)
{
    // Returns 0 for a null or unknown file and leaves both outputs alone. Either output may be
    // null if it is not wanted.
    SourceFileRecord* file = fileName == nullptr ? nullptr : FindSourceFile(fileName);
    if (file == nullptr)
        return 0;
    if (firstLine != nullptr)
        *firstLine = static_cast<int32_t>(file->firstLine);
    if (lastLine != nullptr)
        *lastLine = static_cast<int32_t>(file->lastLine);
    return 1;
}

char* GetFunctionList(const char* fileName)
{
    NameList list;
    for_each_function(fileName, [&](FunctionRecord& f) {
        // Records named "." are left out of the list.
        if (f.name != ".")
            list.add(f.name);
        return false;
    });
    return list.release();
}

// The file name comes first here and in GetFunctionDescription, but second in the address and line
// queries. Both parameters have the same type, so the compiler does not notice a swap.
char* GetFunctionArgs(const char* fileName, const char* functionName)
{
    FunctionRecord* f = find_function(functionName, fileName);
    if (f == nullptr)
        return nullptr;
    // A function without argument text gives an empty string, so null means that the function was
    // not found or that the copy failed.
    return heap_text(f->argumentText != nullptr ? *f->argumentText : std::string());
}

char* GetFunctionDescription(const char* fileName, const char* functionName)
{
    FunctionRecord* f = find_function(functionName, fileName);
    // Unlike GetFunctionArgs, a missing text gives null here, the same as an unknown function.
    if (f == nullptr || f->returnText == nullptr)
        return nullptr;
    return heap_text(*f->returnText);
}

int32_t GetFunctionStartAddress(const char* functionName, const char* fileName, uint32_t* address)
{
    FunctionRecord* f = find_function(functionName, fileName);
    // A function can be known without having a start node; it then has no address to give and
    // counts as a failure.
    if (f == nullptr || f->startNode == nullptr)
        return 0;
    if (address != nullptr)
        *address = f->startNode->address;
    return 1;
}

// The end is the first end-of-function node from the start on; a function
// without one has no range.
int32_t GetFunctionAddressRange(const char* functionName, const char* fileName, uint32_t* start, uint32_t* end)
{
    FunctionRecord* f = find_function(functionName, fileName);
    if (f == nullptr || f->startNode == nullptr)
        return 0;
    DebugNode* node = f->startNode;
    // Follows the node chain from the function's first node until the kind is exactly 16. The end
    // address reported is that of this node itself.
    while (node != nullptr && node->kind != 16)
        node = node->next;
    // Tested before either output is written, so a failure does not leave the caller with a start
    // that has no end.
    if (node == nullptr)
        return 0;
    if (start != nullptr)
        *start = f->startNode->address;
    if (end != nullptr)
        *end = node->address;
    return 1;
}

int32_t GetFunctionLineRange(const char* functionName, const char* fileName, int32_t* firstLine, int32_t* lastLine)
{
    FunctionRecord* f = find_function(functionName, fileName);
    if (f == nullptr)
        return 0;
    if (firstLine != nullptr)
        *firstLine = static_cast<int32_t>(f->firstLine);
    if (lastLine != nullptr)
        *lastLine = static_cast<int32_t>(f->lastLine);
    return 1;
}

int32_t GetLabelAddress(const char* functionName, const char* fileName, const char* labelName, uint32_t* address)
{
    FunctionRecord* f = find_function(functionName, fileName);
    if (f == nullptr || labelName == nullptr)
        return 0;
    // Accepts both label classes, so the storage class keeps a variable of the same name from
    // being taken for a label.
    auto find_in = [&](std::span<VariableRecord> table) -> VariableRecord* {
        for (VariableRecord& v : table)
            if ((v.storageClass == SC_TLABEL || v.storageClass == SC_TGLABEL) && v.name == labelName)
                return &v;
        return nullptr;
    };
    // The function's variables are searched first and its label table second; a name in both is
    // taken from the first.
    VariableRecord* label = find_in(f->variableSpan());
    if (label == nullptr)
        label = find_in(f->labelSpan());
    if (label == nullptr)
        return 0;
    if (address != nullptr)
        *address = label->value;
    return 1;
}

int32_t GetLineAddress(const char* fileName, int32_t line, uint32_t* address)
{
    SourceFileRecord* file = fileName == nullptr ? nullptr : FindSourceFile(fileName);
    if (file == nullptr || line <= 0)
        return 0;
    // Zero and negative lines were refused above; cast to unsigned, a negative one would become a
    // huge line number.
    const uint32_t wanted = static_cast<uint32_t>(line);
    // Stores the address if it is wanted and returns the success value, so both searches below can
    // return its result directly.
    auto give = [&](const DebugNode* node) {
        if (address != nullptr)
            *address = node->address;
        return 1;
    };
    // With named functions in the file, the search goes function by function. A line not found
    // there gives 0 at once, without trying the main list.
    if (file->functions != nullptr && !file->functions->name.empty()) {
        for (FunctionRecord* f = file->functions; f != nullptr; f = f->next) {
            if (f->name.empty())
                continue;
            // The nodes form one long chain, so the walk ends where a node belongs to another
            // function. When several nodes carry the line, the first in chain order gives the
            // address.
            for (DebugNode* node = f->startNode; node != nullptr && node->function == f; node = node->next)
                if ((node->kind & (8 | 16 | 32)) != 0 && node->line == wanted)
                    return give(node);
        }
        return 0;
    }
    // For a file without functions, or whose first record has no name, the whole main list is
    // searched and the file is recognised by the node's text.
    for (DebugNode* node = Tables().mainList; node != nullptr; node = node->next)
        if (node->line == wanted && node->text == file->name && (node->kind & (8 | 16 | 32)) != 0)
            return give(node);
    return 0;
}

const KivVariable* GetGlobalVariable(const char* variableName, const char* fileName)
{
    if (variableName == nullptr)
        return nullptr;
    VariableRecord* found = nullptr;
    for_each_file_variable(fileName, [&](VariableRecord& v) {
        // Takes file statics even when no file is named, which GetVarAddress does not. The first
        // match in table order wins, whatever its class, so a static in an early file can hide a
        // global in a later one.
        if (v.name != variableName || !(global_class(v.storageClass) || v.storageClass == SC_FIX))
            return false;
        found = &v;
        return true;
    });
    return reinterpret_cast<const KivVariable*>(found);
}

int32_t GetVarAddress(const char* variableName, const char* fileName, uint32_t* address)
{
    VariableRecord* v = find_variable(variableName, fileName);
    if (v == nullptr)
        return 0;
    if (address != nullptr)
        *address = v->value;
    return 1;
}

int32_t GetVarInformation(const char* variableName, const char* fileName, KivVarInformation* information)
{
    VariableRecord* v = find_variable(variableName, fileName);
    // The information block is required here, whereas GetVarAddress accepts a null address and
    // then just tells whether the variable exists.
    if (v == nullptr || information == nullptr)
        return 0;
    information->size = v->size;
    information->type = v->type;
    information->address = v->value;
    return 1;
}

char* GetVarList(const char* fileName)
{
    NameList list;
    for_each_file_variable(fileName, [&](VariableRecord& v) {
        // Statics are left out even when a file is named; GetFileVariables is the call that
        // includes them.
        if (global_class(v.storageClass))
            list.add(v.name);
        return false;
    });
    return list.release();
}

char* GetSizedVarList(const char* fileName, int32_t size)
{
    NameList list;
    for_each_file_variable(fileName, [&](VariableRecord& v) {
        // Compared in 64 bits so that a negative size is not converted to a large unsigned one; -1
        // must not match 0xFFFFFFFF.
        if (global_class(v.storageClass) && static_cast<int64_t>(v.size) == size)
            list.add(v.name);
        return false;
    });
    return list.release();
}

char* GetFileVariables(const char* fileName)
{
    // Null does not mean every file here, as it does in GetVarList: the result is null.
    if (fileName == nullptr)
        return nullptr;
    NameList list;
    for_each_file_variable(fileName, [&](VariableRecord& v) {
        if (global_class(v.storageClass) || v.storageClass == SC_FIX)
            list.add(v.name);
        return false;
    });
    return list.release();
}

// Writes the name of the enumeration constant that the variable holds at present. The variable
// must be one GetVarAddress would find, with a type from 74 to 78; otherwise the buffer is not
// touched.
int32_t GetEnumValue(const char* variableName, const char* fileName, char* buffer, int32_t bufferSize)
{
    if (variableName == nullptr || buffer == nullptr || bufferSize <= 0)
        return 0;
    VariableRecord* v = find_variable(variableName, fileName);
    if (v == nullptr || v->type < 74 || v->type > 78)
        return 0;
    // With a file the evaluator is given "file:variable", without one just the variable's name.
    std::string expression = fileName != nullptr ? std::string(fileName) + ":" + variableName : variableName;
    int isFloat = 0, integer = 0;
    double real = 0;
    // A file named by its full path is no location the evaluator reads: the
    // variable found above is read where it lies.
    if (EvaluateExpression(1, expression.c_str(), &isFloat, &integer, &real) != 0) {
        // The value is widened with its sign: a byte 0xFF becomes -1 and so matches a constant
        // declared as -1. Sizes other than 1 and 4 are read as a 16-bit word.
        switch (v->size) {
        case 1: integer = static_cast<int8_t>(ReadTargetByte(v->value)); break;
        case 4: integer = static_cast<int32_t>(ReadTargetLong(v->value)); break;
        default: integer = static_cast<int16_t>(ReadTargetWord(v->value)); break;
        }
    }
    // Stays in place when no constant matches. The call still returns 1 then, so the caller has to
    // look at the text to notice it.
    std::string name = "ENUM VALUE OUT OF BOUNDS!!!!";
    if (const StructTypeRecord* tag = v->descriptor.tag)
        for (const VariableRecord& e : tag->members) {
            // An entry without a name ends the list of constants, even if the table has more
            // entries behind it.
            if (e.name.empty())
                break;
            if (static_cast<int32_t>(e.value) == integer) {
                name = e.name;
                break;
            }
        }
    // One byte is kept for the NUL, and longer names are cut: a buffer of 8 takes 7 characters, a
    // buffer of 1 just the NUL. The size check at the top keeps the subtraction from wrapping.
    size_t n = std::min(name.size(), static_cast<size_t>(bufferSize) - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return 1;
}

int32_t GetSectionCount(void)
{
    int32_t n = 0;
    for (LoadedSection* s = Tables().sections; s != nullptr; s = s->next)
        ++n;
    return n;
}

// Fills at most `count` records and returns how many were filled. GetSectionCount walks the same
// chain, so its result is the array size that takes every section.
int32_t GetSectionInfo(KivSectionInfo* sections, int32_t count)
{
    if (sections == nullptr || count <= 0)
        return 0;
    int32_t filled = 0;
    for (LoadedSection* s = Tables().sections; s != nullptr && filled < count; s = s->next, ++filled) {
        auto* bytes = reinterpret_cast<uint8_t*>(&sections[filled]);
        // Bit 0 reflects attribute 0x80, bit 1 says that the physical and logical addresses
        // differ; a section with both gives 3.
        bytes[0] = static_cast<uint8_t>(((s->attributes & 0x80) != 0 ? 1 : 0) | (s->physical != s->logical ? 2 : 0));
        for (int i = 0; i < 4; ++i) {
            // Written byte by byte, lowest first, so the record is little-endian on any host:
            // 0x1234 becomes 34 12 00 00.
            bytes[4 + i] = static_cast<uint8_t>(s->physical >> (8 * i));
            bytes[8 + i] = static_cast<uint8_t>(s->size >> (8 * i));
        }
        // The name field is cleared before the copy, and at most 14 of its 16 bytes are used, so
        // even a cut name ends with a NUL.
        std::memset(bytes + 12, 0, 16);
        std::memcpy(bytes + 12, s->name.data(), std::min<size_t>(s->name.size(), 14));
    }
    return filled;
}

}  // extern "C"
