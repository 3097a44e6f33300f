/* static initialisers of arrays: full, partial (zero filled), sized by the list, strings, two-dimensional */
#include "check.h"

/* Defines static arrays with full, short, unsized and string initialisers, which main reads back.
   Elements without a value must be zero, and unsized arrays take their length from the list. */
int full[4] = {1, -2, 3, -4};
int partial[6] = {9, 8};
long longs[] = {100000L, -1L, 0x7fffffffL};
char word[] = "hello";
char fixed[8] = "abc";
/* The three characters fill the array, so no terminating zero is stored. */
char exact[3] = "xyz";
unsigned char bytes[] = {0x00, 0x7f, 0x80, 0xff};
int grid[3][2] = {{1, 2}, {3}, {5, 6}};
/* Without inner braces the values fill row by row, so 4 lands in flat[1][0] and the rest is zero. */
int flat[2][3] = {1, 2, 3, 4};
float fl[3] = {0.5f, -1.0f};
double db[2] = {3.25, -0.125};
const char *names[] = {"one", "two", "three"};

int main(void)
{
    CHECK(full[0] == 1 && full[3] == -4);
    CHECK(partial[0] == 9 && partial[1] == 8 && partial[2] == 0 && partial[5] == 0);
    CHECK(sizeof longs == 12 && longs[0] == 100000L && longs[1] == -1L && longs[2] == 0x7fffffffL);
    CHECK(sizeof word == 6 && word[4] == 'o' && word[5] == 0);
    CHECK(fixed[2] == 'c' && fixed[3] == 0 && fixed[7] == 0);
    CHECK(exact[2] == 'z' && sizeof exact == 3);
    CHECK(bytes[1] == 127 && bytes[2] == 128 && bytes[3] == 255);
    CHECK(grid[0][1] == 2 && grid[1][0] == 3 && grid[1][1] == 0 && grid[2][1] == 6);
    CHECK(flat[0][2] == 3 && flat[1][0] == 4 && flat[1][2] == 0);
    CHECK(fl[0] == 0.5f && fl[1] == -1.0f && fl[2] == 0.0f);
    CHECK(db[0] == 3.25 && db[1] == -0.125);
    /* Three pointers in 6 bytes: the check expects 2-byte pointers. */
    CHECK(names[2][4] == 'e' && names[0][0] == 'o' && sizeof names == 6);
    return report("init_arrays");
}
