/* string literals: escapes, concatenation, characters above 127, arrays built from them */
#include "check.h"
#include <string.h>

/* Checks the bytes that string and character literals produce, including an embedded null and
   adjacent literals joined into one. */
int main(void)
{
    const char *s = "a\tb\n\\\"\x41\101\0z";
    const char *joined = "abc" "def" "";
    unsigned char high[] = "\xff\x80";
    CHECK(s[1] == 9 && s[3] == 10 && s[4] == '\\' && s[5] == '"' && s[6] == 'A' && s[7] == 'A' && s[8] == 0 && s[9] == 'z');
    CHECK(strlen(joined) == 6 && joined[3] == 'd');
    CHECK(high[0] == 255 && high[1] == 128 && high[2] == 0);
    /* '\377' equals -1 because plain char is signed here. */
    CHECK('\0' == 0 && '\n' == 10 && '\r' == 13 && '\a' == 7 && '\'' == 39 && '\377' == -1);
    /* Five characters, counting the inner null, plus the terminator. */
    CHECK(sizeof "ab\0cd" == 6);
    return report("strings_escapes");
}
