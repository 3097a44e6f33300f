/* Includes named by macros and line control. */
#define HDR "vers2.h"
#include HDR
#define ANGLE <vers2.h>
__LINE__
#line 100
__LINE__
#define L 300
#line L "renamed.c"
__LINE__ __FILE__
#if __LINE__ == 301
line_ok
#endif
