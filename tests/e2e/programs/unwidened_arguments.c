/* options: -pnw */
/* arguments passed as declared (-nw): a float stays a float and a char a
   byte, in registers and on the stack, and the caller takes back what it
   pushed */
#include "check.h"

static int float_first(float x) { return (int)(x * 4); }
static int float_second(int k, float x) { return (int)(x * 4) + k; }
static int char_first(char c, int k) { return c * 10 + k; }
static int char_between(int k, char c, int j) { return c * 10 + k + j * 1000; }
static int old_char(k, c, j) int k; char c; int j; { return c * 10 + k + j * 1000; }

int main(void)
{
    char c = 2;
    CHECK(float_first(2.5f) == 10);
    CHECK(float_second(1, 2.5f) == 11);
    CHECK(char_first(-3, 4) == -26);
    CHECK(char_between(1, 2, 3) == 3021);
    CHECK(old_char(1, c, 3) == 3021);
    return report("unwidened_arguments");
}
