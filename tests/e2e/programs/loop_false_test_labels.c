/* A loop whose test is known false stays for a label in its body: it is
   passed over, and entered through the label (a goto or a case) its body
   runs on to the step and the test, which leaves. A body that breaks
   counts no further than 50. */
#include "check.h"

static unsigned n;

static void while_passed(void)
{
    while (0) {
    again:
        n += 1;
        if (n > 50) break;
    }
    n += 10;
}

static void while_entered(int go)
{
    unsigned u = 0;
    if (go) goto again;
    while (u < 0) {
    again:
        n += 1;
        if (n > 50) break;
    }
    n += 10;
}

static void while_back(void)
{
    while (0) {
    again:
        n += 1;
        if (n > 500) return;
    }
    n += 10;
    if (n < 100) goto again;
}

static void for_back(void)
{
    for (; 0;) {
    again:
        n += 1;
        if (n > 500) return;
    }
    n += 10;
    if (n < 100) goto again;
}

static void for_step(int go)
{
    unsigned u = 0;
    if (go) goto again;
    for (; u < 0; n += 100) {
    again:
        n += 1;
        if (n > 50) break;
        if (n & 1) continue;
        n += 1000;
    }
    n += 10;
}

static void switch_into(int x)
{
    switch (x) {
    case 1:
        while (0) {
        case 2:
            n += 1;
            if (n > 50) break;
        }
        n += 10;
        break;
    case 3:
        for (; 0;) {
        case 4:
            n += 1;
            if (n > 50) break;
        }
        n += 20;
    }
}

int main(void)
{
    n = 0; while_passed(); CHECK(n == 10);
    n = 0; while_entered(0); CHECK(n == 10);
    n = 0; while_entered(1); CHECK(n == 11);
    n = 0; while_back(); CHECK(n == 109);
    n = 0; for_back(); CHECK(n == 109);
    n = 0; for_step(0); CHECK(n == 10);
    n = 0; for_step(1); CHECK(n == 111);
    n = 0; for_step(1); n = 1; for_step(1); CHECK(n == 1112);
    n = 0; switch_into(1); CHECK(n == 10);
    n = 0; switch_into(2); CHECK(n == 11);
    n = 0; switch_into(3); CHECK(n == 20);
    n = 0; switch_into(4); CHECK(n == 21);
    return report("loop_false_test_labels");
}
