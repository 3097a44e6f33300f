#include "debugger/kernel/debug_tables.h"

bool StatementListEmpty() { return true; }
