/* A program with its own putchar and getchar, as firmware sends printf's
   output to a UART and reads scanf's input from one: every character of
   printf, puts, scanf and gets goes through them, passed as C passes a
   character (an unsigned char as an int) */
#include <stdio.h>
#include <string.h>
#include "check.h"

#define SCI0SR1 (*(volatile unsigned char *)0xcc)
#define SCI0DRL (*(volatile unsigned char *)0xcf)

static char out[80];
static int out_len, capturing, bad_args, refuse_after = -1;
static const char *in_text;

/* captured while a check runs; otherwise (the report) sent to the port */
int putchar(int c)
{
    if (!capturing) {
        while (!(SCI0SR1 & 0x80))
            ;
        SCI0DRL = c;
        return c;
    }
    if (c < 0 || c > 255)
        ++bad_args;
    if (refuse_after >= 0 && out_len >= refuse_after)
        return EOF;
    if (out_len < (int)sizeof out)
        out[out_len++] = c;
    return c;
}

int getchar(void)
{
    if (!*in_text)
        return EOF;
    return (unsigned char)*in_text++;
}

static void capture(void)
{
    out_len = 0;
    capturing = 1;
}

/* the captured text is `want` */
static int took(const char *want)
{
    capturing = 0;
    return out_len == (int)strlen(want) && memcmp(out, want, out_len) == 0;
}

int main(void)
{
    static char line[40], word[16];
    int a = 0, b = 0, r;
    long l = 0;
    double d = 0;

    capture();
    r = printf("hello %d\n", 42);
    CHECK(took("hello 42\n") && r == 9);
    capture();
    r = printf("[%-6s|%5.2f|%+d|%#x|%ld|%c%%|%.3e]", "ab", 3.14159, 42, 255, -100000L, 'z', 12345.678);
    CHECK(took("[ab    | 3.14|+42|0xff|-100000|z%|1.235e+04]") && r == 44);
    capture();
    CHECK(puts("puts") >= 0);
    CHECK(took("puts\n"));

    /* characters from 0x80 arrive as 128-255, never as negative ints */
    capture();
    r = printf("%c\351%s", 0xe9, "\377");
    CHECK(took("\351\351\377") && r == 3);
    capture();
    puts("\200");
    CHECK(took("\200\n"));
    CHECK(bad_args == 0);
    capture();
    CHECK(putchar(0x141) == 0x141);  /* the program's own, called directly */
    CHECK(took("A"));

    /* puts stops at the first character putchar refuses and says EOF */
    capture();
    refuse_after = 2;
    r = puts("refused");
    refuse_after = -1;
    CHECK(took("re") && r == EOF);

    /* scanf and gets read through getchar; the character scanf reads after
       a field is the first the next reader gets */
    in_text = "12 ff -70000\nword 2.5e3\nline two\n\351x";
    r = scanf("%d %x %ld", &a, &b, &l);
    CHECK(r == 3 && a == 12 && b == 255 && l == -70000L);
    r = scanf("%15s %lf", word, &d);
    CHECK(r == 2 && strcmp(word, "word") == 0 && d == 2500.0);
    CHECK(gets(line) == line && line[0] == 0);  /* the rest of the line */
    CHECK(gets(line) == line && strcmp(line, "line two") == 0);
    r = scanf("%c", word);
    CHECK(r == 1 && word[0] == '\351');
    CHECK(gets(line) == line && strcmp(line, "x") == 0);
    CHECK(gets(line) == 0 && scanf("%d", &a) == EOF);

    return report("stdio_own_io");
}
