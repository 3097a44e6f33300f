/* pointer arithmetic, comparison and differences at every element size */
#include "check.h"

struct s3 { char a, b, c; };

int main(void)
{
    int a[10];
    long l[4];
    struct s3 s[4];
    int *p = a, *q = &a[7];
    long *lp = l;
    struct s3 *sp = s;
    char *cp;
    /* The index loop below fills a with squares, so a value read through a pointer tells which
       element it reached. */
    int i;

    for (i = 0; i < 10; ++i) a[i] = i * i;
    CHECK(*(p + 3) == 9 && p[4] == 16 && *q == 49);
    CHECK(q - p == 7 && p - q == -7);
    CHECK(q > p && p < q && p <= p && q >= q && p != q);
    p += 5;
    CHECK(*p == 25 && p[-2] == 9);
    CHECK(*p++ == 25 && *p == 36);
    CHECK(*--p == 25);
    CHECK(*(q - 1) == 36);
    lp[3] = 7L; lp[2] = 5L;
    CHECK(*(lp + 3) == 7L && (lp + 3) - lp == 3);
    ++lp;
    CHECK((char *)lp - (char *)l == 4);
    sp += 3;
    /* Three elements of three bytes make 9 as a char difference, but 3 as an element difference. */
    CHECK((char *)sp - (char *)s == 9 && sp - s == 3);
    sp->c = 'z';
    CHECK(s[3].c == 'z');
    cp = (char *)a;
    cp += sizeof(int) * 2;
    CHECK(*(int *)cp == 4);
    p = 0;
    CHECK(p == 0 && !p);
    /* Walks down from 81 and stops at a[4], as 16 is not above 20; p > a keeps it inside the
       array. */
    p = &a[9];
    while (p > a && *p > 20) --p;
    CHECK(p == &a[4]);
    return report("pointer_arith");
}
