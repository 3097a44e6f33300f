/* a value masked to a byte by a constant with no bit in the low byte is 0,
   and what computes the value still runs: calls, assignments, steps */
#include "check.h"

static int calls;
static short word = 0x1ff;
static long wide = 0x12345L;

static short next_word(void)
{
    ++calls;
    return word;
}

int main(void)
{
    unsigned char u;
    short s = 5;
    int i = 0;
    u = (unsigned char)(next_word() & 0x100);
    CHECK(u == 0 && calls == 1);
    u = next_word() & 0x300;
    CHECK(u == 0 && calls == 2);
    u = (unsigned char)((long)next_word() & (long)-16128);
    CHECK(u == 0 && calls == 3);
    u = (unsigned char)(next_word() & 0x300) + 1;
    CHECK(u == 1 && calls == 4);
    if ((unsigned char)(next_word() & 0x200)) calls += 100;
    CHECK(calls == 5);
    u = (unsigned char)((s += 0x100) & 0x7f00);
    CHECK(u == 0 && s == 0x105);
    u = (unsigned char)(wide++ & 0xff00L);
    CHECK(u == 0 && wide == 0x12346L);
    u = (unsigned char)(i++ & 0x100);
    CHECK(u == 0 && i == 1);
    u = (unsigned char)(calls & 0x100);
    CHECK(u == 0 && calls == 5);
    return report("masked_byte_side_effects");
}
