/* a constant stored into a 32-bit long bit-field in the frame or through a
   pointer, further than 15 bytes from the register: the HCS12's movw cannot
   reach it (the program did not assemble) */
#include "check.h"

struct W { unsigned int lead : 15; unsigned short mid : 10; unsigned long all : 32; };
struct Far { char pad[20]; unsigned long all : 32; unsigned long low : 12; unsigned long high : 20; };

static unsigned long sum(const struct W *w) { return w->lead + w->mid + w->all; }

static void fill(struct Far *p)
{
    p->all = 0x12345678UL;
    p->low = 0xABC;
    p->high = 0x54321;
}

int main(void)
{
    char pad[30];
    struct W w;
    struct Far f;
    int i;

    for (i = 0; i < 30; ++i) pad[i] = (char)i;
    w.lead = 7; w.mid = 9;
    w.all = 3;
    CHECK(w.all == 3 && sum(&w) == 19);
    w.all = 0xFEDCBA98UL;
    CHECK(w.all == 0xFEDCBA98UL && w.lead == 7 && w.mid == 9);
    fill(&f);
    CHECK(f.all == 0x12345678UL && f.low == 0xABC && f.high == 0x54321UL);
    CHECK(pad[29] == 29);
    return report("long_bitfield_frame_stores");
}
