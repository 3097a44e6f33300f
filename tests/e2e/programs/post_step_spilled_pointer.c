/* a long stepped after its use through a pointer that is itself read
   through pointers, while the other operand of a compare holds a register:
   the pointer waits on the stack and leaves it after the step */
#include "check.h"
unsigned long value = 0x913E1DE8UL;
unsigned long *p1 = &value;
unsigned long **const p2 = &p1;
unsigned long **const *p3 = &p2;
long other = 5;
long *other_at = &other;
signed char seed = 12;

static signed char next(signed char a) { return a + 1; }

static int decrement_differs(void)
{
    unsigned char r = (***p3)-- != ((*other_at) = next(seed));
    return r;
}

static int increment_equals(void)
{
    unsigned char r = (***p3)++ == ((*other_at) = next(seed));
    return r;
}

int main(void)
{
    CHECK(decrement_differs() == 1);
    CHECK(value == 0x913E1DE7UL);
    CHECK(other == 13);
    value = 13;
    CHECK(increment_equals() == 1);
    CHECK(value == 14);
    value = 0xFFFFFFFFUL;
    CHECK(increment_equals() == 0);
    CHECK(value == 0);
    CHECK(decrement_differs() == 1);
    CHECK(value == 0xFFFFFFFFUL);
    return report("post_step_spilled_pointer");
}
