/* a char argument passed first to a wider parameter arrives whole: the
   high byte of D is the promotion's, not what the register held before */
#include "check.h"

unsigned to_unsigned(unsigned left, int right) { return left; }
int to_int(int left, int right) { return left; }
unsigned char *to_pointer(unsigned char *p, int right) { return p; }
long to_long(long left, int right) { return left; }
int to_char(signed char c, int right) { return c; }
int (*indirect)(int, int) = to_int;

signed char t = 5, m = -7;
unsigned char u = 200;
char c = -3;

int main(void)
{
    CHECK(to_unsigned(t, 0x594D) == 5);
    CHECK(to_unsigned(u, 0x594D) == 200);
    CHECK(to_unsigned(m, 0x1234) == 0xFFF9);
    CHECK(to_int(c, 0x7F00) == -3);
    CHECK(to_int(u, -1) == 200);
    CHECK(to_int(t + 1, 0x5A00) == 6);
    CHECK(to_int((signed char)(u + 100), 0x5A00) == 44);
    CHECK(to_long(m, 0x7777) == -7L);
    CHECK(to_char(t, 0x1111) == 5);
    CHECK(to_char(m, 0x1111) == -7);
    CHECK(indirect(u, 0x6B00) == 200);
    CHECK(indirect(m, 0x6B00) == -7);
    CHECK(to_pointer((unsigned char *)0x1234, 0x5600) == (unsigned char *)0x1234);
    return report("char_arguments");
}
