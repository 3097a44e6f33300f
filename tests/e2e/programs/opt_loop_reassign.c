/* options: -ga */
/* A word loaded into D (a byte into B) and only stored round a loop that
   goes back to a label after the load is loaded into X (A) instead, the
   register a later load of the same value uses; and a word used only where
   a branch goes as well as on the way on. The assembly below is optimised
   like compiled code (-ga). */
#include "check.h"

int v = 1234, w, u, q;
char b1 = 7, b2, b3;
char n;

static void word_loop(void)
{
    _asm("\tmovb\t#3,_n\n\tldd\t_v\nRa:\n\tstd\t_w\n\tdec\t_n\n\tbne\tRa\n\tldx\t_v\n\tstx\t_u\n\tldd\t#0\n");
}

static void byte_loop(void)
{
    _asm("\tmovb\t#2,_n\n\tldab\t_b1\nRb:\n\tstab\t_b2\n\tdec\t_n\n\tbne\tRb\n\tldaa\t_b1\n\tstaa\t_b3\n\tclrb\n");
}

static void both_ways(void)
{
    _asm("\tldd\t_v\n\ttst\t_n\n\tbeq\tRc\n\tstd\t_w\n\tldy\t_v\n\tsty\t_q\n\tldd\t#0\n\trts\nRc:\n\tcpd\t#1234\n"
         "\tbne\tRd\n\tmovw\t#6,_q\nRd:\n\tldd\t#0\n");
}

int main(void)
{
    word_loop();
    CHECK(w == 1234 && u == 1234 && n == 0);
    byte_loop();
    CHECK(b2 == 7 && b3 == 7);
    q = 5;
    both_ways();
    CHECK(q == 6);
    n = 1;
    v = 99;
    both_ways();
    CHECK(w == 99 && q == 99);
    return report("opt_loop_reassign");
}
