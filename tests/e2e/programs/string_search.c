/* the searching and bounded string functions: memchr, strrchr, strspn,
   strcspn, strpbrk, strstr, strncat, and copies of every small count */
#include "check.h"
#include <string.h>

/* Checks the search functions by exact position in one word, then bounded appends, then memcpy and
   memset over a range of counts. The loop gathers its failures in ok, so one CHECK covers all
   counts. */
int main(void)
{
    const char *s = "mississippi";
    char buf[40], big[70];
    unsigned n;
    int ok = 1;

    /* The first 'p' is at index 8, so a count of 8 stops just short of it. */
    CHECK(memchr(s, 's', 11) == s + 2 && memchr(s, 'z', 11) == 0 && memchr(s, 'p', 8) == 0);
    CHECK(memchr("a\0b", 'b', 3) != 0 && memchr("\xff", 0xff, 1) != 0);
    CHECK(strrchr(s, 's') == s + 6 && strrchr(s, 'm') == s && strrchr(s, 'q') == 0 && strrchr(s, 0) == s + 11);
    CHECK(strspn(s, "ims") == 8 && strspn(s, "") == 0 && strspn("", "ab") == 0);
    CHECK(strcspn(s, "ps") == 2 && strcspn(s, "xyz") == 11 && strcspn(s, "") == 11);
    CHECK(strpbrk(s, "xp") == s + 8 && strpbrk(s, "xyz") == 0);
    CHECK(strstr(s, "issip") == s + 4 && strstr(s, "") == s && strstr(s, "ppix") == 0 && strstr(s, "pi") == s + 9);
    CHECK(strstr("aab", "ab") != 0 && strstr("", "a") == 0);
    strcpy(buf, "abc");
    CHECK(strncat(buf, "defgh", 3) == buf && strcmp(buf, "abcdef") == 0);
    strncat(buf, "xy", 10);
    CHECK(strcmp(buf, "abcdefxy") == 0);
    strncat(buf, "zzz", 0);
    CHECK(strlen(buf) == 8);
    /* every count from 0 to 64, from and to both alignments */
    for (n = 0; n <= 64; ++n) {
        unsigned i;
        /* Each byte holds its own index, which makes a write outside the copied range show up. */
        for (i = 0; i < sizeof big; ++i)
            big[i] = (char)i;
        memcpy(big + 1 + (n & 1), "0123456789012345678901234567890123456789012345678901234567890123", n);
        for (i = 0; i < sizeof big; ++i) {
            /* With n = 3 the copy starts at 2: bytes 2 to 4 hold '0', '1', '2' and the rest keep
               their index. */
            char want = (i >= 1 + (n & 1) && i < 1 + (n & 1) + n) ? (char)('0' + (i - 1 - (n & 1)) % 10) : (char)i;
            if (big[i] != want)
                ok = 0;
        }
        memset(big, 'x', n);
        /* No earlier byte can equal 'x', so finding it at big[n] means memset wrote too far. */
        if (n < sizeof big && big[n] == 'x')
            ok = 0;
        if (n > 0 && big[n - 1] != 'x')
            ok = 0;
    }
    CHECK(ok);
    return report("string_search");
}
