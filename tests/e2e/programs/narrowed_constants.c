/* a char or int operation on a long constant that only its low bits reach:
   the argument, store or cast keeps the operation's own width */
#include "check.h"

signed char h(signed char c) { return c; }
unsigned char hu(unsigned char c) { return c; }

signed char d = 3;
int i = 3;
unsigned char u = 200;

int main(void)
{
    signed char s;
    CHECK(h(d ^ 0x10005L) == 6 && h(d & 0x10005L) == 1 && h(d | 0x10085L) == -121);
    CHECK(h(d + 0x100FFL) == 2 && h(d - 0x10005L) == -2 && h(d * 0x10085L) == -113);
    CHECK(h(i ^ 0x10085L) == -122 && h(i & 0x30085L) == 1);
    CHECK(hu(u ^ 0x10005L) == 205 && h(d ^ 0x10085UL) == -122);
    CHECK((int)(i ^ 0x10085L) == 134 && (int)(i * 0x10005L) == 15);
    s = d ^ 0x7FFF0F00L;
    CHECK(s == 3);
    s = d & 0x100FEL;
    CHECK(s == 2);
    return report("narrowed_constants");
}
