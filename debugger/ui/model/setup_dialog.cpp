/*
 * Holds the state of the target's setup dialog apart from any real window. The constructor copies
 * an opening state into lists, edits, boxes and radio fields, and two tables of member pointers
 * tie each box and edit to its place in that state and in the result. Select stores a list choice,
 * runs the rules of the target and cable lists and ends in Refresh, which derives what is shown
 * and enabled. Result gathers the controls again, and SetupDialogOk hands them on to be applied.
 */
#include "debugger/ui/model/setup_dialog.h"

#include <algorithm>

#include "debugger/target/chip_models.h"

namespace {

constexpr int EXEC_FIELD = 1;
constexpr int CLOCK_FIELD = 2;

// The last column is the value the field takes: the step radios store their own control number,
// the clock radios 0 or 1. Code that compares or sets a field must use the same values.
constexpr RadioRow setup_radios[] = {
    {SETUP_ISTEP, EXEC_FIELD, SETUP_ISTEP},
    {SETUP_BGNDSTEP, EXEC_FIELD, SETUP_BGNDSTEP},
    {SETUP_HARDBREAKS, EXEC_FIELD, SETUP_HARDBREAKS},
    {SETUP_CLOCK_DEFAULT, CLOCK_FIELD, 0},
    {SETUP_CLOCK_BUS, CLOCK_FIELD, 1},
};

// The option boxes and whether each is checked in the opening state.
struct SetupBox {
    int control;
    bool SetupDialogState::*opened;
    bool SetupChoices::*chosen;
};
// The constructor and Result both walk this table, so a row added here is opened and handed back
// with no further code.
constexpr SetupBox setup_boxes[] = {
    {SETUP_ERASE_EEPROM, &SetupDialogState::eraseEeprom, &SetupChoices::eraseEeprom},
    {SETUP_ERASE_FLASH, &SetupDialogState::eraseFlash, &SetupChoices::eraseFlash},
    {SETUP_VERIFY, &SetupDialogState::verify, &SetupChoices::verify},
    {SETUP_RESET_ON_CONNECT, &SetupDialogState::resetOnConnect, &SetupChoices::resetOnConnect},
    {SETUP_RESET_ON_LOAD, &SetupDialogState::resetOnLoad, &SetupChoices::resetOnLoad},
    {SETUP_EEPROM_ENABLE, &SetupDialogState::eepromEnable, &SetupChoices::eepromEnable},
    {SETUP_FLASH_ENABLE, &SetupDialogState::flashEnable, &SetupChoices::flashEnable},
};

// The edits and the texts they open with and hand to "OK".
struct SetupEdit {
    int control;
    std::string SetupDialogState::*opened;
    std::string SetupChoices::*chosen;
};
constexpr SetupEdit setup_edits[] = {
    {SETUP_REGBASE, &SetupDialogState::regBase, &SetupChoices::regBase},
    {SETUP_RAM, &SetupDialogState::ramForProgramming, &SetupChoices::ramForProgramming},
    {SETUP_EEPROM_START, &SetupDialogState::eepromStart, &SetupChoices::eepromStart},
    {SETUP_EEPROM_END, &SetupDialogState::eepromEnd, &SetupChoices::eepromEnd},
    {SETUP_RESET_SPEED, &SetupDialogState::resetSpeed, &SetupChoices::resetSpeed},
    {SETUP_ALT_SPEED, &SetupDialogState::altSpeed, &SetupChoices::altSpeed},
    {SETUP_INITS, &SetupDialogState::inits, &SetupChoices::inits},
    {SETUP_RESET_INITS, &SetupDialogState::resetInits, &SetupChoices::resetInits},
};

// Refresh shows or hides these as one group, following eepromControls_.
constexpr int eeprom_controls[] = {SETUP_EEPROM_ENABLE, SETUP_ERASE_EEPROM, SETUP_EEPROM_GROUP,
                                   SETUP_EEPROM_START, SETUP_EEPROM_START_LABEL, SETUP_EEPROM_END};
constexpr int speed_controls[] = {SETUP_RESET_SPEED, SETUP_RESET_SPEED_LABEL, SETUP_ALT_SPEED,
                                  SETUP_ALT_SPEED_LABEL};

// A target name without a chip row counts as an A4 too, so the hardware breakpoint radio is
// disabled for an unknown or empty name.
bool is_a4(std::string_view target)
{
    const ChipModelRow* row = FindChipByMenuText(target);
    return row == nullptr || row->id == CHIP_A4;
}

}  // namespace

