// The library's life: attach (the state every unit starts with, and the
// simulated pods offered to the USB kit's calls) and detach; the few
// library-wide marks of the exports.
#pragma once

#include <cstdint>
#include <string_view>

namespace bdmpod {

// Puts every unit's state as at load. With `default_pods`, the simulated
// USB pods the environment variable VT_SIMPOD describes (one pod when it
// is unset, none for "pods=0") are offered to the USB kit's calls.
void LibraryAttach(bool default_pods);
void LibraryDetach();
// Every export calls this before its work. The shared library attaches
// itself here, at its first call, rather than at load: when the loader runs
// the library's start-up code, the other units' objects may not be
// constructed yet. Elsewhere (the static library of the tests) it does
// nothing, as the tests attach themselves.
void AttachOnFirstUse();
// Every unit's state as at load (attach without the pods).
void ResetLibraryState();
// The chip behind the simulated pods of the environment: a fresh chip of the
// model of that name (sim/sim_models.h; "HCS12", "HCS12X", "DB128" ...)
// unless VT_SIMPOD names the chip itself. 2 when a fresh chip of that model
// was put there, 1 when the pods' chip was of that model already, 0 when
// there are no such pods, the environment chose the chip or the name is
// unknown.
int SelectSimulatedChip(std::string_view model);

uint8_t ResetOnlyMode();
void SetResetOnlyMode(uint8_t mode);
void SetRevBCable();
bool RevBCable();
// The serial ports, counted once until the ports are enumerated again.
int32_t SerialCount();
void ResetSerialCount();

}  // namespace bdmpod
