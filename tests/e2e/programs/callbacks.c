/* a generic sort and search through comparator callbacks over strings and structures */
#include "check.h"
#include <string.h>

typedef int (*compare)(const void *, const void *);

static void swap_bytes(char *a, char *b, unsigned n) { while (n--) { char t = *a; *a++ = *b; *b++ = t; } }
/* Bubble sort: pass i carries the smallest remaining element down to position i. Swapping only on
   a result above zero keeps equal elements in their original order. Elements are addressed by byte
   offset, so size must be the real element size. */
static void sort(void *base, int n, unsigned size, compare cmp)
{
    char *b = base;
    int i, j;
    for (i = 0; i < n; ++i)
        for (j = n - 1; j > i; --j)
            if (cmp(b + (j - 1) * size, b + j * size) > 0)
                swap_bytes(b + (j - 1) * size, b + j * size, size);
}
/* The elements are themselves char pointers, so the callback receives pointers to them and must
   dereference once before strcmp. */
static int by_name(const void *a, const void *b) { return strcmp(*(const char *const *)a, *(const char *const *)b); }
struct item { long key; char code; };
/* Returns 1 when the first key is smaller, which puts large keys first. Comparing avoids a
   subtraction whose result, such as 70000 - -70000 = 140000, would not fit the int returned. */
static int by_key_desc(const void *a, const void *b)
{
    long x = ((const struct item *)a)->key, y = ((const struct item *)b)->key;
    return x < y ? 1 : x > y ? -1 : 0;
}

int main(void)
{
    const char *names[5] = {"pear", "apple", "fig", "banana", "cherry"};
    struct item items[4] = {{5L, 'a'}, {-70000L, 'b'}, {70000L, 'c'}, {0L, 'd'}};
    sort(names, 5, sizeof names[0], by_name);
    CHECK(strcmp(names[0], "apple") == 0 && strcmp(names[4], "pear") == 0 && names[2][0] == 'c');
    sort(items, 4, sizeof items[0], by_key_desc);
    CHECK(items[0].code == 'c' && items[1].code == 'a' && items[2].code == 'd' && items[3].code == 'b');
    return report("callbacks");
}
