/*
 * Holds a dialog's values in maps keyed by field or control number. A radio button has no state of
 * its own: a click writes its value into a field, and Checked compares that field's shown value
 * with the button's. Click ends in Refresh, where a derived dialog applies its rules; the setters
 * do not call it.
 */
#include "debugger/ui/model/control_dialog.h"

void ControlDialog::Click(int control)
{
    for (const RadioRow& r : radios_)
        if (r.control == control) {
            fields_[r.field] = r.value;
            Refresh();
            return;
        }
    // Only a box already entered through SetBox is toggled; other numbers just cause the refresh.
    if (boxes_.count(control) != 0)
        boxes_[control] = !boxes_[control];
    Refresh();
}

void ControlDialog::SetText(int control, std::string text) { states_[control].text = std::move(text); }

bool ControlDialog::Checked(int control) const
{
    for (const RadioRow& r : radios_)
        if (r.control == control)
            return ShownValue(r.field) == r.value;
    return Box(control);
}

bool ControlDialog::Shown(int control) const
{
    auto s = states_.find(control);
    // A control without an entry counts as shown, and reading does not create one.
    return s == states_.end() || s->second.shown;
}

bool ControlDialog::Enabled(int control) const
{
    auto s = states_.find(control);
    return s == states_.end() || s->second.enabled;
}

std::string ControlDialog::Text(int control) const
{
    auto s = states_.find(control);
    return s == states_.end() ? std::string() : s->second.text;
}

bool ControlDialog::IsRadio(int control) const
{
    for (const RadioRow& r : radios_)
        if (r.control == control)
            return true;
    return false;
}

int ControlDialog::Field(int field) const
{
    auto f = fields_.find(field);
    return f == fields_.end() ? 0 : f->second;
}

void ControlDialog::SetField(int field, int value) { fields_[field] = value; }

bool ControlDialog::Box(int control) const
{
    auto b = boxes_.find(control);
    return b != boxes_.end() && b->second;
}

void ControlDialog::SetBox(int control, bool on) { boxes_[control] = on; }
