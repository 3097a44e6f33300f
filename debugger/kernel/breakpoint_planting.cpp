// The planting walks of the target breakpoint table: what the kernel's
// events and active functions ask the target layer to stop at.
#include <algorithm>
#include <vector>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/services.h"

// Rebuilds the target's breakpoint table from the kernel's state: the old entries go first, then
// enabled events plant theirs and, unless only events are wanted, active functions add their
// entry, start and quit nodes. InsertFunctionLineBreakpoints adds one function's lines to the
// table without clearing it, and marks that in linesPlanted. The next full walk removes those
// lines and resets the mark, so they have to be planted again after it.
void TargetLayer::InsertEventBreakpoints(int eventsOnly)
{
    Frame().CursorWait();
    RemoveTargetBreakpoints();
    for (const EventRecord& e : Events()) {
        if (e.enabled == 0 || e.dataAccess())
            continue;
        switch (e.kind) {
        case 't': {
            // An event that has a function entry stop plants that one address and skips the line
            // walk.
            if (const DebugNode* entry = FunctionEntryStop(e)) {
                AddTargetBreakpoint(entry->address, true, 't', false);
                break;
            }
            // Without a function that has a start node, the walk covers the whole main list. It
            // runs to the list's end, not to the function's end, so the file and line tests below
            // do the limiting.
            DebugNode* n = e.function != nullptr && e.function->startNode != nullptr ? e.function->startNode
                                                                                      : Tables().mainList;
            // A line's first statement stops on a comparator where code
            // takes no opcode; its other statements (a macro's, a loop's
            // test) stop where an opcode or a step sees them.
            std::vector<uint32_t> lines;
            for (; n != nullptr; n = n->next) {
                if ((n->kind != DK_LINE && n->kind != DK_START) || e.file == nullptr || n->text != e.file->name)
                    continue;
                // A firstLine of 0 takes every line of the file; otherwise both ends of the range
                // count.
                if (e.firstLine == 0 || (n->line >= e.firstLine && n->line <= e.lastLine)) {
                    const bool further = std::find(lines.begin(), lines.end(), n->line) != lines.end();
                    if (!further)
                        lines.push_back(n->line);
                    AddTargetBreakpoint(n->address, true, further ? BREAKPOINT_FURTHER_STATEMENT : 't', false);
                }
            }
            break;
        }
        case 'a':
        case 's': AddTargetBreakpoint(e.key, true, 'a', e.nonStopping != 0); break;
        case 'l':
            // An event without a value has no address and plants nothing.
            if (e.value)
                AddTargetBreakpoint(e.value->address, true, 'a', e.nonStopping != 0);
            break;
        default: break;
        }
    }
    if (eventsOnly == 0) {
        for (SourceFileRecord* file = Tables().files; file != nullptr; file = file->next)
            for (FunctionRecord* f = file->functions; f != nullptr; f = f->next) {
                // Reset before the active test, because the table was cleared for inactive
                // functions too.
                f->linesPlanted = 0;
                if (f->active == 0 || f->startNode == nullptr)
                    continue;
                for (DebugNode* n = f->startNode; n != nullptr && n != f->endNode; n = n->next)
                    if (n->kind == DK_ENTRY || n->kind == DK_QUIT || n->kind == DK_START)
                        AddTargetBreakpoint(n->address, false, 't', false);
            }
    }
    Frame().CursorStd();
}

void TargetLayer::InsertFunctionLineBreakpoints(FunctionRecord& function)
{
    Frame().CursorWait();
    function.linesPlanted = 1;
    if (function.startNode != nullptr)
        for (DebugNode* n = function.startNode; n != nullptr && n != function.endNode; n = n->next)
            if (n->kind == DK_LINE)
                AddTargetBreakpoint(n->address, false, 't', false);
    Frame().CursorStd();
}
