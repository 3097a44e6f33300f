/* An element index computed again after the first element's value was
   pushed (the register pressure of a division or a product): the second
   computation goes when the push and its pull are the only lines between
   that move the stack pointer and nothing they write is read by it. */
#include "check.h"

int a[8], b[8], c[8];
int i, j;
long la[6];

void divide_into(void) { b[i + j] = a[i + j] % (c[i + j] | 1); }
void quotient(int n) { b[n + 1] = a[n + 1] / (c[n + 1] - 3); }
void long_sum(void) { la[i + j] = la[i + j] * 3 + la[i + j] / (la[j] | 1); }

int main(void)
{
    int k;
    for (k = 0; k < 8; ++k) {
        a[k] = 100 + 7 * k;
        c[k] = 10 + k;
    }
    i = 2; j = 3;
    divide_into();
    CHECK(b[5] == 135 % 15);
    i = 0; j = 7;
    divide_into();
    CHECK(b[7] == 149 % 17);
    quotient(4);
    CHECK(b[5] == 135 / 12);
    quotient(-1);
    CHECK(b[0] == 100 / 7);
    for (k = 0; k < 6; ++k) la[k] = 70000L * (k + 1) - k;
    i = 1; j = 2;
    long_sum();
    CHECK(la[3] == 279997L * 3 + 279997L / (209998L | 1));
    CHECK(la[2] == 209998L && la[4] == 349996L);
    return report("opt_recompute_pushed");
}
