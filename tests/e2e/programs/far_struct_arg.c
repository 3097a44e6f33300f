/* far structures passed by value: each byte is read through the page window
   of the structure (PPAGE on the HCS12, RPAGE on the S12X), from a named
   object and through a far pointer, for sizes from 1 to 9 bytes; the data
   is never written, since on the HCS12 it lies in flash */
#include "check.h"

struct pair { int a, b; };
struct s1 { char c[1]; };
struct s3 { char c[3]; };
struct s5 { char c[5]; };
struct s7 { char c[7]; };
struct s9 { char c[9]; };

@far struct pair fp = {3, 4};
@far struct s1 f1 = {{11}};
@far struct s3 f3 = {{1, 2, 3}};
@far struct s5 f5 = {{1, 2, 3, 4, 5}};
@far struct s7 f7 = {{1, 2, 3, 4, 5, 6, 7}};
@far struct s9 f9 = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
@far struct pair fq = {2, -4};
@far struct s5 g5 = {{1, 2, 3, 4, 10}};

/* Each byte weighted by its position, so that a byte read from the wrong
   place or in the wrong order changes the sum. */
static int weigh(const char *c, int n)
{
    int i, s = 0;
    for (i = 0; i < n; ++i) s += (i + 1) * c[i];
    return s;
}

static int sum_pair(struct pair p) { return p.a * 10 + p.b; }
static int sum1(struct s1 s) { return weigh(s.c, 1); }
static int sum3(struct s3 s) { return weigh(s.c, 3); }
static int sum5(int k, struct s5 s) { return k + weigh(s.c, 5); }
static int sum7(struct s7 s, int k) { return weigh(s.c, 7) - k; }
static int sum9(struct s9 s) { return weigh(s.c, 9); }

/* The window is switched by far code only (placed in fixed flash). */
@far int named_args(void)
{
    return sum_pair(fp) + sum1(f1) + sum3(f3) + sum5(100, f5) + sum7(f7, 1) + sum9(f9);
}

@far int pointer_args(@far struct pair *p, @far struct s5 *q, @far struct s9 *r)
{
    return sum_pair(*p) + sum5(0, *q) + sum9(*r);
}

int main(void)
{
    /* weights: 1*1+2*2+... = n(n+1)(2n+1)/6 */
    CHECK(named_args() == 34 + 11 + 14 + 155 + 139 + 285);
    CHECK(pointer_args(&fp, &f5, &f9) == 34 + 55 + 285);
    CHECK(pointer_args(&fq, &g5, &f9) == 16 + 80 + 285);
    return report("far_struct_arg");
}
