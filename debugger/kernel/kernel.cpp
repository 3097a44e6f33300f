/*
 * Returns the kernel's modules to their start-up state and lets the processor layer reach the
 * kernel through one adapter object. The adapter keeps no data of its own: registers come from the
 * register cache, memory goes through the target memory functions, and symbols and statement nodes
 * are looked up in the loaded program's tables.
 */
#include "debugger/kernel/kernel.h"

#include "debugger/kernel/command_files.h"
#include "debugger/kernel/expression.h"
#include "debugger/kernel/file_channels.h"
#include "debugger/kernel/frames.h"
#include "debugger/kernel/monitors.h"
#include "debugger/kernel/program_file.h"
#include "debugger/kernel/source_lines.h"
#include "debugger/kernel/value_display.h"
#include "debugger/kernel/debug_searches.h"
#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/debugger_symbols.h"
#include "debugger/kernel/load_driver.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/events.h"
#include "debugger/kernel/messages.h"
#include "debugger/kernel/registers.h"
#include "debugger/kernel/run_state.h"
#include "debugger/kernel/target_memory.h"

void ResetKernel()
{
    ResetDispatcher();
    ResetCommandFiles();
    TheRegisterCache() = RegisterCache{};
    InitTargetMemory();
    ClearStop();
    ResetEvents();
    ClearPositionState();
    FreeProgramTables();
    ForgetProgramFile();
    FreeDebuggerSymbols();
    ClearLoadAbortFlag();
    ResetRunState();
    RunFlags() = RunControlFlags{};
    RemoveMonitor(-1);
    CloseFileChannels();
    ReadSourceLine(nullptr, 0);
    SetDefaultRadix(460);
    SetStopAtAssignment(false);
    SetFrameReadyFlag(true);
}

uint32_t KernelTargetServices::get_register(int code)
{
    // Only multiples of 16 from REG_A to REG_GPAGE are passed to the cache; any other code reads
    // as 0.
    return code >= REG_A && code <= REG_GPAGE && code % 16 == 0 ? GetCachedRegister(code) : 0;
}

void KernelTargetServices::set_register(int code, uint32_t value) { SetCachedRegister(code, value); }
void KernelTargetServices::set_register_checked(int code, uint32_t value) { SetRegisterChecked(code, value); }
uint8_t KernelTargetServices::read_byte(uint32_t address) { return ReadTargetByte(address); }
void KernelTargetServices::write_byte(uint32_t address, uint8_t value) { WriteTargetByte(address, value); }
uint16_t KernelTargetServices::read_word(uint32_t address) { return ReadTargetWord(address); }
void KernelTargetServices::write_word(uint32_t address, uint16_t value) { WriteTargetWord(address, value); }
uint32_t KernelTargetServices::map_to_global(uint16_t address) { return MapToGlobalAddress(address); }
std::string KernelTargetServices::message_text(int number) { return GetMessageText(number); }
// The core the program was built for; for code whose file names none
// (S-records, a raw image, nothing loaded) the chip's.
bool KernelTargetServices::cpu12x_core()
{
    // The chip decides only when the program named no core, so a program that names another core
    // gives false even on a CPU12X chip.
    return Tables().globalAddresses || (!Tables().programCoreNamed && Target().ChipCoreIsCpu12x());
}

std::optional<TargetSymbol> KernelTargetServices::find_symbol_by_address(uint32_t address)
{
    const DebuggerSymbol* s = NameOfAddress(address);
    if (s == nullptr)
        return std::nullopt;
    // The symbol's own value goes back with its name because it can differ from the address asked
    // for; a caller that needs an exact match must compare the two.
    return TargetSymbol{s->name, s->value};
}

std::optional<LineNode> KernelTargetServices::find_exact_line_node(uint32_t address)
{
    for (DebugNode* n = Tables().mainList; n != nullptr; n = n->next) {
        if (n->kind != DK_LINE && n->kind != DK_START)
            continue;
        if (n->address == address)
            return LineNode{n->kind, n->line, n->column, n->address};
        // Stopping here relies on the list being in ascending address order. Nodes of other kinds
        // were skipped above, so they neither match nor end the search.
        if (n->address > address)
            break;
    }
    return std::nullopt;
}

KernelTargetServices& KernelTarget()
{
    static KernelTargetServices services;
    return services;
}
