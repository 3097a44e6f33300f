/*
 * Translates the records of the two hardware breakpoint dialogs into control state and back. Each
 * constructor hands its radio table to ControlDialog, loads the record into numbered fields, boxes
 * and texts, and calls Refresh last, because Refresh reads them to decide what is shown and
 * enabled. Result builds a new record from the same fields, boxes and texts. Both models use one
 * set of field numbers, but the values behind a field differ between the two tables.
 */
#include "debugger/ui/model/hardware_break_dialogs.h"

namespace {

// The second column of the radio tables. A number here has no fixed value range: MODE holds 0x40,
// 0x80 or 0xC0 in the first dialog and 0 or 1 in the second.
enum Fields { OWNER, MODE, FULL0, FULL1, ACCESS0, ACCESS1, BYTES, STATE, DEBUG, TYPE, RANGE0, RANGE1, COMPARE };

// A row gives the control number, its field and the value the field has when that radio is chosen.
// Here ACCESS0 uses the low two bits and ACCESS1 the next two.
constexpr RadioRow tk144_radios[] = {
    {HB_ALLOCATE, OWNER, 1}, {HB_RELEASE, OWNER, 0},
    {136, MODE, 0x40}, {137, MODE, 0xC0}, {138, MODE, 0x80},
    {141, FULL0, 0}, {142, FULL0, 1},
    {144, FULL1, 0}, {145, FULL1, 1},
    {156, ACCESS0, 0x03}, {157, ACCESS0, 0x02}, {158, ACCESS0, 0},
    {150, ACCESS1, 0x0C}, {151, ACCESS1, 0x08}, {153, ACCESS1, 0},
    {161, BYTES, 0x20}, {162, BYTES, 0x10}, {163, BYTES, 0},
};
constexpr int TK144_PROGRAM_ONLY = 139, TK144_ENABLE1 = 146, TK144_LABEL1 = 154;

// The access bits lie the other way round from the table above: ACCESS0 uses 0x0C and ACCESS1 uses
// 0x03. Constants must not be copied from one model to the other.
constexpr RadioRow kd128_radios[] = {
    {HB_ALLOCATE, OWNER, 1}, {HB_RELEASE, OWNER, 0},
    {165, STATE, 1}, {166, STATE, 0},
    {183, DEBUG, 1}, {184, DEBUG, 0},
    {137, MODE, 0}, {138, MODE, 1},
    {169, TYPE, 1}, {170, TYPE, 0},
    {173, RANGE0, 0}, {174, RANGE0, 0x40}, {175, RANGE0, 0xC0},
    {176, RANGE1, 0}, {177, RANGE1, 0x10}, {178, RANGE1, 0x30},
    {156, ACCESS0, 0x0C}, {157, ACCESS0, 0x08}, {158, ACCESS0, 0},
    {150, ACCESS1, 0x03}, {151, ACCESS1, 0x02}, {153, ACCESS1, 0},
    {179, COMPARE, 0}, {180, COMPARE, 0x10}, {181, COMPARE, 0x20}, {182, COMPARE, 0x30},
};
constexpr int KD128_PAGE0 = 171, KD128_PAGE1 = 172, KD128_COMPARE_GROUP = 185, KD128_PAGE1_LABEL = 186,
              KD128_VALUE1_LABEL = 187;

// Everything but the status radios and the buttons follows the owner.
bool follows_owner(int control)
{
    return control != HB_STATUS && control != HB_ALLOCATE && control != HB_RELEASE && control != HB_OK &&
           control != HB_CANCEL;
}

}  // namespace

Tk144BreakModel::Tk144BreakModel(const Tk144BreakDialog& d) : ControlDialog(tk144_radios)
{
    SetField(OWNER, d.user ? 1 : 0);
    // The mode goes in unfiltered, so the field can hold 0, which has no radio; ShownValue covers
    // that case.
    SetField(MODE, d.mode);
    SetField(FULL0, d.full0 ? 1 : 0);
    SetField(FULL1, d.full1 ? 1 : 0);
    // Bit patterns no radio stands for show as the last radio of the field.
    SetField(ACCESS0, d.access0 == 0x03 || d.access0 == 0x02 ? d.access0 : 0);
    SetField(ACCESS1, d.access1 == 0x0C || d.access1 == 0x08 ? d.access1 : 0);
    // For example, 0x30 has no radio, so it becomes 0 and radio 163 is the one chosen.
    SetField(BYTES, d.bytes == 0x10 || d.bytes == 0x20 ? d.bytes : 0);
    SetBox(TK144_PROGRAM_ONLY, d.programOnly);
    SetBox(TK144_ENABLE1, d.enable1);
    SetText(HB_VALUE0, d.value0);
    SetText(HB_VALUE1, d.value1);
    Refresh();
}

// Result also takes the mode from here, so a record opened with mode 0 comes back as 0xC0 even if
// the user changes nothing.
int Tk144BreakModel::ShownValue(int field) const
{
    // The mode "off" shows as "BDM &Dual Mode".
    if (field == MODE && Field(MODE) == 0)
        return 0xC0;
    return Field(field);
}

