// The character filters of the dialogs' edit classes.
#include "debugger/ui/model/custom_controls.h"

#include <cctype>

namespace {

// One edit class with its name and the characters it accepts; the digit flags and `extra` add up.
struct EditClassRow {
    EditClass kind;
    const char* name;
    bool hexDigits;
    bool decimalDigits;
    const char* extra;  // further characters accepted
};

constexpr EditClassRow edit_classes[] = {
    {EditClass::GenEdit, "GENEDIT", true, true, "$%Xx"},
    {EditClass::HexEdit, "HEXEDIT", true, true, "Xx"},
    {EditClass::ReadEdit, "READEDIT", false, false, ""},
    {EditClass::MaskEdit, "MASKEDIT", true, true, "?Xx"},
    {EditClass::NumEdit, "NUMEDIT", false, true, ""},
};

const EditClassRow& row_of(EditClass kind)
{
    for (const EditClassRow& row : edit_classes)
        if (row.kind == kind)
            return row;
    // Index 2 is the READEDIT row, which accepts no digits or extra characters, so the order of
    // the table matters here.
    return edit_classes[2];
}

}  // namespace

const char* EditClassName(EditClass kind) { return row_of(kind).name; }

// The comparison is exact, including case; without a match `kind` keeps its value.
bool EditClassFromName(std::string_view name, EditClass& kind)
{
    for (const EditClassRow& row : edit_classes)
        if (name == row.name) {
            kind = row.kind;
            return true;
        }
    return false;
}

bool EditAccepts(EditClass kind, unsigned char c)
{
    const EditClassRow& row = row_of(kind);
    // Tested before the control characters, so the display field refuses those too.
    if (kind == EditClass::ReadEdit || c > 127)
        return false;
    if (std::iscntrl(c))
        return true;
    if (row.decimalDigits && c >= '0' && c <= '9')
        return true;
    if (row.hexDigits && std::isxdigit(c))
        return true;
    for (const char* p = row.extra; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) == c)
            return true;
    return false;
}

std::string FilterEditText(EditClass kind, std::string_view text, int* refused)
{
    std::string kept;
    int dropped = 0;
    for (char c : text) {
        // A pasted line break or tab would end up inside a one-line field.
        auto byte = static_cast<unsigned char>(c);
        // For HexEdit, "0x1G" with a line feed after it keeps "0x1" and counts 2 refused. Control
        // characters pass EditAccepts and therefore need the second test.
        if (EditAccepts(kind, byte) && !std::iscntrl(byte))
            kept += c;
        else
            ++dropped;
    }
    if (refused != nullptr)
        *refused = dropped;
    return kept;
}
