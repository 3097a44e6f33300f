/* targets: 3 */
/* Far pointers to objects in the frame. One kept in a frame too large for
   the short stack offsets is changed through by a compound assignment whose
   right side needs D (a comparison's value): the page is pushed while the
   right side is made and the pointer is read from the frame where it lies.
   Compared with a near address, the address is made far (page and all)
   as an assignment would make it. */
#include "check.h"

static int n = 1, zero = 0;
static signed char r;
static char near_global[3];

static signed char add(signed char a, signed char b) { return a + b; }
static char @far *same(char @far *p) { return p; }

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
    return report("far_pointer_frame_objects");
}
