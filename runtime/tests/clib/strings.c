/* The string and memory functions: every count and alignment the copies
   take apart, overlapping moves both ways, comparisons of bytes above 0x7f,
   searches that find the first, the last, the terminator or nothing,
   tokens, and random strings over small alphabets (so that searches
   meet). */
#include <string.h>
#include "clib_out.h"

/* Both arrays leave room past the largest use: a copy of 257 bytes at offset 1 ends at 258 of 300.
   The hashes over whole arrays therefore also show a byte written outside the asked range. */
static char src[300], dst[300];

static const char *const words[] = {
    "", "a", "b", "ab", "abc", "abd", "abcd", "hello", "help", "hello world", "\x80", "\x7f", "\xff\x01",
    "aaa", "aab", "banana", "nan", "ana", " \t-x", "mississippi", "issip", "ssi", "xyz",
};
#define WORDS (sizeof words / sizeof words[0])

/* Entries 0 to 29 (the counts 0 to 25 and 31 to 34) also serve the overlapping moves in copies(),
   which index by position; a value inserted there changes those tests and their bounds. */
static const unsigned counts[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,  14,  15,  16,  17,
                                  18, 19, 20, 21, 22, 23, 24, 25, 31, 32, 33, 34, 63, 64, 65, 255, 256, 257};
#define COUNTS (sizeof counts / sizeof counts[0])

/* Gives src random bytes and dst the low byte of each index, so that untouched bytes of dst are
   recognisable. Each call takes 300 draws from the shared seed. */
static void fill(void)
{
    unsigned i;
    for (i = 0; i < sizeof src; ++i) {
        src[i] = (char)(rnd() >> 3);
        dst[i] = (char)i;
    }
}

/* A random string of length n over the first k letters. */
static void random_string(char *s, int n, int k)
{
    /* The buffer needs n + 1 bytes: with n = 0 only the terminator is written. With k = 3 the
       letters are a to c. */
    while (n-- > 0)
        *s++ = (char)('a' + rnd() % k);
    *s = 0;
}

/* Positions are printed instead of pointers, since addresses differ between chip and host; -1
   stands for a null result. */
static long offset(const char *p, const char *base) { return p ? (long)(p - base) : -1L; }

static void copies(void)
{
    unsigned c;
    int a, b;
    out_text("copies\n");
    for (c = 0; c < COUNTS; ++c)
        for (a = 0; a < 2; ++a)
            for (b = 0; b < 2; ++b) {
                unsigned n = counts[c];
                /* Each call starts from fresh contents, so its hash does not depend on what the
                   previous call left. */
                fill();
                out_num(memcpy(dst + a, src + b, n) == dst + a);
                out_num(hash(dst, sizeof dst));
                fill();
                out_num(memmove(dst + a, src + b, n) == dst + a);
                out_num(hash(dst, sizeof dst));
                fill();
                /* The value is wider than a byte on purpose: memset converts it to unsigned char,
                   so 0xA5 or 0xA6 is stored. */
                out_num(memset(dst + a, 0x1A5 + b, n) == dst + a);
                out_num(hash(dst, sizeof dst));
                out_text("\n");
            }
    out_text("moves\n");
    for (c = 0; c < 30; ++c) {
        int d;
        for (d = -9; d <= 9; ++d) {
            fill();
            /* A positive d puts the destination above the source, where an overlapping move must
               start from the end; a negative d is the reverse. The bytes touched lie from 31 to
               82, inside the 120 hashed. */
            memmove(src + 40 + d, src + 40, counts[c]);
            out_num(hash(src, 120));
        }
        out_text("\n");
    }
}

static void compares(void)
{
    unsigned i, j, n;
    out_text("memcmp\n");
    for (n = 0; n < 20; ++n) {
        /* The two blocks can differ at position i alone; with i == n they are equal and the result
           must be 0. */
        for (i = 0; i <= n; ++i) {
            unsigned char x[20], y[20];
            for (j = 0; j < n; ++j)
                x[j] = y[j] = (unsigned char)(rnd() >> 4);
            if (i < n) {
                /* Values from 0x70 to 0x8f lie on both sides of 0x7f, so a comparison of signed
                   chars would give the wrong sign. */
                x[i] = (unsigned char)(0x70 + rnd() % 32);
                y[i] = (unsigned char)(0x70 + rnd() % 32);
            }
            out_num(sign(memcmp(x, y, n)));
            out_num(sign(memcmp(y + 0, x, n)));
        }
        out_text("\n");
    }
    out_text("strcmp\n");
    for (i = 0; i < WORDS; ++i) {
        for (j = 0; j < WORDS; ++j) {
            out_num(sign(strcmp(words[i], words[j])));
            for (n = 0; n < 5; ++n)
                out_num(sign(strncmp(words[i], words[j], n)));
            /* With the largest 16-bit count the terminator has to end the comparison. */
            out_num(sign(strncmp(words[i], words[j], 65535U)));
        }
        out_text("\n");
    }
    for (i = 0; i < 200; ++i) {
        char x[12], y[12];
        int k = 1 + rnd() % 3;
        random_string(x, rnd() % 8, k);
        random_string(y, rnd() % 8, k);
        out_num(sign(strcmp(x, y)));
        /* Starts at the second character for another alignment, but stays on the terminator when x
           is empty. */
        out_num(sign(strcmp(x + 1 - (x[0] == 0), y)));
        out_num(sign(strncmp(x, y, rnd() % 6)));
    }
    out_text("\n");
}

