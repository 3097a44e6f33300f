/* the heap: malloc, calloc, realloc, free and sbreak between the end of
   the bss and the stack's reserve, exhaustion without damage */
#include "check.h"
#include <stdlib.h>
#include <string.h>

extern char _memory[], _heapend[];  /* the link command file's bounds */

static void fill(char *p, unsigned n, int seed)
{
    unsigned i;
    for (i = 0; i < n; ++i)
        p[i] = (char)(seed + i * 7);
}

static int intact(const char *p, unsigned n, int seed)
{
    unsigned i;
    for (i = 0; i < n; ++i)
        if (p[i] != (char)(seed + i * 7))
            return 0;
    return 1;
}

/* With 1.6 KB of stack in use, past its 1 KB reserve: the heap may not
   grow up to its end, which now lies below the stack pointer. */
static int deep(int n)
{
    volatile char pad[200];
    char *brk;
    pad[0] = (char)n;
    if (n > 0)
        return deep(n - 1) + pad[0] - n;
    brk = (char *)sbreak(0);
    return sbreak((int)(_heapend - brk)) == 0 && sbreak(0) == brk && sbreak(100) == brk && sbreak(-100) != 0;
}

static int in_heap(const char *p, unsigned n)
{
    return p >= _memory && p + n <= _heapend;
}

int main(void)
{
    char *blocks[40];
    char *a, *b, *c, *start;
    unsigned n, i, room;

    /* sbreak: the break starts at the end of the bss */
    start = (char *)sbreak(0);
    CHECK(start == _memory);
    CHECK(sbreak(1000) == start && sbreak(0) == start + 1000);
    CHECK(sbreak(-1000) == start + 1000 && sbreak(0) == start);
    CHECK(sbreak(-1) == 0 && sbreak(0) == start);                 /* below the heap */
    room = (unsigned)(_heapend - start);
    CHECK(sbreak((int)room + 1) == 0 && sbreak(0) == start);      /* into the reserve */
    CHECK(sbreak((int)room) == start && sbreak(1) == 0 && sbreak(0) == _heapend);
    CHECK(sbreak(-(int)room) == _heapend && sbreak(0) == start);
    CHECK(deep(8) && sbreak(0) == start);

    /* blocks are distinct, inside the heap, and keep their bytes */
    a = (char *)malloc(10);
    b = (char *)malloc(1);
    c = (char *)malloc(300);
    CHECK(a && b && c && in_heap(a, 10) && in_heap(b, 1) && in_heap(c, 300));
    CHECK(b >= a + 10 || a >= b + 1);
    fill(a, 10, 1);
    fill(b, 1, 2);
    fill(c, 300, 3);
    CHECK(intact(a, 10, 1) && intact(b, 1, 2) && intact(c, 300, 3));
    free(b);
    b = (char *)malloc(1);             /* the freed block serves again */
    CHECK(b != 0 && intact(a, 10, 1) && intact(c, 300, 3));
    free(0);                           /* nothing */
    free(a);
    free(b);
    free(c);
    CHECK(sbreak(0) == start);         /* all given back */
    a = (char *)malloc(0);
    CHECK(a != 0);
    free(a);

    /* exhaustion: a null pointer, every block intact, all of it back after */
    for (n = 0; n < 40; ++n) {
        blocks[n] = (char *)malloc(600);
        if (!blocks[n])
            break;
        fill(blocks[n], 600, (int)n);
    }
    CHECK(n > 5 && n < 40);
    CHECK(malloc(600) == 0 && malloc(65535U) == 0 && malloc(40000U) == 0);
    CHECK(calloc(300, 300) == 0 && calloc(2, 40000U) == 0);
    for (i = 0; i < n && intact(blocks[i], 600, (int)i); ++i)
        ;
    CHECK(i == n);
    for (i = 0; i < n; i += 2)        /* free every other block: holes */
        free(blocks[i]);
    a = (char *)malloc(1200);         /* no hole is large enough */
    CHECK(a == 0);
    b = (char *)malloc(500);          /* one hole is */
    CHECK(b != 0 && b >= blocks[0] && b < blocks[n - 1] + 600);
    free(b);
    for (i = 1; i < n; i += 2)        /* the holes join up */
        free(blocks[i]);
    CHECK(sbreak(0) == start);
    a = (char *)malloc(n * 600U);
    CHECK(a != 0);
    free(a);

    /* calloc clears */
    a = (char *)malloc(64);
    memset(a, 0x5a, 64);
    free(a);
    a = (char *)calloc(16, 4);
    for (i = 0; i < 64 && a[i] == 0; ++i)
        ;
    CHECK(a != 0 && i == 64);
    free(a);

    /* realloc: grows at the break, into a free neighbour, or by moving;
       shrinks in place; keeps the bytes; a failure keeps the block */
    a = (char *)realloc(0, 20);
    fill(a, 20, 9);
    b = (char *)realloc(a, 400);      /* at the break: stays */
    CHECK(b == a && intact(b, 20, 9));
    c = (char *)malloc(30);           /* now a is hemmed in */
    fill(c, 30, 4);
    a = (char *)realloc(b, 1000);     /* moves */
    CHECK(a != 0 && a != b && intact(a, 20, 9) && intact(c, 30, 4));
    b = (char *)malloc(100);          /* lands in the old place */
    CHECK(b != 0 && b < c);
    fill(b, 100, 5);
    CHECK(realloc(b, 300) == b && intact(b, 100, 5));   /* into the free rest */
    fill(a, 1000, 6);
    CHECK(realloc(a, 40) == a && intact(a, 40, 6));     /* shrinks */
    CHECK(realloc(a, 30000U) == 0 && intact(a, 40, 6)); /* too large: kept */
    CHECK(realloc(a, 0) == 0);
    free(b);
    free(c);
    CHECK(sbreak(0) == start);

    /* many rounds of mixed sizes, grown and shrunk, keep every block's
       bytes and leave the heap as it was */
    {
        unsigned sizes[40];
        unsigned long r = 1;
        int ok = 1;
        for (i = 0; i < 40; ++i)
            blocks[i] = 0;
        for (n = 0; n < 600; ++n) {
            unsigned want;
            r = r * 1103515245UL + 12345UL;
            i = (unsigned)(r >> 16) % 40;
            want = (unsigned)(r >> 8) % 200;
            if (blocks[i] && !intact(blocks[i], sizes[i], (int)i))
                ok = 0;
            if (n % 3 == 0) {
                a = (char *)realloc(blocks[i], want);
                if (want != 0 && (!a || (blocks[i] && !intact(a, want < sizes[i] ? want : sizes[i], (int)i))))
                    ok = 0;
            } else {
                free(blocks[i]);
                a = (char *)malloc(want);
                if (!a)
                    ok = 0;
            }
            blocks[i] = a;
            sizes[i] = want;
            if (a)
                fill(a, want, (int)i);
        }
        for (i = 0; i < 40; ++i) {
            if (blocks[i] && !intact(blocks[i], sizes[i], (int)i))
                ok = 0;
            free(blocks[i]);
        }
        CHECK(ok);
        CHECK(sbreak(0) == start);
    }
    return report("heap_lib");
}
