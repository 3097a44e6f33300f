/* macros, conditionals, stringising and token pasting */
#include "check.h"

#define SQUARE(x) ((x) * (x))
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define STR(x) #x
#define XSTR(x) STR(x)
#define PASTE(a, b) a##b
#define LEVEL 3
#if LEVEL > 2 && defined(LEVEL)
#define DEEP 1
#else
#define DEEP 0
#endif
#ifdef UNDEFINED_NAME
#error not expected
#endif

int main(void)
{
    int value12 = 12;
    CHECK(SQUARE(3 + 1) == 16);
    CHECK(MAX(3, 7) == 7 && MAX(-1, -5) == -1);
    CHECK(STR(abc)[2] == 'c' && XSTR(LEVEL)[0] == '3');
    CHECK(PASTE(value, 12) == 12);
    CHECK(DEEP == 1);
    CHECK(__LINE__ == 27);
#undef LEVEL
#ifndef LEVEL
    /* Kept because LEVEL is no longer defined here; DEEP was settled earlier and stays 1. */
    CHECK(1);
#endif
    /* The __LINE__ check above ties main to its place: a line added or removed before it changes
       the number. */
    return report("preprocessor");
}
