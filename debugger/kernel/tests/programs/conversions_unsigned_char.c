/* conversions.c compiled with unsigned plain char. */
/* options: -pu */
#include "conversions.c"
