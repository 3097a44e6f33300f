/* Unrolled loops that are the single statement of an if, an else or another
   loop still leave their variable with its final value; a variable that
   nothing reads after its unrolled loop needs no store at all. */
#include "../../../../tests/e2e/programs/check.h"

#pragma unroll 100

char buf[8];
int x;

int after_if(char *p, int n)
{
    int i;
    i = 7;
    if (n) for (i = 0; i < 3; i++) *p++ = 1;
    return i;
}

int after_else(int n)
{
    int i;
    if (n) i = 9;
    else for (i = 4; i > 1; i--) x += 2;
    return i;
}

int after_nested(char *p)
{
    int i, j;
    for (j = 0; j < 2; j++) for (i = 0; i < 2; i++) *p++ = 3;
    return i * 10 + j;
}

void unused_after(char *p)
{
    int i, k;
    for (i = 0; i < 4; i++) *p++ = 5;
    k = 6;
    p[0] = k;
}

int main(void)
{
    CHECK(after_if(buf, 1) == 3);
    CHECK(buf[2] == 1);
    CHECK(after_if(buf, 0) == 7);
    x = 0;
    CHECK(after_else(0) == 1);
    CHECK(x == 6);
    CHECK(after_else(1) == 9);
    CHECK(after_nested(buf) == 22);
    CHECK(buf[3] == 3);
    unused_after(buf);
    CHECK(buf[3] == 5);
    CHECK(buf[4] == 6);
    return report("unrolled_bodies");
}
