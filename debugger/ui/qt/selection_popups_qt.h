// The variable popup and the C expression Update dialog of the Qt layer.
#pragma once

#include <string>

class QWidget;

// The popup on the selection (or, with Shift/Ctrl held, its command at
// once); the command text run, if any.
std::string ShowVariablePopup(QWidget* owner, int modifiers);
// "Update  " + text: the value in a field, OK runs "updat text=value".
bool RunVariableUpdateDialog(QWidget* owner, const std::string& text);
