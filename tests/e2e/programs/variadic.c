/* variadic functions reading int, long, double and pointer arguments */
#include "check.h"

typedef char *va_list;
#define va_start(ap, last) ((ap) = (char *)&(last) + sizeof(last))
/* Moves ap past the argument, then steps back to read it, so each type must match what was passed,
   in order. */
#define va_arg(ap, type) (*(type *)(((ap) += sizeof(type)) - sizeof(type)))
#define va_end(ap) ((void)0)

static long sum(int count, ...)
{
    va_list ap;
    long s = 0;
    va_start(ap, count);
    /* Tests count before lowering it, so sum(0) reads no argument. */
    while (count--)
        s += va_arg(ap, int);
    va_end(ap);
    return s;
}

static double mixed(int first, ...)
{
    va_list ap;
    long l;
    double d;
    char *s;
    va_start(ap, first);
    l = va_arg(ap, long);
    d = va_arg(ap, double);
    s = va_arg(ap, char *);
    va_end(ap);
    return first + l + d + s[0];
}

int main(void)
{
    char buffer[8];
    CHECK(sum(0) == 0L);
    CHECK(sum(3, 1, 2, 3) == 6L);
    /* 90000 does not fit a 16-bit int, so the total must be kept as a long. */
    CHECK(sum(5, 30000, 30000, 30000, -1, 1) == 90000L);
    /* 1 + 100000 + 0.5 + 65, the code of 'A'. */
    CHECK(mixed(1, 100000L, 0.5, "A") == 100066.5);
    buffer[0] = 0;
    CHECK(printf("%d %ld %s %c %x\n", -5, 123456L, "str", 'k', 255) == 19);
    return report("variadic");
}
