/* character classification and case conversion written with comparisons and table lookups */
#include "check.h"

static int is_digit(int c) { return c >= '0' && c <= '9'; }
/* Setting bit 0x20 folds ASCII upper case onto lower case, 'A' 0x41 to 'a' 0x61, so one range test
   covers both. */
static int is_alpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
static int to_upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
static const char hex[] = "0123456789abcdef";

int main(void)
{
    const char *s = "Hello, World 42!";
    char out[20];
    int i, digits = 0, alphas = 0;
    for (i = 0; s[i]; ++i) {
        digits += is_digit(s[i]);
        alphas += is_alpha(s[i]);
        out[i] = (char)to_upper(s[i]);
    }
    /* The loop stops at the terminator without copying it; i is 16 here, within the 20 bytes of
       out. */
    out[i] = 0;
    CHECK(digits == 2 && alphas == 10);
    CHECK(out[1] == 'E' && out[7] == 'W' && out[15] == '!');
    CHECK(hex[0xb] == 'b' && hex[(0x5a >> 4) & 15] == '5');
    return report("char_classify");
}
