/* static locals keep their values between calls; locals of the same name in nested blocks are distinct */
#include "check.h"

static int counter(void) { static int n; return ++n; }
static long accumulate(long v) { static long total = 1000L; total += v; return total; }
static int x = 1;

int main(void)
{
    int x = 2;
    counter(); counter();
    CHECK(counter() == 3);
    accumulate(5L);
    CHECK(accumulate(-10L) == 995L);
    {
        int x = 3;
        CHECK(x == 3);
        {
            extern int y;
            CHECK(y == 4);
        }
    }
    CHECK(x == 2);
    return report("static_locals");
}
int y = 4;
