/* options: -p-f */
/* math_lib under -f: double is a float and <math.h> names the single
   functions */
#include "math_lib.c"