static void searches(void)
{
    static const char chars[] = {0, 'a', 'b', 'n', 's', 'x', 'l', (char)0x80, (char)0xff};
    unsigned i, j;
    out_text("strchr\n");
    for (i = 0; i < WORDS; ++i) {
        for (j = 0; j < sizeof chars; ++j) {
            const char *w = words[i];
            out_num(offset(strchr(w, chars[j]), w));
            out_num(offset(strrchr(w, chars[j]), w));
            /* The search must use only the low byte of its argument, so adding 0x100 may not
               change the result. */
            out_num(offset(strchr(w, chars[j] + 0x100), w));
            /* Without the terminator in the count, a search for 0 gives -1; the next call counts
               it in and finds it at strlen(w). */
            out_num(offset((const char *)memchr(w, chars[j], strlen(w)), w));
            out_num(offset((const char *)memchr(w, chars[j], strlen(w) + 1), w));
        }
        out_text("\n");
    }
    out_text("spans\n");
    for (i = 0; i < WORDS; ++i) {
        for (j = 0; j < WORDS; ++j) {
            const char *w = words[i];
            out_num((long)strspn(w, words[j]));
            out_num((long)strcspn(w, words[j]));
            out_num(offset(strpbrk(w, words[j]), w));
            out_num(offset(strstr(w, words[j]), w));
        }
        out_text("\n");
    }
    for (i = 0; i < 300; ++i) {
        char hay[40], needle[6], set[4];
        int k = 2 + rnd() % 2;
        /* memchr below may look at up to 39 bytes, beyond the string's end, so the whole array
           needs known contents. */
        memset(hay, 'c', sizeof hay);
        random_string(hay, rnd() % 39, k);
        random_string(needle, rnd() % 5, k);
        /* One letter more than hay's alphabet, so that a set can hold a letter hay lacks. */
        random_string(set, rnd() % 3, k + 1);
        out_num(offset(strstr(hay, needle), hay));
        out_num((long)strspn(hay, set));
        out_num((long)strcspn(hay, set));
        out_num(offset(strpbrk(hay, set), hay));
        out_num(offset(strchr(hay, set[0]), hay));
        /* An empty needle makes this a search for the terminator. */
        out_num(offset(strrchr(hay, needle[0]), hay));
        out_num(offset((const char *)memchr(hay, 'b', i % 40), hay));
        if (i % 8 == 7)
            out_text("\n");
    }
}

static void lengths_and_joins(void)
{
    unsigned n, a;
    out_text("strlen\n");
    for (n = 0; n < 40; ++n)
        for (a = 0; a < 2; ++a) {
            memset(dst, 'q', sizeof dst);
            dst[a + n] = 0;
            out_num((long)strlen(dst + a));
        }
    out_text("\njoins\n");
    for (n = 0; n < 60; ++n) {
        char s[40];
        unsigned m = rnd() % 8;
        random_string(s, (int)(rnd() % 30), 3);
        fill();
        a = rnd() % 2;
        out_num(strcpy(dst + a, s) == dst + a);
        out_num(hash(dst, 80));
        /* Appends s from its character n % 5 on, or all of s when it is no longer than that, which
           varies the source's alignment. */
        out_num(strcat(dst + a, s + (n % 5 < strlen(s) ? n % 5 : 0)) == dst + a);
        out_num(hash(dst, 80));
        /* The count runs from 0 to 35 and s has at most 29 characters, so both the cut without a
           terminator and the padding with zeros occur. */
        out_num(strncpy(dst + 100 + a, s, m * 5) == dst + 100 + a);
        out_num(hash(dst + 100, 60));
        out_num(strncat(dst + a, s, m) == dst + a);
        out_num(strncat(dst + a, "uvw", 65535U) == dst + a);
        out_num(hash(dst, 120));
        out_text("\n");
    }
}

static void tokens_and_collation(void)
{
    unsigned i, j;
    out_text("strtok\n");
    for (i = 0; i < 60; ++i) {
        char s[30], d[4], *t;
        unsigned n = rnd() % 29;
        random_string(s, (int)n, 4);
        /* The delimiters come from a to e and the text from a to d; with an empty set the whole
           text is one token. */
        random_string(d, (int)(rnd() % 3), 5);
        for (t = strtok(s, d); t; t = strtok(0, d))
            out_num((long)(t - s));
        out_num(strtok(0, d) == 0);
        /* Hashing the text with its terminator shows the zeros strtok wrote over delimiters. */
        out_num(hash(s, n + 1));
        out_text("\n");
    }
    out_text("strcoll\n");
    for (i = 0; i < WORDS; ++i)
        for (j = 0; j < WORDS; ++j) {
            char x[16];
            unsigned n = j % 14, len;
            out_num(sign(strcoll(words[i], words[j])));
            /* The filler makes bytes written after the transformed string visible in the hash. */
            memset(x, '#', sizeof x);
            len = (unsigned)strxfrm(x, words[i], n);
            out_num((long)len);
            if (len < n) /* else x is left unknown */
                out_num(hash(x, sizeof x));
        }
    out_text("\n");
}

void clib_strings(void)
{
    clib_seed = 1; /* the same data on each run (the host test runs it more than once) */
    /* All sections draw from one random sequence, so an added draw or a changed order alters the
       data of those that follow. */
    copies();
    compares();
    searches();
    lengths_and_joins();
    tokens_and_collation();
}

#ifdef __VRNL__
int main(void)
{
    clib_strings();
    return 0;
}
#endif
