/* values known to the compiler end where a jump can arrive: labels inside
   branches a constant test never takes; a loop whose first test is known */
#include "check.h"

int vi(int v) { return v; }

/* the goto enters the block of if (0) */
static int count_down(void)
{
    int i = 1, passes = 0;
    if (0) {
    enter:
        i--;
        passes++;
    }
    if (i >= 0) goto enter;
    return i + 10 * passes;
}

/* the else part of if (1) is entered by a goto */
static int through_else(int k)
{
    int v = 3, n = k;
    if (1)
        v = 4;
    else {
    inside:
        v = 7;
        n--;
    }
    if (n > 0) goto inside;
    return v * 2;
}

/* a case label inside if (0) */
static int case_inside(int k)
{
    int v = 3;
    switch (k) {
    case 0:
        v = 1;
        if (0) {
        case 1:
            v = 5;
        }
        return v * 2;
    }
    return -1;
}

/* the loop's first test is known to hold: the test is not made on entry,
   and the start value is stored although the body returns */
static int first_pass(void)
{
    int l = 7;
    l++;
    for (l = 0; l <= 0; l += 1) return 1;
    return 2;
}

static int start_value(int n)
{
    int l = 7, s = 0;
    l += n;
    for (l = 0; l < 3; l++) s += l;
    return s + l;
}

int main(void)
{
    CHECK(count_down() == 19);
    CHECK(through_else(0) == 8 && through_else(vi(1)) == 14);
    CHECK(case_inside(0) == 2 && case_inside(vi(1)) == 10);
    CHECK(first_pass() == 1);
    CHECK(start_value(vi(5)) == 6);
    return report("labels_known_values");
}
