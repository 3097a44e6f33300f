/* expressions thousands of operators long: a sum of 2,000 terms, long and
   mixed chains of hundreds */
#include "check.h"

#define T10(x) x x x x x x x x x x
#define T100(x) T10(T10(x))
#define T1000(x) T10(T100(x))

int v = 3, w = -1;
long lv = 70001L;

int sum(void) { return 0 T1000(+ v) T1000(- w); }
long lsum(void) { return 0L T100(+ lv) T100(^ lv); }
unsigned mixed(void) { return 1 T100(+ v * 2) T100(+ (w & 7)); }

int main(void)
{
    CHECK(sum() == 4000);
    CHECK(lsum() == 7000100L);
    CHECK(mixed() == 1301u);
    return report("long_chains");
}
