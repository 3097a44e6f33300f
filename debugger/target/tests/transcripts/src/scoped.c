/* The second file of scopes.c's program: its own counter, helper and level. */
#include "scopes.h"
static int counter = 70;
static int helper(int x) { return x + 100; }

int bump(int y)
{
    counter += y;
    level = y + 10; depth = 20;
    return helper(y) + counter;
}
