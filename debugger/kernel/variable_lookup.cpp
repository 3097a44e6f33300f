#include "debugger/kernel/variable_lookup.h"

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/locations.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/program_lookups.h"

namespace {

int lookup_error = 0;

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
    for (VariableRecord* v = function->variables; v != nullptr && v != function->variablesEnd; ++v) {
        if (v->name.empty())
            break;
        if (v->storageClass == SC_TTYPE || v->name != name)
            continue;
        if (FrameReadyFlag() || v < function->locals || v->storageClass == SC_STATARG ||
            v->storageClass == SC_STATFARG || v->storageClass == SC_STATAUT)
            return v;
    }
    return nullptr;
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
    if (FunctionFrame* s = SelectedFrame(0); s != nullptr && s->function != nullptr) {
        SetFrameReadyFlag(s->ready != 0);
        if (VariableRecord* v = FindFunctionVariable(s->function, name)) {
            *frame = s;
            return v;
        }
    }
    SetFrameReadyFlag(true);
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next)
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
        VariableRecord* v = location.name ? FindFunctionVariable(f, *location.name) : nullptr;
        if (v != nullptr)
            *frame = fr;
        return v;
    }
    return nullptr;
}
