/* the C library's string functions */
#include "check.h"
#include <string.h>

/* Checks copying, joining, comparing and searching of strings, including returned pointers and the
   bytes just past a bounded copy. */
int main(void)
{
    char buf[32];
    char small[6];
    const char *hello = "hello";

    CHECK(strlen("") == 0 && strlen(hello) == 5);
    CHECK(strcpy(buf, hello) == buf && strcmp(buf, "hello") == 0);
    strcat(buf, ", world");
    CHECK(strlen(buf) == 12 && buf[5] == ',');
    CHECK(strcmp("abc", "abd") < 0 && strcmp("b", "a") > 0 && strcmp("ab", "abc") < 0);
    CHECK(strncmp("abcdef", "abcxyz", 3) == 0 && strncmp("abcdef", "abcxyz", 4) < 0);
    CHECK(strchr(hello, 'l') == hello + 2 && strchr(hello, 'z') == 0 && strchr(hello, 0) == hello + 5);
    memset(small, 'x', sizeof small);
    /* Pads with nulls up to the count of 5, so the 'x' in small[5] survives. */
    strncpy(small, "ab", 5);
    CHECK(small[0] == 'a' && small[1] == 'b' && small[2] == 0 && small[4] == 0 && small[5] == 'x');
    /* Three characters are copied without a terminator; the null in small[3] remains from the
       padding above. */
    strncpy(small, "abcdefgh", 3);
    CHECK(small[2] == 'c' && small[3] == 0);
    CHECK(strcmp("\x80", "\x7f") > 0);    /* compared as unsigned char */
    return report("string_lib");
}
