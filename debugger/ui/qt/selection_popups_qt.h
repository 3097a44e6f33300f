// The variable popup and the C expression Update dialog of the Qt layer.
#pragma once

#include <string>

class QWidget;

// The popup on the selection (or, with Shift/Ctrl held, its command at
// once); the command text run, if any.
std::string ShowVariablePopup(QWidget* owner, int modifiers);
// A word of assembler text: its mnemonic or directive help, the assembler
// popup of a debugger symbol (`file`: an extern variable of it is a C
// word), or the C word popup.
std::string ShowSymbolSelectionPopup(QWidget* owner, const std::string& word, const std::string& file, int modifiers);
// "Update  " + text: the value in a field, OK runs "updat text=value".
bool RunVariableUpdateDialog(QWidget* owner, const std::string& text);
