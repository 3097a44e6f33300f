/* ++ and -- before and after, on char, int, long, float, pointers and array elements */
#include "check.h"

/* Checks ++ and -- by both the value each expression yields and the value left in the object. &&
   runs the steps of a check in order. */
int main(void)
{
    char c = 'a';
    int i = 10, arr[3] = {1, 2, 3}, *p = arr;
    long l = 65535L;
    unsigned long ul = 0UL;
    float f = 1.0f;
    double d = -0.5;

    CHECK(c++ == 'a' && c == 'b' && ++c == 'c');
    CHECK(i-- == 10 && --i == 8);
    CHECK(l++ == 65535L && l == 65536L && --l == 65535L);
    CHECK(ul-- == 0UL && ul == 0xffffffffUL && ++ul == 0UL);
    CHECK(f++ == 1.0f && f == 2.0f && --f == 1.0f);
    CHECK(d++ == -0.5 && d == 0.5);
    CHECK(*p++ == 1 && *p == 2 && *++p == 3 && *--p == 2);
    /* p stays on arr[1]: ++*p takes it from 2 to 3, then (*p)++ yields 3 and leaves 4. */
    CHECK(++*p == 3 && arr[1] == 3 && (*p)++ == 3 && arr[1] == 4);
    CHECK(arr[0]++ == 1 && ++arr[2] == 4);
    i = 0;
    arr[i++] = 7;
    CHECK(arr[0] == 7 && i == 1);
    return report("incdec");
}
