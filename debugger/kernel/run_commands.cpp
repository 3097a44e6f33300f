/*
 * Turns a run or step command into flag settings for the run engine. A handler passes the position
 * of its row to run_command, which writes the shared flags from that row, some of them depending
 * on the PC and on whether debug information is loaded. It then calls RunProgram with the rest of
 * the command text and hands back the text that returns. An outermost finish also brackets its run
 * with BeginFinishLeg and EndFinishLeg.
 */
#include "debugger/kernel/run_commands.h"

#include <array>

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_engine.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"

namespace {

// The handlers below pick their row by a fixed index, so moving or inserting a row means
// renumbering them.
constexpr std::array<RunCommandRow, 8> rows = {{
    //  name      free stepping keep   count  istep                      over                 levels                       trace 2nd masked
    {"go",     1, 0, true,  true,  RunSetting::Off,          RunSetting::Off,      RunSetting::Unchanged,      0, 0, 0},
    {"tgo",    1, 0, false, false, RunSetting::Off,          RunSetting::Off,      RunSetting::Unchanged,      1, 0, 0},
    {"tigo",   1, 0, false, false, RunSetting::Off,          RunSetting::Off,      RunSetting::Unchanged,      1, 1, 0},
    {"step",   0, 1, true,  true,  RunSetting::NoDebugList,  RunSetting::Off,      RunSetting::OffNoDebugList, 0, 0, 0},
    {"istep",  0, 1, true,  true,  RunSetting::On,           RunSetting::Off,      RunSetting::Off,            0, 0, 0},
    {"mstep",  0, 1, true,  true,  RunSetting::On,           RunSetting::Off,      RunSetting::Off,            0, 0, 1},
    {"ostep",  0, 1, false, false, RunSetting::Off,          RunSetting::Boundary, RunSetting::Off,            0, 0, 0},
    {"finish", 0, 1, false, false, RunSetting::Off,          RunSetting::Boundary, RunSetting::On,             0, 0, 0},
}};

// Sets the flags of the row (names are of the table above) and runs.
const char* run_command(int index, const char* rest)
{
    const RunCommandRow& row = rows[static_cast<size_t>(index)];
    RunControlFlags& run = RunFlags();
    run.trace = row.trace;
    run.secondTrace = row.secondTrace;
    run.freeRunning = row.freeRunning;
    // RunProgram takes this back with UpdateRunState(false) on each of its return paths, the early
    // ones included.
    Frame().UpdateRunState(true);
    // Inside a stepping run (a run command of an event's command text)
    // stepping and the count stay as they are.
    if (!(row.keptInsideRun && RunNesting() != 0 && run.stepping == 1)) {
        // An outermost RunProgram without a destination replaces this count: 1 for a stepping row,
        // RUN_WITHOUT_COUNT otherwise.
        run.stepping = row.stepping;
        if (row.setsCount)
            run.countLeft = RUN_WITHOUT_COUNT;
    }
    const bool noDebugList = StatementListEmpty();
    const bool boundary = IsSourceBoundary(ReadPagedPC());
    // For step without debug information this gives instructionStep 1 and levels 0, so it steps
    // one instruction; with it, instructionStep is 0 and levels keeps its value.
    auto value = [&](RunSetting s, int unchanged) {
        switch (s) {
        case RunSetting::Off: return 0;
        case RunSetting::On: return 1;
        case RunSetting::NoDebugList: return noDebugList ? 1 : 0;
        case RunSetting::OffNoDebugList: return noDebugList ? 0 : unchanged;
        case RunSetting::Boundary: return boundary ? 1 : 0;
        case RunSetting::Unchanged: break;
        }
        return unchanged;
    };
    // At a source boundary ostep gets over 1 and levels 0, finish over 1 and levels 1. With levels
    // above 0 the engine treats a pass as going through and gives its count back. Off a boundary
    // over is 0 for both.
    run.instructionStep = value(row.instructionStep, run.instructionStep);
    run.over = value(row.over, run.over);
    run.levels = value(row.levels, run.levels);
    run.maskedStep = row.maskedStep;
    const char* result = RunProgram(rest);
    // MaskedStepRequested reads this flag, so it is dropped as soon as RunProgram returns.
    RunFlags().maskedStep = 0;
    return result;
}

}  // namespace

std::span<const RunCommandRow> RunCommandTable() { return rows; }

const char* HandleGoCommand(const char* rest, int) { return run_command(0, rest); }
const char* HandleTgoCommand(const char* rest, int) { return run_command(1, rest); }
const char* HandleTigoCommand(const char* rest, int) { return run_command(2, rest); }
const char* HandleStepCommand(const char* rest, int) { return run_command(3, rest); }
const char* HandleIstepCommand(const char* rest, int) { return run_command(4, rest); }
const char* HandleMstepCommand(const char* rest, int) { return run_command(5, rest); }
const char* HandleOstepCommand(const char* rest, int) { return run_command(6, rest); }
const char* HandleFinishCommand(const char* rest, int)
{
    // Inside an event's command text the run goes on under the outer request.
    const bool outer = RunNesting() == 0;
    // One saved answer guards both calls, because RunProgram changes the nesting in between.
    if (outer)
        BeginFinishLeg();
    const char* result = run_command(7, rest);
    if (outer)
        EndFinishLeg();
    return result;
}
