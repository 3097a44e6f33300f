/* switch statements: dense (jump tables) and sparse (compare lists), char, int and long, fall-through and default */
#include "check.h"

/* Cases 0 to 8 are contiguous, so a jump table must first turn away values on both sides: -1 and 9
   both give -1. */
static int dense(int v)
{
    switch (v) {
    case 0: return 10;
    case 1: return 11;
    case 2: return 12;
    case 3:
    case 4: return 34;
    case 5: return 15;
    case 6: return 16;
    case 7: return 17;
    case 8: return 18;
    default: return -1;
    }
}

/* The cases include both ends of the 16-bit int range. A value between them, such as 8, leaves the
   switch and returns 0. */
static int sparse(int v)
{
    switch (v) {
    case -1000: return 1;
    case 7: return 2;
    case 300: return 3;
    case 32767: return 4;
    case -32768: return 5;
    }
    return 0;
}

/* All 32 bits must take part in the comparison: 65536L has a low word of 0, yet must return 8. */
static int lswitch(long v)
{
    switch (v) {
    case 0L: return 0;
    case 1L: return 1;
    case 2L: return 2;
    case 3L: return 3;
    case 4L: return 4;
    case 5L: return 5;
    case 100000L: return 6;
    case -100000L: return 7;
    default: return 8;
    }
}

static int chars(char c)
{
    int n = 0;
    switch (c) {
    /* Without a break, 'a' runs on into 'b' and gives 1 + 10 = 11. */
    case 'a': n += 1;
    case 'b': n += 10;
        break;
    /* Runs on into default, so 'c' gives 100 + 1000 = 1100. */
    case 'c': n = 100;
    default: n += 1000;
    }
    return n;
}

/* 65546L is 65536 + 10: its low word equals the first case, but the result must be 9. */
static int ldense(long v)
{
    switch (v) {
    case 10L: return 0;
    case 11L: return 1;
    case 12L: return 2;
    case 13L: return 3;
    case 14L: return 4;
    case 15L: return 5;
    case 16L: return 6;
    }
    return 9;
}

static int cdense(char c)
{
    switch (c) {
    case '0': return 100;
    case '1': return 101;
    case '2': return 102;
    case '3': return 103;
    case '4': return 104;
    case '5': return 105;
    case '6': return 106;
    case '7': return 107;
    /* '8' has no case, so this gap inside the range gives -1. */
    case '9': return 109;
    }
    return -1;
}

int main(void)
{
    int i, sum = 0;
    for (i = -2; i < 11; ++i) sum += dense(i);
    /* The misses are -2, -1, 9 and 10, hence the -4. */
    CHECK(sum == 10 + 11 + 12 + 34 + 34 + 15 + 16 + 17 + 18 - 4);
    CHECK(dense(4) == 34 && dense(-1) == -1 && dense(9) == -1);
    CHECK(sparse(-1000) == 1 && sparse(7) == 2 && sparse(300) == 3 && sparse(32767) == 4 && sparse(-32768) == 5);
    CHECK(sparse(8) == 0 && sparse(0) == 0);
    CHECK(lswitch(3L) == 3 && lswitch(100000L) == 6 && lswitch(-100000L) == 7 && lswitch(65536L) == 8);
    CHECK(lswitch(-1L) == 8);
    CHECK(chars('a') == 11 && chars('b') == 10 && chars('c') == 1100 && chars('z') == 1000);
    CHECK(ldense(13L) == 3 && ldense(16L) == 6 && ldense(17L) == 9 && ldense(65546L) == 9);
    for (i = 0, sum = 0; i < 128; ++i) sum += cdense((char)i);
    /* Nine of the 128 values match; the other 119 add -1 each. */
    CHECK(sum == 100 + 101 + 102 + 103 + 104 + 105 + 106 + 107 + 109 - 119);
    CHECK(cdense('7') == 107 && cdense('8') == -1 && cdense('9') == 109 && cdense((char)-48) == -1);
    return report("switch_table");
}
