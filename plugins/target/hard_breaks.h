// The breakpoint-module dialog "HDBKPT": the user's settings of the HCS12
// breakpoint module (eight registers at the register base + 0x28), kept in
// the host's settings file, section HDBKPT, and written to the chip when the
// user holds the module.
#pragma once

#include <cstdint>

#include "plugins/target/dialog_model.h"

namespace wq384 {

// Bits of control 0.
inline constexpr uint8_t kBrkEnable = 0x80, kBrkFullMode = 0x40, kBrkBackground = 0x20, kBrkTagged = 0x10;

// The dialog's model, filled from the settings as at its opening, with its
// handler; `allocated` is the state the dialog leaves (the caller's own
// variable, updated as the dialog runs).
void OpenHardBreakDialog(DialogModel& dialog, int32_t& allocated, uint32_t register_base);

// TargetHardBreaks: runs the dialog; the allocation state it left.
int32_t RunHardBreaks(int32_t allocated, uint32_t register_base);

}  // namespace wq384
