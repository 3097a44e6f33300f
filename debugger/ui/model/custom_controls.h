// The dialogs' own edit classes and what they let through: the character
// filters of the hexadecimal, masked and decimal fields, and the display
// field that takes no input at all.
#pragma once

#include <string>
#include <string_view>

enum class EditClass {
    GenEdit,   // "GENEDIT": hexadecimal digits, '$', '%', 'X', 'x'
    HexEdit,   // "HEXEDIT": hexadecimal digits, 'X', 'x'
    ReadEdit,  // "READEDIT": nothing typed at all
    MaskEdit,  // "MASKEDIT": hexadecimal digits, '?', 'X', 'x'
    NumEdit,   // "NUMEDIT": decimal digits
};

// The class word ("HEXEDIT"), and the class of a word (none: false).
const char* EditClassName(EditClass kind);
bool EditClassFromName(std::string_view name, EditClass& kind);

// Whether a typed character goes into the field. Control characters (those
// of the C library's test: 0-31 and 127) always do in the filtered classes,
// so that editing keys keep working; bytes above 127 never do.
bool EditAccepts(EditClass kind, unsigned char c);

// A text put into the field by the user at once (pasted or dropped): the
// refused characters are dropped. `refused` counts them (one beep when not
// zero).
std::string FilterEditText(EditClass kind, std::string_view text, int* refused = nullptr);
