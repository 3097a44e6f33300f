// The go and step dialogs' answers, checks and command texts.
#include "debugger/ui/model/go_step_dialogs.h"

#include "debugger/kernel/debug_tables.h"
#include "debugger/kernel/dispatch.h"
#include "debugger/kernel/format.h"
#include "debugger/kernel/program_lookups.h"

namespace {

// One row per dialog: its resource name, its caption and the controls it has. The field checks
// below rely on this table, so a control added to a dialog must be entered here too.
struct ResourceRow {
    GoStepResource resource;
    const char* name;
    const char* caption;
    int controls[6];  // 0 ends the list
};

constexpr ResourceRow resources[] = {
    {GoStepResource::GoEdit, "GOEDIT", "Go Editor", {GS_FUNCTION, GS_FILE, GS_LINE, GS_ADDRESS, 0, 0}},
    {GoStepResource::StepEdit, "STEPEDIT", "Step Editor", {GS_FUNCTION, GS_FILE, GS_LINE, GS_COUNT, GS_ASSEMBLER, 0}},
    {GoStepResource::StepToFunction, "STEPTOFN", "Step Editor", {GS_FUNCTION, GS_FILE, GS_ASSEMBLER, 0, 0, 0}},
};

const ResourceRow& row_of(GoStepResource resource)
{
    for (const ResourceRow& row : resources)
        if (row.resource == resource)
            return row;
    // A value without a row falls back to the first one, the go dialog, so the returned reference
    // is always valid.
    return resources[0];
}

bool reads_whole_as_number(const std::string& text)
{
    uint32_t value = 0;
    // The parse must take in the full length of the text; a number followed by other characters is
    // refused. The caller passes only non-empty texts.
    return ParseUnsignedNumber(text.c_str(), text.size(), value, 1) == text.size();
}

}  // namespace

GoStepResource GoStepResourceFor(int command)
{
    switch (command) {
    case 206: return GoStepResource::StepEdit;
    case 212:
    case 213: return GoStepResource::StepToFunction;
    // Every command not named above opens the go dialog.
    default: return GoStepResource::GoEdit;
    }
}

const char* GoStepResourceName(GoStepResource resource) { return row_of(resource).name; }
const char* GoStepCaption(GoStepResource resource) { return row_of(resource).caption; }

bool GoStepHasControl(GoStepResource resource, int control)
{
    if (control == GS_OK || control == GS_CANCEL)
        return true;
    for (int c : row_of(resource).controls)
        if (c != 0 && c == control)
            return true;
    return false;
}

GoStepDialogModel::GoStepDialogModel(int command_) : command(command_), resource(GoStepResourceFor(command_)) {}

std::string* GoStepDialogModel::Field(int control)
{
    // A control the dialog lacks gives null even if the model has a member for it, so GS_COUNT has
    // no field in the go dialog. OK, Cancel and the assembler switch pass this test but hold no
    // text and also end as null.
    if (!GoStepHasControl(resource, control))
        return nullptr;
    switch (control) {
    case GS_FILE: return &file;
    case GS_FUNCTION: return &function;
    case GS_LINE: return &line;
    case GS_ADDRESS: return &address;
    case GS_COUNT: return &count;
    default: return nullptr;
    }
}

void GoStepDialogModel::UserEdited(int control, std::string_view text)
{
    std::string* field = Field(control);
    if (field == nullptr)
        return;
    *field = text;
    // Line excludes address in the go dialog and count in the step dialog, so editing one clears
    // the other. With count "3" present, typing line "12" leaves only the line. This dialog has
    // none of these fields, hence the early return.
    if (resource == GoStepResource::StepToFunction)
        return;
    if (control == GS_LINE)
        (resource == GoStepResource::GoEdit ? address : count).clear();
    else if (control == GS_ADDRESS || control == GS_COUNT)
        line.clear();
}

// No value means the answers are accepted; otherwise the text is the message to show. The conflict
// test comes before the number test, so address "100" together with a file reports the conflict
// whatever the address looks like.
std::optional<std::string> GoStepDialogModel::Ok() const
{
    if (resource == GoStepResource::StepToFunction) {
        if (function.empty())
            return std::string("Missing Specification");
        return std::nullopt;
    }
    // Address and count are considered only in the dialog that has them, so a leftover value in
    // the model cannot affect the others.
    const bool hasAddress = resource == GoStepResource::GoEdit && !address.empty();
    const bool hasCount = resource == GoStepResource::StepEdit && !count.empty();
    if (hasAddress && (!file.empty() || !function.empty() || !line.empty()))
        return std::string("Conflicting Specification");
    if (hasAddress && !reads_whole_as_number(address))
        return std::string("Wrong Address Specification");
    if (function.empty() && file.empty() && !hasCount && line.empty() && !hasAddress)
        return std::string("Missing Specification");
    return std::nullopt;
}

std::optional<uint32_t> ProgramFunctionFirstLine(const std::string& name)
{
    const FunctionRecord* f = FindFunctionByName(name, nullptr);
    // An unknown function gives no value, and the command is then built without a line number.
    if (f == nullptr)
        return std::nullopt;
    return f->firstLine;
}

std::string BuildGoStepCommand(const GoStepDialogModel& a, const FunctionFirstLine& firstLine)
{
    const bool step = a.command == 206 || a.command == 213;
    const bool toEntry = a.command == 212 || a.command == 213;
    std::string text = step ? (a.assembler ? "istep" : "step") : "go";
    text += ' ';
    // Only the fields the dialog has count (a "STEPTOFN" keeps no line).
    const bool hasAddress = a.resource == GoStepResource::GoEdit && !a.address.empty();
    const bool hasCount = a.resource == GoStepResource::StepEdit && !a.count.empty();
    const bool hasLine = a.resource != GoStepResource::StepToFunction && !a.line.empty();
    if (hasAddress)
        return text + "@" + a.address;
    if (hasCount)
        return text + a.count;
    if (!a.function.empty()) {
        text += a.function + "():";
        // Without a lookup or a known first line the text simply ends in "main():".
        if (toEntry && firstLine)
            if (std::optional<uint32_t> first = firstLine(a.function))
                text += std::to_string(*first);
    } else if (!a.file.empty()) {
        text += a.file + ":";
    }
    if (hasLine) {
        if (text.back() != ':')
            text += ':';
        text += a.line;
    }
    return text;
}

namespace {
std::string last_go_step_command;
}

const char* RunGoStepCommand(const GoStepDialogModel& answers)
{
    // Kept in a static string, so the pointer passed to docmd does not refer to a temporary and
    // LastGoStepCommand can return the text later. Each run overwrites it. The answers are not
    // checked here; Ok() has to be asked beforehand.
    last_go_step_command = BuildGoStepCommand(answers);
    return docmd(last_go_step_command.c_str(), 1);
}

const std::string& LastGoStepCommand() { return last_go_step_command; }
