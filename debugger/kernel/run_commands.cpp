#include "debugger/kernel/run_commands.h"

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/program_lookups.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_engine.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/services.h"

namespace {

// The flags every run command sets: trace off, free running, running on.
RunControlFlags& begin(int freeRunning)
{
    RunControlFlags& run = RunFlags();
    run.trace = 0;
    run.secondTrace = 0;
    run.freeRunning = freeRunning;
    Frame().UpdateRunState(true);
    return run;
}

// Stepping and the count: kept inside a stepping run (a run command from an
// event's command text), else set.
void stepping_and_count(RunControlFlags& run, int stepping)
{
    if (RunNesting() != 0 && run.stepping == 1)
        return;
    run.stepping = stepping;
    run.countLeft = RUN_WITHOUT_COUNT;
}

int at_source_boundary() { return IsSourceBoundary(ReadPagedPC()) ? 1 : 0; }

}  // namespace

const char* HandleGoCommand(const char* rest, int)
{
    RunControlFlags& run = begin(1);
    stepping_and_count(run, 0);
    run.instructionStep = 0;
    run.over = 0;
    return RunProgram(rest);
}

const char* HandleTgoCommand(const char* rest, int)
{
    RunControlFlags& run = begin(1);
    run.stepping = 0;
    run.instructionStep = 0;
    run.over = 0;
    run.trace = 1;
    return RunProgram(rest);
}

const char* HandleTigoCommand(const char* rest, int)
{
    RunControlFlags& run = begin(1);
    run.stepping = 0;
    run.instructionStep = 0;
    run.over = 0;
    run.trace = 1;
    run.secondTrace = 1;
    return RunProgram(rest);
}

const char* HandleStepCommand(const char* rest, int)
{
    RunControlFlags& run = begin(0);
    stepping_and_count(run, 1);
    const bool noDebugList = StatementListEmpty();
    run.instructionStep = noDebugList ? 1 : 0;
    run.over = 0;
    if (noDebugList)
        run.levels = 0;
    return RunProgram(rest);
}

const char* HandleIstepCommand(const char* rest, int)
{
    RunControlFlags& run = begin(0);
    stepping_and_count(run, 1);
    run.instructionStep = 1;
    run.over = 0;
    run.levels = 0;
    return RunProgram(rest);
}

const char* HandleMstepCommand(const char* rest, int)
{
    RunControlFlags& run = begin(0);
    stepping_and_count(run, 1);
    run.instructionStep = 1;
    run.over = 0;
    run.levels = 0;
    run.maskedStep = 1;
    const char* result = RunProgram(rest);
    RunFlags().maskedStep = 0;
    return result;
}

const char* HandleOstepCommand(const char* rest, int)
{
    RunControlFlags& run = begin(0);
    run.stepping = 1;
    run.instructionStep = 0;
    run.over = at_source_boundary();
    run.levels = 0;
    return RunProgram(rest);
}

const char* HandleFinishCommand(const char* rest, int)
{
    RunControlFlags& run = begin(0);
    run.stepping = 1;
    run.instructionStep = 0;
    run.over = at_source_boundary();
    run.levels = 1;
    return RunProgram(rest);
}
