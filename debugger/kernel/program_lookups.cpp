/*
 * Answers questions about the loaded program by walking its linked tables: file records, the
 * functions under them, the variables of those functions, and the separate list of debug nodes.
 * Name lookups share SourceFileNameMatches, so a file can be given by its bare name or by a longer
 * tail of its path. Address tests use the node list alone and rely on its order. Nothing here
 * changes the tables; NameLocalSymbols only gathers names from them and hands the list over.
 */
#include "debugger/kernel/program_lookups.h"

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"

bool SourceFileNameMatches(const std::string& recordName, const std::string& name)
{
    if (recordName == name)
        return true;
    if (name.empty() || recordName.size() <= name.size())
        return false;
    const char before = recordName[recordName.size() - name.size() - 1];
    // The separator test keeps "main.c" from matching "domain.c", while "src/main.c" matches. The
    // size check above guarantees that a character exists before the tail.
    return (before == '/' || before == '\\') && recordName.compare(recordName.size() - name.size(), name.size(), name) == 0;
}

SourceFileRecord* FindSourceFile(const std::string& name)
{
    // Exact names get a full pass first, so a tail match earlier in the list cannot hide them.
    for (SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
        if (f->name == name)
            return f;
    for (SourceFileRecord* f = Tables().files; f != nullptr; f = f->next)
        if (SourceFileNameMatches(f->name, name))
            return f;
    return nullptr;
}

FunctionRecord* FindFunctionByName(const std::string& name, const std::string* fileName)
{
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next) {
        if (fileName != nullptr && !SourceFileNameMatches(file->name, *fileName))
            continue;
        // The loop ends before the last record of each file, so that one is never returned.
        for (FunctionRecord* f = file->functions; f != nullptr && f->next != nullptr; f = f->next)
            if ((f->name.empty() || f->name[0] != '.') && f->name == name)
                return f;
    }
    return nullptr;
}

bool IsSourceBoundary(uint32_t address)
{
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        switch (n->kind) {
        case DK_LINE:
            if (n->address == address)
                return true;
            break;
        case DK_START:
            if (n->functionName.empty()) {
                // The line node after an unnamed start is tested first, because a line at the
                // start's own address would otherwise be rejected below.
                if (n->next != nullptr && n->next->kind == DK_LINE && n->next->address == address)
                    return true;
                if (address <= n->address)
                    return false;
            } else if (address < n->address) {
                return false;
            }
            break;
        case DK_ENDFN:
            // Getting here means the address was not below the named start before this end. With a
            // start at 0x8000 and an end at 0x8040, 0x8010 passes the start and is accepted here.
            if (address < n->address)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

bool IsSecondCoreProcessor(uint8_t processor) { return processor == 139 || processor == 141; }

void NameLocalSymbols()
{
    std::vector<LocalName> names;
    for (const SourceFileRecord* file = Tables().files; file != nullptr; file = file->next) {
        if ((file->flags & FILE_DUPLICATE) != 0)
            continue;
        for (const FunctionRecord* f = file->functions; f != nullptr; f = f->next) {
            if (!f->name.empty() && f->name[0] != '.' && f->startNode != nullptr)
                names.push_back({f->startNode->address, "_" + f->name});
            // Statics are taken even from records skipped above as functions, whose names are
            // empty or begin with a dot.
            for (const VariableRecord& v : f->variableSpan())
                if (v.storageClass == SC_FIX && !v.name.empty())
                    names.push_back({v.value, "_" + v.name});
        }
    }
    SetLocalNames(std::move(names));
}
