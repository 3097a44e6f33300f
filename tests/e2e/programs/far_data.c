/* @far constant data reached through the page window, from near and far code */
#include "check.h"

@far const int squares[8] = {0, 1, 4, 9, 16, 25, 36, 49};
@far const long big[3] = {100000L, -2L, 0x12345678L};
@far const char text[] = "paged";

static int sum_squares(void)
{
    int i, s = 0;
    for (i = 0; i < 8; ++i)
        s += squares[i];
    return s;
}

@far int far_reader(int i) { return squares[i] + (int)big[1]; }

int main(void)
{
    int i = 3;
    CHECK(sum_squares() == 140);
    CHECK(squares[i] == 9 && squares[7] == 49);
    CHECK(big[0] == 100000L && big[2] == 0x12345678L);
    CHECK(text[0] == 'p' && text[4] == 'd' && text[5] == 0 && sizeof text == 6);
    CHECK(far_reader(5) == 23);
    return report("far_data");
}
