/* options: -ga */
/* A word loaded into D (a byte into B) that a branch takes to a label the
   way on also falls into, with the value in D (B) both ways: it is loaded
   into Y (A) instead, with its uses on both ways. When the way on brings
   another value into the label, everything stays. The assembly below is
   optimised like compiled code (-ga). */
#include "check.h"

int v, w, q, p;
char n;
char b1, b2, b3, bp;

/* w = v when n is not 0; q = v; p counts a v that is not 0 */
static void word_join(void)
{
    _asm("\tldd\t_v\n\ttst\t_n\n\tbeq\tRa\n\tstd\t_w\nRa:\n\tldy\t_v\n\tsty\t_q\n\tcpd\t#0\n\tbeq\tRb\n"
         "\tldx\t_p\n\tinx\n\tstx\t_p\nRb:\n\tldd\t#0\n");
}

/* as word_join, but the way on replaces the value by 5 before the label */
static void word_other_value(void)
{
    _asm("\tldd\t_v\n\ttst\t_n\n\tbeq\tRc\n\tldd\t#5\nRc:\n\tldy\t_v\n\tsty\t_q\n\tcpd\t#5\n\tbne\tRd\n"
         "\tldx\t_p\n\tinx\n\tstx\t_p\nRd:\n\tldd\t#0\n");
}

/* b2 = b1 when n is not 0; b3 = b1; bp counts a b1 of 3 */
static void byte_join(void)
{
    _asm("\tldab\t_b1\n\ttst\t_n\n\tbeq\tRe\n\tstab\t_b2\nRe:\n\tldaa\t_b1\n\tstaa\t_b3\n\tcmpb\t#3\n\tbne\tRf\n"
         "\tinc\t_bp\nRf:\n\tclrb\n");
}

int main(void)
{
    v = 7; n = 1;
    word_join();
    CHECK(w == 7 && q == 7 && p == 1);
    v = 0; n = 0; w = 9;
    word_join();
    CHECK(w == 9 && q == 0 && p == 1);
    v = -2; n = 1;
    word_join();
    CHECK(w == -2 && q == -2 && p == 2);

    p = 0; v = 8; n = 1;
    word_other_value();
    CHECK(q == 8 && p == 1);
    n = 0; v = 5;
    word_other_value();
    CHECK(q == 5 && p == 2);
    n = 0; v = 6;
    word_other_value();
    CHECK(q == 6 && p == 2);

    b1 = 3; n = 1;
    byte_join();
    CHECK(b2 == 3 && b3 == 3 && bp == 1);
    b1 = 4; n = 0; b2 = 1;
    byte_join();
    CHECK(b2 == 1 && b3 == 4 && bp == 1);
    return report("opt_join_reassign");
}
