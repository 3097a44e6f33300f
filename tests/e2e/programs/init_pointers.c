/* static initialisers of pointers: addresses of objects, array elements and members, functions, strings, null */
#include "check.h"

/* Initialises static pointers with addresses and checks them in main by dereferencing, calling and
   subtracting them, and by walking a linked list. */
static int target = 42;
static int arr[5] = {10, 11, 12, 13, 14};
static struct { int a; long b; } s = {1, 2L};
static int twice(int v) { return 2 * v; }

int *pt = &target;
int *pe = &arr[3];
int *pa = arr + 1;
long *pm = &s.b;
int (*pf)(int) = twice;
const char *str = "string";
char *nothing = 0;
int **pp = &pt;
struct link { int v; struct link *next; };
/* The list is defined from its tail, so each address used is already declared; the null next ends
   the walk in main. */
struct link third = {3, 0};
struct link second = {2, &third};
struct link first = {1, &second};

int main(void)
{
    struct link *p;
    int total = 0;
    CHECK(*pt == 42 && *pe == 13 && *pa == 11 && pe - pa == 2);
    CHECK(*pm == 2L);
    CHECK(pf(21) == 42);
    CHECK(str[0] == 's' && str[5] == 'g' && str[6] == 0);
    CHECK(nothing == 0 && **pp == 42);
    for (p = &first; p; p = p->next) total += p->v;
    CHECK(total == 6);
    return report("init_pointers");
}
