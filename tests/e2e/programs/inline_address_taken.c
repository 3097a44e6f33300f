/* options: -p-c99 */
/* Inline functions with parameters whose address is used: stored in a
   pointer, in a table of pointers, passed to another function, and named in
   the body of another inline function. Such a function is also written as a
   function of its own; its calls elsewhere are still expanded in place. */
#include "check.h"

int calls;

inline int sq(int x) { return x * x; }
inline long scaled(char c, long by) { ++calls; return c * by; }
inline float half(float f) { return f / 2.0f; }
inline int twice(int (*op)(int), int v) { return op(op(v)); }
inline int quad(int v) { return twice(sq, v); }

int (*fp)(int);
long (*table[2])(char, long) = {scaled, 0};

int apply(int (*op)(int), int v) { return op(v); }

int main(void)
{
    float (*hp)(float) = half;
    fp = sq;
    CHECK(fp(7) == 49);
    CHECK((&sq)(5) == 25 && sq(6) == 36);
    CHECK(apply(sq, -4) == 16);
    CHECK(table[0](-3, 100000L) == -300000L && calls == 1);
    CHECK(scaled(2, 3L) == 6L && calls == 2);
    CHECK(hp(5.0f) == 2.5f);
    CHECK(quad(3) == 81);
    CHECK(twice(fp, 2) == 16);
    return report("inline_address_taken");
}
