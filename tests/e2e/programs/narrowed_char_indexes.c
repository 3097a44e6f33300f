/* an element of a named array reached through an index cast to a char
   type from an operation: the index is the cast's byte, whatever the
   operation leaves in its high byte */
#include "check.h"

unsigned char tab[256];
unsigned char after[4];
int itab[256];
volatile int x = 1, big = 0x1ff;
struct { unsigned a : 3; unsigned w : 10; } s = { 1, 1 };

int main(void)
{
    int i, n = 0;
    tab[(unsigned char)(~x)] = 1;
    tab[(unsigned char)(-x)] = 2;
    tab[(unsigned char)(big + 1)] = 3;
    tab[(unsigned char)(s.w - 2)] = 4;
    tab[(unsigned char)(big << 8 | 0xff)] = 5;
    tab[(unsigned char)(big ^ 0x1fe)] = 6;
    for (i = 0; i < 4; i++)
        CHECK(after[i] == 0);
    CHECK(tab[254] == 1 && tab[255] == 5 && tab[0] == 3 && tab[1] == 6);
    for (i = 0; i < 256; i++)
        n += tab[i] != 0;
    CHECK(n == 4);
    CHECK(tab[(unsigned char)(~x)] == 1 && tab[(unsigned char)(big + 1)] == 3);
    CHECK(&tab[(unsigned char)(-x)] == &tab[255]);
    itab[(unsigned char)(~x)] = 7;
    CHECK(itab[254] == 7 && itab[(unsigned char)(big - 1)] == 7);
    tab[(signed char)(big + 0x81) + 128] = 9;
    CHECK(tab[0] == 9);
    return report("narrowed_char_indexes");
}
