/* Counted loops unrolled under #pragma unroll: every copy sees its own value
   of the variable, in whatever width it is read, and the variable ends with
   the value the loop would have left. */
#include "../../../../tests/e2e/programs/check.h"

int x;
char buf[8];
long acc;

int main(void)
{
    int i;
    unsigned char c;
    long l;
    char cc;
#pragma unroll 200
    x = 0;
    for (i = 0; i < 10; i++) x += i;
    CHECK(x == 45); CHECK(i == 10);
    for (i = 5; i > 0; i--) buf[i] = i * 2;
    CHECK(buf[1] == 2); CHECK(buf[5] == 10); CHECK(i == 0);
    for (c = 250; c != 255; c++) x += c;
    CHECK(x == 45 + 250 + 251 + 252 + 253 + 254); CHECK(c == 255);
    acc = 0;
    for (l = 0x1FFFEL; l < 0x20002L; l++) acc += l;
    CHECK(acc == 0x1FFFEL + 0x1FFFFL + 0x20000L + 0x20001L); CHECK(l == 0x20002L);
    for (i = 254; i <= 257; i++) { cc = i; buf[i - 254] = cc; }
    CHECK(buf[0] == (char)254); CHECK(buf[2] == 0); CHECK(buf[3] == 1);
    x = 0;
    for (i = 0; i < 3; i++) { int j; for (j = 0; j < 2; j++) x += i * 10 + j; }
    CHECK(x == (0 + 1 + 10 + 11 + 20 + 21));
    x = 0;
    for (i = 0; i < 4; i++) if (i & 1) x += i; else x -= 1;
    CHECK(x == 1 + 3 - 2);
    x = 0;
    for (i = 0; i < 3; i++) x = x * 2 + (i >> 0);
    CHECK(x == ((0 * 2 + 0) * 2 + 1) * 2 + 2);
    return report("unrolling");
}
