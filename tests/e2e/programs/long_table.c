/* long multiplication, division and remainder over a table of operands with all sign combinations */
#include "check.h"

/* Keeps operands beside their expected results; main recomputes each row and counts mismatches, so
   one bad row does not hide later ones. Quotients truncate toward zero and remainders take the
   sign of a: -100000 / 7 gives -14285, remainder -5. No row may have b zero. */
struct row { long a, b, prod, quot, rem; };
static const struct row rows[] = {
    {100000L, 7L, 700000L, 14285L, 5L},
    {-100000L, 7L, -700000L, -14285L, -5L},
    {100000L, -7L, -700000L, -14285L, 5L},
    {-100000L, -7L, 700000L, 14285L, -5L},
    {2147483647L, 2L, -2L, 1073741823L, 1L},
    {65536L, 65536L, 0L, 1L, 0L},
    {123456789L, 10000L, 1912276048L, 12345L, 6789L},
    {-1L, 1L, -1L, -1L, 0L},
    {0L, -5L, 0L, 0L, 0L},
};

int main(void)
{
    int i, bad = 0;
    for (i = 0; i < (int)(sizeof rows / sizeof rows[0]); ++i) {
        const struct row *r = &rows[i];
        if (r->a * r->b != r->prod) { bad++; printf("prod row %d\n", i); }
        if (r->a / r->b != r->quot) { bad++; printf("quot row %d\n", i); }
        if (r->a % r->b != r->rem) { bad++; printf("rem row %d\n", i); }
    }
    CHECK(bad == 0);
    return report("long_table");
}
