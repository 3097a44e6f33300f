/* options: -ga */
/* A byte loaded again through the same pointer in memory, with nothing
   written between, is not loaded again; a write anywhere between keeps the
   second load, as the pointer may point there (here it does), and so does a
   write between two loads through an index register. The assembly below is
   optimised like compiled code (-ga). */
#include "check.h"

char v1 = 17, v2 = 29;
char *p1 = &v1;
char *p2 = &v2;
char c1, c2, c3;

static void twice(void)
{
    _asm("\tldaa\t[_p1,pcr]\n\ttab\n\tldaa\t[_p1,pcr]\n\tstab\t_c1\n\tstaa\t_c2\n");
}

static void written_between(void)
{
    _asm("\tldaa\t[_p2,pcr]\n\ttab\n\tincb\n\tstab\t_v2\n\tldaa\t[_p2,pcr]\n\tstaa\t_c3\n");
}

static void through_x(void)
{
    _asm("\tldx\t_p1\n\tldaa\t0,x\n\tstaa\t_c2\n\tldab\t#5\n\tstab\t_v1\n\tldaa\t0,x\n\tadda\t#1\n"
         "\tstaa\t_c1\n");
}

int main(void)
{
    twice();
    CHECK(c1 == 17 && c2 == 17);
    written_between();
    CHECK(v2 == 30 && c3 == 30);
    through_x();
    CHECK(c2 == 17 && v1 == 5 && c1 == 6);
    return report("opt_indirect_reload");
}
