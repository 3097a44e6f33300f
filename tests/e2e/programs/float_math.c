/* float arithmetic in loops: sums, products and a mean */
#include "check.h"

int main(void)
{
    float sum = 0.0f, prod = 1.0f, data[5] = {1.5f, 2.5f, -1.0f, 4.0f, 3.0f};
    int i;
    for (i = 0; i < 5; ++i) {
        sum += data[i];
        prod *= data[i];
    }
    CHECK(sum == 10.0f && prod == -45.0f);
    CHECK(sum / 5 == 2.0f);
    sum = 0.0f;
    for (i = 0; i < 10; ++i) sum += 0.1f;
    /* 0.1f is inexact in binary, so the sum is held to a range, not to equality. */
    CHECK(sum > 0.99999f && sum < 1.00001f);
    /* The quotient is -11.25; the cast cuts toward zero. */
    CHECK((int)(prod / 4.0f) == -11);
    return report("float_math");
}
