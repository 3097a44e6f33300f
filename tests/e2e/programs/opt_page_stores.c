/* options: -ga */
/* Stores to the program page register: one overwritten before anything
   uses the page goes; after a use of the page (an access through a pointer
   may reach a page window), a second store of the value the register still
   holds goes instead. The page keeps its value throughout. The assembly
   below is optimised like compiled code (-ga). */
#include "check.h"

#asm
PPAGE:	equ	$30
#endasm

char c1 = 11, c2, c3;
unsigned char page_before, page_after;

static void stores(void)
{
    _asm("\tldab\tPPAGE\n\tstab\t_page_before\n\tstab\tPPAGE\n\tldaa\t_c1\n\tstaa\t_c2\n\tstab\tPPAGE\n"
         "\tldx\t#_c1\n\tldaa\t0,x\n\tadda\t#1\n\tstaa\t_c3\n\tstab\tPPAGE\n\tldab\tPPAGE\n\tstab\t_page_after\n");
}

int main(void)
{
    stores();
    CHECK(c2 == 11);
    CHECK(c3 == 12);
    CHECK(page_after == page_before);
    return report("opt_page_stores");
}
