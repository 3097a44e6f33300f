/* a sum or difference with a constant, shifted: the shift is spread over the
   terms in the sum's type, so a term of a narrower type is widened first */
#include "check.h"

int vi(int v) { return v; }
unsigned vu(unsigned v) { return v; }

int main(void)
{
    int i = vi(0x1234);
    unsigned u = vu(0xF000);
    long r;

    CHECK(((i + 1L) << 4) == 0x12350L);
    CHECK(((i - 1L) << 4) == 0x12330L);
    CHECK(((u + 1UL) << 8) == 0xF00100UL);
    CHECK(((i + 1L) * 16) == 0x12350L);
    r = (u - 0x10L) << 4;
    CHECK(r == 0xEFF00L);
    CHECK(((i + 1) << 4) == 0x2350);
    return report("shifted_sums");
}
