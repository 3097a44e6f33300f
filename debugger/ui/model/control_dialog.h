// A dialog as control numbers: the state of each control (checked, shown,
// enabled, text), radio buttons that stand for the values of a field, and
// check boxes. A dialog's own model adds its rules for what is shown and
// enabled and builds its result from the fields; the window layer shows
// the controls and hands clicks and typed texts back by number.
#pragma once

#include <map>
#include <span>
#include <string>

// A radio button: its control, the field it sets and the value.
struct RadioRow {
    int control;
    int field;
    int value;
};

struct ControlState {
    bool shown = true;
    bool enabled = true;
    std::string text;  // of edits and of labels whose text changes
};

class ControlDialog {
public:
    explicit ControlDialog(std::span<const RadioRow> radios) : radios_(radios) {}
    virtual ~ControlDialog() = default;

    // A click on a radio button or a check box; the rules run after it.
    void Click(int control);
    // A text typed into an edit.
    void SetText(int control, std::string text);

    bool Checked(int control) const;
    bool Shown(int control) const;
    bool Enabled(int control) const;
    std::string Text(int control) const;
    // Whether the control number is a radio button of this dialog.
    bool IsRadio(int control) const;
    std::span<const RadioRow> Radios() const { return radios_; }

    int Field(int field) const;
    void SetField(int field, int value);
    bool Box(int control) const;
    void SetBox(int control, bool on);

protected:
    // The dialog's rules: what is shown and enabled, which radio shows a
    // field's value.
    virtual void Refresh() {}
    // The radio a field's value shows (the one with that value by default).
    virtual int ShownValue(int field) const { return Field(field); }
    ControlState& State(int control) { return states_[control]; }

private:
    std::span<const RadioRow> radios_;
    std::map<int, int> fields_;
    std::map<int, bool> boxes_;
    std::map<int, ControlState> states_;
};
