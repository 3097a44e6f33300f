/* @far constant data reached through the page window. Code that switches
   the window (PPAGE on the HCS12) must itself be @far: such a function is
   placed in fixed flash and saves and restores the page it changes. */
#include "check.h"

@far const int squares[8] = {0, 1, 4, 9, 16, 25, 36, 49};
@far const long big[3] = {100000L, -2L, 0x12345678L};
@far const char text[] = "paged";

@far int sum_squares(void)
{
    int i, s = 0;
    for (i = 0; i < 8; ++i)
        s += squares[i];
    return s;
}

@far int square(int i) { return squares[i]; }
@far long big_at(int i) { return big[i]; }
@far char text_at(int i) { return text[i]; }
@far int far_reader(int i) { return squares[i] + (int)big[1]; }

int main(void)
{
    int i = 3;
    CHECK(sum_squares() == 140);
    CHECK(square(i) == 9 && square(7) == 49);
    CHECK(big_at(0) == 100000L && big_at(2) == 0x12345678L);
    CHECK(text_at(0) == 'p' && text_at(4) == 'd' && text_at(5) == 0 && sizeof text == 6);
    CHECK(far_reader(5) == 23);
    return report("far_data");
}
