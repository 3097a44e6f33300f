/* Two files with statics of the same names (scopes.c and scoped.c): a name
 * is looked up where the program stands, its own file's statics (and its
 * headers') before another file's. */
#include "scopes.h"
static int counter = 1;
static int helper(int x) { return x * 2; }
int bump(int y);

int main(void)
{
    int i, s = 0;
    level = 3; depth = 4;
    for (i = 0; i < 2; i++) {
        s += helper(i) + bump(i);
        counter++;
    }
    return s + counter + level + depth;
}
