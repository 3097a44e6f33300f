/* targets: 3 */
/* Far pointers to objects in the frame. One kept in a frame too large for
   the short stack offsets is changed through by a compound assignment whose
   right side needs D (a comparison's value): the page is pushed while the
   right side is made and the pointer is read from the frame where it lies.
   Compared with a near address, the address is made far (page and all)
   as an assignment would make it. A long stored through a far pointer in
   the frame is compared with a call whose argument reads through another
   one around a call of its own, and a call is passed a value stored
   through a far pointer from a compound assignment through another whose
   right side compares with a call: the page byte kept for such a read is
   taken off the stack with its use, under the other operand's spill.
   A far pointer to a long, kept beyond the short offsets, is read while
   D and X hold a long: its own address is taken into Y to set the page.
   The value stored through such a pointer, compared with a call, keeps
   the pointer's address and page pushed over the call: they leave the
   stack with their use, not later than the argument pushed under them. */
#include "check.h"

static int n = 1, zero = 0;
static signed char r;
static char near_global[3];

static signed char add(signed char a, signed char b) { return a + b; }
static char @far *same(char @far *p) { return p; }

static short s16 = -2;
static unsigned char small = 5;
static long quot(long a, long b) { return a / b; }
static unsigned char times(unsigned char a, unsigned char b) { return a * b; }

static int stored_at_least(void)
{
    unsigned long wide = 1;
    unsigned long @far *w = &wide;
    unsigned char @far *c = &small;
    if ((*w = s16) >= quot(*c + times(3, 2), 1))
        return 1;
    return 0;
}

static signed char mod(signed char a, signed char b) { return b ? a % b : a; }
static unsigned char shl(unsigned char a, int b) { return a << b; }
static unsigned char bits[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 65}};
static signed char total = 0x12, last;

static int xor_of_compare(void)
{
    unsigned char @far *b = &bits[1][3];
    /* low and one give the frame the layout in which the store is spilled */
    long low = -9;
    unsigned long one = 1;
    signed char @far *t = &total;
    signed char @far *l = &last;
    if (mod((*l = (*t ^= ((*b ^= 1) == shl(1, 6)))), 5))
        return 1;
    return low + one == -8 ? 2 : 0;
}

static long wide_target = 0x3D1AA12AL;
static long negative_target = -3;

static long compare_chain(long @far *w)
{
    /* far enough down the frame that the page byte is out of short reach */
    long pad[5] = {1, 2, 3, 4, 5};
    long @far *at = w;
    long r = (*at < 5) < *at;
    return r + pad[2] + pad[4];
}

static unsigned char byte_value = 0xFF;
static short stored_slot = 3;
static long untouched = 5;
static unsigned short sub16(unsigned short a, unsigned short b) { return a - b; }
static unsigned short add16(unsigned short a, unsigned short b) { return a + b; }

static long stored_below_call(unsigned char k)
{
    /* the layout that puts the slot's pointer out of short reach */
    long more[6] = {7, 8, 9, 10, 11, 12};
    long pad[12] = {1, 2, 3, 4, 5, 6};
    long @far *other = &untouched;
    short @far *slot = &stored_slot;
    unsigned short r;
    r = add16(((*slot) = byte_value) < sub16(byte_value, (other != 0)), k);
    return r + pad[1] + pad[5] + more[2];
}

int main(void)
{
    signed char buf[20];
    char other[36];
    char @far *q = &other[8];
    signed char @far *p = &buf[3];
    char @far *g = &near_global[1];
    buf[3] = 4;
    other[8] = 9;
    r = (*p -= (n != 0));
    CHECK(r == 3 && buf[3] == 3);
    r = add(1, *p |= (n > 0));
    CHECK(r == 4 && buf[3] == 3);
    r = add(*p ^= (zero == 0), 2);
    CHECK(r == 4 && buf[3] == 2);
    r = add(*p += !zero, 5);
    CHECK(r == 8 && buf[3] == 3);
    *q &= (n != 0) ? 0x0C : 0;
    CHECK(other[8] == 8);

    CHECK(q == &other[8] && &other[8] == q && !(q != &other[8]));
    CHECK(q != &other[9] && q < &other[9] && &other[7] < q);
    CHECK(same(&other[8]) == &other[8] && p == &buf[3]);
    CHECK(g == &near_global[1] && g != &near_global[2]);

    CHECK(stored_at_least() == 1);  /* 0xFFFFFFFE >= 11 */
    s16 = 11;
    CHECK(stored_at_least() == 1);
    s16 = 10;
    CHECK(stored_at_least() == 0);

    CHECK(xor_of_compare() == 1 && total == 0x13 && last == 0x13 && bits[1][3] == 64);
    total = 0x15;
    bits[1][3] = 65;
    CHECK(xor_of_compare() == 2 && total == 0x14 && last == 0x14 && bits[1][3] == 64);

    CHECK(compare_chain(&wide_target) == 9 && wide_target == 0x3D1AA12AL);
    CHECK(compare_chain(&negative_target) == 8);

    CHECK(stored_below_call(7) == 24 && stored_slot == 0xFF);  /* 255 < 254 is 0 */
    byte_value = 0;
    CHECK(stored_below_call(7) == 25 && stored_slot == 0);  /* 0 < 0xFFFF is 1 */
    return report("far_pointer_frame_objects");
}
