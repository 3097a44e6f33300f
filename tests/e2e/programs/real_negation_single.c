/* options: -p-f */
/* real_negation under -f: double is a float */
#include "real_negation.c"
