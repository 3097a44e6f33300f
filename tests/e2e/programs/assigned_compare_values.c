/* a compare's value stored and used again in a wider expression, where one
   side is a call and the other a compound assignment to a local element
   whose value is itself a compare: the compare is evaluated for its flags
   only, whatever place the outer expression asked its value to keep free */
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
    return report("assigned_compare_values");
}
