/* options: -p-f */
/* math_trig under -f: double is a float and <math.h> names the single
   functions */
#include "math_trig.c"
