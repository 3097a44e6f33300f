// Indirect operand rules. The engine tries I0 first on every instruction
// whose operand begins "[" (untouchable ones too) once some group is enabled.
// This stands in for the rule until the indirect operand family is written:
// it never changes the list.
#include "tools/optim/rules.h"

int rule_I0(AsmLine*&, const MnemonicInfo*) { return 0; }
