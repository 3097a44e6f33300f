/* Character and formatted input through the serial port (this program's
   .input file is its input), formatted output to the port and to a
   buffer, and the conversions from text */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "check.h"

static char line[40], word[16], rest[16], buf[80];

int main(void)
{
    int a = 0, b = 0, n = 0, c, r;
    long l = 0;
    unsigned long ul;
    double d = 0;
    float f = 0;
    char *end;

    /* putchar gives back the character written, as an unsigned char */
    CHECK(putchar(0x141) == 'A');
    CHECK(putchar('\n') == '\n');
    CHECK(puts("puts") >= 0);

    /* sprintf writes the characters printf writes, and counts them alike */
    n = sprintf(buf, "[%-6s|%5.2f|%+d|%#x|%ld|%c%%|%.3e]", "ab", 3.14159, 42, 255, -100000L, 'z', 12345.678);
    CHECK(n == (int)strlen(buf));
    CHECK(printf("[%-6s|%5.2f|%+d|%#x|%ld|%c%%|%.3e]", "ab", 3.14159, 42, 255, -100000L, 'z', 12345.678) == n);
    printf("\n%s\n", buf);
    CHECK(sprintf(buf, "") == 0 && buf[0] == 0);

    /* the input: a line, numbers, a character, a word and a number, a set */
    printf("line [%s]\n", gets(line));
    r = scanf("%d %x %ld", &a, &b, &l);
    printf("scanf %d: %d %d %ld\n", r, a, b, l);
    CHECK(getchar() == '\n');
    r = scanf("%15s %lf%n", word, &d, &n);
    printf("scanf %d: %s %g %d\n", r, word, d, n);
    r = scanf(" %[a-z]%*[^0-9]%3d%d", rest, &a, &b);
    printf("scanf %d: %s %d %d\n", r, rest, a, b);
    r = scanf("%d", &a);
    printf("scanf %d (no digits)\n", r);
    c = getchar();
    printf("getchar %c\n", c);
    r = scanf("%f", &f);
    printf("scanf %d: %g\n", r, f);
    /* the end of the input: EOF from every reader, gets a null pointer */
    n = 0;
    while ((c = getchar()) != EOF)
        ++n;
    printf("%d more, then EOF\n", n);
    CHECK(getchar() == EOF && gets(line) == 0 && scanf("%d", &a) == EOF);

    /* sscanf with the same engine */
    r = sscanf("key=value;-7 0x10", "%[^=]=%[^;];%d%i%n", word, rest, &a, &b, &n);
    printf("sscanf %d: %s %s %d %d %d\n", r, word, rest, a, b, n);
    CHECK(sscanf("", "%d", &a) == EOF && sscanf("x", "%d", &a) == 0 && sscanf("  ", " ") == 0);
    CHECK(sscanf("5", "%*d%d", &a) == 0);  /* a conversion ended before the input did */

    /* strtol, strtoul, atol, atoi */
    l = strtol("  -0x1fz", &end, 0);
    CHECK(l == -31 && *end == 'z');
    CHECK(strtol("99999999999", &end, 10) == 2147483647L && *end == 0);
    CHECK(strtol("-99999999999", 0, 10) == -2147483647L - 1);
    ul = strtoul("-1", &end, 10);
    CHECK(ul == 4294967295UL && *end == 0);
    CHECK(strtoul("zz", &end, 36) == 1295 && strtol("0x", &end, 16) == 0 && *end == 'x');
    CHECK(strtol("+", &end, 10) == 0 && end[0] == '+');
    CHECK(atol("123456") == 123456L && atoi(" -42x") == -42);

    /* strtod and atof: correctly rounded */
    d = strtod("1e-5 rest", &end);
    CHECK(d == 1e-5 && *end == ' ');
    CHECK(atof("0.1") == 0.1 && atof("-2.5E+2") == -250.0);
    CHECK(strtod("9007199254740993", 0) == 9007199254740992.0);
    CHECK(strtod("9007199254740993.000001", 0) == 9007199254740994.0);
    CHECK(strtod("2.2250738585072011e-308", 0) == 2.2250738585072009e-308);
    CHECK(strtod("1e400", &end) > 1e308 && strtod("1e-400", 0) == 0);
    CHECK(strtod("-infinity", &end) < -1e308 && *end == 0);
    d = strtod("nan", &end);
    CHECK(d != d && *end == 0);
    CHECK(strtod("x1", &end) == 0 && end[0] == 'x');
    CHECK(strtod("1e+", &end) == 1 && end[0] == 'e');
    sprintf(buf, "%.17g", strtod("0.30000000000000004", 0));
    puts(buf);
    return report("stdio_conversions");
}
