/* insertion sort and a recursive quicksort over int and long arrays */
#include "check.h"

/* Sorts ten ints by shifting larger values right, and eight longs by partitioning around a middle
   value, then checks the order and a few known positions. Both sorts work in place; insertion
   takes a count, while quick takes inclusive bounds. */
static void insertion(int *a, int n)
{
    int i, j, v;
    for (i = 1; i < n; ++i) {
        v = a[i];
        for (j = i; j > 0 && a[j - 1] > v; --j)
            a[j] = a[j - 1];
        a[j] = v;
    }
}

static void quick(long *a, int lo, int hi)
{
    long pivot, t;
    int i = lo, j = hi;
    if (lo >= hi) return;
    pivot = a[(lo + hi) / 2];
    while (i <= j) {
        while (a[i] < pivot) ++i;
        while (a[j] > pivot) --j;
        /* Elements equal to the pivot are swapped too, so both indexes move on and the loop ends
           with j < i. */
        if (i <= j) {
            t = a[i]; a[i] = a[j]; a[j] = t;
            ++i; --j;
        }
    }
    quick(a, lo, j);
    quick(a, i, hi);
}

int main(void)
{
    int a[10] = {5, -3, 9, 0, 32767, -32768, 7, 7, 1, 2};
    long b[8] = {100000L, -5L, 70000L, 0L, -100000L, 3L, 65536L, 65535L};
    int i, sorted = 1;
    insertion(a, 10);
    for (i = 1; i < 10; ++i) if (a[i - 1] > a[i]) sorted = 0;
    CHECK(sorted && a[0] == -32768 && a[9] == 32767 && a[5] == 5);
    quick(b, 0, 7);
    sorted = 1;
    for (i = 1; i < 8; ++i) if (b[i - 1] > b[i]) sorted = 0;
    CHECK(sorted && b[0] == -100000L && b[7] == 100000L && b[4] == 65535L);
    return report("sort_ints");
}
