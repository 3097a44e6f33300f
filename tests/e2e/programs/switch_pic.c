/* options: -gcr1 */
/* the switch statements of switch_table.c as position-independent code: tables of relative entries, read by the position-independent run-time library */
#include "switch_table.c"
