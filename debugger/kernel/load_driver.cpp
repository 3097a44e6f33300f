/*
 * Drives a program load from reading the file to placing the source views. LoadProgram has the
 * object file read into the debug tables, then runs passes over the main node list that build file
 * and function records, tie each node to its function and place section markers. The passes depend
 * on each other's results and run in a fixed order, ending at the first that fails. Cancelling and
 * failure travel through flags shared by the file, which the passes poll.
 */
#include "debugger/kernel/load_driver.h"

#include <algorithm>

#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_section.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/object_loader.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"
#include "debugger/kernel/source_lines.h"
#include "debugger/kernel/target_memory.h"

namespace {

// These flags are cleared in different places: LoadProgram resets the failed flag itself, while
// ClearLoadAbortFlag resets the other two and must run before LoadProgram, which would otherwise
// report an old cancel as its own.
bool abort_flag = false;
bool failed_flag = false;
bool write_failed_flag = false;

// Makes a record for a file that has line nodes but no file node, giving it one unnamed function
// record as its scope, and links it into the file list in name order. A file of the same name
// would stay ahead of it.
SourceFileRecord* make_placeholder(const DebugNode* line)
{
    SourceFileRecord* file = NewSourceFile();
    file->name = line->text;
    file->firstLine = 1;
    // At least 1, so the range from firstLine is not empty even when the node's end line is 0.
    file->lastLine = std::max<uint32_t>(1, line->endLine);
    file->flags = FILE_PLACEHOLDER;
    FunctionRecord* scope = NewFunctionRecord();
    scope->file = file;
    file->functions = scope;
    SourceFileRecord** at = &Tables().files;
    while (*at != nullptr && (*at)->name <= file->name)
        at = &(*at)->next;
    file->next = *at;
    *at = file;
    return file;
}

// The option node whose text is the file's: the file was compiled with
// that option table.
DebugNode* option_node_of(const DebugNode* fileNode)
{
    for (DebugNode* o = Tables().optionList; o != nullptr; o = o->next)
        if (o->text == fileNode->text)
            return o;
    return nullptr;
}

// Takes down the progress display and restores the cursor; LoadProgram calls it whether the passes
// succeeded or not, so a failed pass leaves no dialog behind.
void stop_progress()
{
    Frame().ClearLoadProgress();
    Frame().ShowDebugLoadProgress(false, 0);
    Frame().RightStatus("");
    Frame().CursorStd();
}

// Files, functions and variables from the file nodes; placeholder files for
// line records of files without one; the files' start and entry marks.
bool first_pass()
{
    DebugNode* last_file = nullptr;
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        // Checked at each node so that a cancel or a failure noted elsewhere ends a long pass
        // promptly.
        if (LoadAbortRequested() || LoadFailed())
            return false;
        switch (n->kind) {
        case DK_FILE: {
            last_file = n;
            DebugNode* option = option_node_of(n);
            if (option != nullptr)
                LoadAttributeMap(option->address);
            bool built = BuildSourceFile(n, option);
            // The attribute map belongs to this one file, so it is cleared before the result is
            // tested; a failed build must not leave it behind.
            ClearAttributeMap();
            if (!built)
                return false;
            break;
        }
        case DK_LINE:
            if (last_file != nullptr && n->text != last_file->text) {
                if (SourceFileRecord* file = FindSourceFile(n->text))
                    file->lastLine = std::max<uint32_t>(file->lastLine, n->endLine);
                else
                    make_placeholder(n);
            }
            break;
        case DK_START:
            if (SourceFileRecord* file = FindSourceFile(n->text))
                file->flags = (file->flags | FILE_STARTED) & ~FILE_ENTERED;
            break;
        case DK_ENTRY:
            if (SourceFileRecord* file = FindSourceFile(n->text))
                file->flags = (file->flags | FILE_ENTERED | FILE_HAS_FUNCTIONS) & ~FILE_STARTED;
            break;
        default:
            break;
        }
    }
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next)
        if (file->functions != nullptr && file->functions->next != nullptr)
            file->flags |= FILE_HAS_FUNCTIONS;
    return true;
}

