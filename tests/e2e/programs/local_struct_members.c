/* two members of one element of a local array of structures, reached by
   an index known only at run time, in one operation: the element's
   address is formed once (from the stack pointer) and both members are
   read from it, also while arguments are pushed; and a local updated in
   place just before a switch is still there in the cases and after */
#include "check.h"

struct cell { short pad; short a, b; signed char c, d; long l, m; };

int chosen;
long chosen_long;

static void fill(struct cell *v, int n)
{
    int i;
    for (i = 0; i < n; i++) {
        v[i].pad = -1;
        v[i].a = (short)(i * 10 + 3);
        v[i].b = (short)(i * 100 + 1);
        v[i].c = (signed char)(i + 2);
        v[i].d = (signed char)(-i - 1);
        v[i].l = 100000L * (i + 1);
        v[i].m = 14000L + i;
    }
}

static long three(int x, int y, int z) { return x * 10000L + y * 100L + z; }

static int words(int k)
{
    struct cell v[3];
    fill(v, 3);
    return v[k].a + v[k].b;
}

static int word_ops(int k, int op)
{
    struct cell v[3];
    fill(v, 3);
    switch (op) {
    case 0: return v[k].b - v[k].a;
    case 1: return v[k].a & v[k].b;
    case 2: return v[k].a | v[k].b;
    default: return v[k].a < v[k].b;
    }
}

static int bytes(int k)
{
    struct cell v[3];
    fill(v, 3);
    return v[k].c + v[k].d;
}

static long longs(int k)
{
    struct cell v[3];
    fill(v, 3);
    return v[k].l + v[k].m;
}

static short narrowed(int k)
{
    struct cell v[3];
    fill(v, 3);
    return (short)(v[k].a | v[k].m);
}

static long pushed(int k, int j)
{
    struct cell v[3];
    fill(v, 3);
    return three(v[k].a + v[k].b, v[j].c - v[j].d, v[k].b - v[k].a);
}

static int masked_before_switch(void)
{
    unsigned char b[2];
    int r = 0;
    b[0] = 0xff;
    b[1] = 0xff;
    fill((struct cell *)0, 0);
    b[1] &= 7;
    switch (chosen_long) {
    case 1: r = 10; break;
    case 100000L: r = 20; break;
    case -5: r = 30; break;
    }
    return r + b[1];
}

static int counted_before_switch(void)
{
    unsigned char b[2];
    int r = 0;
    b[0] = 0xfe;
    b[1] = 0;
    fill((struct cell *)0, 0);
    b[0]++;
    switch (chosen) {
    case 0: r = 1; break;
    case 1: r = 2; break;
    case 2: r = 3; break;
    case 3: r = 4; break;
    case 4: r = 5; break;
    case 5: r = 6; break;
    }
    return r + b[0];
}

int main(void)
{
    CHECK(words(1) == 114 && words(2) == 224 && words(0) == 4);
    CHECK(word_ops(1, 0) == 88 && word_ops(2, 0) == 178);
    CHECK(word_ops(1, 1) == (13 & 101) && word_ops(2, 2) == (23 | 201));
    CHECK(word_ops(0, 3) == 0 && word_ops(2, 3) == 1);
    CHECK(bytes(1) == 1 && bytes(2) == 1 && bytes(0) == 1);
    CHECK(longs(1) == 214001L && longs(2) == 314002L);
    CHECK(narrowed(1) == (short)(13 | 14001L) && narrowed(2) == (short)(23 | 14002L));
    CHECK(pushed(1, 2) == 114L * 10000L + 7L * 100L + 88L);
    chosen_long = 100000L;
    CHECK(masked_before_switch() == 27);
    chosen_long = 2;
    CHECK(masked_before_switch() == 7);
    chosen = 3;
    CHECK(counted_before_switch() == 259);
    chosen = 9;
    CHECK(counted_before_switch() == 255);
    return report("local_struct_members");
}
