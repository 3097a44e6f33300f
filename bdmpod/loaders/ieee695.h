// The IEEE-695 loader (slot 2): absolute object modules in the format of
// IEEE Std 695. The open checks the module header and the expansion part,
// each read delivers one load record of the data part, and the debug entry
// reads the debug part and the external part into the debug store.
#pragma once

#include <string>

namespace bdmpod::loaders {

void Ieee695SetFormatName();
void Ieee695MakeErrorText();
void Ieee695LoadNext();
void Ieee695Open();
void Ieee695Close();
void Ieee695LoadDebug();
void Ieee695GetNameAndFilter(std::string& text);

// The reader's state as at load (no file, no pending load or repeat).
void ResetIeee695State();

}  // namespace bdmpod::loaders
