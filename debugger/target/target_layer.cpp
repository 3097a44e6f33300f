#include "debugger/target/target_layer.h"

#include "debugger/kernel/run_engine.h"
#include "debugger/kernel/run_state.h"

#include "debugger/target/breakpoint_table.h"
#include "debugger/target/chip_models.h"
#include "debugger/target/connection.h"
#include "debugger/target/flash_dispatch.h"
#include "debugger/target/hardware_breaks.h"
#include "debugger/target/flash_families.h"
#include "debugger/target/load_writes.h"
#include "debugger/target/memory_access.h"
#include "debugger/target/pod_library.h"
#include "debugger/target/realtime_views.h"
#include "debugger/target/run_control.h"
#include "debugger/target/target_options.h"

PodTargetLayer::PodTargetLayer() { InstallFlashFamilies(); }

bool PodTargetLayer::ReadTargetMemory(std::span<uint8_t> buffer, uint32_t address)
{
    return ::ReadTargetMemory(buffer, address) != 0;
}

bool PodTargetLayer::WriteTargetMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    return WritePlainMemory(bytes, address);
}

bool PodTargetLayer::ReadCpuRegisters(CpuRegisterSet& registers) { return ReadPodRegisters(registers); }

bool PodTargetLayer::WriteRegistersToTarget(const CpuRegisterSet& registers) { return WritePodRegisters(registers); }

bool PodTargetLayer::SetProgramCounter(uint32_t pagedAddress)
{
    ::SetProgramCounter(pagedAddress);
    return true;
}

int PodTargetLayer::GetPageMask()
{
    const int model = Options().chipModel;
    return model == CHIP_TK144 || model == CHIP_KD128 || model == CHIP_DT128 ? 7 : 0x3F;
}

bool PodTargetLayer::ConnectTarget() { return ::ConnectTarget() != 0; }
bool PodTargetLayer::ConnectDialogLoop() { return ::ConnectDialogLoop() != 0; }
void PodTargetLayer::TargetConnectedHook() { ::TargetConnectedHook(); }
void PodTargetLayer::ShutdownTarget() { ::ShutdownTarget(); }

void PodTargetLayer::BeginProgramLoad() { ::BeginProgramLoad(); }
void PodTargetLayer::EndProgramLoad() { ::EndProgramLoad(); }
void PodTargetLayer::BeginObjectLoad() { ::BeginObjectLoad(); }
void PodTargetLayer::NoteProgramCore(std::optional<bool> cpu12x) { SetLoadProgramCore(cpu12x); }
bool PodTargetLayer::ChipCoreIsCpu12x() { return ::ChipCoreIsCpu12x(); }

bool PodTargetLayer::WriteLoadMemory(std::span<const uint8_t> bytes, uint32_t address)
{
    return ::WriteLoadMemory(bytes, address) != 0;
}

void PodTargetLayer::ClearBreakpointTable() { ::ClearBreakpointTable(); }
void PodTargetLayer::SetLoadWriteFlag() { SetNewBlockFlag(); }

uint32_t PodTargetLayer::SelectExecMode(int freeRunning)
{
    SetMaskedStepRequest(MaskedStepRequested());
    return ::SelectExecMode(freeRunning);
}

uint32_t PodTargetLayer::StepOneInstruction()
{
    SetMaskedStepRequest(MaskedStepRequested());
    return ::StepOneInstruction();
}

void PodTargetLayer::AddTargetBreakpoint(uint32_t address, bool planted, char kind, bool nonStopping)
{
    ::AddTargetBreakpoint(address, planted, kind, nonStopping);
}

void PodTargetLayer::RemoveTargetBreakpoints() { ::RemoveTargetBreakpoints(); }

void PodTargetLayer::InsertEventBreakpoints(int eventsOnly)
{
    Frame().RightStatus("Loading breakpoints");
    TargetLayer::InsertEventBreakpoints(eventsOnly);
    Frame().RightStatus("");
}

void PodTargetLayer::InsertFunctionLineBreakpoints(FunctionRecord& function)
{
    Frame().RightStatus("Loading breakpoints");
    TargetLayer::InsertFunctionLineBreakpoints(function);
    Frame().RightStatus("");
}

int PodTargetLayer::ShowCodeEventCount(int codeEvents, int) { return ::ShowCodeEventCount(codeEvents); }

void ResetTargetLayer()
{
    ShutdownTarget();
    ResetConnectionState();
    ResetTargetOptions();
    ResetRealTimeViews();
    SetGoFromResetRequest(false);
    SetMaskedStepRequest(false);
    SetHardwareBreaksAllocatedToUser(false);
    ForgetChipBreakModule();
    SetTargetRunning(false);
}
