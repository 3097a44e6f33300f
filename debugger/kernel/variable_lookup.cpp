#include "debugger/kernel/variable_lookup.h"

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/locations.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"

namespace {

int lookup_error = 0;

// Where the frame being searched stands: an inner block's locals are
// visible only while this address lies in the block's code.
bool scope_address_known = false;
uint32_t scope_address = 0;

// The lookups of one frame see its blocks at its address: the PC for the
// innermost frame, else the statement where the frame stands.
class FrameScope {
public:
    explicit FrameScope(const FunctionFrame* frame) : known_(scope_address_known), address_(scope_address)
    {
        scope_address_known = frame != nullptr && (frame == InnermostFrame(0) || frame->node != nullptr);
        scope_address = !scope_address_known ? 0 : frame == InnermostFrame(0) ? ReadCorePC(0) : frame->node->address;
    }
    ~FrameScope()
    {
        scope_address_known = known_;
        scope_address = address_;
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    bool known_;
    uint32_t address_;
};

bool in_block(const VariableRecord& v) { return v.blockStart != 0 || v.blockEnd != 0; }

void report_function(const std::string& name)
{
    PrintError({name, "(): ", GetMessageText(76), "\n"});
    lookup_error = 52;
}

void report_file(const std::string& name)
{
    PrintError({name, ": ", GetMessageText(75), "\n"});
    lookup_error = 52;
}

VariableRecord* static_in(FunctionRecord* record, const std::string& name)
{
    if (record == nullptr)
        return nullptr;
    for (VariableRecord& v : record->variableSpan()) {
        if (v.name.empty())
            break;
        if ((v.storageClass == SC_FIX || v.storageClass == SC_FIXEXT) && v.name == name)
            return &v;
    }
    return nullptr;
}

const std::string* file_of(const LocationSpec& location)
{
    return location.fileName ? &*location.fileName : nullptr;
}

}  // namespace

int LookupError() { return lookup_error; }
void ClearLookupError() { lookup_error = 0; }

VariableRecord* FindFunctionVariable(FunctionRecord* function, const std::string& name)
{
    if (function == nullptr) {
        PrintText({"NULL blk to onvarlist!\n"});
        return nullptr;
    }
    for (VariableRecord& l : function->labelSpan())
        if (l.name == name)
            return &l;
    // The innermost declaration visible where the frame stands: a local of
    // the smallest block holding that address, else the function's own;
    // with no address known, the first of the name.
    VariableRecord* whole = nullptr;
    VariableRecord* inner = nullptr;
    VariableRecord* first = nullptr;
    for (VariableRecord* v = function->variables; v != nullptr && v != function->variablesEnd; ++v) {
        if (v->name.empty())
            break;
        if (v->storageClass == SC_TTYPE || v->name != name)
            continue;
        // Before the frame is made only what lies outside it is seen: the
        // arguments, the static ones and the function's static objects.
        if (!(FrameReadyFlag() || v < function->locals || v->storageClass == SC_STATARG ||
              v->storageClass == SC_STATFARG || v->storageClass == SC_STATAUT || v->storageClass == SC_FIX ||
              v->storageClass == SC_FIXEXT))
            continue;
        if (first == nullptr)
            first = v;
        if (!in_block(*v)) {
            if (whole == nullptr)
                whole = v;
            continue;
        }
        if (scope_address_known && scope_address >= v->blockStart && scope_address < v->blockEnd &&
            (inner == nullptr || v->blockEnd - v->blockStart < inner->blockEnd - inner->blockStart))
            inner = v;
    }
    if (!scope_address_known)
        return first;
    return inner != nullptr ? inner : whole;
}

VariableRecord* FindStaticVariable(const LocationSpec& location)
{
    if (!location.name)
        return nullptr;
    if (location.functionName) {
        FunctionRecord* f = FindFunctionByName(*location.functionName, file_of(location));
        return static_in(f, *location.name);
    }
    if (!location.fileName)
        return nullptr;
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next)
        if (SourceFileNameMatches(file->name, *location.fileName))
            if (VariableRecord* v = static_in(FileScopeRecord(*file), *location.name))
                return v;
    return nullptr;
}

VariableRecord* FindScopeVariable(const LocationSpec& location, FunctionFrame** frame)
{
    SetFrameReadyFlag(true);
    *frame = nullptr;
    if (!location.name)
        return nullptr;
    const std::string& name = *location.name;
    if (location.fileName && !location.functionName) {
        SourceFileRecord* file = FindSourceFile(*location.fileName);
        if (file == nullptr) {
            report_file(*location.fileName);
            return nullptr;
        }
        return FindFunctionVariable(FileScopeRecord(*file), name);
    }
    if (location.functionName) {
        FunctionRecord* f = FindFunctionByName(*location.functionName, file_of(location));
        if (f == nullptr) {
            report_function(*location.functionName);
            return nullptr;
        }
        return FindFunctionVariable(f, name);
    }
    FunctionFrame* innermost = InnermostFrame(0);
    SetFrameReadyFlag(innermost != nullptr && innermost->ready != 0);
    // The file of the function where the program stands and the other files
    // of its module (the headers it includes): their statics hide those of
    // the same name in other modules, as in C.
    SourceFileRecord* own = nullptr;
    if (FunctionFrame* s = SelectedFrame(0); s != nullptr && s->function != nullptr) {
        SetFrameReadyFlag(s->ready != 0);
        FrameScope scope(s);
        if (VariableRecord* v = FindFunctionVariable(s->function, name)) {
            *frame = s;
            return v;
        }
        own = s->function->file;
    }
    SetFrameReadyFlag(true);
    for (SourceFileRecord* file : FilesInScopeOrder(own))
        if (VariableRecord* v = FindFunctionVariable(FileScopeRecord(*file), name))
            return v;
    return nullptr;
}

VariableRecord* FindVariable(const LocationSpec& location, FunctionFrame** frame)
{
    *frame = nullptr;
    if (VariableRecord* v = FindStaticVariable(location))
        return v;
    if (!location.functionName)
        return FindScopeVariable(location, frame);
    FunctionRecord* f = FindFunctionByName(*location.functionName, file_of(location));
    if (f == nullptr) {
        report_function(*location.functionName);
        return nullptr;
    }
    if (location.name)
        for (VariableRecord& l : f->labelSpan())
            if (l.name == *location.name)
                return &l;
    for (FunctionFrame* fr = InnermostFrame(0); fr != nullptr; fr = fr->next) {
        if (fr->function != f)
            continue;
        SetFrameReadyFlag(fr->ready != 0);
        FrameScope scope(fr);
        VariableRecord* v = location.name ? FindFunctionVariable(f, *location.name) : nullptr;
        if (v != nullptr)
            *frame = fr;
        return v;
    }
    return nullptr;
}