// Every function start gets a function record, every node its function.
bool consistency_pass()
{
    // Stays null until the first start node. After a function ends, the nodes that follow still
    // get that function until the next start.
    FunctionRecord* current = nullptr;
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        if (LoadAbortRequested())
            return false;
        if (n->kind == DK_START) {
            FunctionRecord* f = FindFunctionByName(n->functionName, &n->text);
            if (f == nullptr) {
                SourceFileRecord* file = FindSourceFile(n->text);
                if (file == nullptr) {
                    PrintError({"INCONSISTENT DEBUG INFO.\n", "FILE: ", n->text, "\n", "IS REREFENCED BUT CANNOT BE FOUND",
                                "\n"});
                    Frame().ExitDebugger(1);
                    // Marks the load failed as well, so that it ends properly if the exit call
                    // returns.
                    FailLoad();
                    return false;
                }
                f = NewFunctionRecord();
                f->name = ".";
                f->file = file;
                f->core = file->core;
                f->firstLine = 1;
                f->startNode = n;
                uint32_t last = 1;
                DebugNode* m = n->next;
                for (; m != nullptr && m->kind != DK_ENDFN; m = m->next)
                    if (m->kind == DK_LINE)
                        last = std::max<uint32_t>(last, m->endLine);
                f->endNode = m;
                f->lastLine = last;
                f->next = file->functions;
                file->functions = f;
            }
            current = f;
        }
        n->function = current;
    }
    return true;
}

}  // namespace

void SetLoadAbortFlag() { abort_flag = true; }
void ClearLoadAbortFlag()
{
    abort_flag = false;
    write_failed_flag = false;
}
bool LoadAbortRequested() { return abort_flag; }
void FailLoad() { failed_flag = true; }
bool LoadFailed() { return failed_flag; }
void NoteLoadWriteFailed() { write_failed_flag = true; }
bool LoadWriteFailed() { return write_failed_flag; }

void FreeProgramTables()
{
    ResetLoadTables();
    FreeSymbolTables(true);
    ClearFunctionFrames();
    SetLoadedEntryPoint(std::nullopt);
    SetDebugSection({});
}

SourceFileRecord* FindSourceFileOfModule(const std::string& path)
{
    size_t dot = path.find('.');
    if (path.empty() || path[0] == '.' || dot == std::string::npos)
        return nullptr;
    // For "main.o" the stem is "main", which matches "main.c" but also "mainloop.c" if that comes
    // first in the list.
    std::string_view stem(path.data(), dot);
    for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next)
        if (std::string_view(file->name).substr(0, stem.size()) == stem)
            return file;
    return nullptr;
}

bool ReadModuleSectionMarkers()
{
    const LoadedObjectFile* object = OpenObjectFile();
    // Without an open object file there is nothing to mark, which counts as success.
    if (object == nullptr)
        return true;
    const std::vector<uint8_t>& bytes = object->bytes;
    DebugTables& tables = Tables();
    for (ModuleEntry* m = tables.modules; m != nullptr; m = m->next) {
        m->sourceFile = FindSourceFileOfModule(m->path);
        uint64_t size = uint64_t(m->sectionCount) * kModuleSectionRecordSize;
        // The size is computed in 64 bits so the product cannot wrap, and the offset is compared
        // first so the subtraction cannot go below zero.
        if (m->sectionRecordsOffset > bytes.size() || bytes.size() - m->sectionRecordsOffset < size) {
            PrintError({GetMessageText(8), " module ", m->path, "\n"});
            return false;
        }
        for (unsigned i = 0; i < m->sectionCount; ++i) {
            const uint8_t* r = bytes.data() + m->sectionRecordsOffset + i * kModuleSectionRecordSize;
            unsigned segment = r[0];
            unsigned length = r[1] & 0x7F;
            // Both values come from the file and are checked before use: the length bounds the
            // name copy and the segment indexes the marker table.
            if (length > kSectionNameMax || segment > tables.sectionMarkers.size()) {
                PrintError({GetMessageText(8), " module ", m->path, "\n"});
                return false;
            }
            if (segment == 0)
                continue;  // a section that went to no output section
            ModuleSectionMarker* marker = NewSectionMarker();
            marker->module = m;
            marker->name.assign(reinterpret_cast<const char*>(r + 2), length);
            marker->physical = GetObjectLong(r + 16);
            // Segments count from 1, so segment 1 uses entry 0. Each list is kept in ascending
            // physical address: 0x200 goes between 0x100 and 0x300, and a marker at an equal
            // address goes ahead of the older one.
            ModuleSectionMarker** at = &tables.sectionMarkers[segment - 1];
            while (*at != nullptr && (*at)->physical < marker->physical)
                at = &(*at)->next;
            marker->next = *at;
            *at = marker;
        }
    }
    return true;
}

