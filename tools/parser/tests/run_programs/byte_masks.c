/* Masks of shifted values whose kept bits all come from the low byte, on
   signed, unsigned, long, negative, bit-field, volatile and called operands. */
#include "../../../../tests/e2e/programs/check.h"

int i = 0x12B4;
int neg = -0x4B;
unsigned int u = 0xA5C3;
long l = 0x7654321AL;
long nl = -2L;
unsigned long ul = 0xFFFFFFF0UL;
volatile int vi = 0x00E7;
struct bits { unsigned lo : 6; unsigned hi : 10; } bf = {0x2D, 0x3A5};
struct bits *pb = &bf;
int calls;

int next(void) { ++calls; return 0x01F6; }

int main(void)
{
    int k;
    long m;
    k = (i >> 4) & 0x0F;    CHECK(k == 0x0B);
    k = (i >> 2) & 0x3;     CHECK(k == 0x1);
    k = (i >> 1) & 0x7F;    CHECK(k == 0x5A);
    k = (neg >> 3) & 0x1F;  CHECK(k == 0x16);
    k = (neg >> 4) & 0x0F;  CHECK(k == 0x0B);
    k = (u >> 6) & 0x3;     CHECK(k == 0x3);
    k = (u >> 4) & 0x0C;    CHECK(k == 0x0C);
    m = (l >> 3) & 0x1FL;   CHECK(m == 0x03L);
    m = (nl >> 1) & 0x7FL;  CHECK(m == 0x7FL);
    m = (ul >> 4) & 0x0FUL; CHECK(m == 0x0FL);
    k = (vi >> 5) & 0x7;    CHECK(k == 0x7);
    k = (bf.hi >> 2) & 0x3F; CHECK(k == 0x29);
    k = (pb->lo >> 1) & 0x1F; CHECK(k == 0x16);
    k = (next() >> 3) & 0x1F; CHECK(k == 0x1E); CHECK(calls == 1);
    /* Bits above the low byte still reach these masks. */
    k = (i >> 4) & 0xFF;    CHECK(k == 0x2B);
    k = (i >> 8) & 0x0F;    CHECK(k == 0x02);
    return report("byte_masks");
}
