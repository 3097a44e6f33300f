/* options: -ga */
/* A pointer loaded through another pointer, then loaded the same way again
   after a branch that skips a line to a label it is the one way into: the
   second computation goes, with its preparation, as X still holds the
   pointer on both ways; with a store to the first pointer on the skipped
   line it stays. The assembly below is optimised like compiled code (-ga). */
#include "check.h"

int a[2], b[2];
int *table[2] = {a, b};
int **pp = table;
int c;

static void recompute(void)
{
    _asm("\tldx\t_pp\n\tldx\t2,x\n\tldd\t_c\n\tbeq\tSa\n\taddd\t#1\nSa:\n\tldx\t_pp\n\tldx\t2,x\n\tstd\t0,x\n");
}

static void stored_between(void)
{
    _asm("\tldx\t_pp\n\tldx\t2,x\n\tldd\t_c\n\tbeq\tSb\n\tmovw\t#_table-2,_pp\nSb:\n\tldx\t_pp\n\tldx\t2,x\n"
         "\tstd\t0,x\n");
}

int main(void)
{
    c = 0;
    recompute();
    CHECK(b[0] == 0);
    c = 41;
    recompute();
    CHECK(b[0] == 42);
    stored_between();
    CHECK(a[0] == 41);
    pp = table;
    c = 0;
    b[0] = 5;
    stored_between();
    CHECK(b[0] == 0);
    return report("opt_recompute_branch");
}
