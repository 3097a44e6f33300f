/* compares of a call with a compound assignment to a local element whose
   value is itself a compare: as a value stored and used again in a wider
   expression (the compare is evaluated for its flags only, whatever place
   the outer expression asked its value to keep free), and with a long side
   that needs every register compared with an int that must be widened (the
   long side waits in the frame) */
#include "check.h"

int zero_flag, mask = 0x1234, three = 3;
unsigned short small = 5;
long stored, kept;

static unsigned short read_small(void)
{
    return small;
}

static void fill(long *cells)
{
    cells[0] = 1;
    cells[1] = 7;
    cells[2] = 6;
    cells[3] = 70000L;
}

static long combine(int k)
{
    long cells[4];
    fill(cells);
    stored = (kept = read_small() < (cells[k] &= 0 == zero_flag)) ^ mask;
    return cells[k];
}

static long combine_sum(int k)
{
    long cells[4];
    fill(cells);
    stored = (kept = read_small() < (cells[k] += (three > 0))) ^ mask;
    return cells[k];
}

static long combine_right(int k)
{
    long cells[4];
    fill(cells);
    stored = (kept = (cells[k] &= (three > 2)) < read_small()) - mask;
    return cells[k];
}

static unsigned steps;

static unsigned char step(unsigned char by)
{
    ++steps;
    return by;
}

/* Bit 0: `flagged` taken; 2: its value; 4: a sum in the test; 8: the test
   the other way round. */
static int widened(int p, int q)
{
    long cells[4];
    long x = 0x70f1L;
    int taken = 0;
    fill(cells);
    if (((0 == p) | (cells[three - 2] ^= step(6))) >= q) taken |= 1;
    x &= ((0 == p) | (cells[three - 2] ^= step(1))) >= q;
    taken |= (int)x << 1;
    kept = ((0 == p) + (cells[three - 3] ^= step(0))) >= q;
    taken |= (int)kept << 2;
    if (((0 == p) | (cells[three - 1] ^= step(3))) < q) taken |= 8;
    return taken;
}

int main(void)
{
    CHECK(combine(2) == 0);
    CHECK(kept == 0 && stored == 0x1234);
    zero_flag = 0;
    CHECK(combine(1) == 1);
    CHECK(kept == 0 && stored == 0x1234);
    small = 60000u;
    CHECK(combine_sum(3) == 70001L);
    CHECK(kept == 1 && stored == 0x1235);
    small = 0;
    CHECK(combine_sum(0) == 2);
    CHECK(kept == 1 && stored == 0x1235);
    small = 5;
    CHECK(combine_right(1) == 1);
    CHECK(kept == 1 && stored == 1 - 0x1234);
    /* cells[1] 7 ^ 6 = 1, then 1 ^ 1 = 0; cells[0] 1 ^ 0 = 1; cells[2] 6 ^ 3 = 5 */
    CHECK(widened(1, 1) == 1 + 4);
    CHECK(widened(0, 2) == 4);
    CHECK(widened(1, -32768) == 1 + 2 + 4);
    CHECK(widened(0, 32767) == 8);
    CHECK(steps == 16);
    return report("assigned_compare_values");
}
