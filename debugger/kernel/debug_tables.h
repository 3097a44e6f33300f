// The symbol and debug tables as the dispatcher sees them; they arrive
// with program loading, until then no program with debug information is
// loaded.
#pragma once

// True when the statement list of the debug tables is empty.
bool StatementListEmpty();
