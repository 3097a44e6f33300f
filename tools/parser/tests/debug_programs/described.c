/* Objects of every kind the debug tables describe: file-level and static
   data, structures that point to themselves, unions, enumerations,
   bit-fields, arrays, function pointers, locals, registers, labels and a
   function without a stack frame. The program checks its own results. */
#include <stdio.h>

enum colour { RED, GREEN = 200 };
struct node {
    int value;
    struct node *next;
    unsigned low : 3;
    unsigned high : 4;
};
union word {
    int whole;
    char bytes[2];
};
typedef long total_t;

struct node last = {3, 0, 1, 2};
struct node middle = {2, &last, 3, 4};
struct node first = {1, &middle, 5, 6};
static union word w;
enum colour paint = GREEN;
int table[4] = {1, 2, 3, 4};
static int twice(int v) { return 2 * v; }
int (*op)(int) = twice;

int @nostack scaled(int x)
{
    int t = x * 3;
    return t + 1;
}

static total_t sum_list(const struct node *n)
{
    total_t s = 0;
    register int guard = 0;
    while (n) {
        s += n->value + n->low + n->high;
        n = n->next;
        if (++guard > 10) goto out;
    }
out:
    return s;
}

int main(void)
{
    int failures = 0;
    int i;
    w.whole = 0x1234;
    if (sum_list(&first) != 27) ++failures;
    if (w.bytes[0] != 0x12) ++failures;
    if (paint != GREEN) ++failures;
    for (i = 0; i < 4; ++i)
        if (table[i] != i + 1) ++failures;
    if (twice(4) != 8) ++failures;
    if (scaled(2) != 7) ++failures;
    printf("described: %d failures\n", failures);
    return failures;
}
