/* options: -ga */
/* Adjustments of an index register on both sides of a jump to a label that
   jump is the one way into: the optimiser adds them up (or drops a pair that
   cancels) there, and folds an accumulator offset into the load after the
   jump. The assembly below is optimised like compiled code (-ga). */
#include "check.h"

char buf[16];
char *r1;
char *r2;
char c1;

static void adjust(void)
{
    _asm("\tldx\t#_buf\n\tleax\t2,x\n\tbra\tTa\nTb:\n\tstx\t_r1\n\tbra\tTc\nTa:\n\tleax\t3,x\n\tbra\tTb\nTc:\n");
}

static void cancel(void)
{
    _asm("\tldy\t#_buf\n\tleay\t-4,y\n\tbra\tUa\nUb:\n\tsty\t_r2\n\tbra\tUc\nUa:\n\tleay\t4,y\n\tbra\tUb\nUc:\n");
}

static void offset(void)
{
    _asm("\tldy\t#_buf\n\tldd\t#3\n\tleay\td,y\n\tbra\tVa\nVb:\n\tstaa\t_c1\n\tbra\tVc\nVa:\n\tldaa\t0,y\n"
         "\tbra\tVb\nVc:\n");
}

int main(void)
{
    buf[3] = 42;
    adjust();
    CHECK(r1 == buf + 5);
    cancel();
    CHECK(r2 == buf);
    offset();
    CHECK(c1 == 42);
    return report("opt_jump_adjust");
}