void Tk144BreakModel::Refresh()
{
    // Refresh tests the raw field, not ShownValue; a mode of 0 is simply not full mode.
    const bool full = Field(MODE) == 0x80;
    const bool program = Box(TK144_PROGRAM_ONLY);
    const bool on1 = Box(TK144_ENABLE1);
    for (int id : {156, 157, 158})
        State(id).shown = !program;
    for (int id : {150, 151, 153})
        State(id).shown = !full && !program;
    // Radios 144 and 145 and radios 161 to 163 are never shown together: the first set needs full
    // mode off, the second needs it on.
    for (int id : {144, 145})
        State(id).shown = !full && on1;
    for (int id : {TK144_LABEL1, HB_VALUE1})
        State(id).shown = on1;
    for (int id : {161, 162, 163})
        State(id).shown = full && on1;
    // Enabling is separate from showing, so a hidden control can still be enabled.
    const bool user = Field(OWNER) == 1;
    for (int id : {HB_MODE, 136, 137, 138, TK144_PROGRAM_ONLY, TK144_ENABLE1, HB_BREAK0, 141, 142, HB_VALUE0, 159, 156,
                   157, 158, HB_BREAK1, 144, 145, TK144_LABEL1, HB_VALUE1, 150, 151, 153, 161, 162, 163})
        if (follows_owner(id))
            State(id).enabled = user;
}

// Reads the fields whether or not their controls are shown, so a choice hidden by the mode still
// reaches the record.
Tk144BreakDialog Tk144BreakModel::Result() const
{
    Tk144BreakDialog r;
    r.user = Field(OWNER) == 1;
    r.mode = static_cast<uint8_t>(ShownValue(MODE));
    r.programOnly = Box(TK144_PROGRAM_ONLY);
    r.full0 = Field(FULL0) == 1;
    r.full1 = Field(FULL1) == 1;
    r.enable1 = Box(TK144_ENABLE1);
    r.access0 = static_cast<uint8_t>(Field(ACCESS0));
    r.access1 = static_cast<uint8_t>(Field(ACCESS1));
    r.bytes = static_cast<uint8_t>(Field(BYTES));
    r.value0 = Text(HB_VALUE0);
    r.value1 = Text(HB_VALUE1);
    return r;
}

Kd128BreakModel::Kd128BreakModel(const Kd128BreakDialog& d) : ControlDialog(kd128_radios)
{
    SetField(OWNER, d.user ? 1 : 0);
    SetField(STATE, d.enabled ? 1 : 0);
    SetField(MODE, d.fullMode ? 1 : 0);
    SetField(DEBUG, d.enterBdm ? 1 : 0);
    SetField(TYPE, d.tagged ? 1 : 0);
    SetField(RANGE0, d.range0 == 0x40 || d.range0 == 0xC0 ? d.range0 : 0);
    SetField(RANGE1, d.range1 == 0x10 || d.range1 == 0x30 ? d.range1 : 0);
    // All four patterns of these two bits have a radio, so a mask is enough: 0x35 gives 0x30.
    SetField(COMPARE, d.compare & 0x30);
    SetField(ACCESS0, d.access0 == 0x0C || d.access0 == 0x08 ? d.access0 : 0);
    SetField(ACCESS1, d.access1 == 0x03 || d.access1 == 0x02 ? d.access1 : 0);
    SetText(HB_VALUE0, d.address0);
    SetText(KD128_PAGE0, d.page0);
    SetText(HB_VALUE1, d.value1);
    SetText(KD128_PAGE1, d.page1);
    Refresh();
}

void Kd128BreakModel::Refresh()
{
    const bool full = Field(MODE) == 1;
    const bool tagged = Field(TYPE) == 1;
    // Full mode compares data with breakpoint 1: no range, no page, no
    // access of its own.
    for (int id : {176, 177, 178, KD128_PAGE1_LABEL, KD128_PAGE1})
        State(id).shown = !full;
    for (int id : {KD128_COMPARE_GROUP, 179, 180, 181, 182})
        State(id).shown = full;
    // One edit control serves both modes, so its label has to follow the mode.
    State(KD128_VALUE1_LABEL).text = full ? "Value" : "Address";
    for (int id : {156, 157, 158})
        State(id).shown = !tagged;
    // These need both conditions: a tagged breakpoint hides both access groups, and full mode
    // hides this one alone.
    for (int id : {150, 151, 153})
        State(id).shown = !tagged && !full;
    const bool user = Field(OWNER) == 1;
    for (int id : {164, 165, 166, 167, 183, 184, HB_MODE, 137, 138, 168, 169, 170, HB_BREAK0, KD128_PAGE0, HB_VALUE0,
                   188, 189, 173, 174, 175, 156, 157, 158, HB_BREAK1, KD128_PAGE1, KD128_PAGE1_LABEL, HB_VALUE1,
                   KD128_VALUE1_LABEL, 176, 177, 178, 150, 151, 153, KD128_COMPARE_GROUP, 179, 180, 181, 182})
        State(id).enabled = user;
}

// In full mode range1, page1 and access1 are hidden but still returned with their last values;
// fullMode tells how the record is to be read.
Kd128BreakDialog Kd128BreakModel::Result() const
{
    Kd128BreakDialog r;
    r.user = Field(OWNER) == 1;
    r.enabled = Field(STATE) == 1;
    r.fullMode = Field(MODE) == 1;
    r.enterBdm = Field(DEBUG) == 1;
    r.tagged = Field(TYPE) == 1;
    r.range0 = static_cast<uint8_t>(Field(RANGE0));
    r.range1 = static_cast<uint8_t>(Field(RANGE1));
    r.compare = static_cast<uint8_t>(Field(COMPARE));
    r.access0 = static_cast<uint8_t>(Field(ACCESS0));
    r.access1 = static_cast<uint8_t>(Field(ACCESS1));
    r.address0 = Text(HB_VALUE0);
    r.page0 = Text(KD128_PAGE0);
    r.value1 = Text(HB_VALUE1);
    r.page1 = Text(KD128_PAGE1);
    return r;
}
