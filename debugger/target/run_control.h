// Running and stepping the target program in the three execution modes:
// instruction steps compared with the breakpoint table, background opcodes
// planted in code memory, or the chip's breakpoint module. While the target
// runs, the BDM status is polled every DELAY milliseconds with the window
// messages pumped between polls, so that Escape stops the run; at the stop
// the registers are read, the code byte under the PC is put back and the
// kernel's run request is ended when a stopping breakpoint was reached.
// The breakpoint table is filled by the kernel's planting walk
// (TargetLayer::InsertEventBreakpoints) from its events.
#pragma once

#include <cstdint>

// Runs (go 1) or performs a step-like request (go 0); the paged PC at the stop.
uint32_t SelectExecMode(int go);
// One machine instruction; the paged PC after it.
uint32_t StepOneInstruction();
// Halted: background mode active (status bits 7 and 6 set, bit 0 clear),
// or the link lost.
int IsTargetHalted();
// The tool bar's count of active code events; 0 (with a warning) above 2.
int ShowCodeEventCount(int count);

// The masked step: one instruction with interrupts masked.
void MaskedStep();
// single_step, then the link check.
void StepAndSync();

// Requests of the frame and of the kernel's commands.
void SetMaskedStepRequest(bool on);   // `mstep` around its step

// The execution mode of the run in progress (0 when none).
int CurrentRunMode();
