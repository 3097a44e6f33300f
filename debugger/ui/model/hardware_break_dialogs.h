// The two "Hardware Breakpoints" dialogs ("TK144HDBKPT", "KD128HDBKPT") as
// control-number models over the target layer's dialog records: which
// radio stands for which bit, what is shown and enabled for the mode, the
// owner and the options, and the record "&Ok" hands to the target layer.
#pragma once

#include "debugger/target/hardware_breaks.h"
#include "debugger/ui/model/control_dialog.h"

// Controls both dialogs share.
constexpr int HB_STATUS = 130, HB_ALLOCATE = 131, HB_RELEASE = 132, HB_OK = 133, HB_CANCEL = 134, HB_MODE = 135,
              HB_BREAK0 = 140, HB_BREAK1 = 143, HB_VALUE1 = 155, HB_VALUE0 = 160;

class Tk144BreakModel : public ControlDialog {
public:
    explicit Tk144BreakModel(const Tk144BreakDialog& opened);
    // The record of the controls as they stand.
    Tk144BreakDialog Result() const;

protected:
    void Refresh() override;
    int ShownValue(int field) const override;
};

class Kd128BreakModel : public ControlDialog {
public:
    explicit Kd128BreakModel(const Kd128BreakDialog& opened);
    Kd128BreakDialog Result() const;

protected:
    void Refresh() override;
};
