/* a variable stored in a loop whose register changes after the store */
#include "check.h"

int y;
unsigned char last;
int trace[4];

static void count_down(int n)
{
    do {
        y = n;
    } while (--n);
}

static void bytes_down(unsigned char n)
{
    do {
        last = n;
    } while (--n);
}

static void step_up(int n)
{
    int i = 0;
    while (i < n) {
        trace[0] = i;
        i += 2;
    }
}

int main(void)
{
    count_down(5);
    CHECK(y == 1);
    bytes_down(9);
    CHECK(last == 1);
    step_up(7);
    CHECK(trace[0] == 6);
    return report("opt_loop_store");
}
