/* string algorithms over char arrays: reverse, palindrome, word count, integer to text */
#include "check.h"
#include <string.h>

/* Walks char arrays with pointers to reverse text in place, test for palindromes, count words
   separated by spaces and write a long in decimal. The first two close in from both ends, so a
   middle character is left alone. */
static void reverse(char *s)
{
    char *e = s + strlen(s) - 1, t;
    while (s < e) { t = *s; *s++ = *e; *e-- = t; }
}
static int palindrome(const char *s)
{
    const char *e = s + strlen(s) - 1;
    while (s < e) if (*s++ != *e--) return 0;
    return 1;
}
static int words(const char *s)
{
    int n = 0, in = 0;
    for (; *s; ++s) {
        if (*s == ' ') in = 0;
        else if (!in) { in = 1; ++n; }
    }
    return n;
}
static char *ltoa10(long v, char *buf)
{
    char tmp[12];
    int i = 0, j = 0;
    /* Negating as unsigned keeps the smallest long in range: -2147483648 becomes 2147483648. */
    unsigned long u = v < 0 ? -(unsigned long)v : (unsigned long)v;
    /* Digits come out lowest first and are copied back in reverse; testing at the end gives 0 its
       one digit. */
    do { tmp[i++] = (char)('0' + u % 10); u /= 10; } while (u);
    if (v < 0) buf[j++] = '-';
    while (i) buf[j++] = tmp[--i];
    buf[j] = 0;
    return buf;
}

int main(void)
{
    char s[] = "embedded";
    reverse(s);
    CHECK(strcmp(s, "deddebme") == 0);
    CHECK(palindrome("racecar") && !palindrome("abca") && palindrome("a"));
    CHECK(words("  two words  and three ") == 4 && words("") == 0);
    {
        char buf[12];
        CHECK(strcmp(ltoa10(1234567L, buf), "1234567") == 0 && strcmp(ltoa10(0L, buf), "0") == 0);
        CHECK(strcmp(ltoa10(-2147483647L - 1, buf), "-2147483648") == 0);
    }
    return report("string_algos");
}
