/* a long stepped after its use through a pointer that is itself read
   through pointers, while the other operand of a compare holds a register:
   the pointer waits on the stack and leaves it after the step; and a local
   array element stepped inside a long's compound assignment, every register
   taken, its address (an offset from the stack pointer) waiting on the
   stack while the old value is read; and a local element's address made of
   a row and a column that waits on the stack while the value to store is
   read with long remainders */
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

long totals[3] = {5L, 5L, 5L};
int chosen = 1;

static signed char stepped_char(int k)
{
    signed char steps[4];
    steps[0] = 0; steps[1] = 1; steps[2] = 2; steps[3] = 3;
    totals[k] *= (short)(steps[k]-- * seed);
    return steps[k] * 10 + steps[k ^ 1];
}

static int stepped_int(int k)
{
    int steps[3];
    steps[0] = 7; steps[1] = -300; steps[2] = 9;
    totals[k] += (short)(steps[k]++ * seed);
    return steps[k] + steps[0] + steps[2];
}

short grid[4][5];

static long stored_by_row(int i, long n)
{
    short rows[3][4];
    int r, c;
    long sum = 0;
    for (r = 0; r < 3; r++)
        for (c = 0; c < 4; c++) rows[r][c] = (short)(r * 10 + c);
    (rows[2 - (short)((n + 2) % 3)] + 2)[i % 2] = grid[2][(n + 3) % 5];
    for (r = 0; r < 3; r++)
        for (c = 0; c < 4; c++) sum = sum * 3 + rows[r][c];
    return sum;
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
    CHECK(stepped_char(chosen) == 0 && totals[1] == 60L);
    CHECK(stepped_char(chosen + 1) == 13 && totals[2] == 120L && totals[0] == 5L);
    CHECK(stepped_int(chosen) == -283 && totals[1] == 60L - 3600L);
    CHECK(stepped_int(0) == 25 && totals[0] == 89L);
    grid[2][0] = 77; grid[2][3] = 88; grid[2][4] = 99;
    CHECK(stored_by_row(1, 2L) == 157958L);
    CHECK(stored_by_row(0, 0L) == 1845512L);
    CHECK(stored_by_row(1, 7L) == 152828L);
    return report("post_step_spilled_pointer");
}
