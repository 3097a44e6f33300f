// The go and step dialogs of the Debug menu ("Go &Till" 202, "Step &Until"
// 206, "Go To &Function Entry" 212, "Step To Fu&nction Entry" 213): the
// answers the dialog keeps, its rules between the fields, the checks of
// its "&Ok" and the go, step or istep command built from the answers.
// The dialog is driven by its control numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Control numbers.
constexpr int GS_OK = 120;
constexpr int GS_CANCEL = 121;
constexpr int GS_FUNCTION = 611;  // editable combo box
constexpr int GS_FILE = 610;      // editable combo box
constexpr int GS_LINE = 109;      // NUMEDIT
constexpr int GS_ADDRESS = 113;   // edit ("GOEDIT")
constexpr int GS_COUNT = 107;     // NUMEDIT ("STEPEDIT")
constexpr int GS_ASSEMBLER = 110; // three-state check box ("STEPEDIT", "STEPTOFN")

enum class GoStepResource { GoEdit, StepEdit, StepToFunction };

// The dialog a command opens: 206 "STEPEDIT", 212 and 213 "STEPTOFN",
// every other "GOEDIT".
GoStepResource GoStepResourceFor(int command);
const char* GoStepResourceName(GoStepResource resource);
// "Go Editor" or "Step Editor".
const char* GoStepCaption(GoStepResource resource);
// Whether the dialog has the control.
bool GoStepHasControl(GoStepResource resource, int control);

struct GoStepDialogModel {
    explicit GoStepDialogModel(int command);

    int command;
    GoStepResource resource;
    std::string file, function, line, address, count;
    bool assembler = false;  // cleared when the dialog opens

    // The text of a field (nullptr for a control the dialog lacks).
    std::string* Field(int control);
    // The user changed the field that has the focus: a line empties the
    // address ("GOEDIT") or the count ("STEPEDIT"), and those empty the
    // line; a line never goes with an address or a count.
    void UserEdited(int control, std::string_view text);
    // "Assembler" switches the flag.
    void ToggleAssembler() { assembler = !assembler; }
    // "&Ok": the message of the first failed check (the dialog stays open),
    // or none when the dialog ends with 1.
    std::optional<std::string> Ok() const;
};

// The first line of a function found by name in any file (212 and 213).
using FunctionFirstLine = std::function<std::optional<uint32_t>(const std::string& name)>;
// The kernel's look-up over the loaded program.
std::optional<uint32_t> ProgramFunctionFirstLine(const std::string& name);

// The command text of the answers after "&Ok": "go @0x8000", "istep
// module.c:40", "go main():12", "step 5".
std::string BuildGoStepCommand(const GoStepDialogModel& answers,
                               const FunctionFirstLine& firstLine = ProgramFunctionFirstLine);

// After "&Ok": builds the command text, runs it through the kernel with the
// user flag and keeps it as the last one run; returns the kernel's answer.
const char* RunGoStepCommand(const GoStepDialogModel& answers);
const std::string& LastGoStepCommand();
