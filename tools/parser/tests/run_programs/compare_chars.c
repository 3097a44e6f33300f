/* Chars compared with the 0 or 1 of another comparison, signed and
   unsigned, above 127 and negative, on either side. */
#include "../../../../tests/e2e/programs/check.h"

int i = 2, k = 5;
char c = -1;
char one = 1;
unsigned char uc = 200;
unsigned char u1 = 1;

int main(void)
{
    int r;
    r = ((i < k) == c);   CHECK(r == 0);
    r = (c < (i < k));    CHECK(r == 1);
    r = ((i < k) > c);    CHECK(r == 1);
    r = ((i < k) == one); CHECK(r == 1);
    r = (one != (i > k)); CHECK(r == 1);
    r = ((i < k) < uc);   CHECK(r == 1);
    r = (uc > (i > k));   CHECK(r == 1);
    r = ((i < k) == u1);  CHECK(r == 1);
    r = ((i > k) >= u1);  CHECK(r == 0);
    if ((i < k) != uc) r = 7; else r = 8;
    CHECK(r == 7);
    return report("compare_chars");
}