// Runs the whole load. Old symbols and breakpoints go first, then the file is read, the tables are
// built while the object file is still open, and only then are panes created and the PC set.
LoadResult LoadProgram(const std::string& fileName, const std::optional<std::string>& entryOption)
{
    failed_flag = false;
    SetTwoCoreFlags(0);
    ResetDebuggerSymbols();
    Target().ClearBreakpointTable();
    Frame().LeftStatus("Loading... Please Wait");
    Frame().CursorWait();

    Frame().windows.running = true;
    Frame().ShowFileLoadProgress(true, fileName);
    int r = LoadProgramFile(fileName, !Frame().settings.loadCode);
    Frame().ShowFileLoadProgress(false, fileName);
    Frame().windows.running = false;
    // What the load wrote went around the read window.
    InvalidateMemoryReadWindow();
    if (r == 0) {
        Frame().CursorStd();
        Frame().LeftStatus("Command");
        // A cancel also makes the file load return 0, so the abort flag tells it from a real
        // failure.
        return LoadAbortRequested() ? LoadResult::Cancelled : LoadResult::Failed;
    }
    ClearFunctionFrames();
    if (LoadAbortRequested())
        return LoadResult::Cancelled;
    PutProgramDirectoryOnPath();

    Frame().CursorWait();
    Frame().RightStatus(" Building debug info");
    DebugTables& tables = Tables();
    const LoadedObjectFile* object = OpenObjectFile();
    // The section is handed over as a span, which owns no bytes, so it is emptied again once the
    // object file is closed.
    SetDebugSection(object != nullptr ? object->debugSection() : std::span<const uint8_t>());
    if (tables.fileNodes != 0 || tables.startNodes != 0) {
        // The total counts two steps for each file node and one for each start node: 3 files and
        // 10 starts make 16.
        Frame().ShowDebugLoadProgress(true, tables.startNodes + 2u * tables.fileNodes);
        bool built = first_pass();
        if (built) {
            Frame().RightStatus("Checking Consistency");
            // Needs the file records of the first pass; a start node whose file is still unknown
            // here ends the load.
            built = consistency_pass();
        }
        if (built) {
            Frame().RightStatus("Updating Markers");
            built = ReadModuleSectionMarkers();
        }
        if (built) {
            Frame().RightStatus("Building define info");
            built = BuildDefineLists();
        }
        stop_progress();
        // An aborted pass returns false just like a failed one, so the cancel is tested first to
        // report the right result.
        if (!built || LoadFailed() || LoadAbortRequested())
            return LoadAbortRequested() ? LoadResult::Cancelled : LoadResult::Failed;
    }
    CloseObjectFile();
    SetDebugSection({});
    if (LoadAbortRequested())
        return LoadResult::Cancelled;
    NameLocalSymbols();

    Frame().CreateSourcePanes();
    if (Frame().windows.disassemblyWindowShown)
        Views().CreateDisassemblyPanes();
    if (Frame().windows.stackWindowShown)
        Views().CreateStackPanes();
    if (Frame().windows.registerWindowShown)
        Views().ReopenRegisterWindow();
    Frame().RightStatus("");
    Frame().EnableBrowseMenu(tables.mainList != nullptr);
    if (tables.mainList == nullptr)
        PrintError({GetMessageText(3), "\n"});

    Frame().LeftStatus("Waiting");
    ForceReplant();
    Frame().LeftStatus("Command");

    uint32_t p;
    // With an entry point found, the PC is moved there. Otherwise the target's present PC is kept,
    // unless the search marked the load as failed.
    if (FindEntryPoint(entryOption)) {
        p = *LoadedEntryPoint();
        SetPagedPC(p);
    } else {
        if (LoadFailed())
            return LoadResult::Failed;
        p = ReadPagedPC();
    }
    Views().RepaintDisassemblyWindow();
    RunFlags().trace = 0;
    RunFlags().secondTrace = 0;
    if (TwoCoreFlags() != 0 && Frame().windows.registerWindowShown)
        RefreshRegisterWindow();
    RunFlags().sourcePositionMissing = IsSourceBoundary(p) ? 0 : 1;
    if (ResetMode() != 0)
        SetResetMode(RESET_AT_VECTOR | RESET_REGISTERS);
    // An entry address without a node has no source position to show, so the old one is cleared
    // and only the registers are refreshed.
    if (DebugNode* n = FindNodeAtAddress(p)) {
        UpdatePositionAtNode(n);
    } else {
        PrintText({"\n"});
        Frame().ClearSourcePosition();
        RefreshRegisters();
    }
    return LoadResult::Loaded;
}