SetupModel::SetupModel(const SetupDialogState& s) : ControlDialog(setup_radios)
{
    SetText(SETUP_DLL_VERSION, s.dllVersion);
    SetText(SETUP_FIRMWARE_VERSION, s.firmwareVersion);
    SetText(SETUP_CABLE, s.cable);
    lists_[SETUP_CABLE_TYPE] = s.cableList;
    lists_[SETUP_PORT] = s.portList;
    lists_[SETUP_TARGET] = s.targetList;
    // A selection the list lacks shows its first entry.
    for (auto [list, text] : {std::pair{SETUP_CABLE_TYPE, &s.cableSelection}, std::pair{SETUP_PORT, &s.portSelection},
                              std::pair{SETUP_TARGET, &s.targetSelection}}) {
        const std::vector<std::string>& items = lists_[list];
        if (std::find(items.begin(), items.end(), *text) != items.end())
            selected_[list] = *text;
        else
            selected_[list] = items.empty() ? std::string() : items.front();
    }
    for (const SetupBox& b : setup_boxes)
        SetBox(b.control, s.*b.opened);
    for (const SetupEdit& e : setup_edits)
        SetText(e.control, s.*e.opened);
    // Any opening value other than the two step radios falls back to hardware breakpoints, so one
    // radio of the group is always set.
    SetField(EXEC_FIELD, s.execRadio == SETUP_ISTEP || s.execRadio == SETUP_BGNDSTEP ? s.execRadio : SETUP_HARDBREAKS);
    SetField(CLOCK_FIELD, s.busClock ? 1 : 0);
    eepromControls_ = s.eepromControls;
    // Has to come last, as it reads the selected cable and target, the clock field and
    // eepromControls_ set above.
    Refresh();
}

// The span looks into lists_, which is filled in the constructor and not changed by Select, so it
// holds as long as the model lives. An unknown list gives an empty span.
std::span<const std::string> SetupModel::Items(int list) const
{
    auto l = lists_.find(list);
    return l == lists_.end() ? std::span<const std::string>() : std::span<const std::string>(l->second);
}

std::string SetupModel::Selected(int list) const
{
    auto s = selected_.find(list);
    return s == selected_.end() ? std::string() : s->second;
}

void SetupModel::Select(int list, std::string_view text)
{
    // Without this test the assignment below would create a selection for a control that is no
    // list. The text itself is not checked against the list's entries.
    if (lists_.count(list) == 0)
        return;
    selected_[list] = std::string(text);
    if (list == SETUP_TARGET) {
        // A new target replaces whatever was typed in the RAM and EEPROM edits with that chip's
        // defaults, even when the same target is chosen again.
        const ChipSelectionDefaults d = SelectionDefaults(text);
        SetText(SETUP_RAM, HexText(d.ramForProgramming));
        SetText(SETUP_EEPROM_START, HexText(d.eepromStart));
        SetText(SETUP_EEPROM_END, HexText(d.eepromEnd));
        eepromControls_ = d.eepromControls;
        // An A4 has no breakpoint module: its steps plant background opcodes.
        if (is_a4(text) && Field(EXEC_FIELD) == SETUP_HARDBREAKS)
            SetField(EXEC_FIELD, SETUP_BGNDSTEP);
        // Takes effect on the target options now and does not wait for "OK", so Cancel does not
        // take it back.
        ApplyTargetSelection(text);
    } else if (list == SETUP_CABLE_TYPE) {
        // The bus clock belongs to the "Hubcat" cable. Going back to 0 here also makes Refresh
        // hide the speed edits, and keeps Result from reporting a bus clock for another cable.
        if (text != "Hubcat")
            SetField(CLOCK_FIELD, 0);
        ApplyCableSelection(text);
    }
    Refresh();
}

// Works out everything anew from the present selections and fields, so it can run after any change
// and in any number. It changes no choice: a radio that must move off a disabled option is moved
// in Select beforehand.
void SetupModel::Refresh()
{
    State(SETUP_CLOCK_BUS).enabled = Selected(SETUP_CABLE_TYPE) == "Hubcat";
    State(SETUP_HARDBREAKS).enabled = !is_a4(Selected(SETUP_TARGET));
    for (int c : speed_controls)
        State(c).shown = Field(CLOCK_FIELD) == 1;
    for (int c : eeprom_controls)
        State(c).shown = eepromControls_;
}

// Reads each control whether or not it is shown, so the speed and EEPROM texts are handed over
// even while hidden.
SetupChoices SetupModel::Result() const
{
    SetupChoices c;
    c.hubcat = Selected(SETUP_CABLE_TYPE) == "Hubcat";
    for (const SetupBox& b : setup_boxes)
        c.*b.chosen = Box(b.control);
    for (const SetupEdit& e : setup_edits)
        c.*e.chosen = Text(e.control);
    c.port = Selected(SETUP_PORT);
    c.target = Selected(SETUP_TARGET);
    c.execRadio = Field(EXEC_FIELD);
    c.busClock = Field(CLOCK_FIELD) == 1;
    return c;
}

void SetupDialogOk(const SetupModel& model) { ApplySetupChoices(model.Result()); }
