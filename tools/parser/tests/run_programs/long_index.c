/* Long indices of pointers, arrays and pointer differences, positive and
   negative, scaled and computed: only their low 16 bits are read. */
#include "../../../../tests/e2e/programs/check.h"

char buf[10] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
int words[6] = {100, 101, 102, 103, 104, 105};
long l = 3;
long neg = -2;
unsigned long ul = 2;
struct { long m; } s = {7};
char *p = buf + 5;
int *ip = words;

int main(void)
{
    int x;
    x = buf[l];          CHECK(x == 13);
    x = p[neg];          CHECK(x == 13);
    x = *(p + neg + 1);  CHECK(x == 14);
    x = *(p - l);        CHECK(x == 12);
    x = ip[l];           CHECK(x == 103);
    x = words[ul * 2];   CHECK(x == 104);
    x = buf[s.m];        CHECK(x == 17);
    x = ip[l + neg];     CHECK(x == 101);
    p[neg] = 42;         CHECK(buf[3] == 42);
    return report("long_index");
}
